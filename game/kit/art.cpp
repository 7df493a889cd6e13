// Sections: mesh making; materials and meshes; machine parts; show machines; scene light; pictures.
#include "game/kit/art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "game/kit/coverage.h"
#include "game/kit/painter.h"
#include "platform/engine/assets.h"

namespace sw::game::art {

Color shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

namespace {

constexpr float kPi = 3.14159265f;

// ---- mesh making ---------------------------------------------------------------------------------

Vec3 normalised(const Vec3& v) {
    const float l = std::sqrt(dot(v, v));
    // A vector too short to have a direction becomes straight up. This keeps a polygon whose first
    // three corners coincide or lie on one line from dividing by zero and filling the mesh with
    // invalid normals.
    return l > 1e-6f ? v / l : Vec3{0, 1, 0};
}

// One flat-shaded polygon (convex, corners in order), wound so its front faces `outward`.
void face(Mesh& m, const std::vector<Vec3>& pts, const Vec3& outward) {
    if (pts.size() < 3) return;
    // The first three corners alone decide the normal, so they must not lie on one line, and the
    // remaining corners are taken to share their plane. Corners may be listed in either turning
    // direction, because the test against `outward` corrects the result; `outward` needs only to
    // be on the right side, not perpendicular or of unit length.
    Vec3 n = normalised(cross(pts[1] - pts[0], pts[2] - pts[0]));
    const bool flip = dot(n, outward) < 0;
    if (flip) n = -n;
    // Corners are added anew for every polygon, even where two polygons touch. Sharing them would
    // force one normal on both and lose the hard edge between flat faces. No colours are added
    // here; Build::add supplies them when it appends the part.
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        m.positions.push_back(pts[i]);
        m.normals.push_back(n);
        // Spreads the corners round a circle that touches the sides of the unit texture square.
        // For four corners this gives (1, 0.5), (0.5, 1), (0, 0.5) and (0.5, 0).
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(pts.size());
        m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    // A fan from the first corner: n corners give n - 2 triangles, so a quad becomes (0, 1, 2) and
    // (0, 2, 3). The fan covers the polygon correctly only if it is convex. When the normal was
    // turned round, the last two indices swap as well, so that winding and normal still agree.
    for (uint32_t i = 1; i + 1 < pts.size(); ++i) {
        if (flip) m.indices.insert(m.indices.end(), {base, base + i + 1, base + i});
        else m.indices.insert(m.indices.end(), {base, base + i, base + i + 1});
    }
}

// A prism: a convex profile in the (z, y) plane extruded across x from x0 to x1.
Mesh extrudeX(const std::vector<Vec2>& profile, float x0, float x1) {
    Mesh m;
    Vec2 c{0, 0};
    for (const Vec2& p : profile) c = c + p;
    // The average of the corners lies inside a convex profile, which is what lets the edge walls
    // below find their outer side. The profile must not be empty, since its size is the divisor.
    c = c * (1.0f / static_cast<float>(profile.size()));
    std::vector<Vec3> left, right;
    for (const Vec2& p : profile) {
        // A profile point carries z in its x and height in its y, hence the swapped order here.
        left.push_back({x0, p.y, p.x});
        right.push_back({x1, p.y, p.x});
    }
    face(m, left, {-1, 0, 0});
    face(m, right, {1, 0, 0});
    for (size_t i = 0; i < profile.size(); ++i) {
        const size_t j = (i + 1) % profile.size();
        const Vec2 mid = (profile[i] + profile[j]) * 0.5f;
        // The wall over one profile edge. Its outward hint runs from the profile's middle to the
        // middle of the edge, so the profile may be listed clockwise or anticlockwise; a notch in
        // the profile could point the hint the wrong way.
        face(m, {left[i], left[j], right[j], right[i]}, {0, mid.y - c.y, mid.x - c.x});
    }
    return m;
}

// A stadium (rounded ends) profile of `length` along z and `height`, centred.
std::vector<Vec2> stadium(float length, float height, int perEnd = 5) {
    std::vector<Vec2> p;
    // `half` is the distance from the centre to the middle of each round end. A length of 3.57 and
    // a height of 0.84 give r = 0.42 and half = 1.365. If the length is below the height, half
    // stops at 0 and the outline becomes a circle as wide as the height, not the shorter length
    // asked for.
    const float r = height * 0.5f, half = std::max(0.0f, length * 0.5f - r);
    // The front end runs from the bottom (-90 degrees) to the top, and the loop after it carries
    // on from the top of the rear end back to the bottom. The two loops together give 2 * (perEnd
    // + 1) points, 12 by default, and the straight sides are simply the joins between them.
    for (int i = 0; i <= perEnd; ++i) {
        const float a = -kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(perEnd);
        p.push_back({half + r * std::cos(a), r * std::sin(a)});
    }
    for (int i = 0; i <= perEnd; ++i) {
        const float a = kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(perEnd);
        p.push_back({-half + r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

// Parts appended with a colour, at a pose.
struct Build {
    // Parts gather in one mesh, each with its own colour, so a whole group costs one renderer.
    // Parts that need another material must go in a second Build. Angles are in degrees.
    Mesh m;
    void add(const Mesh& part, const Vec3& pos, const Color& c, const Vec3& euler = {},
             const Vec3& scale = Vec3::one()) {
        m.append(part, pos, Quat::euler(euler), scale, c);
    }
    void box(const Vec3& size, const Vec3& pos, const Color& c, const Vec3& euler = {}) {
        add(Mesh::box(size), pos, c, euler);
    }
    // A cylinder whose axis runs along x.
    void disc(float radius, float width, const Vec3& pos, const Color& c, int seg = 12) {
        // The cylinder stands along y as made; a quarter turn about z lays its axis along x.
        add(Mesh::cylinder(radius, width, seg), pos, c, {0, 0, 90});
    }
    void rod(float radius, float length, const Vec3& pos, const Color& c, const Vec3& euler, int seg = 8) {
        add(Mesh::cylinder(radius, length, seg), pos, c, euler);
    }
};

std::shared_ptr<Material> named(Engine& e, const std::string& name,
                                const std::function<std::shared_ptr<Material>()>& make) {
    // The name is the identity of the material: callers that pass the same name share one object,
    // and a later change to it shows on everything that uses it. Whatever makes two materials
    // differ therefore has to be part of the name.
    return e.module<Assets>().getOrMake<Material>(name, make);
}

}  // namespace

// ---- materials and meshes ----------------------------------------------------------------------

std::shared_ptr<Material> detail(Engine& e) {
    // No colour is set here, because the parts drawn with it bring their colours in the mesh.
    // Painted parts work the other way round: they are white in the mesh and take their colour
    // from the Paint material.
    return named(e, "art/detail", [] { return std::make_shared<Material>("Standard", "art/detail"); });
}

std::shared_ptr<Material> glass(Engine& e) {
    return named(e, "art/glass", [] {
        auto m = std::make_shared<Material>("Standard", "art/glass");
        m->setColor(kGlass);
        m->setFloat("_Glossiness", 1.2f);
        return m;
    });
}

std::shared_ptr<Material> paint(Engine& e, const Color& c) {
    char name[64];
    // The name holds the four channels as bytes, for example "art/paint/255,128,0,255". Colours
    // that round to the same bytes share the material made first. The longest name has 28
    // characters, well inside the buffer.
    std::snprintf(name, sizeof name, "art/paint/%u,%u,%u,%u", toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    // The lambda refers to the local name buffer and to the caller's colour, so it has to run
    // before this function returns and must not be stored.
    return named(e, name, [&] {
        auto m = std::make_shared<Material>("Standard", name);
        m->setColor(c);
        m->setFloat("_Glossiness", 0.45f);
        return m;
    });
}

Paint vehiclePaint(Engine& e, const std::string& garageName, const Color& fallback) {
    Assets& assets = e.module<Assets>();
    Paint p;
    // Looks for the two garage materials by name and replaces a missing one from the fallback,
    // body and trim separately, so both pointers are filled on return. The fallback trim is a
    // darker body: 200, 100, 50 becomes 124, 62, 31.
    p.body = assets.get<Material>("garage/" + garageName + "/body");
    p.trim = assets.get<Material>("garage/" + garageName + "/trim");
    if (!p.body) p.body = paint(e, fallback);
    if (!p.trim) p.trim = paint(e, shade(fallback, 0.62f));
    return p;
}

void addMesh(Engine&, GameObject* obj, Mesh mesh, std::shared_ptr<Material> mat, bool castShadows) {
    // A null object or a mesh without triangles adds nothing, so callers need not test for either.
    // Every other call adds one more MeshRenderer to the object; that is how a look puts painted
    // and detail parts, which need different materials, on the same object.
    if (!obj || mesh.indices.empty()) return;
    auto* r = obj->addComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(mesh)), std::move(mat));
    r->castShadows = castShadows;
}

Mesh hull(const Vec3 c[8]) {
    Mesh m;
    Vec3 centre{0, 0, 0};
    for (int i = 0; i < 8; ++i) centre += c[i];
    centre = centre / 8.0f;
    // Corner numbers are bit sets: bit 0 picks +x, bit 1 +y, bit 2 +z. The first row, 1, 3, 7, 5,
    // has bit 0 set throughout and is the +x side. Neighbours in a row differ in one bit, so the
    // outline goes round the side without crossing itself. Callers must fill their eight corners
    // by the same rule.
    const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto& f : faces) {
        std::vector<Vec3> pts{c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
        const Vec3 mid = (pts[0] + pts[1] + pts[2] + pts[3]) / 4.0f;
        // The direction from the centre of the solid to the middle of the side settles which way
        // the side faces, so the rows above need not share one turning direction. This holds while
        // the corners form a convex solid.
        face(m, pts, mid - centre);
    }
    return m;
}

Mesh taperedBox(const Vec3& s, float insetX, float insetZ, const Vec3& centre) {
    Vec3 c[8];
    for (int i = 0; i < 8; ++i) {
        const bool px = i & 1, py = i & 2, pz = i & 4;
        // The insets come off each side of the top, so the top loses twice the inset: a width of 2
        // with an inset of 0.12 is 1.76 wide at the top and still 2 at the bottom. An inset above
        // half the size would make the top sides cross over.
        const float hx = s.x * 0.5f - (py ? insetX : 0), hz = s.z * 0.5f - (py ? insetZ : 0);
        c[i] = centre + Vec3{px ? hx : -hx, py ? s.y * 0.5f : -s.y * 0.5f, pz ? hz : -hz};
    }
    return hull(c);
}

Mesh frustum(float rBottom, float rTop, float height, int segments) {
    Mesh m;
    // Below three segments there is no solid, so the count is held between 3 and 64.
    segments = std::clamp(segments, 3, 64);
    const float h = height * 0.5f;
    std::vector<Vec3> bottom, top;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        bottom.push_back({rBottom * std::cos(a), -h, rBottom * std::sin(a)});
        top.push_back({rTop * std::cos(a), h, rTop * std::sin(a)});
    }
    face(m, bottom, {0, -1, 0});
    // A top radius of practically nothing makes a cone: the top cap is left out and the sides
    // below become triangles that meet in one point. Quads with two equal top corners would add
    // triangles without area.
    if (rTop > 1e-4f) face(m, top, {0, 1, 0});
    for (int i = 0; i < segments; ++i) {
        const int j = (i + 1) % segments;
        const Vec3 out = (bottom[i] + bottom[j]) * 0.5f;
        if (rTop > 1e-4f) face(m, {bottom[i], bottom[j], top[j], top[i]}, {out.x, 0.3f, out.z});
        else face(m, {bottom[i], bottom[j], top[i]}, {out.x, 0.3f, out.z});
    }
    return m;
}

// ---- machine parts -----------------------------------------------------------------------------

// The belt round a track: a band over the stadium's rim, its texture running along the belt
// (one tread per `pitch` metres), so scrolling the texture offset moves the treads.
Mesh beltBand(float length, float height, float width, float pitch) {
    // The band follows a rim 0.03 longer and higher than the track body, which puts it 0.015
    // outside the body all round. Together with the slightly larger width below, this keeps the
    // belt from sharing a surface with the body and flickering against it.
    const std::vector<Vec2> rim = stadium(length + 0.03f, height + 0.03f, 8);
    Mesh m;
    const float hw = width * 0.51f;
    float along = 0;
    for (size_t i = 0; i < rim.size(); ++i) {
        const Vec2 a = rim[i], b = rim[(i + 1) % rim.size()];
        // The texture coordinate grows with the distance travelled, not with the point number, so
        // treads have the same length on the short pieces of the round ends and on the long
        // straights. For a 3.57 by 0.84 track with a pitch of 0.3 the top straight is 2.73 long
        // and carries 9.1 treads.
        const float seg = std::hypot(b.x - a.x, b.y - a.y);
        const Vec2 mid = (a + b) * 0.5f;
        const Vec3 out = normalised({0, mid.y, mid.x});
        const auto base = static_cast<uint32_t>(m.positions.size());
        const float v0 = along / pitch, v1 = (along + seg) / pitch;
        m.positions.insert(m.positions.end(), {{-hw, a.y, a.x}, {hw, a.y, a.x}, {hw, b.y, b.x}, {-hw, b.y, b.x}});
        m.normals.insert(m.normals.end(), {out, out, out, out});
        m.uvs.insert(m.uvs.end(), {{0, v0}, {1, v0}, {1, v1}, {0, v1}});
        // The outline's turning direction is not assumed: the triangle normal is compared with the
        // direction away from the belt's middle, and the index order that faces outward is taken.
        const Vec3 n = cross(m.positions[base + 1] - m.positions[base], m.positions[base + 2] - m.positions[base]);
        if (dot(n, out) >= 0) m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        along += seg;
    }
    return m;
}

std::shared_ptr<Material> treadMaterial(Engine& e) {
    return named(e, "art/tread", [&e] {
        auto m = std::make_shared<Material>("Standard", "art/tread");
        // The stripe texture is kept under a name of its own kind, so the pixels are shared too.
        // Filtering is switched off to leave the tread edges hard instead of blurring the two
        // rubber shades together.
        auto tex = e.module<Assets>().getOrMake<Texture>("art/tread", [] {
            auto t = Texture::stripes(shade(kRubber, 1.45f), kRubber, 4, 16, 5, false, "art/tread");
            t->filtered = false;
            return t;
        });
        m->setTexture("_MainTex", tex);
        return m;
    });
}

// Builds one track round the object's origin, running along z. The body and the running gear are
// one detail mesh on `obj`, while the belt sits on a child. The rollers go on one side only, and
// outerPlusX says whether that is +x or -x, so the left and right tracks of a machine need
// opposite values.
void lookTrack(Engine& e, GameObject* obj, float length, float height, float width, bool outerPlusX) {
    Build b;
    const float hw = width * 0.5f;
    b.m = extrudeX(stadium(length, height), -hw, hw);
    for (auto& c : b.m.colors) c = kRubber;
    // extrudeX leaves the colour list empty, so it is filled here with one entry per corner before
    // coloured parts are appended; colours and corners have to stay in step.
    if (b.m.colors.empty()) b.m.colors.assign(b.m.positions.size(), kRubber);
    // The distance between the middles of the two round ends: 3.57 - 0.84 = 2.73 puts the front
    // idler at z = 1.365 and the rear sprocket at z = -1.365, each in the centre of its curve.
    const float run = length - height;
    // The belt with its treads, on a child of its own so it can scroll alone.
    GameObject* belt = e.createObject("Belt", obj);
    addMesh(e, belt, beltBand(length, height, width, 0.3f), treadMaterial(e));
    // The frame, rollers, idler and sprocket on the outer face.
    const float side = outerPlusX ? 1.0f : -1.0f;
    const float fx = side * (hw + 0.02f);
    b.add(extrudeX(stadium(length - height * 0.6f, height * 0.45f), -0.03f, 0.03f), {fx, 0, 0}, kIron);
    for (int i = 0; i < 4; ++i) {
        // Four rollers spread evenly from -0.36 to +0.36 of `run`, which keeps them between the
        // two large end wheels.
        const float z = -run * 0.36f + run * 0.24f * static_cast<float>(i);
        b.disc(height * 0.17f, 0.05f, {fx + side * 0.04f, -height * 0.18f, z}, kSteel, 10);
    }
    b.disc(height * 0.36f, 0.06f, {fx + side * 0.04f, 0, run * 0.5f}, kSteel, 12);
    b.disc(height * 0.36f, 0.06f, {fx + side * 0.04f, 0, -run * 0.5f}, kIron, 8);
    b.disc(height * 0.14f, 0.08f, {fx + side * 0.06f, 0, -run * 0.5f}, kYellow, 8);
    addMesh(e, obj, std::move(b.m), detail(e));
}

void lookWheel(Engine& e, GameObject* obj, float radius, float width, const Paint& p) {
    Build tyre;
    tyre.add(Mesh::cylinder(radius * 0.93f, width, 14), {}, kRubber);
    for (int i = 0; i < 14; ++i) {
        // Fourteen lugs set round the rubber core. Each reaches from 0.76 to 1.04 of the radius,
        // while the core ends at 0.93, so the lugs stand out by 0.11 of the radius. The turn by -a
        // keeps a lug's first dimension pointing away from the axle.
        const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / 14.0f;
        tyre.add(Mesh::box({radius * 0.28f, width * 0.9f, radius * 0.16f}),
                 {radius * 0.9f * std::cos(a), 0, radius * 0.9f * std::sin(a)}, shade(kRubber, 1.25f),
                 {0, -a * 180.0f / kPi, 0});
    }
    tyre.add(Mesh::cylinder(radius * 0.2f, width + 0.1f, 8), {}, kIron);
    addMesh(e, obj, std::move(tyre.m), detail(e));
    Build rim;
    rim.add(Mesh::cylinder(radius * 0.55f, width + 0.04f, 12), {}, Color::white());
    addMesh(e, obj, std::move(rim.m), p.body);
}

void lookChassis(Engine& e, GameObject* obj, const Vec3& s, const Paint& p) {
    Build body;
    // The painted shell covers the heights from -0.2 to +0.5 of s.y and the dark box below it
    // those from -0.5 to -0.18. The two together fill the nominal height, overlapping a little so
    // that no gap shows between them.
    body.add(taperedBox({s.x, s.y * 0.7f, s.z}, 0.12f, 0.12f), {0, s.y * 0.15f, 0}, Color::white());
    addMesh(e, obj, std::move(body.m), p.body);
    Build d;
    d.box({s.x * 0.92f, s.y * 0.32f, s.z * 0.96f}, {0, -s.y * 0.34f, 0}, kIron);
    // Hazard stripes on the rear plate, lamps at both ends.
    const float rz = -s.z * 0.5f - 0.01f;
    for (int i = 0; i < 6; ++i) {
        // Six stripes with their centres from -0.4 to +0.4 of the width, yellow first and then
        // alternating with rubber. They lie 0.01 behind the rear face, as do the red lamps; the
        // pale lamps use -rz, the same distance in front.
        const float x = -s.x * 0.4f + s.x * 0.16f * static_cast<float>(i);
        d.box({s.x * 0.075f, s.y * 0.3f, 0.02f}, {x, s.y * 0.1f, rz}, i % 2 ? kRubber : kYellow, {0, 0, 35});
    }
    for (float x : {-s.x * 0.42f, s.x * 0.42f}) {
        d.box({0.18f, 0.1f, 0.04f}, {x, s.y * 0.3f, rz}, kRed);
        d.box({0.2f, 0.12f, 0.04f}, {x, s.y * 0.25f, -rz}, Color::bytes(255, 245, 200));
    }
    addMesh(e, obj, std::move(d.m), detail(e));
}

void lookCab(Engine& e, GameObject* obj, const Vec3& s, const Paint& p) {
    // The shell: front slanted back at the top.
    const float hx = s.x * 0.5f, hy = s.y * 0.5f, hz = s.z * 0.5f;
    Vec3 c[8];
    for (int i = 0; i < 8; ++i) {
        const bool px = i & 1, py = i & 2, pz = i & 4;
        float z = pz ? hz : -hz;
        // Only the upper front edge moves back, by 18% of the depth, which tilts the windscreen
        // side and leaves the others upright. The corner numbering is the one hull() expects.
        if (py && pz) z -= s.z * 0.18f;
        c[i] = {px ? hx : -hx, py ? hy : -hy, z};
    }
    Build shell;
    shell.add(hull(c), {}, Color::white());
    shell.box({s.x * 1.06f, 0.08f, s.z * 0.9f}, {0, hy + 0.04f, -s.z * 0.06f}, Color::white());  // roof
    addMesh(e, obj, std::move(shell.m), p.body);
    // Windows: front (on the slant), both sides, back.
    Build w;
    const float wy = hy * 0.35f;
    const float back = 0.18f * s.z;  // how far the roof line sits behind the foot of the front
    const float tilt = std::atan2(back, s.y) * 180.0f / kPi;
    // fz is where the slanted front lies at the height of the window's middle. For a cab 1.2 high
    // and 1.2 deep, back is 0.216 and wyc 0.18, so the front has moved back by 0.216 * 0.78 / 1.2
    // = 0.14 and fz is 0.46. The tilt is then about 10.2 degrees. Without both values the glass
    // would sink into the shell or float off it.
    const float wyc = hy * 0.3f, fz = hz - back * (wyc + hy) / s.y;
    w.box({s.x * 0.82f, s.y * 0.6f, 0.03f}, {0, wyc, fz + 0.01f}, Color::white(), {-tilt, 0, 0});
    // The panes are 0.03 thick and centred 0.005 outside the wall, so their outer face stands 0.02
    // proud and is not hidden by the shell.
    w.box({0.03f, s.y * 0.55f, s.z * 0.62f}, {hx + 0.005f, wy, -s.z * 0.08f}, Color::white());
    w.box({0.03f, s.y * 0.55f, s.z * 0.62f}, {-hx - 0.005f, wy, -s.z * 0.08f}, Color::white());
    w.box({s.x * 0.7f, s.y * 0.4f, 0.03f}, {0, wy + 0.05f, -hz - 0.005f}, Color::white());
    addMesh(e, obj, std::move(w.m), glass(e));
    Build d;
    d.add(frustum(0.09f, 0.07f, 0.14f, 8), {hx * 0.6f, hy + 0.15f, -hz * 0.5f}, kOrange);  // beacon
    d.box({s.x * 0.9f, 0.05f, 0.05f}, {0, -hy * 0.25f, hz + 0.02f}, kRubber);              // wiper rail
    addMesh(e, obj, std::move(d.m), detail(e));
}

void lookGuard(Engine& e, GameObject* obj, const Vec3& s, const Paint& p) {
    // The posts are drawn in by 0.06 from the nominal size, which leaves them under the roof frame
    // instead of flush with its edge.
    const float hx = s.x * 0.5f - 0.06f, hy = s.y * 0.5f, hz = s.z * 0.5f - 0.06f;
    Build g;
    for (float x : {-hx, hx})
        for (float z : {-hz, hz}) g.box({0.09f, s.y, 0.09f}, {x, 0, z}, kIron);
    g.box({s.x, 0.08f, s.z}, {0, hy, 0}, kIron);
    for (int i = 0; i < 4; ++i)
        g.box({s.x * 0.9f, 0.1f, 0.05f}, {0, hy + 0.02f, -hz + s.z * 0.28f * static_cast<float>(i)}, kRubber);
    g.box({s.x * 0.5f, 0.12f, s.z * 0.45f}, {0, -hy + 0.2f, -s.z * 0.12f}, kRubber);  // seat
    g.box({s.x * 0.5f, 0.5f, 0.12f}, {0, -hy + 0.45f, -s.z * 0.36f}, kRubber);        // backrest
    g.rod(0.03f, 0.5f, {0, -hy + 0.45f, s.z * 0.22f}, kIron, {-30, 0, 0});            // steering column
    g.add(Mesh::cylinder(0.14f, 0.03f, 10), {0, -hy + 0.68f, s.z * 0.33f}, kRubber, {-30, 0, 0});
    addMesh(e, obj, std::move(g.m), detail(e));
    Build roofTrim;
    roofTrim.box({s.x * 1.04f, 0.05f, s.z * 1.04f}, {0, hy + 0.06f, 0}, Color::white());
    // Only this thin roof plate takes the vehicle's paint; the frame, seat and controls above are
    // in fixed colours.
    addMesh(e, obj, std::move(roofTrim.m), p.body);
}

void lookBoom(Engine& e, GameObject* obj, float length, float root, float tip, const Paint& p) {
    // The object's origin is the root pin and the arm runs along +z, so the next joint belongs at
    // z = length. The profile starts 0.3 of the root height behind the pin, giving the joint some
    // metal around it.
    const float w = root * 0.85f;
    // Profile along z: full height at the root, thinning to the tip, a slight knuckle at 40%.
    std::vector<Vec2> prof{{-root * 0.3f, -root * 0.5f}, {length * 0.4f, -root * 0.55f}, {length, -tip * 0.5f},
                           {length, tip * 0.5f},         {length * 0.4f, root * 0.55f},  {-root * 0.3f, root * 0.5f}};
    Build b;
    b.add(extrudeX(prof, -w * 0.5f, w * 0.5f), {}, Color::white());
    addMesh(e, obj, std::move(b.m), p.body);
    // The ram: dark barrel and chrome rod under the arm, pins at both ends.
    Build d;
    const float below = -root * 0.5f - 0.12f;
    // Barrel and rod overlap so that the rod seems to slide out of the barrel: the barrel covers
    // 0.055 to 0.505 of the length, the rod 0.445 to 0.795. A turn of 90 degrees about x lays both
    // along z.
    d.rod(0.09f, length * 0.45f, {0, below, length * 0.28f}, kIron, {90, 0, 0});
    d.rod(0.05f, length * 0.35f, {0, below, length * 0.62f}, kChrome, {90, 0, 0});
    d.disc(0.09f, w + 0.08f, {0, 0, 0}, kIron, 8);
    d.disc(0.07f, w + 0.08f, {0, 0, length}, kIron, 8);
    addMesh(e, obj, std::move(d.m), detail(e));
}

// The origin is the pin the bucket turns on, and `c` moves the whole shape away from it, so every
// part below has to add c. The material is detail throughout; the vehicle's paint is not used.
void lookBucket(Engine& e, GameObject* obj, const Vec3& s, const Vec3& c, const Paint&) {
    const float hx = s.x * 0.5f, hy = s.y * 0.5f, hz = s.z * 0.5f;
    Build b;
    const float t = 0.06f;
    // Side plates: a quarter-round profile, the lip forward at the bottom.
    std::vector<Vec2> side{{-hz, hy}, {-hz, -hy * 0.3f}, {-hz * 0.4f, -hy}, {hz, -hy}, {hz * 0.2f, hy * 0.1f}};
    // The plates grow from x to x + t, so the right one starts at hx - t. Both then lie within the
    // bucket's width, instead of the right one standing out by its thickness.
    for (float x : {-hx, hx - t}) {
        Mesh plate = extrudeX(side, x, x + t);
        b.add(plate, c, kIron);
    }
    b.box({s.x, s.y * 0.75f, t}, c + Vec3{0, hy * 0.6f - hy * 0.3f, -hz}, kIron);            // back
    b.box({s.x, t, s.z * 0.62f}, c + Vec3{0, -hy, hz * 0.3f}, kIron);                        // floor
    b.box({s.x, t, s.z * 0.42f}, c + Vec3{0, -hy * 0.6f, -hz * 0.68f}, kIron, {-50, 0, 0});  // curve
    for (int i = 0; i < 5; ++i) {
        // Five teeth from -0.8 to +0.8 of the half width. Each is a cone standing along y that the
        // turn about x tips forward, so its point looks ahead of the lip.
        const float x = -hx * 0.8f + hx * 0.4f * static_cast<float>(i);
        b.add(frustum(0.06f, 0.0f, 0.22f, 4), c + Vec3{x, -hy, hz + 0.08f}, kSteel, {90, 0, 0});
    }
    b.box({s.x * 0.5f, 0.25f, 0.2f}, c + Vec3{0, hy + 0.08f, -hz + 0.12f}, kRubber);  // linkage
    addMesh(e, obj, std::move(b.m), detail(e));
}

// The origin is on the slewing axis, at the ring between undercarriage and deck. The ring reaches
// from -0.7 to +0.5 of s.y and the deck starts at 0.2, so the two stay joined when the upper part
// turns.
void lookTurret(Engine& e, GameObject* obj, const Vec3& s, const Paint& p) {
    Build d;
    d.add(Mesh::cylinder(s.x * 0.42f, s.y * 1.2f, 16), {0, -s.y * 0.1f, 0}, kIron);
    d.rod(0.06f, 0.5f, {s.x * 0.3f, s.y + 0.75f, -s.z * 0.3f}, kRubber, {});  // exhaust
    for (float x : {-s.x * 0.45f, s.x * 0.45f})
        d.box({0.04f, 0.04f, s.z * 0.6f}, {x, s.y + 0.92f, -s.z * 0.2f}, kYellow);
    addMesh(e, obj, std::move(d.m), detail(e));
    Build body;
    body.add(taperedBox({s.x, s.y, s.z * 1.05f}, 0.05f, 0.05f), {0, s.y * 0.7f, 0}, Color::white());
    // Engine house and the rounded counterweight at the rear.
    body.add(taperedBox({s.x * 0.95f, 0.75f, s.z * 0.42f}, 0.08f, 0.08f), {0, s.y + 0.5f, -s.z * 0.28f},
             Color::white());
    // The counterweight is a stadium pushed through across the machine. At s.z = 2.2 its length
    // would be 0.66, less than its height of 0.7, so stadium() returns a round section 0.7 across.
    body.add(extrudeX(stadium(s.z * 0.3f, 0.7f, 3), -s.x * 0.5f, s.x * 0.5f), {0, s.y + 0.35f, -s.z * 0.52f},
             shade(Color::white(), 0.7f));
    addMesh(e, obj, std::move(body.m), p.body);
    Build grille;
    for (int i = 0; i < 4; ++i)
        grille.box({0.03f, 0.4f, 0.05f}, {s.x * 0.48f, s.y + 0.5f, -s.z * 0.4f + 0.12f * static_cast<float>(i)},
                   kRubber);
    addMesh(e, obj, std::move(grille.m), detail(e));
}

// The origin is the top end of the cable, and everything hangs below it along -y, so the object
// has to be level in the world for the cable to hang straight. The block starts 0.03 above the
// cable's end, which hides the joint.
void lookHook(Engine& e, GameObject* obj, float cable, const Paint&) {
    Build b;
    b.rod(0.03f, cable, {0, -cable * 0.5f, 0}, kRubber, {}, 6);
    const float y = -cable - 0.12f;
    // taperedBox narrows towards the top; half a turn about x puts the narrow end down, towards
    // the hook.
    b.add(taperedBox({0.36f, 0.3f, 0.22f}, 0.06f, 0.0f), {0, y, 0}, kYellow, {180, 0, 0});
    for (int i = 0; i < 3; ++i)
        b.box({0.37f, 0.06f, 0.23f}, {0, y - 0.09f + 0.09f * static_cast<float>(i), 0}, i == 1 ? kRubber : kYellow);
    // The hook: shank and a J of three pieces.
    b.rod(0.035f, 0.18f, {0, y - 0.25f, 0}, kSteel, {});
    b.box({0.06f, 0.06f, 0.22f}, {0, y - 0.38f, 0.06f}, kSteel);
    b.box({0.06f, 0.14f, 0.06f}, {0, y - 0.32f, 0.17f}, kSteel);
    b.box({0.06f, 0.16f, 0.06f}, {0, y - 0.3f, -0.05f}, kSteel);
    addMesh(e, obj, std::move(b.m), detail(e));
}

void lookTelescopicBoom(Engine& e, GameObject* obj, float length, float t, const Paint& p) {
    Build b;
    // Each row holds a section's start and end as fractions of the length, and its thickness as a
    // fraction of t. With length 7 the sections run 0 to 3.15, 2.94 to 5.46 and 5.25 to 7. The
    // overlaps keep the thinner section visibly inside the thicker one, so new rows should overlap
    // too.
    const float sections[3][3] = {{0, 0.45f, 1.0f}, {0.42f, 0.78f, 0.8f}, {0.75f, 1.0f, 0.62f}};
    for (const auto& s : sections) {
        const float z0 = length * s[0], z1 = length * s[1], k = s[2];
        b.add(taperedBox({t * k, t * k * 1.2f, z1 - z0}, 0.04f * k, 0.0f), {0, 0, (z0 + z1) * 0.5f}, Color::white());
    }
    addMesh(e, obj, std::move(b.m), p.body);
    Build d;
    d.disc(0.22f, 0.16f, {0, 0, length}, kIron, 12);  // sheave at the tip
    d.disc(0.25f, t + 0.2f, {0, 0, 0}, kIron, 10);    // root pin
    for (int i = 0; i < 3; ++i)
        d.box({t * 0.02f + 0.01f, t * 0.5f, length * 0.12f},
              {t * 0.5f * (1.0f - 0.2f * static_cast<float>(i)) + 0.01f, 0,
               length * (0.2f + 0.3f * static_cast<float>(i))},
              kRubber);
    d.rod(0.1f, length * 0.4f, {0, -t * 0.7f, length * 0.2f}, kIron, {90, 0, 0});
    d.rod(0.06f, length * 0.2f, {0, -t * 0.7f, length * 0.45f}, kChrome, {90, 0, 0});
    addMesh(e, obj, std::move(d.m), detail(e));
}

// `c` shifts the mast against its object, so that the object can stay at the height the fork is
// measured from. The fork lifter's mast is 3.8 high at y = 2.45 with c.y = -0.4, and so reaches
// from 0.15 to 3.95 above the ground.
void lookMast(Engine& e, GameObject* obj, float height, float width, const Vec3& c) {
    Build b;
    for (float x : {-width * 0.42f, width * 0.42f}) {
        b.box({0.12f, height, 0.16f}, c + Vec3{x, 0, 0}, kIron);
        b.box({0.06f, height * 0.9f, 0.06f}, c + Vec3{x * 0.78f, 0, 0.1f}, kRubber);  // chain
    }
    for (float y : {-0.45f, 0.0f, 0.46f}) b.box({width * 0.9f, 0.1f, 0.1f}, c + Vec3{0, height * y, -0.02f}, kIron);
    b.rod(0.07f, height * 0.7f, c + Vec3{0, -height * 0.1f, -0.12f}, kChrome, {});  // lift ram
    addMesh(e, obj, std::move(b.m), detail(e));
}

// The origin is at the foot of the carriage plate, level with the middle of the tines. The tines
// run forward from z = 0.05 to length + 0.05, which is where a load has to be placed.
void lookForks(Engine& e, GameObject* obj, float width, float length) {
    Build b;
    b.box({width, 0.5f, 0.08f}, {0, 0.25f, 0.02f}, kIron);  // carriage plate
    for (int i = 0; i < 5; ++i)
        b.box({0.05f, 0.5f, 0.04f}, {-width * 0.4f + width * 0.2f * static_cast<float>(i), 0.75f, 0.02f}, kIron);
    b.box({width, 0.05f, 0.05f}, {0, 1.0f, 0.02f}, kIron);
    for (float x : {-width * 0.3f, width * 0.3f}) {
        b.box({0.14f, 0.06f, length}, {x, 0, length * 0.5f + 0.05f}, kSteel);
        b.box({0.14f, 0.4f, 0.06f}, {x, 0.2f, 0.08f}, kSteel);
    }
    addMesh(e, obj, std::move(b.m), detail(e));
}

void lookDrum(Engine& e, GameObject* obj, float radius, float width, const Paint& p) {
    Build d;
    d.add(Mesh::cylinder(radius, width, 20), {}, kSteel);
    for (float y : {-width * 0.5f, width * 0.5f}) d.add(Mesh::cylinder(radius * 0.35f, 0.06f, 10), {0, y, 0}, kIron);
    addMesh(e, obj, std::move(d.m), detail(e));
    // The yoke in paint: a plate outside each end and the beam over the top (object y is the axle,
    // the object is turned 90 degrees about z, so its +x points up).
    Build y;
    for (float s : {-1.0f, 1.0f})
        y.box({radius * 1.5f, 0.1f, radius * 1.3f}, {radius * 0.35f, s * (width * 0.5f + 0.08f), 0}, Color::white());
    y.box({0.18f, width + 0.26f, radius * 0.9f}, {radius + 0.15f, 0, 0}, Color::white());
    addMesh(e, obj, std::move(y.m), p.body);
}

// The origin is the rear lower edge and the bed runs forward along +z, so turning the object about
// x by a negative angle lifts the front end, as when tipping a load.
void lookDumpBed(Engine& e, GameObject* obj, const Vec3& s, const Paint& p) {
    const float hx = s.x * 0.5f;
    Build b;
    b.box({s.x * 0.9f, 0.14f, s.z}, {0, 0.05f, s.z * 0.5f}, Color::white());
    // Sides flare out; the front wall rises into a canopy over the cab.
    for (float sign : {-1.0f, 1.0f}) {
        Vec3 c[8];
        for (int i = 0; i < 8; ++i) {
            const bool px = i & 1, py = i & 2, pz = i & 4;
            const float xIn = sign * (hx - 0.12f), xOut = sign * (hx + (py ? 0.05f : -0.05f));
            // hull() needs the corners with bit 0 set on the +x side. On the right wall that is
            // the outer face, on the left wall the inner one, so the comparison swaps them there.
            // With hx = 1.1 the right wall runs from 0.98 to 1.05 at the bottom and to 1.15 at the
            // top, which gives the flare.
            const float x = (px == (sign > 0)) ? xOut : xIn;
            c[i] = {x, py ? s.y : 0.0f, pz ? s.z : (py ? -0.25f : 0.0f)};
        }
        b.add(hull(c), {}, Color::white());
    }
    b.box({s.x + 0.1f, s.y + 0.2f, 0.12f}, {0, (s.y + 0.2f) * 0.5f, s.z - 0.06f}, Color::white());
    b.box({s.x + 0.1f, 0.1f, 0.9f}, {0, s.y + 0.2f, s.z + 0.4f}, Color::white());  // canopy
    addMesh(e, obj, std::move(b.m), p.body);
    Build d;
    for (int i = 0; i < 4; ++i)
        d.box({s.x * 0.92f, 0.12f, 0.12f}, {0, -0.05f, s.z * (0.15f + 0.25f * static_cast<float>(i))}, kIron);
    for (float x : {-hx - 0.03f, hx + 0.03f})
        for (int i = 0; i < 3; ++i)
            d.box({0.04f, s.y * 0.8f, 0.08f}, {x, s.y * 0.45f, s.z * (0.25f + 0.3f * static_cast<float>(i))},
                  shade(kIron, 1.2f));
    addMesh(e, obj, std::move(d.m), detail(e));
}

// The origin is the lower pin, and the mast runs along +z to z = length; the bit is hung beyond
// that end by the caller.
void lookDrillMast(Engine& e, GameObject* obj, float length, const Paint& p) {
    Build b;
    b.add(taperedBox({0.38f, 0.38f, length}, 0.04f, 0.0f), {0, 0, length * 0.5f}, Color::white());
    addMesh(e, obj, std::move(b.m), p.body);
    Build d;
    d.box({0.46f, 0.46f, 0.5f}, {0, 0, length * 0.72f}, kIron);              // hammer
    d.box({0.1f, 0.1f, length * 0.9f}, {0, 0.24f, length * 0.5f}, kRubber);  // feed rail
    d.rod(0.04f, length * 0.85f, {0, -0.24f, length * 0.5f}, kChrome, {90, 0, 0});
    d.disc(0.1f, 0.5f, {0, 0, 0}, kIron, 8);
    addMesh(e, obj, std::move(d.m), detail(e));
}

void lookDrillBit(Engine& e, GameObject* obj, float radius, float length) {
    Build b;
    b.add(Mesh::cylinder(radius * 0.55f, length * 0.7f, 8), {0, -length * 0.15f, 0}, kSteel);
    for (int i = 0; i < 5; ++i) {
        // Five bars, 0.14 of the length apart, each turned 36 degrees further: 0, 36, 72, 108 and
        // 144. A bar looks the same after half a turn, so the sixth step would repeat the first;
        // the row reads as one even spiral.
        const float y = -length * 0.45f + length * 0.14f * static_cast<float>(i);
        b.box({radius * 2.0f, length * 0.05f, radius * 0.5f}, {0, y, 0}, kChrome,
              {0, 36.0f * static_cast<float>(i), 0});
    }
    b.add(frustum(radius, 0.0f, length * 0.3f, 8), {0, length * 0.5f, 0}, kChrome);  // the point leads
    b.add(Mesh::cylinder(radius * 1.2f, length * 0.12f, 10), {0, -length * 0.5f, 0}, kIron);
    addMesh(e, obj, std::move(b.m), detail(e));
}

void lookHopper(Engine& e, GameObject* obj, const Vec3& s, const Paint& p) {
    const float hx = s.x * 0.5f, hy = s.y * 0.5f, hz = s.z * 0.5f, wall = 0.08f;
    Build b;
    // Floor, two wings and a front wall; the side at -z has no wall of its own and faces the
    // machine.
    b.box({s.x, wall, s.z}, {0, -hy + wall * 0.5f, 0}, Color::white());
    // The side wings lean out, as a hopper's do when opened for a load.
    for (float sign : {-1.0f, 1.0f})
        b.box({wall, s.y, s.z}, {sign * (hx - wall * 0.5f), 0, 0}, Color::white(), {0, 0, sign * -12});
    b.box({s.x, s.y, wall}, {0, 0, hz - wall * 0.5f}, Color::white());
    addMesh(e, obj, std::move(b.m), p.body);
    Build d;
    // The dark box fills the trough to about half its height, and the three cones start inside it,
    // so they look like heaps on a common load instead of standing on the floor one by one.
    d.box({s.x * 0.9f, s.y * 0.45f, s.z * 0.85f}, {0, -hy + s.y * 0.3f, -wall}, Color::bytes(34, 34, 38));
    for (int i = 0; i < 3; ++i)
        d.add(frustum(s.z * 0.32f, s.z * 0.08f, s.y * 0.35f, 10),
              {(static_cast<float>(i) - 1) * s.x * 0.3f, -hy + s.y * 0.6f, -wall}, Color::bytes(40, 40, 44));
    d.box({s.x + 0.04f, 0.06f, 0.06f}, {0, hy, hz}, kIron);  // the lip takes the truck's load
    addMesh(e, obj, std::move(d.m), detail(e));
}

// The housing takes the trim colour, which sets it off from the rest of the paver; the plate,
// auger and walkway are fixed colours in detail meshes.
void lookScreed(Engine& e, GameObject* obj, const Vec3& s, const Paint& p) {
    Build plate;
    plate.box({s.x, s.y * 0.4f, s.z}, {0, -s.y * 0.3f, 0}, kSteel);
    plate.rod(s.z * 0.18f, s.x * 0.96f, {0, -s.y * 0.05f, s.z * 0.55f}, kIron, {0, 0, 90});  // the auger ahead of it
    for (float x : {-s.x * 0.5f, s.x * 0.5f}) plate.box({0.06f, s.y, s.z * 1.1f}, {x, 0, 0}, kIron);  // end gates
    addMesh(e, obj, std::move(plate.m), detail(e));
    Build housing;
    housing.box({s.x * 0.96f, s.y * 0.6f, s.z * 0.7f}, {0, s.y * 0.2f, -s.z * 0.1f}, Color::white());
    addMesh(e, obj, std::move(housing.m), p.trim);
    Build walk;  // the operators' walkway behind the screed
    walk.box({s.x * 0.7f, 0.05f, 0.35f}, {0, s.y * 0.55f, -s.z * 0.5f - 0.12f}, kIron);
    addMesh(e, obj, std::move(walk.m), detail(e));
}

void lookWaterTank(Engine& e, GameObject* obj, float r, float length, const Paint& p) {
    Build shell;
    // A quarter turn about x lays the upright cylinder along z. The smaller discs at both ends are
    // centred on the end faces, so half of their thickness shows as a raised lid.
    shell.add(Mesh::cylinder(r, length, 18), {}, Color::white(), {90, 0, 0});
    for (float z : {-length * 0.5f, length * 0.5f})
        shell.add(Mesh::cylinder(r * 0.9f, 0.12f, 18), {0, 0, z}, Color::white(), {90, 0, 0});
    addMesh(e, obj, std::move(shell.m), p.trim);
    Build d;
    // Three hoops at -0.3, 0 and +0.3 of the length, 0.03 larger than the shell, so that they show
    // as bands.
    for (int i = 0; i < 3; ++i)
        d.add(Mesh::cylinder(r + 0.03f, 0.1f, 18), {0, 0, -length * 0.3f + length * 0.3f * static_cast<float>(i)},
              kSteel, {90, 0, 0});
    d.add(Mesh::cylinder(0.28f, 0.12f, 12), {0, r + 0.02f, length * 0.15f}, kSteel);  // filling hatch
    d.box({0.06f, 0.06f, length * 0.8f}, {r * 0.55f, r * 0.82f, 0}, kSteel);          // walkway rail
    d.box({0.5f, 0.04f, length * 0.8f}, {0, r * 0.98f, -length * 0.05f}, kIron);
    addMesh(e, obj, std::move(d.m), detail(e));
}

void lookSprayBar(Engine& e, GameObject* obj, float width) {
    Build b;
    b.rod(0.06f, width, {}, kSteel, {0, 0, 90});
    const int n = 7;
    for (int i = 0; i < n; ++i) {
        // The nozzles are spread evenly over 90% of the width, the first and last included, which
        // is why the divisor is n - 1 and n must be at least 2. A width of 2.4 gives x from -1.08
        // to 1.08 in steps of 0.36.
        const float x = -width * 0.45f + width * 0.9f * static_cast<float>(i) / static_cast<float>(n - 1);
        b.add(frustum(0.03f, 0.06f, 0.12f, 6), {x, -0.1f, 0}, kIron);
    }
    for (float x : {-width * 0.3f, width * 0.3f}) b.box({0.05f, 0.4f, 0.05f}, {x, 0.22f, 0.1f}, kIron);  // hangers
    addMesh(e, obj, std::move(b.m), detail(e));
}

void lookPaintRig(Engine& e, GameObject* obj, const Paint& p) {
    Build tank;
    tank.add(Mesh::cylinder(0.4f, 0.8f, 16), {}, Color::bytes(250, 212, 40));  // road-mark yellow inside
    tank.add(Mesh::cylinder(0.3f, 0.06f, 12), {0, 0.43f, 0}, kIron);
    for (float y : {-0.25f, 0.25f}) tank.add(Mesh::cylinder(0.42f, 0.05f, 16), {0, y, 0}, kSteel);
    tank.box({0.1f, 0.5f, 0.1f}, {0, -0.3f, 0.9f}, kIron);                              // steering post
    tank.add(Mesh::cylinder(0.04f, 0.7f, 8), {0, -0.05f, 0.95f}, kRubber, {0, 0, 90});  // handlebar
    tank.box({0.5f, 0.1f, 0.45f}, {0, -0.4f, 0.5f}, kRubber);                           // seat
    tank.box({0.5f, 0.35f, 0.08f}, {0, -0.2f, 0.3f}, kRubber);
    addMesh(e, obj, std::move(tank.m), detail(e));
    Build frame;
    frame.box({0.9f, 0.06f, 0.9f}, {0, -0.45f, 0}, Color::white());
    for (float x : {-0.42f, 0.42f}) frame.box({0.06f, 0.7f, 0.06f}, {x, -0.1f, 0.42f}, Color::white());
    addMesh(e, obj, std::move(frame.m), p.body);
}

void lookNozzle(Engine& e, GameObject* obj, float height) {
    Build b;
    b.box({0.15f, height, 0.15f}, {}, kIron);
    b.add(frustum(0.05f, 0.1f, 0.12f, 8), {0, -height * 0.5f - 0.04f, 0}, Color::bytes(250, 212, 40));
    b.rod(0.025f, 0.5f, {-0.2f, height * 0.4f, 0}, kRubber, {0, 0, 90});  // the paint hose
    addMesh(e, obj, std::move(b.m), detail(e));
}

// axleBelow is measured from the middle of the deck to the axles. To stand on the ground the deck
// has to be at axleBelow plus the tyre radius: showMachine puts it at 1.3 with axleBelow 0.85,
// leaving 0.45, the radius.
void lookTrailer(Engine& e, GameObject* obj, const Vec3& s, float axleBelow, const Paint& p) {
    const float hx = s.x * 0.5f, hz = s.z * 0.5f;
    Build deck;
    deck.box(s, {}, shade(kEarth, 0.75f));                                      // timber floor
    deck.box({0.3f, 0.35f, s.z}, {-hx * 0.5f, -s.y * 0.5f - 0.17f, 0}, kIron);  // main beams
    deck.box({0.3f, 0.35f, s.z}, {hx * 0.5f, -s.y * 0.5f - 0.17f, 0}, kIron);
    deck.box({0.3f, 0.2f, 0.9f}, {0, 0, hz + 0.4f}, kIron);  // king pin plate over the truck
    const float tyre = 0.45f;
    // The axles sit at 0.45 and 0.75 of the half length behind the middle, and the mudguard is
    // centred between them. Its 1.7 spans both tyres while 0.3 * hz + 0.9 stays within that, which
    // holds for decks up to about 5.3 long.
    for (float z : {-hz * 0.45f, -hz * 0.75f})
        for (float side : {-1.0f, 1.0f}) {
            deck.disc(tyre, 0.4f, {side * (hx - 0.15f), -axleBelow, z}, kRubber, 14);
            deck.disc(tyre * 0.55f, 0.42f, {side * (hx - 0.15f), -axleBelow, z}, kSteel, 10);
        }
    addMesh(e, obj, std::move(deck.m), detail(e));
    Build rails;
    for (float side : {-1.0f, 1.0f}) {
        rails.box({0.08f, 0.2f, s.z}, {side * (hx + 0.02f), 0, 0}, Color::white());
        rails.box({0.55f, 0.06f, 1.7f}, {side * (hx - 0.15f), -axleBelow + tyre + 0.08f, -hz * 0.6f},
                  Color::white());  // mudguards
    }
    rails.box({s.x + 0.1f, 0.7f, 0.08f}, {0, 0.35f, hz}, Color::white());  // headboard
    addMesh(e, obj, std::move(rails.m), p.body);
}

namespace {
// A deterministic sequence for scattering chunks.
float jitter(int i, int k) {
    // The fractional part of a large, fast changing sine, a value from 0 up to about 1. It depends
    // on nothing but i and k, so a heap or picture comes out alike each time it is built. Use i
    // for the item and a separate k for each property of it; reusing a k would tie two properties
    // together.
    const float v = std::sin(static_cast<float>(i) * 12.9898f + static_cast<float>(k) * 78.233f) * 43758.547f;
    return v - std::floor(v);
}
}  // namespace

void lookStones(Engine& e, GameObject* obj, const Vec3& s, const Vec3& c) {
    Build b;
    const int n = 9;
    for (int i = 0; i < n; ++i) {
        // The radius lies between 0.22 and 0.34 of the shorter side. Positions shrink by r, so a
        // stone's middle stays at least half a radius inside the box in x and z, while its surface
        // may reach past the edge. Heights are spread from -0.18 to +0.42 of s.y, which piles the
        // stones upwards.
        const float r = std::min(s.x, s.z) * (0.22f + 0.12f * jitter(i, 1));
        const Vec3 pos = c + Vec3{(jitter(i, 2) - 0.5f) * (s.x - r), (jitter(i, 3) - 0.3f) * s.y * 0.6f,
                                  (jitter(i, 4) - 0.5f) * (s.z - r)};
        b.add(Mesh::sphere(r, 6, 4), pos, shade(kStone, 0.8f + 0.4f * jitter(i, 5)),
              {jitter(i, 6) * 90, jitter(i, 7) * 180, 0}, {1.0f, 0.75f, 1.1f});
    }
    addMesh(e, obj, std::move(b.m), detail(e));
}

void lookSandHeap(Engine& e, GameObject* obj, const Vec3& s, const Vec3& c) {
    Build b;
    b.add(taperedBox({s.x, s.y, s.z}, s.x * 0.3f, s.z * 0.3f), c, kSand);
    // The lower block's top is 0.4 of its base, since 0.3 comes off each side, and the cap has the
    // same 0.4 at its foot. The cap starts at 0.45 of s.y above the centre, just below the top at
    // 0.5, so no seam is open between them.
    b.add(taperedBox({s.x * 0.4f, s.y * 0.3f, s.z * 0.4f}, s.x * 0.1f, s.z * 0.1f), c + Vec3{0, s.y * 0.6f, 0},
          shade(kSand, 1.05f));
    addMesh(e, obj, std::move(b.m), detail(e));
}

void lookBricks(Engine& e, GameObject* obj, const Vec3& s, const Vec3& c) {
    Build b;
    const float pallet = 0.12f;
    b.box({s.x, pallet, s.z}, c + Vec3{0, -s.y * 0.5f + pallet * 0.5f, 0}, Color::bytes(170, 130, 80));
    const int cols = 3, rows = 4, layers = 3;
    // The bricks share the space left above the pallet. A load of 0.9 by 0.6 by 0.9 gives cells
    // 0.3 wide, 0.225 deep and (0.6 - 0.12) / 3 = 0.16 high. The bricks are drawn a little smaller
    // than their cells, and the gaps show as joints.
    const float bw = s.x / cols, bd = s.z / rows, bh = (s.y - pallet) / layers;
    for (int l = 0; l < layers; ++l)
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < cols; ++k) {
                const Vec3 pos = c + Vec3{-s.x * 0.5f + bw * (static_cast<float>(k) + 0.5f),
                                          -s.y * 0.5f + pallet + bh * (static_cast<float>(l) + 0.5f),
                                          -s.z * 0.5f + bd * (static_cast<float>(r) + 0.5f)};
                // The index l * 16 + r * 4 + k gives every brick its own shade between 0.85 and
                // 1.15. It stays unique while there are at most four columns and four rows; beyond
                // that some bricks would repeat a neighbour's shade.
                b.box({bw * 0.92f, bh * 0.86f, bd * 0.92f}, pos,
                      shade(kBrick, 0.85f + 0.3f * jitter(l * 16 + r * 4 + k, 1)));
            }
    addMesh(e, obj, std::move(b.m), detail(e));
}

void lookConcreteBlocks(Engine& e, GameObject* obj, const Vec3& s, const Vec3& c) {
    Build b;
    for (int i = 0; i < 4; ++i) {
        // Bit by bit placing: an odd i goes to +x, and the first two go to +z. Blocks of 0.46
        // centred at 0.25 leave a gap of 0.04 of the side in the middle, so the four stay apart to
        // the eye.
        const float x = (i % 2 ? 0.25f : -0.25f) * s.x, z = (i < 2 ? 0.25f : -0.25f) * s.z;
        b.box({s.x * 0.46f, s.y * 0.9f, s.z * 0.46f}, c + Vec3{x, 0, z}, shade(kConcrete, 0.9f + 0.15f * jitter(i, 2)));
    }
    addMesh(e, obj, std::move(b.m), detail(e));
}

// ---- show machines -----------------------------------------------------------------------------

namespace {

GameObject* part(Engine& e, GameObject* parent, const std::string& name, const Vec3& pos, const Vec3& euler = {}) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalPosition(pos);
    o->setLocalEulerAngles(euler);
    return o;
}

// Body, running gear: the same sizes as the Game_Play chassis.
void showChassis(Engine& e, GameObject* root, const Vec3& size, const Paint& p, bool tracks) {
    // The underside is at 0.45, the height of the wheel axles, whatever the body's height. Every
    // machine's root therefore stands on the ground at y = 0.
    GameObject* body = part(e, root, "Body", {0, 0.45f + size.y * 0.5f, 0});
    const float half = size.x * 0.5f;
    if (tracks) {
        // The body gives up 1.1 of its width to the tracks. Each track's inner edge is 0.61 in
        // from the nominal side and the body's side 0.55, so the body reaches 0.06 into the track
        // and no light shows between them. The track centre at 0.42 is half its height of 0.84,
        // which rests it on the ground.
        lookChassis(e, body, {size.x - 1.1f, size.y, size.z * 0.8f}, p);
        for (float side : {-1.0f, 1.0f})
            lookTrack(e, part(e, root, side < 0 ? "Track_L" : "Track_R", {side * (half - 0.3f), 0.42f, 0}),
                      size.z * 1.05f, 0.84f, 0.62f, side > 0);
    } else {
        lookChassis(e, body, size, p);
        int i = 0;
        // Wheels are numbered front before rear and, within an axle, -x before +x: Wheel_0 is at
        // the front on the -x side and Wheel_3 at the rear on the +x side.
        for (float z : {size.z * 0.35f, -size.z * 0.35f})
            for (float side : {-1.0f, 1.0f})
                lookWheel(e,
                          part(e, root, "Wheel_" + std::to_string(i++), {side * (half + 0.1f), 0.45f, z}, {0, 0, 90}),
                          0.45f, 0.4f, p);
    }
}

}  // namespace

GameObject* showMachine(Engine& e, GameObject* parent, int v, const std::string& name, const Paint& p) {
    // Builds the whole machine under one new root and returns that root. Joints are nested
    // objects: a part moves with its parent, and its position and angles are relative to it.
    // Numbers without a case of their own, 5 and negative ones included, build the driller.
    GameObject* root = part(e, parent, name, {});
    switch (v) {
    case 0: {  // excavator
        showChassis(e, root, {2.4f, 0.7f, 3.4f}, p, true);
        GameObject* base = part(e, root, "Base", {0, 1.25f, 0});
        lookTurret(e, base, {2.2f, 0.3f, 2.2f}, p);
        lookCab(e, part(e, base, "Cab", {-0.45f, 0.9f, 0.35f}), {1.0f, 1.2f, 1.2f}, p);
        // A negative turn about x raises the part's +z end, so the arm climbs at 35 degrees. The
        // stick adds 75 and thus points 40 degrees down, and every joint sits at the length of the
        // part before it.
        GameObject* arm = part(e, base, "Arm", {0.5f, 0.5f, 0.6f}, {-35, 0, 0});
        lookBoom(e, arm, 2.8f, 0.5f, 0.34f, p);
        GameObject* fore = part(e, arm, "Stick", {0, 0, 2.8f}, {75, 0, 0});
        lookBoom(e, fore, 2.2f, 0.36f, 0.26f, p);
        GameObject* hand = part(e, fore, "Bucket", {0, 0, 2.2f}, {-20, 0, 0});
        lookBucket(e, hand, {1.0f, 0.7f, 0.8f}, {0, -0.25f, 0.35f}, p);
        // The hook the hook excavator's levels fit in the bucket's place, hanging straight down.
        GameObject* hook = part(e, fore, "Hook", {0, 0, 2.2f}, {-40, 0, 0});
        // The hook's -40 cancels what the joints above add up to, -35 + 75 = 40, so its object is
        // level and the cable hangs straight down. A change to the arm or stick angle needs the
        // opposite change here.
        lookHook(e, hook, 1.2f, p);
        hook->setActive(false);
        break;
    }
    case 1: {  // fork lifter
        showChassis(e, root, {1.4f, 0.9f, 2.4f}, p, false);
        lookGuard(e, part(e, root, "Cab", {0, 1.95f, -0.3f}), {1.2f, 1.2f, 1.2f}, p);
        GameObject* mast = part(e, root, "Mast", {0, 2.45f, 1.35f});
        lookMast(e, mast, 3.8f, 1.2f, {0, -0.4f, 0});
        GameObject* fork = part(e, mast, "Fork", {0, -1.6f, 0.1f});
        lookForks(e, fork, 1.1f, 1.2f);
        lookBricks(e, part(e, fork, "Bricks", {}), {0.9f, 0.6f, 0.9f}, {0, 0.36f, 0.65f});
        break;
    }
    case 2: {  // dumper
        showChassis(e, root, {2.2f, 0.6f, 4.2f}, p, false);
        lookCab(e, part(e, root, "Cab", {0, 1.95f, 1.4f}), {1.6f, 1.2f, 1.2f}, p);
        // The bed's origin is at its rear edge, so -12 degrees shows it with the front slightly
        // raised.
        GameObject* bed = part(e, root, "Bed", {0, 1.4f, -1.9f}, {-12, 0, 0});
        // Shown empty: a load in the bed reads as a stray ball from the garage camera.
        lookDumpBed(e, bed, {2.2f, 0.8f, 2.9f}, p);
        break;
    }
    case 3: {  // roller
        showChassis(e, root, {1.8f, 0.8f, 3.0f}, p, false);
        lookCab(e, part(e, root, "Cab", {0, 2.0f, -0.6f}), {1.3f, 1.2f, 1.2f}, p);
        // The drum's height above the ground equals its radius of 0.7, and the turn about z lays
        // its axle across the machine, which is the pose lookDrum builds its yoke for.
        lookDrum(e, part(e, root, "Drum", {0, 0.7f, 1.9f}, {0, 0, 90}), 0.7f, 2.0f, p);
        break;
    }
    case 4: {  // crane
        showChassis(e, root, {2.4f, 0.8f, 5.0f}, p, false);
        lookCab(e, part(e, root, "Cab", {-0.6f, 1.9f, 1.9f}), {1.0f, 1.1f, 1.1f}, p);
        // Boom lowered from the working pose, so the whole machine fits the garage's view.
        GameObject* boom = part(e, root, "Boom", {0.4f, 1.6f, -1.0f}, {-24, 0, 0});
        lookTelescopicBoom(e, boom, 7.0f, 0.55f, p);
        // The tip undoes the boom's -24 degrees so that the hook hangs straight down. The two
        // angles have to be changed together, and the 7 has to match the boom's length.
        GameObject* tip = part(e, boom, "Tip", {0, 0, 7.0f}, {24, 0, 0});
        lookHook(e, tip, 1.2f, p);
        break;
    }
    case 6: {  // paver
        showChassis(e, root, {2.4f, 0.8f, 3.2f}, p, true);
        lookGuard(e, part(e, root, "Cab", {0, 2.0f, -0.4f}), {1.2f, 1.2f, 1.2f}, p);
        lookHopper(e, part(e, root, "Hopper", {0, 1.5f, 1.8f}), {2.4f, 0.6f, 1.0f}, p);
        lookScreed(e, part(e, root, "Screed", {0, 0.3f, -1.9f}), {3.0f, 0.3f, 0.6f}, p);
        break;
    }
    case 7: {  // water truck
        showChassis(e, root, {2.2f, 0.6f, 5.0f}, p, false);
        lookCab(e, part(e, root, "Cab", {0, 1.95f, 1.8f}), {1.8f, 1.2f, 1.2f}, p);
        lookWaterTank(e, part(e, root, "Tank", {0, 1.9f, -0.8f}), 0.95f, 3.2f, p);
        lookSprayBar(e, part(e, root, "SprayBar", {0, 0.55f, -2.7f}), 2.4f);
        break;
    }
    case 8: {  // paint machine
        showChassis(e, root, {1.4f, 0.6f, 2.0f}, p, false);
        lookPaintRig(e, part(e, root, "PaintTank", {0, 1.5f, -0.3f}), p);
        lookNozzle(e, part(e, root, "Nozzle", {0.6f, 0.4f, 1.0f}), 0.5f);
        break;
    }
    case 9: {  // trailer truck, with a load of bricks on the bed
        showChassis(e, root, {2.2f, 0.6f, 3.0f}, p, false);
        lookCab(e, part(e, root, "Cab", {0, 1.95f, 0.8f}), {2.0f, 1.2f, 1.2f}, p);
        GameObject* trailer = part(e, root, "Trailer", {0, 1.3f, -3.2f});
        lookTrailer(e, trailer, {2.2f, 0.2f, 4.0f}, 0.85f, p);
        // The load is 1 high and centred 0.6 above the deck's middle, so its foot is at 0.1,
        // exactly the top of the 0.2 thick deck.
        lookBricks(e, part(e, trailer, "Bricks", {0, 0.6f, 0}), {1.8f, 1.0f, 3.2f}, {});
        break;
    }
    default: {  // driller
        showChassis(e, root, {2.2f, 0.7f, 3.6f}, p, true);
        GameObject* base = part(e, root, "Base", {0, 1.25f, 0});
        lookTurret(e, base, {2.0f, 0.3f, 2.0f}, p);
        lookCab(e, part(e, base, "Cab", {-0.45f, 0.9f, 0.1f}), {0.95f, 1.2f, 1.1f}, p);
        GameObject* arm = part(e, base, "Arm", {0.45f, 0.6f, 0.8f}, {-15, 0, 0});
        lookDrillMast(e, arm, 2.6f, p);
        // The bit is built pointing along +y; the quarter turn about x aims it along the mast, and
        // its foot overlaps the end of the 2.6 long mast.
        lookDrillBit(e, part(e, arm, "Bit", {0, 0, 2.8f}, {90, 0, 0}), 0.18f, 0.9f);
        break;
    }
    }
    return root;
}

void garageFloor(Engine& e, GameObject* obj) {
    Build b;
    // The three discs end at different heights, so no two surfaces fight for the same pixels: the
    // large slab at 0.18, the inner disc at 0.20 and the rubber rim at 0.12. The yellow marks lie
    // from 0.12 to 0.14 at a radius of 4.75, halfway between the slab's edge at 4.6 and the rim's
    // at 4.9.
    b.add(Mesh::cylinder(4.6f, 0.2f, 40), {0, 0.08f, 0}, shade(kConcrete, 0.72f));
    b.add(Mesh::cylinder(3.2f, 0.02f, 40), {0, 0.19f, 0}, shade(kConcrete, 0.62f));
    b.add(Mesh::cylinder(4.9f, 0.14f, 40), {0, 0.05f, 0}, kRubber);
    for (int i = 0; i < 32; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 32.0f;
        b.box({0.5f, 0.02f, 0.28f}, {4.75f * std::cos(a), 0.13f, 4.75f * std::sin(a)}, kYellow,
              {0, -a * 180 / kPi - 55, 0});
    }
    addMesh(e, obj, std::move(b.m), detail(e), false);
    Mesh ground = Mesh::plane(160, 160, 1, 1);
    // This multiplies with the 8 by 8 tiling already in the ground material, so the earth repeats
    // 24 times as often across the large plane as the material alone would give. Scaling the mesh
    // leaves the shared material unchanged for its other users.
    for (Vec2& uv : ground.uvs) uv = uv * 24.0f;
    auto mat = groundMaterial(e, Ground::Earth);
    addMesh(e, obj, std::move(ground), mat, false);
}

// ---- scene light -------------------------------------------------------------------------------

void applyDaylight(Engine& e) {
    // These are the engine's shared render settings, not a copy, so the call changes the light for
    // everything drawn and replaces what was set before.
    RenderSettings& rs = e.module<Rendering>().settings();
    rs.skybox = named(e, "art/sky", [] {
        auto m = std::make_shared<Material>("Skybox", "art/sky");
        m->setColor("_SkyColor", Color::bytes(64, 136, 228));
        m->setColor("_HorizonColor", Color::bytes(222, 234, 242));
        m->setColor("_GroundColor", Color::bytes(150, 128, 100));
        return m;
    });
    rs.ambientLight = Color::bytes(150, 158, 175);
    rs.fog = true;
    // Close to the sky's horizon colour, so that distant ground fades into the sky without a
    // visible line. Change the two together.
    rs.fogColor = Color::bytes(214, 226, 236);
    rs.fogDensity = 0.0045f;
}

// ---- pictures ----------------------------------------------------------------------------------

namespace {

// A ridge line of hills across the picture, filled down to y0.
void hills(Painter& p, float y0, float base, float amp, float freq, float phase, const Color& c) {
    for (int x = 0; x < p.w; ++x) {
        const float fx = static_cast<float>(x);
        // The two waves have weights of 0.6 and 0.4, so the ridge stays within base - amp and base
        // + amp. Their unequal frequencies keep the hills from repeating evenly. Heights count
        // upwards from the bottom of the picture.
        const float top = base +
                          amp * (0.6f * std::sin(fx * freq + phase) + 0.4f * std::sin(fx * freq * 2.3f + phase * 1.7f));
        for (int y = static_cast<int>(y0); y < p.h && static_cast<float>(y) < top + 1; ++y) {
            // The topmost pixel is covered in part, which smooths the ridge. A top of 150.3 paints
            // row 149 fully and row 150 with 0.3.
            const float cover = std::clamp(top - static_cast<float>(y), 0.0f, 1.0f);
            p.over(x, y, c, cover);
        }
    }
}

void speckle(Painter& p, float x0, float y0, float x1, float y1, float amount, uint32_t seed) {
    // The area is cut to the picture, so callers may pass bounds beyond it. The pixels are read
    // back and scaled, with alpha kept, so whatever should look rough has to be painted before
    // this call and whatever should stay even after it. An amount of 0.3 gives factors between
    // 0.85 and 1.15.
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(p.h, static_cast<int>(y1)); ++y)
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(p.w, static_cast<int>(x1)); ++x) {
            const float v = jitter(x * 131 + y * 7 + static_cast<int>(seed), static_cast<int>(seed)) - 0.5f;
            Color d = p.get(x, y);
            const float k = 1 + v * amount;
            p.set(x, y, {d.r * k, d.g * k, d.b * k, d.a});
        }
}

// A tower crane: mast, jib, counter-jib, cable and hook, `s` pixels per unit.
void towerCrane(Painter& p, float x, float y, float height, float jib, float s, const Color& c) {
    // `s` scales the line widths, the mast's width and the small fittings, whereas height and jib
    // are plain pixels. The jib points right, the counter-jib with its weight is 0.3 as long on
    // the left, and the hook hangs from 0.7 of the jib down 0.45 of the height.
    const float mw = 3 * s;
    p.line(x - mw, y, x - mw, y + height, 1.2f * s, c);
    p.line(x + mw, y, x + mw, y + height, 1.2f * s, c);
    for (float k = 0; k < height - mw * 2; k += mw * 2.2f)
        p.line(x - mw, y + k, x + mw, y + k + mw * 2.2f, 0.8f * s, c);
    const float top = y + height;
    p.line(x - jib * 0.3f, top, x + jib, top, 2.0f * s, c);
    p.line(x - jib * 0.3f, top + 4 * s, x + jib * 0.7f, top + 4 * s, 0.8f * s, c);
    p.line(x, top + 10 * s, x + jib, top, 0.7f * s, c);
    p.line(x, top + 10 * s, x - jib * 0.3f, top, 0.7f * s, c);
    p.line(x, top, x, top + 10 * s, 1.2f * s, c);
    p.rect(x - jib * 0.3f, top - 5 * s, x - jib * 0.18f, top, c);
    const float hx = x + jib * 0.7f;
    p.line(hx, top, hx, top - height * 0.45f, 0.6f * s, c);
    p.rect(hx - 2 * s, top - height * 0.45f - 3 * s, hx + 2 * s, top - height * 0.45f, c);
}

// The sprite functions ask this first and return the name if the picture exists, so each name is
// registered once. A name must therefore hold everything that changes the picture, such as its
// size.
bool have(Engine& e, const std::string& name) { return e.module<Assets>().get<Texture>(name) != nullptr; }

// Registers the picture `name` of w x h pixels, painted by `paint` when something first reads
// it (a headless run never does).
template <class Paint>
std::string picture(Engine& e, const std::string& name, int w, int h, Paint paint) {
    // The texture keeps a copy of `paint` and runs it after the calling function has returned. The
    // lambda must hold its values by copy, as the [=] of the callers does; a reference to a local
    // would be dead by then.
    auto t = std::make_shared<Texture>(w, h, name, [paint](Texture& tex) {
        Painter p(tex.width(), tex.height());
        paint(p);
        tex.assignPixels(std::move(p).bytes());
    });
    // Every picture is drawn whole on a widget: a wrapping sampler would blend the opposite
    // edge into each border (an avatar's shoulders showed as a line over its hard hat).
    t->repeat = false;
    return e.module<Assets>().add<Texture>(name, t)->name;
}

// One row per avatar. The row count has to match the clamp in avatarSprite, and `extra` also
// selects which details are painted over the common face.
struct Face {
    Color background, hat, skin, vest;
    int extra;  // 0 smile, 1 beard, 2 glasses, 3 ponytail, 4 moustache, 5 glasses and freckles
};
const Face kFaces[6] = {
    {Color::bytes(70, 140, 220), kYellow, Color::bytes(246, 204, 170), kOrange, 0},
    {Color::bytes(40, 160, 150), kOrange, Color::bytes(176, 116, 78), Color::bytes(250, 220, 40), 1},
    {Color::bytes(130, 90, 200), Color::bytes(240, 240, 240), Color::bytes(110, 70, 48), kOrange, 2},
    {Color::bytes(80, 170, 90), Color::bytes(215, 50, 45), Color::bytes(240, 196, 160), Color::bytes(250, 220, 40), 3},
    {Color::bytes(240, 140, 50), Color::bytes(50, 110, 210), Color::bytes(200, 150, 110), kOrange, 4},
    {Color::bytes(205, 70, 80), Color::bytes(60, 170, 80), Color::bytes(252, 222, 196), Color::bytes(250, 220, 40), 5},
};

}  // namespace

std::string avatarSprite(Engine& e, int index) {
    // An index outside 0 to 5 gets the nearest avatar, so the name below and the table row stay
    // valid. Copying the row into the lambda happens through [=], although f is a reference here.
    const int i = std::clamp(index, 0, 5);
    const std::string name = "avatar_" + std::to_string(i);
    if (have(e, name)) return name;
    const Face& f = kFaces[i];
    return picture(e, name, 128, 128, [=](Painter& p) {
        const Color ink = Color::bytes(40, 30, 28);
        const Color hair = i == 3   ? Color::bytes(200, 120, 50)
                           : i == 5 ? Color::bytes(190, 90, 40)
                                    : Color::bytes(60, 40, 30);
        // Painting goes from back to front, and later shapes cover earlier ones: disc, ponytail,
        // shoulders, neck, ears, head, face, hat. The order is what hides the ponytail behind the
        // shoulder and the top of the head under the hat.
        p.circle(64, 64, 63, shade(f.background, 0.8f));
        p.circle(64, 64, 58, f.background);
        // The sheen on the upper half stays inside the disc: beyond its rim it showed as a pale cap.
        p.shape(
            14, 34, 114, 122,
            [](float x, float y) { return std::max(std::hypot(x - 64, y - 84) - 50, std::hypot(x - 64, y - 64) - 58); },
            [](float, float) { return Color(1, 1, 1, 0.12f); });
        if (i == 3) {  // ponytail behind the shoulder
            p.circle(94, 48, 12, hair);
            p.circle(98, 36, 9, hair);
        }
        // Shoulders in a hi-vis vest with reflective bands.
        p.circle(64, -10, 52, f.vest);
        p.rect(20, 20, 108, 27, Color::bytes(225, 228, 232));
        p.rect(58, 0, 70, 40, Color::bytes(70, 80, 110));
        p.rect(56, 30, 72, 48, shade(f.skin, 0.88f));  // neck
        p.circle(34, 62, 7, shade(f.skin, 0.92f));
        p.circle(94, 62, 7, shade(f.skin, 0.92f));
        p.circle(64, 62, 30, f.skin);
        if (f.extra == 1) {  // beard
            // The first function is negative inside the shape. Taking the larger of two such
            // values keeps the overlap of both: here a circle of radius 31 and everything below y
            // = 58. At (64, 40) it gives max(-11, -18) = -11, inside; at (64, 60) max(-31, 2) = 2,
            // outside. The skin circle afterwards opens the beard round the mouth.
            p.shape(
                30, 30, 98, 64, [](float x, float y) { return std::max(std::hypot(x - 64, y - 60) - 31, y - 58); },
                [&](float, float) { return hair; });
            p.circle(64, 50, 9, f.skin);
        }
        p.circle(53, 66, 4, ink);
        p.circle(75, 66, 4, ink);
        p.circle(54.5f, 67.5f, 1.3f, Color::white());
        p.circle(76.5f, 67.5f, 1.3f, Color::white());
        p.line(47, 74, 58, 76, 2.5f, hair);
        p.line(70, 76, 81, 74, 2.5f, hair);
        if (f.extra == 2 || f.extra == 5) {
            p.ring(53, 66, 8, 2.5f, ink);
            p.ring(75, 66, 8, 2.5f, ink);
            p.line(61, 67, 67, 67, 2.5f, ink);
        }
        // Three freckles on each cheek, at x = 46, 50, 54 and 70, 74, 78, alternating between
        // heights 56 and 58.
        if (f.extra == 5)
            for (int k = 0; k < 6; ++k)
                p.circle(k < 3 ? 46.0f + 4.0f * static_cast<float>(k) : 70.0f + 4.0f * static_cast<float>(k - 3),
                         56.0f + static_cast<float>(k % 2) * 2, 1.1f, Color::bytes(190, 110, 70));
        p.circle(46, 56, 5, Color(0.95f, 0.45f, 0.45f, 0.35f));
        p.circle(82, 56, 5, Color(0.95f, 0.45f, 0.45f, 0.35f));
        if (f.extra == 4) {  // moustache
            p.shape(
                48, 48, 80, 58, [](float x, float y) { return std::hypot((x - 64) * 0.45f, (y - 53) * 1.2f) - 5.5f; },
                [&](float, float) { return hair; });
        }
        // Smile: an arc below the nose.
        for (int k = 0; k < 8; ++k) {
            // Angles from 1.15 to 1.85 times pi lie in the lower half of the ellipse, so the arc
            // sags: its lowest point is at y = 46 and its ends at about 51.5. Eight short lines
            // stand in for the curve.
            const float a0 = kPi * (1.15f + 0.7f * static_cast<float>(k) / 8.0f),
                        a1 = kPi * (1.15f + 0.7f * static_cast<float>(k + 1) / 8.0f);
            p.line(64 + 12 * std::cos(a0), 56 + 10 * std::sin(a0), 64 + 12 * std::cos(a1), 56 + 10 * std::sin(a1), 3.0f,
                   ink);
        }
        p.circle(64, 60, 3, shade(f.skin, 0.85f));  // nose
        // Hard hat: dome, ridge and brim.
        p.shape(
            30, 74, 98, 112, [](float x, float y) { return std::max(std::hypot(x - 64, y - 76) - 33, 76 - y); },
            [&](float, float y) { return lerp(shade(f.hat, 0.85f), f.hat, std::clamp((y - 76) / 30.0f, 0.0f, 1.0f)); });
        p.rect(59, 76, 69, 109, shade(f.hat, 1.12f), 4);
        p.rect(24, 72, 104, 81, shade(f.hat, 0.78f), 4);
        p.circle(50, 98, 5, Color(1, 1, 1, 0.35f));
    });
}

namespace {

void skyAndGround(Painter& p, float horizon, const Color& zenith, const Color& low, const Color& ground) {
    // The sky blends from `low` at the horizon up to `zenith`. The ground is painted second and
    // one row higher than the horizon, so a horizon between two pixel rows leaves no bare line.
    p.vgradient(0, horizon, static_cast<float>(p.w), static_cast<float>(p.h), low, zenith);
    p.vgradient(0, 0, static_cast<float>(p.w), horizon + 1, shade(ground, 0.8f), ground);
}

}  // namespace

std::string modeSprite(Engine& e, int index) {
    // Indexes are held to 0 to 3, and 3 is the selection picture with its own name. The scenes are
    // painted down to the bottom edge, and the label band then covers the lowest 52 rows, so
    // anything that has to be seen belongs above that.
    const int i = std::clamp(index, 0, 3);
    const std::string name = i == 3 ? "mode_select" : "mode_" + std::to_string(i);
    if (have(e, name)) return name;
    const int W = 240, H = 260;
    return picture(e, name, W, H, [=](Painter& p) {
        const Color sky = Color::bytes(80, 150, 230), haze = Color::bytes(200, 225, 245);
        const float band = 52;  // the label band across the bottom
        switch (i) {
        case 0: {  // road
            skyAndGround(p, 150, sky, haze, Color::bytes(110, 170, 80));
            p.circle(190, 215, 18, Color::bytes(255, 236, 160));
            hills(p, 140, 150, 10, 0.03f, 1.0f, Color::bytes(120, 160, 110));
            p.poly({{100, 150}, {140, 150}, {230, 0}, {10, 0}}, Color::bytes(70, 72, 78));
            for (int k = 0; k < 5; ++k) {
                // t runs from 0 at the horizon to 1 at the lower edge. For k = 2 the dash goes
                // from y = 90 to y = 75 and widens from 4 to 4.5 pixels. Every dash is 15 high
                // with a gap of 15, and the growing width alone gives the depth.
                const float t0 = static_cast<float>(k) / 5.0f, t1 = t0 + 0.1f;
                const float y0 = 150 * (1 - t0), y1 = 150 * (1 - t1), w0 = 2 + 5 * t0, w1 = 2 + 5 * t1;
                p.poly({{120 - w0 * 0.5f, y0}, {120 + w0 * 0.5f, y0}, {120 + w1 * 0.5f, y1}, {120 - w1 * 0.5f, y1}},
                       Color::bytes(250, 220, 60));
            }
            for (float x : {40.0f, 200.0f}) {
                p.poly({{x - 9, band + 8}, {x + 9, band + 8}, {x, band + 40}}, kOrange);
                p.rect(x - 5, band + 22, x + 5, band + 27, Color::white());
                p.rect(x - 12, band + 4, x + 12, band + 9, shade(kOrange, 0.7f));
            }
            break;
        }
        case 1: {  // tunnel
            skyAndGround(p, 120, sky, haze, Color::bytes(120, 110, 95));
            p.poly({{-20, 120}, {80, 235}, {160, 215}, {260, 120}}, Color::bytes(125, 115, 105));
            p.poly({{60, 120}, {80, 235}, {110, 200}, {140, 120}}, Color::bytes(145, 135, 122));
            p.poly({{70, 225}, {80, 235}, {95, 222}}, Color::white());
            // The portal is a concrete disc with a block below it, and then the same pair 10
            // pixels smaller in near black. What remains of the concrete is the lining round the
            // opening.
            p.circle(120, 120, 52, kConcrete);
            p.rect(68, 70, 172, 120, kConcrete);
            p.circle(120, 120, 42, Color::bytes(30, 28, 30));
            p.rect(78, 70, 162, 121, Color::bytes(30, 28, 30));
            for (int k = 0; k < 4; ++k)
                p.circle(95.0f + 17 * static_cast<float>(k), 150, 2.5f, Color::bytes(255, 220, 120));
            p.poly({{78, 70}, {162, 70}, {240, 0}, {0, 0}}, Color::bytes(70, 72, 78));
            p.rect(115, 0, 125, 68, Color::bytes(250, 220, 60));
            break;
        }
        case 2: {  // house
            skyAndGround(p, 90, sky, haze, kEarth);
            // Roughened before the house goes up, so the grain stays in the earth and the walls
            // and scaffold are left even.
            speckle(p, 0, 0, static_cast<float>(W), 90, 0.25f, 3);
            p.rect(40, 90, 160, 170, kBrick);
            for (int r = 0; r < 8; ++r)
                p.rect(40, 90.0f + 10 * static_cast<float>(r), 160, 91.0f + 10 * static_cast<float>(r),
                       shade(kBrick, 0.75f));
            p.rect(60, 110, 85, 140, Color::bytes(150, 200, 235));
            p.rect(115, 90, 140, 135, Color::bytes(120, 80, 50));
            p.poly({{30, 170}, {100, 215}, {170, 170}}, kRed);
            for (float x : {34.0f, 166.0f}) p.line(x, 90, x, 185, 2, Color::bytes(180, 180, 185));
            for (float y : {120.0f, 150.0f, 180.0f}) p.line(32, y, 168, y, 2, Color::bytes(180, 180, 185));
            towerCrane(p, 200, 90, 130, 120, 1.0f, kYellow);
            p.circle(40, 80, 14, kSand);
            break;
        }
        default: {  // the site at dusk
            skyAndGround(p, 100, Color::bytes(40, 50, 110), Color::bytes(240, 150, 90), Color::bytes(90, 70, 60));
            p.circle(120, 112, 30, Color::bytes(255, 200, 120));
            hills(p, 95, 110, 8, 0.04f, 0.3f, Color::bytes(70, 60, 80));
            towerCrane(p, 60, 100, 120, 130, 1.0f, Color::bytes(40, 35, 45));
            towerCrane(p, 190, 100, 90, 60, 0.8f, Color::bytes(40, 35, 45));
            break;
        }
        }
        // The band the label sits on.
        p.vgradient(0, 0, static_cast<float>(W), band, Color(0.06f, 0.07f, 0.09f, 0.92f),
                    Color(0.1f, 0.11f, 0.14f, 0.92f));
        p.rect(0, band - 3, static_cast<float>(W), band, kYellow);
        // Comes last because it has to trim the band and the scene alike.
        p.roundCorners(12);  // the corners of the highlight frame laid over the card
    });
}

std::string backdropSprite(Engine& e) {
    const std::string name = "art/backdrop";
    if (have(e, name)) return name;
    const int W = 480, H = 270;
    return picture(e, name, W, H, [=](Painter& p) {
        p.vgradient(0, 90, static_cast<float>(W), static_cast<float>(H), Color::bytes(250, 176, 110),
                    Color::bytes(38, 58, 120));
        p.circle(330, 120, 70, Color(1.0f, 0.85f, 0.55f, 0.25f));
        p.circle(330, 120, 30, Color::bytes(255, 222, 150));
        hills(p, 80, 110, 10, 0.015f, 0.4f, Color::bytes(120, 90, 110));
        // A skyline of buildings, some still frames.
        for (int k = 0; k < 14; ++k) {
            // Buildings start every 34 pixels and are 18 to 30 wide, so at least 4 pixels of sky
            // remain between them. Every fourth, beginning with the third, is drawn as an open
            // frame.
            const float x = 10.0f + 34.0f * static_cast<float>(k), bw = 18 + 12 * jitter(k, 1),
                        bh = 25 + 55 * jitter(k, 2);
            const Color c = Color::bytes(70, 58, 86);
            if (k % 4 == 2) {
                for (float yy = 95; yy < 95 + bh; yy += 10) p.line(x, yy, x + bw, yy, 1.2f, c);
                p.line(x, 95, x, 95 + bh, 1.5f, c);
                p.line(x + bw, 95, x + bw, 95 + bh, 1.5f, c);
            } else {
                p.rect(x, 95, x + bw, 95 + bh, c);
                // Windows sit on a fixed grid, and jitter decides which are lit. Since its value
                // depends on position and building number, the same windows light up whenever the
                // picture is painted.
                for (float yy = 100; yy < 90 + bh; yy += 9)
                    for (float xx = x + 3; xx < x + bw - 3; xx += 6)
                        if (jitter(static_cast<int>(xx * 3 + yy), k) > 0.55f)
                            p.rect(xx, yy, xx + 2.5f, yy + 3.5f, Color::bytes(255, 210, 130));
            }
        }
        towerCrane(p, 120, 95, 140, 150, 1.3f, Color::bytes(55, 45, 65));
        towerCrane(p, 400, 95, 110, 90, 1.1f, Color::bytes(55, 45, 65));
        // The site in front: earth, a road with its lines, heaps.
        p.vgradient(0, 0, static_cast<float>(W), 100, Color::bytes(92, 64, 44), Color::bytes(150, 108, 70));
        speckle(p, 0, 0, static_cast<float>(W), 100, 0.3f, 7);
        // Heaps of earth and gravel sitting on the ground.
        auto heap = [&](float x, float r, const Color& c) {
            p.shape(
                x - r, 50, x + r, 50 + r,
                [=](float px, float py) { return std::max(std::hypot((px - x) * 0.8f, py - 50) - r * 0.8f, 50 - py); },
                [=](float, float py) { return lerp(shade(c, 0.8f), c, std::clamp((py - 50) / r, 0.0f, 1.0f)); });
        };
        heap(70, 56, Color::bytes(176, 130, 84));
        heap(415, 44, Color::bytes(160, 150, 140));
        speckle(p, 0, 40, static_cast<float>(W), 126, 0.15f, 9);
        // The road is drawn over the roughened earth and then gets a lighter grain of its own. Its
        // dashes and edge lines follow after that and stay even. The dashes are 22 long and start
        // every 40 pixels.
        p.rect(0, 14, static_cast<float>(W), 48, Color::bytes(62, 64, 70));
        speckle(p, 0, 14, static_cast<float>(W), 48, 0.12f, 11);
        for (float x = 6; x < static_cast<float>(W); x += 40) p.rect(x, 29, x + 22, 33, Color::bytes(245, 230, 200));
        p.rect(0, 44, static_cast<float>(W), 46, Color::bytes(250, 200, 40));
        p.rect(0, 16, static_cast<float>(W), 18, Color::bytes(250, 200, 40));
    });
}

namespace {

std::string faceSprite(Engine& e, Vec2 size, bool raised) {
    // One pixel stands for four units of the widget, between 8 and 1024: 400 by 120 gives 100 by
    // 30. Widgets whose sizes round to the same numbers share one picture; 398 by 120 also gives
    // 100 by 30.
    const int w = std::clamp(static_cast<int>(std::lround(size.x / 4)), 8, 1024);
    const int h = std::clamp(static_cast<int>(std::lround(size.y / 4)), 8, 1024);
    const std::string name = std::string(raised ? "art/button/" : "art/panel/") + std::to_string(w) + "x" +
                             std::to_string(h);
    if (have(e, name)) return name;
    return picture(e, name, w, h, [=](Painter& p) {
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        if (raised) {
            // The darker full rectangle shows through below the gradient, which starts `lip` rows
            // up, so the button seems to have a thick lower edge. At 30 pixels high the corner
            // radius is 9 and the lip 3. All tones are grey or white, leaving the hue to the
            // widget.
            const float r = std::min(fh * 0.3f, 9.0f), lip = std::max(2.0f, fh * 0.1f);
            p.rect(0, 0, fw, fh, Color::gray(0.42f), r);  // outline and lip
            p.vgradient(1, lip, fw - 1, fh - 1, Color::gray(0.82f), Color::white(), r - 1);
            p.rect(r, fh - 1 - std::max(1.0f, fh * 0.06f), fw - r, fh - 1.5f, Color(1, 1, 1, 0.6f));
        } else {
            const float r = std::min({fh * 0.2f, fw * 0.2f, 8.0f});
            p.rect(0, 0, fw, fh, Color::white(), r);
            p.vgradient(1.5f, 1.5f, fw - 1.5f, fh - 1.5f, Color::gray(0.72f), Color::gray(0.86f), r - 1);
        }
    });
}

}  // namespace

std::string buttonSprite(Engine& e, Vec2 size) { return faceSprite(e, size, true); }
std::string panelSprite(Engine& e, Vec2 size) { return faceSprite(e, size, false); }

std::string frameSprite(Engine& e, Vec2 size) {
    // Half the widget's size, cut down to whole pixels and held between 16 and 512. As with the
    // buttons, the rounded size is in the name, so nearly equal sizes share a picture.
    const int W = std::clamp(static_cast<int>(size.x * 0.5f), 16, 512),
              H = std::clamp(static_cast<int>(size.y * 0.5f), 16, 512);
    const std::string name = "art/frame_" + std::to_string(W) + "x" + std::to_string(H);
    if (have(e, name)) return name;
    return picture(e, name, W, H, [=](Painter& p) {
        const float w = static_cast<float>(W), h = static_cast<float>(H), r = std::min(w, h) * 0.05f, t = 5;
        // Glow first, then the rim over it; the middle stays clear.
        p.shape(
            0, 0, w, h,
            [=](float x, float y) {
                // Marks the 16 pixels inside the outline. The returned -1 and 1 say inside or
                // outside but not how far, hence the kNoSlope passed below.
                const float d = -Painter::roundRectSd(x, y, 0, 0, w, h, r);  // depth inside the outline
                return d > 0 && d <= 16 ? -1.0f : 1.0f;
            },
            [=](float x, float y) {
                const float d = -Painter::roundRectSd(x, y, 0, 0, w, h, r);
                // Full glow of 0.45 as far as the rim reaches, t = 5, and then a straight fall to
                // zero at a depth of 16. Halfway, at 10.5, it is 0.225.
                return Color(1, 1, 1, 0.45f * std::clamp(1 - (d - t) / 11.0f, 0.0f, 1.0f));
            },
            kNoSlope);  // inside the band or not: no distance to skip by
        p.shape(
            0, 0, w, h,
            [=](float x, float y) {
                // Turns the distance to the outline into that of a band t wide just inside it.
                // With t = 5 the outline (0) and a depth of 5 both give 0, the edges of the rim,
                // while a depth of 2.5 gives -2.5, its middle.
                return std::fabs(Painter::roundRectSd(x, y, 0, 0, w, h, r) + t * 0.5f) - t * 0.5f;
            },
            [](float, float) { return Color::white(); });
    });
}

std::string softEdgeSprite(Engine& e) {
    const std::string name = "art/soft_edge";
    if (have(e, name)) return name;
    return picture(e, name, 64, 8, [](Painter& p) {
        for (int x = 0; x < 64; ++x) {
            const float k = static_cast<float>(x) / 63.0f;
            // With u = 1 - k this is u * u * (3 - 2u): 1 at the left edge, 0.5 in the middle and 0
            // at the right, flat at both ends so that neither shows a crease. The solid side is
            // the left one, the side SoftFillEdge puts on the end of the fill.
            const float a = (1 - k) * (1 - k) * (3 - 2 * (1 - k));  // a smooth fall to clear
            for (int y = 0; y < 8; ++y) p.set(x, y, Color(1, 1, 1, a));
        }
    });
}

std::string shineSprite(Engine& e) {
    const std::string name = "art/shine";
    if (have(e, name)) return name;
    return picture(e, name, 32, 8, [](Painter& p) {
        for (int x = 0; x < 32; ++x) {
            // Measured from pixel centres, which makes the two halves mirror each other: columns
            // 15 and 16 both get about 0.94, and columns 0 and 31 almost nothing. Squaring narrows
            // the bright middle.
            const float u = std::fabs((static_cast<float>(x) + 0.5f) / 16.0f -
                                      1.0f);  // 0 in the middle, 1 at the sides
            const float a = (1 - u) * (1 - u);
            for (int y = 0; y < 8; ++y) p.set(x, y, Color(1, 1, 1, a));
        }
    });
}

std::string starSprite(Engine& e) {
    const std::string name = "art/star";
    if (have(e, name)) return name;
    return picture(e, name, 64, 64, [=](Painter& p) {
        std::vector<Vec2> pts;
        for (int k = 0; k < 10; ++k) {
            // Ten points, starting at the top and 36 degrees apart, even ones on the outer radius
            // and odd ones on the inner.
            const float a = kPi * 0.5f + kPi * static_cast<float>(k) / 5.0f, r = k % 2 ? 13.0f : 31.0f;
            pts.push_back({32 + r * std::cos(a), 31 + r * std::sin(a)});
        }
        // The star has notches, so it is put together from five convex kites: the centre, the
        // inner point before a tip, the tip and the inner point after it. For k = 0 these are
        // points 9, 0 and 1; adding 9 modulo 10 steps back by one without going negative.
        for (int k = 0; k < 5; ++k)
            p.poly({{32, 31}, pts[(2 * k + 9) % 10], pts[2 * k], pts[2 * k + 1]}, Color::white());
    });
}

std::string discSprite(Engine& e) {
    const std::string name = "art/disc";
    if (have(e, name)) return name;
    return picture(e, name, 64, 64, [=](Painter& p) {
        // The lighter face is smaller and sits 2 pixels higher than this dark disc, so about 4.5
        // pixels of dark remain below it and half a pixel above, a lip like that of the buttons.
        p.circle(32, 32, 31.5f, Color::gray(0.42f));
        p.shape(
            0, 0, 64, 64, [](float x, float y) { return std::hypot(x - 32, y - 34) - 29; },
            [](float, float y) { return lerp(Color::gray(0.8f), Color::white(), std::clamp(y / 64.0f, 0.0f, 1.0f)); });
        p.circle(24, 46, 8, Color(1, 1, 1, 0.35f));
    });
}

std::string coinSprite(Engine& e) {
    const std::string name = "art/coin";
    if (have(e, name)) return name;
    return picture(e, name, 64, 64, [=](Painter& p) {
        // The face is centred one pixel above the rim, leaving more dark gold below than above for
        // a raised look. Ring and star use the face's centre, 33, and not the rim's.
        p.circle(32, 32, 31, Color::bytes(190, 120, 10));
        p.circle(32, 33, 28, Color::bytes(250, 200, 40));
        p.ring(32, 33, 21, 2.5f, Color::bytes(205, 140, 20));
        std::vector<Vec2> star;
        for (int k = 0; k < 10; ++k) {
            const float a = kPi * 0.5f + kPi * static_cast<float>(k) / 5.0f, r = k % 2 ? 6.5f : 15.0f;
            star.push_back({32 + r * std::cos(a), 33 + r * std::sin(a)});
        }
        for (int k = 0; k < 5; ++k)
            p.poly({{32, 33}, star[(2 * k + 9) % 10], star[2 * k], star[2 * k + 1]}, Color::bytes(255, 236, 150));
        p.circle(22, 44, 5, Color(1, 1, 1, 0.5f));
    });
}

std::string hazardSprite(Engine& e) {
    const std::string name = "art/hazard";
    if (have(e, name)) return name;
    const int W = 640, H = 8;
    return picture(e, name, W, H, [=](Painter& p) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // x + y is constant along a diagonal, so the stripes lean at 45 degrees, 8 pixels
                // of yellow and then 8 of rubber. The width of 640 is 40 whole periods, so the
                // pattern would also meet itself at the ends.
                const float u = std::fmod(static_cast<float>(x + y), 16.0f);
                p.over(x, y, u < 8 ? kYellow : kRubber, 1.0f);
            }
    });
}

std::shared_ptr<Material> groundMaterial(Engine& e, Ground kind) {
    // The list is read with the enum's value as index, so it has to follow the order of Ground. A
    // new kind needs an entry here and a case in the switch below, or the material is left without
    // a texture.
    static const char* names[] = {"gravel", "asphalt", "asphalt_lanes", "concrete", "earth", "grass"};
    const std::string name = std::string("art/ground/") + names[static_cast<int>(kind)];
    return named(e, name, [&] {
        std::shared_ptr<Texture> tex;
        Vec2 tiling{8, 8};
        switch (kind) {
        case Ground::Gravel: tex = Texture::gravel(Color::bytes(150, 142, 128), 0.22f, 11, 64, 2, name); break;
        case Ground::Asphalt: tex = Texture::gravel(Color::bytes(72, 74, 80), 0.1f, 12, 64, 1, name); break;
        case Ground::AsphaltLanes: {
            tex = Texture::gravel(Color::bytes(72, 74, 80), 0.1f, 13, 64, 1, name);
            // Yellow edge lines in columns 1, 2, 61 and 62, and a white centre line in the lower
            // 36 of 64 rows, which becomes a dashed line when the texture repeats along the road.
            for (int y = 0; y < 64; ++y) {
                for (int x : {1, 2, 61, 62}) tex->setPixel(x, y, Color::bytes(240, 200, 50));
                if (y < 36)
                    for (int x = 31; x <= 32; ++x) tex->setPixel(x, y, Color::bytes(240, 240, 235));
            }
            // Once across and eight times along, because the texture shows the whole width of the
            // road; repeating it sideways would draw several roads next to each other.
            tiling = {1, 8};
            break;
        }
        case Ground::Concrete: {
            tex = Texture::gravel(Color::bytes(192, 190, 184), 0.06f, 14, 64, 2, name);
            // A darker line along one row and one column is enough: when the texture repeats, they
            // form the joints round every slab.
            for (int k = 0; k < 64; ++k) {
                tex->setPixel(k, 0, Color::bytes(150, 148, 142));
                tex->setPixel(0, k, Color::bytes(150, 148, 142));
            }
            break;
        }
        case Ground::Earth: tex = Texture::gravel(Color::bytes(150, 112, 76), 0.14f, 15, 64, 1, name); break;
        case Ground::Grass: tex = Texture::gravel(Color::bytes(104, 160, 72), 0.16f, 16, 64, 2, name); break;
        }
        auto m = std::make_shared<Material>("Standard", name);
        m->setMainTexture(tex);
        m->setMainTextureScale(tiling);
        m->setFloat("_Glossiness", 0.05f);
        return m;
    });
}

}  // namespace sw::game::art
