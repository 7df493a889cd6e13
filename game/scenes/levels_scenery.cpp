// Sections: dressing (walls, cones, signs, rocks, one static collider per patch); surfaces and the
//   horizon.
// Site dressing for the levels: the pieces a work site is recognised by, gathered into combined
// vertex-coloured meshes, plus textured surfaces and the hills on the horizon.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/kit/art.h"
#include "game/kit/work_spot.h"
#include "game/play/game_play_controller.h"
#include "game/scenes/levels.h"
#include "platform/driving/car_controller.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace sw::game::scenery {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSolidAbove = 0.3f;  // m: pieces rising more than this above the ground are solid

const Color kCone = Color::bytes(245, 100, 20);
const Color kWhite = Color::bytes(240, 240, 236);
const Color kBarrierRed = Color::bytes(210, 44, 36);
const Color kGalvanised = Color::bytes(168, 174, 178);
const Color kWood = Color::bytes(186, 140, 88);
const Color kPine = Color::bytes(52, 110, 62);
const Color kLeaf = Color::bytes(84, 148, 64);
const Color kBark = Color::bytes(104, 72, 46);

// A small deterministic generator, so every build of a site looks the same.
struct Rng {
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// Parts in an item's own frame (local -z is its front), appended to the dressing at a yaw;
// `hit` is the item's collision shape in the same frame (a few plain boxes).
struct Local {
    Mesh m;
    Mesh hit;
    // Adds to the collision shape only. Nothing put in through add, box or tube collides by
    // itself, so an item needs at least one solid() call to stop a machine.
    void solid(const Vec3& size, const Vec3& pos, const Vec3& euler = {}) {
        hit.append(Mesh::box(size), pos, Quat::euler(euler));
    }
    void add(const Mesh& part, const Vec3& pos, const Color& c, const Vec3& euler = {},
             const Vec3& scale = Vec3::one()) {
        m.append(part, pos, Quat::euler(euler), scale, c);
    }
    void box(const Vec3& size, const Vec3& pos, const Color& c, const Vec3& euler = {}) {
        add(Mesh::box(size), pos, c, euler);
    }
    // A tube between two points: square in section, which reads the same at a site's distances
    // for half the triangles of a round one.
    void tube(const Vec3& a, const Vec3& b, float r, const Color& c) {
        const Vec3 d = b - a;
        const float len = d.length();
        // Points that coincide have no direction to turn the box to, so the tube is left out.
        if (len < 1e-4f) return;
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        // The cylinder runs along y: pitch it over to the direction, then yaw round.
        const float pitch = std::atan2(flat, d.y) * 180 / kPi;
        const float yaw = std::atan2(d.x, d.z) * 180 / kPi;
        add(Mesh::box({r * 1.8f, len, r * 1.8f}), (a + b) * 0.5f, c, {pitch, yaw, 0});
    }
};

// Heading in degrees that turns local +z onto d: a run along +x gives atan2(1, 0), so 90. Height
// is ignored, and items laid out with it stay level.
float yawOf(const Vec3& d) { return std::atan2(d.x, d.z) * 180 / kPi; }

// Texture coordinates from positions, so a texture keeps its size in metres on every face.
void projectUvs(Mesh& m, const Vec3& origin, float tile, Vec2 matScale) {
    m.uvs.resize(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
        const Vec3 p = m.positions[i] + origin;
        // A vertex with no normal is treated as facing up, which gives it the ground projection.
        const Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3{0, 1, 0};
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Each vertex is projected along the axis its normal leans to most. Ties go to y first and
        // then x, so a face at exactly 45 degrees to the ground is mapped like a floor.
        Vec2 uv = ay >= ax && ay >= az ? Vec2{p.x, p.z} : ax >= az ? Vec2{p.z, p.y} : Vec2{p.x, p.y};
        // Dividing by the material's own scale cancels the tiling it applies. With tile 30 and
        // scale 2, 30 m gives 0.5 here and one full repeat once the material has doubled it.
        m.uvs[i] = {uv.x / (tile * matScale.x), uv.y / (tile * matScale.y)};
    }
    m.touch();
}

}  // namespace

// ---- dressing ----------------------------------------------------------------------------------

void Dressing::add(const Mesh& part, const Vec3& pos, const Color& c, const Vec3& euler, const Vec3& scale) {
    // The patch is picked by pos alone, so a long piece lives wholly in the patch of its centre
    // even where it reaches into the next one.
    cell(cells_, pos).append(part, pos, Quat::euler(euler), scale, c);
    // Markings, kerbs and trims a machine rolls over stay looks only; anything taller stops it.
    Mesh placed;
    // Measured after turning and scaling, because a flat plank stood on end has to count by its
    // final height.
    placed.append(part, pos, Quat::euler(euler), scale);
    const Bounds b = placed.bounds();
    // Height is counted from the ground at y = 0 or from the piece's own underside, whichever is
    // higher. A lane line from 0.021 to 0.027 gives 0.006 and stays passable; a heap from -2.4 to
    // 2.4 gives 2.4 and is solid. A thin piece high overhead is not solid either.
    if (b.max.y - std::max(0.0f, b.min.y) > kSolidAbove && b.max.y > kSolidAbove) {
        Mesh& m = cell(solids_, pos);
        m.append(placed);
    }
}

void Dressing::solid(const Mesh& shape, const Vec3& p, float yaw) {
    if (!shape.indices.empty()) cell(solids_, p).append(shape, p, Quat::euler({0, yaw, 0}));
}

void Dressing::box(const Vec3& size, const Vec3& pos, const Color& c, const Vec3& euler) {
    add(Mesh::box(size), pos, c, euler);
}

namespace {
Mesh coneMesh() {
    Local l;
    l.box({0.42f, 0.04f, 0.42f}, {0, 0.02f, 0}, art::shade(kCone, 0.7f));
    // The cone stands on its 0.04 plate and ends at 0.74. The white band spans 0.39 to 0.51 with a
    // radius about 4 to 6 mm larger than the cone's there, otherwise it would be hidden inside.
    l.add(art::frustum(0.17f, 0.03f, 0.7f, 8), {0, 0.39f, 0}, kCone);
    l.add(art::frustum(0.104f, 0.082f, 0.12f, 8), {0, 0.45f, 0}, kWhite);
    return l.m;
}

}  // namespace

// Only queued here: the cone becomes an object with its own body in build(), so it can be knocked
// over instead of being merged into a patch.
void Dressing::cone(const Vec3& p) { loose_.push_back({Loose::Cone, p, 0}); }

void Dressing::cones(const Vec3& a, const Vec3& b, float spacing) {
    const float len = (b - a).length();
    // The gap count is rounded and the spacing then stretched to fit, so both ends get a cone. 10
    // m at a spacing of 3 gives 3 gaps of 3.33 m and 4 cones. Spacings under 0.5 count as 0.5,
    // which also keeps the divisor above zero.
    const int n = std::max(1, static_cast<int>(std::round(len / std::max(0.5f, spacing))));
    for (int i = 0; i <= n; ++i) cone(a + (b - a) * (static_cast<float>(i) / static_cast<float>(n)));
}

void Dressing::barrier(const Vec3& p, float yaw) {
    Local l;
    for (float x : {-0.9f, 0.9f}) {
        l.box({0.18f, 0.08f, 0.6f}, {x, 0.04f, 0}, art::kRubber);
        l.box({0.06f, 1.05f, 0.06f}, {x, 0.55f, 0}, kWhite);
    }
    for (float y : {0.55f, 0.95f}) {
        // Eight boards of 0.25 m centred from -0.875 to 0.875 fill the 2 m width exactly, red
        // first.
        for (int k = 0; k < 8; ++k)
            l.box({0.25f, 0.2f, 0.05f}, {-0.875f + 0.25f * static_cast<float>(k), y, -0.05f},
                  k % 2 ? kWhite : kBarrierRed);
    }
    l.add(Mesh::cylinder(0.07f, 0.1f, 8), {0.9f, 1.12f, 0}, Color::bytes(255, 170, 30));
    l.solid({2.0f, 1.15f, 0.6f}, {0, 0.58f, 0});
    // Written straight to the patch rather than through add(), which would turn each tall enough
    // part into collision triangles. Only the simple box in l.hit goes to physics. The other items
    // built from a Local follow the same pattern.
    cell(cells_, p).append(l.m, p, Quat::euler({0, yaw, 0}));
    solid(l.hit, p, yaw);
}

// Posts, rails and sheets are laid out along local +z from a and then turned by heading only, so a
// and b are expected at the same height. Runs under half a metre are dropped.
void Dressing::fence(const Vec3& a, const Vec3& b) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 0.5f) return;
    if (len > 15.0f) {  // long runs in pieces, so each piece is culled on its own
        // Pieces come out at 14 m or less, below the 15 m limit, so the recursion goes one level
        // deep. An 18 m run gives ceil(18 / 14) = 2 pieces of 9 m, each with posts at both its
        // ends.
        const int n = static_cast<int>(std::ceil(len / 14.0f));
        for (int i = 0; i < n; ++i)
            fence(a + d * (static_cast<float>(i) / static_cast<float>(n)),
                  a + d * (static_cast<float>(i + 1) / static_cast<float>(n)));
        return;
    }
    // Rounded up so that no panel is wider than 3.5 m: 9 m gives ceil(2.57) = 3 panels of 3 m.
    const int panels = std::max(1, static_cast<int>(std::ceil(len / 3.5f)));
    const float w = len / static_cast<float>(panels);
    Local l, veil;  // along local +z
    for (int i = 0; i < panels; ++i) {
        const float z0 = w * static_cast<float>(i);
        l.box({0.22f, 0.14f, 0.62f}, {0, 0.07f, z0}, art::kConcrete);
        l.box({0.05f, 2.0f, 0.05f}, {0, 1.1f, z0}, kGalvanised);
        l.box({0.04f, 0.04f, w}, {0, 2.08f, z0 + w * 0.5f}, kGalvanised);
        l.box({0.04f, 0.04f, w}, {0, 0.2f, z0 + w * 0.5f}, kGalvanised);
        // Kept in a separate mesh because the sheets need a see-through material. The height of
        // 1.84 fills the gap between the rails, from 0.22 to 2.06, and the 0.06 taken off the
        // width leaves room for the posts.
        veil.box({0.02f, 1.84f, w - 0.06f}, {0, 1.14f, z0 + w * 0.5f}, Color::white());
    }
    // The loop puts a post at the start of each panel, so the far end needs one of its own.
    l.box({0.22f, 0.14f, 0.62f}, {0, 0.07f, len}, art::kConcrete);
    l.box({0.05f, 2.0f, 0.05f}, {0, 1.1f, len}, kGalvanised);
    l.solid({0.3f, 2.1f, len + 0.3f}, {0, 1.05f, len * 0.5f});
    cell(cells_, a).append(l.m, a, Quat::euler({0, yawOf(d), 0}));
    solid(l.hit, a, yawOf(d));
    cell(veils_, a).append(veil.m, a, Quat::euler({0, yawOf(d), 0}));
}

// The door and windows are on local -z. Yaw 90 turns +z to +x, so a cabin placed with it faces -x.
void Dressing::cabin(const Vec3& p, float yaw, const Color& c) {
    Local l;
    const Color frame = art::shade(c, 0.72f);
    l.box({6.0f, 2.3f, 2.4f}, {0, 1.35f, 0}, c);
    l.box({6.1f, 0.16f, 2.5f}, {0, 2.55f, 0}, kWhite);
    l.box({6.1f, 0.2f, 2.5f}, {0, 0.1f, 0}, frame);
    for (int i = 0; i < 4; ++i) l.box({0.14f, 2.5f, 0.14f}, {i % 2 ? 3.0f : -3.0f, 1.3f, i < 2 ? 1.2f : -1.2f}, frame);
    // Ribs on the long walls.
    for (int k = 0; k < 14; ++k) {
        const float x = -2.6f + 0.4f * static_cast<float>(k);
        // At 2.46 deep against the body's 2.4, one box makes a rib standing 3 cm out of both long
        // walls. The windows sit further out still, at -1.27, so the ribs do not cut through them.
        l.box({0.06f, 2.2f, 2.46f}, {x, 1.35f, 0}, art::shade(c, 0.9f));
    }
    for (float x : {-1.9f, 1.5f}) {
        l.box({1.3f, 0.85f, 0.06f}, {x, 1.55f, -1.24f}, art::kGlass);
        l.box({1.4f, 0.08f, 0.1f}, {x, 1.1f, -1.25f}, kWhite);
    }
    l.box({0.9f, 2.0f, 0.06f}, {-0.2f, 1.2f, -1.24f}, art::kSteel);
    // The doorstep lies in front of the collision box, which ends at z = -1.25, so machines pass
    // through it.
    l.box({1.2f, 0.2f, 0.7f}, {-0.2f, 0.1f, -1.6f}, art::kIron);
    l.solid({6.1f, 2.65f, 2.5f}, {0, 1.32f, 0});
    cell(cells_, p).append(l.m, p, Quat::euler({0, yaw, 0}));
    solid(l.hit, p, yaw);
}

void Dressing::toilet(const Vec3& p, float yaw) {
    Local l;
    const Color blue = Color::bytes(40, 110, 190);
    l.box({1.1f, 2.2f, 1.1f}, {0, 1.1f, 0}, blue);
    l.add(art::taperedBox({1.2f, 0.15f, 1.2f}, 0.1f, 0.1f), {0, 2.27f, 0}, kWhite);
    l.box({0.8f, 1.8f, 0.05f}, {0, 1.05f, -0.56f}, art::shade(blue, 0.8f));
    l.box({0.2f, 0.08f, 0.04f}, {0.25f, 1.2f, -0.6f}, Color::bytes(220, 60, 50));
    l.solid({1.2f, 2.35f, 1.2f}, {0, 1.17f, 0});
    cell(cells_, p).append(l.m, p, Quat::euler({0, yaw, 0}));
    solid(l.hit, p, yaw);
}

void Dressing::heap(const Vec3& p, const Vec3& s, const Color& c) {
    // Half spheres, the lower halves under the ground.
    add(Mesh::sphere(0.5f, 12, 6), p, c, {}, {s.x, s.y * 2, s.z});
    add(Mesh::sphere(0.5f, 10, 5), p + Vec3{s.x * 0.22f, 0, s.z * 0.18f}, art::shade(c, 0.92f), {0, 30, 0},
        {s.x * 0.6f, s.y * 2.3f, s.z * 0.55f});
    add(Mesh::sphere(0.5f, 10, 5), p + Vec3{-s.x * 0.3f, 0, -s.z * 0.2f}, art::shade(c, 1.06f), {0, -20, 0},
        {s.x * 0.5f, s.y * 1.4f, s.z * 0.5f});
}

void Dressing::pipes(const Vec3& p, float yaw) {
    Local l;
    // The dark inner cylinder is 2 cm longer, so it shows 1 cm past each end and reads as the bore
    // without a real hole.
    const Mesh outer = Mesh::cylinder(0.5f, 2.0f, 12), inner = Mesh::cylinder(0.36f, 2.02f, 12);
    // Three below and two above. Neighbouring centres are 1.02 apart in a row and about 1.008
    // between rows, just over the 1 m diameter, so the pipes seem to rest on each other without
    // overlapping.
    const Vec3 at[5] = {{0, 0.5f, -1.02f}, {0, 0.5f, 0}, {0, 0.5f, 1.02f}, {0, 1.37f, -0.51f}, {0, 1.37f, 0.51f}};
    for (int i = 0; i < 5; ++i) {
        l.add(outer, at[i], art::shade(art::kConcrete, 0.92f + 0.04f * static_cast<float>(i % 3)), {0, 0, 90});
        l.add(inner, at[i], art::shade(art::kConcrete, 0.45f), {0, 0, 90});
    }
    l.solid({2.0f, 1.87f, 3.04f}, {0, 0.935f, 0});
    cell(cells_, p).append(l.m, p, Quat::euler({0, yaw, 0}));
    solid(l.hit, p, yaw);
}

void Dressing::planks(const Vec3& p, float yaw) {
    Local l;
    for (float x : {-1.4f, 0.0f, 1.4f}) l.box({0.12f, 0.12f, 1.2f}, {x, 0.06f, 0}, art::shade(kWood, 0.7f));
    // The first layer's underside is at 0.12, on top of the bearers. Every other layer is shifted
    // 5 cm so the ends look stacked by hand.
    for (int layer = 0; layer < 4; ++layer)
        for (int k = 0; k < 5; ++k)
            l.box({3.6f, 0.07f, 0.2f},
                  {0.05f * static_cast<float>(layer % 2), 0.155f + 0.075f * static_cast<float>(layer),
                   -0.44f + 0.22f * static_cast<float>(k)},
                  art::shade(kWood, 0.9f + 0.05f * static_cast<float>((k + layer) % 3)));
    l.solid({3.7f, 0.45f, 1.2f}, {0.05f, 0.225f, 0});
    cell(cells_, p).append(l.m, p, Quat::euler({0, yaw, 0}));
    solid(l.hit, p, yaw);
}

void Dressing::bricks(const Vec3& p, float yaw) {
    Local l;
    l.box({1.0f, 0.12f, 1.0f}, {0, 0.06f, 0}, kWood);
    for (int layer = 0; layer < 4; ++layer)
        for (int k = 0; k < 2; ++k)
            l.box({0.94f, 0.15f, 0.46f}, {0, 0.2f + 0.16f * static_cast<float>(layer), k ? 0.24f : -0.24f},
                  art::shade(art::kBrick, 0.88f + 0.06f * static_cast<float>((layer + k) % 3)));
    l.solid({1.0f, 0.8f, 1.0f}, {0, 0.4f, 0});
    cell(cells_, p).append(l.m, p, Quat::euler({0, yaw, 0}));
    solid(l.hit, p, yaw);
}

void Dressing::lightTower(const Vec3& p, float yaw) {
    Local l;
    l.add(art::taperedBox({1.4f, 1.0f, 2.2f}, 0.08f, 0.08f), {0, 0.9f, 0}, art::kYellow);
    for (float x : {-0.75f, 0.75f}) l.add(Mesh::cylinder(0.35f, 0.22f, 10), {x, 0.35f, 0.3f}, art::kRubber, {0, 0, 90});
    l.box({0.1f, 0.6f, 0.1f}, {0, 0.3f, -1.3f}, art::kIron);
    l.add(Mesh::cylinder(0.07f, 5.6f, 6), {0, 4.2f, 0.3f}, art::kSteel);
    l.box({1.8f, 0.1f, 0.1f}, {0, 6.95f, 0.3f}, art::kIron);
    for (int k = 0; k < 4; ++k) {
        const float x = -0.66f + 0.44f * static_cast<float>(k);
        l.box({0.38f, 0.3f, 0.12f}, {x, 7.15f, 0.3f}, art::kIron);
        l.box({0.32f, 0.24f, 0.02f}, {x, 7.15f, 0.23f}, Color::bytes(255, 248, 210));
    }
    // Two boxes, the trailer and the mast. The lamps overhead have no collision.
    l.solid({1.6f, 1.5f, 2.8f}, {0, 0.75f, -0.15f});
    l.solid({0.3f, 5.6f, 0.3f}, {0, 4.2f, 0.3f});
    cell(cells_, p).append(l.m, p, Quat::euler({0, yaw, 0}));
    solid(l.hit, p, yaw);
}

// Queued like a cone, but with its yaw, since a sign has a face to show.
void Dressing::sign(const Vec3& p, float yaw) { loose_.push_back({Loose::Sign, p, yaw}); }

namespace {
Mesh signMesh() {
    auto tri = [](float w, float h, float t) {
        Vec3 c[8];
        for (int i = 0; i < 8; ++i) {
            const float z = i & 4 ? t * 0.5f : -t * 0.5f;
            // Bit 0 picks left or right, bit 1 the top and bit 2 the depth. Both top corners at
            // one depth fall on the same point, so the eight corners describe a triangular prism.
            c[i] = i & 2 ? Vec3{0, h, z} : Vec3{i & 1 ? w * 0.5f : -w * 0.5f, 0, z};
        }
        return art::hull(c);
    };
    Local l;
    l.box({0.06f, 1.4f, 0.06f}, {0, 0.7f, 0.04f}, kGalvanised);
    l.add(tri(0.9f, 0.8f, 0.04f), {0, 1.2f, 0}, kBarrierRed);
    // Each layer stands further forward than the last: the red front is at -0.02, the white at
    // -0.035 and the black marks at -0.05. Level faces would flicker through each other.
    l.add(tri(0.66f, 0.58f, 0.02f), {0, 1.28f, -0.025f}, kWhite);
    l.box({0.07f, 0.24f, 0.02f}, {0, 1.5f, -0.04f}, art::kInk);
    l.box({0.07f, 0.06f, 0.02f}, {0, 1.34f, -0.04f}, art::kInk);
    return l.m;
}
}  // namespace

void Dressing::mixer(const Vec3& p, float yaw) {
    Local l;
    l.box({1.2f, 0.1f, 0.8f}, {0, 0.5f, 0}, art::kIron);
    for (float x : {-0.5f, 0.5f}) l.box({0.08f, 0.5f, 0.08f}, {x, 0.25f, 0.3f}, art::kIron);
    l.add(Mesh::cylinder(0.25f, 0.12f, 10), {0.62f, 0.25f, -0.2f}, art::kRubber, {0, 0, 90});
    l.add(art::frustum(0.5f, 0.25f, 0.8f, 12), {0, 1.05f, 0}, art::kOrange, {-35, 0, 0});
    l.add(art::frustum(0.38f, 0.5f, 0.4f, 12), {0, 0.8f, 0.17f}, art::shade(art::kOrange, 0.85f), {-35, 0, 0});
    l.box({0.3f, 0.35f, 0.3f}, {0, 0.75f, 0.5f}, art::kIron);
    l.solid({1.4f, 1.5f, 1.2f}, {0, 0.75f, 0});
    cell(cells_, p).append(l.m, p, Quat::euler({0, yaw, 0}));
    solid(l.hit, p, yaw);
}

// The line from a to b is the wall side and the scaffold stands on local +x of it. For a run along
// +z that is the +x side, for a run along +x the -z side; swapping a and b moves it across.
void Dressing::scaffold(const Vec3& a, const Vec3& b, int lifts) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 1.0f || lifts < 1) return;
    // Bays are near 2 m and stretched to fit: 9 m rounds 4.5 up to 5 bays of 1.8 m.
    const int bays = std::max(1, static_cast<int>(std::round(len / 2.0f)));
    const float bw = len / static_cast<float>(bays);
    // Decks come every 2 m and the posts run 1 m past the last one to carry its guard rail: 2
    // lifts give posts 5 m tall.
    const float top = 2.0f * static_cast<float>(lifts) + 1.0f;
    constexpr float kIn = 0.25f, kOut = 1.45f, kR = 0.035f;
    Local l;  // along local +z, the bay on +x
    for (int i = 0; i <= bays; ++i) {
        const float z = bw * static_cast<float>(i);
        for (float x : {kIn, kOut}) {
            l.box({0.16f, 0.03f, 0.16f}, {x, 0.015f, z}, art::kIron);
            l.tube({x, 0, z}, {x, top, z}, kR, kGalvanised);
        }
        for (int k = 1; k <= lifts; ++k) l.tube({kIn, 2.0f * k, z}, {kOut, 2.0f * k, z}, kR, kGalvanised);
    }
    for (int k = 1; k <= lifts; ++k) {
        const float y = 2.0f * static_cast<float>(k);
        for (float x : {kIn, kOut}) l.tube({x, y, 0}, {x, y, len}, kR, kGalvanised);
        l.tube({kOut, y + 1.0f, 0}, {kOut, y + 1.0f, len}, kR, kGalvanised);
        l.box({kOut - kIn - 0.05f, 0.05f, len}, {(kIn + kOut) * 0.5f, y + 0.06f, len * 0.5f}, kWood);
        l.box({0.03f, 0.15f, len}, {kOut + 0.02f, y + 0.16f, len * 0.5f}, art::kYellow);
    }
    // Braces zig-zag up the outer face.
    for (int i = 0; i < bays; ++i) {
        const float z0 = bw * static_cast<float>(i), z1 = z0 + bw;
        const bool up = i % 2 == 0;
        // Odd bays swap their ends, so neighbouring braces meet at a shared post. The extra 0.05
        // keeps them outside the posts instead of running through them.
        l.tube({kOut + 0.05f, 0.1f, up ? z0 : z1}, {kOut + 0.05f, std::min(top, 2.0f * lifts), up ? z1 : z0}, kR * 0.8f,
               art::shade(kGalvanised, 0.85f));
    }
    // One box fills the whole scaffold, so nothing can drive in under the decks.
    l.solid({kOut - kIn + 0.3f, top, len + 0.2f}, {(kIn + kOut) * 0.5f, top * 0.5f, len * 0.5f});
    cell(cells_, a).append(l.m, a, Quat::euler({0, yawOf(d), 0}));
    solid(l.hit, a, yawOf(d));
}

// The jib points along local +z, with the counter-jib behind it. The hook's underside hangs at
// height - 8.5, so a mast has to be taller than that for the hook to clear the ground.
void Dressing::towerCrane(const Vec3& p, float yaw, float height, float jib) {
    Local l;
    constexpr float kW = 1.6f, kR = 0.07f;
    const Color steel = art::kYellow, brace = art::shade(art::kYellow, 0.85f);
    l.box({4, 1.0f, 4}, {0, 0.5f, 0}, art::kConcrete);
    // Listed in order round the square, because the bracing joins each corner to the next and
    // closes the ring with % 4.
    const Vec3 corner[4] = {{-kW / 2, 0, -kW / 2}, {kW / 2, 0, -kW / 2}, {kW / 2, 0, kW / 2}, {-kW / 2, 0, kW / 2}};
    for (const Vec3& c : corner) l.tube(c + Vec3{0, 1, 0}, c + Vec3{0, height, 0}, kR * 1.4f, steel);
    // Zig-zag bracing on the four faces of the mast.
    for (float y = 1; y + kW <= height; y += kW)
        for (int f = 0; f < 4; ++f) {
            const Vec3 a = corner[f], b = corner[(f + 1) % 4];
            l.tube(a + Vec3{0, y, 0}, b + Vec3{0, y + kW, 0}, kR, brace);
            l.tube(a + Vec3{0, y, 0}, b + Vec3{0, y, 0}, kR, brace);
        }
    // Slewing unit, cab, jib, counter-jib with weights, the tower top and its ties.
    const float top = height;
    l.box({2.2f, 0.8f, 2.2f}, {0, top + 0.4f, 0}, art::kIron);
    l.box({1.2f, 1.3f, 1.4f}, {1.5f, top + 0.4f, 0.8f}, art::kYellow);
    l.box({1.0f, 0.8f, 0.05f}, {1.5f, top + 0.6f, 1.52f}, art::kGlass);
    const float jy = top + 1.0f;
    for (float x : {-0.6f, 0.6f}) l.tube({x, jy, 0}, {x, jy, jib}, kR * 1.2f, steel);
    l.tube({0, jy + 1.2f, 0}, {0, jy + 0.2f, jib}, kR * 1.2f, steel);
    for (float z = 0; z + 2 <= jib; z += 2) {
        // The apex drops by (z + 1) / jib, the same slope as the top chord, so each brace ends on
        // the chord. On a 20 m jib the section at z = 8 peaks at jy + 0.75.
        l.tube({-0.6f, jy, z}, {0, jy + 1.2f - 1.0f * (z + 1) / jib, z + 1}, kR, brace);
        l.tube({0.6f, jy, z + 2}, {0, jy + 1.2f - 1.0f * (z + 1) / jib, z + 1}, kR, brace);
        l.tube({-0.6f, jy, z}, {0.6f, jy, z}, kR, brace);
    }
    const float back = jib * 0.3f;
    for (float x : {-0.6f, 0.6f}) l.tube({x, jy, 0}, {x, jy, -back}, kR * 1.2f, steel);
    l.box({1.6f, 1.6f, 1.8f}, {0, jy - 0.4f, -back + 1.0f}, art::kConcrete);
    l.tube({0, jy, 0}, {0, jy + 4.0f, 0}, kR * 1.6f, steel);
    l.tube({0, jy + 4.0f, 0}, {0, jy + 0.3f, jib * 0.7f}, 0.03f, art::kIron);
    l.tube({0, jy + 4.0f, 0}, {0, jy + 0.3f, -back}, 0.03f, art::kIron);
    // Trolley and hook part way out.
    const float hz = jib * 0.62f;
    l.box({1.0f, 0.3f, 0.8f}, {0, jy - 0.2f, hz}, art::kIron);
    l.tube({0, jy - 0.3f, hz}, {0, jy - 9.0f, hz}, 0.025f, art::kIron);
    l.box({0.4f, 0.5f, 0.3f}, {0, jy - 9.25f, hz}, art::kRed);
    l.solid({4, 1.0f, 4}, {0, 0.5f, 0});
    // Only the base and the mast collide; the jib, weights and hook are looks alone.
    l.solid({kW + 0.3f, height, kW + 0.3f}, {0, height * 0.5f, 0});
    cell(cells_, p).append(l.m, p, Quat::euler({0, yaw, 0}));
    solid(l.hit, p, yaw);
}

// Every size is multiplied by s, the collision box included. Kind 0 is the pine and any other
// value the leafy tree.
void Dressing::tree(const Vec3& p, float s, int kind) {
    Local l;
    if (kind == 0) {
        l.add(Mesh::cylinder(0.18f * s, 1.4f * s, 6), {0, 0.7f * s, 0}, kBark);
        l.add(art::frustum(1.6f * s, 0.25f * s, 2.2f * s, 8), {0, 2.0f * s, 0}, kPine);
        l.add(art::frustum(1.25f * s, 0.15f * s, 2.0f * s, 8), {0, 3.2f * s, 0}, art::shade(kPine, 1.1f), {0, 22, 0});
        l.add(art::frustum(0.85f * s, 0.0f, 1.9f * s, 8), {0, 4.4f * s, 0}, art::shade(kPine, 1.2f), {0, 45, 0});
    } else {
        l.add(Mesh::cylinder(0.2f * s, 2.2f * s, 6), {0, 1.1f * s, 0}, kBark);
        l.add(Mesh::sphere(1.5f * s, 7, 4), {0, 3.2f * s, 0}, kLeaf);
        l.add(Mesh::sphere(1.0f * s, 6, 4), {0.8f * s, 3.9f * s, 0.3f * s}, art::shade(kLeaf, 1.12f));
        l.add(Mesh::sphere(0.9f * s, 6, 4), {-0.7f * s, 2.7f * s, -0.4f * s}, art::shade(kLeaf, 0.9f));
    }
    l.solid({0.45f * s, 2.4f * s, 0.45f * s}, {0, 1.2f * s, 0});  // the trunk; a cab may brush the crown
    cell(cells_, p).append(l.m, p);
    solid(l.hit, p, 0);
}

void Dressing::forest(const Vec3& centre, float inner, float outer, int count, uint32_t seed,
                      const std::vector<Keep>& keep) {
    Rng r{seed};
    int placed = 0;
    // The try limit ends the loop when the keep-out areas cover most of the ring, so fewer than
    // count trees may stand. For 46 trees it stops after 920 tries.
    for (int tries = 0; placed < count && tries < count * 20; ++tries) {
        const float a = r.range(0, 2 * kPi);
        // Drawing the squared distance spreads trees evenly by area; a plain draw would crowd the
        // inner edge. Between 34 and 76 a draw of 0.5 gives about 58.9, not 55.
        const float d = std::sqrt(r.range(inner * inner, outer * outer));
        const Vec3 p = centre + Vec3{d * std::cos(a), 0, d * std::sin(a)};
        // The areas are in the same coordinates as p, not relative to centre, and only the trunk's
        // position is tested. Leave a margin, as a large pine's crown reaches about 2.2 m past it.
        const bool blocked = std::any_of(keep.begin(), keep.end(), [&](const Keep& k) {
            return p.x > k.x0 && p.x < k.x1 && p.z > k.z0 && p.z < k.z1;
        });
        // A rejected spot has used two draws but not the two for size and kind, so changing any
        // area can move all later trees of the same seed.
        if (blocked) continue;
        tree(p, r.range(0.8f, 1.4f), r.next() < 0.55f ? 0 : 1);
        ++placed;
    }
}

Mesh& Dressing::cell(std::map<std::pair<int, int>, Mesh>& cells, const Vec3& p) {
    constexpr float kCell = 30.0f;
    // floor rather than a plain cast: x = -5 must land in cell -1, while truncation would give 0
    // and make the patch around zero twice as wide. Looking up a new cell creates an empty mesh,
    // which build() skips.
    return cells[{static_cast<int>(std::floor(p.x / kCell)), static_cast<int>(std::floor(p.z / kCell))}];
}

GameObject* Dressing::build(GameObject* parent, const std::string& name, bool castShadows) {
    return build(parent, name, nullptr, castShadows);
}

GameObject* Dressing::build(GameObject* parent, const std::string& name, const Finish& f) {
    const Vec3 origin = parent ? parent->position() : Vec3{};
    const Vec2 scale = art::groundMaterial(e_, f.kind)->mainTextureScale();
    // Must come before the shared build, which moves the meshes away. Only the parent's position
    // is used, so a turned parent would not turn the pattern with it.
    for (auto& [key, m] : cells_) projectUvs(m, origin, f.tile, scale);
    return build(parent, name, &f, false);
}

GameObject* Dressing::build(GameObject* parent, const std::string& name, const Finish* f, bool castShadows) {
    // One renderer per patch of the site: the cameras (the minimap's above all) skip the patches
    // out of their view.
    GameObject* o = e_.createObject(name, parent);
    auto mat = f ? finishMaterial(e_, *f) : art::detail(e_);
    // The count runs on from the patches into the fence sheets, which keeps their names distinct.
    int i = 0;
    for (auto& [key, m] : cells_) {
        if (m.indices.empty()) continue;
        GameObject* patch = e_.createObject(name + "_" + std::to_string(i++), o);
        art::addMesh(e_, patch, std::move(m), mat, castShadows);
        // Props (not surfaces) thin out far away on the low quality levels.
        if (!f)
            if (auto* r = patch->getComponent<MeshRenderer>()) r->farDetail = true;
    }
    cells_.clear();
    // Fence mesh: one see-through sheet per panel in place of its wires.
    auto veil = e_.module<Assets>().getOrMake<Material>("levels/fence_mesh", [] {
        auto m = std::make_shared<Material>("Standard", "levels/fence_mesh");
        m->setColor(Color(0.72f, 0.75f, 0.78f, 0.42f));
        return m;
    });
    for (auto& [key, m] : veils_)
        if (!m.indices.empty())
            art::addMesh(e_, e_.createObject(name + "_" + std::to_string(i++), o), std::move(m), veil, false);
    veils_.clear();
    // What the patch's pieces stand for in physics: one static triangle mesh per patch, so a level
    // costs a few colliders however much is dressed on it.
    int k = 0;
    for (auto& [key, m] : solids_) {
        if (m.indices.empty()) continue;
        // Copied because the collider is given int indices; the positions can simply be moved, as
        // the mesh is not used again.
        std::vector<int> idx(m.indices.begin(), m.indices.end());
        e_.createObject(name + "_solid_" + std::to_string(k++), o)
            ->addComponent<MeshCollider>(std::move(m.positions), std::move(idx));
    }
    solids_.clear();
    // Loose props: a body each, the look shared by all of a kind.
    std::shared_ptr<Mesh> looks[2];
    for (const LooseProp& lp : loose_) {
        const int kind = static_cast<int>(lp.kind);
        if (!looks[kind]) looks[kind] = std::make_shared<Mesh>(lp.kind == Loose::Cone ? coneMesh() : signMesh());
        GameObject* prop = e_.createObject(lp.kind == Loose::Cone ? "Cone" : "Sign", o);
        prop->setLocalPosition(lp.pos);
        prop->setLocalEulerAngles({0, lp.yaw, 0});
        prop->addComponent<MeshRenderer>(looks[kind], mat)->castShadows = false;
        if (lp.kind == Loose::Cone) {
            // The centre of mass is set low, at 0.2 in a box 0.72 tall, which helps the cone stay
            // upright or settle back after a light knock.
            prop->addComponent<Rigidbody>(4.0f)->setCenterOfMass({0, 0.2f, 0});
            prop->addComponent<BoxCollider>(Vec3{0.4f, 0.72f, 0.4f}, Vec3{0, 0.36f, 0});
        } else {
            prop->addComponent<Rigidbody>(8.0f)->setCenterOfMass({0, 0.4f, 0});
            // The box is only 0.2 deep and ends at 1.6, while the drawn triangle goes on to 2.0.
            prop->addComponent<BoxCollider>(Vec3{0.9f, 1.6f, 0.2f}, Vec3{0, 0.8f, 0});
        }
    }
    loose_.clear();
    return o;
}

void Dressing::markings(float x0, float x1, float z0, float z1, float y) {
    const Color yellow = Color::bytes(236, 196, 48), white = Color::bytes(236, 236, 230);
    const float len = z1 - z0, mid = (z0 + z1) * 0.5f;
    box({0.15f, 0.006f, len}, {x0 + 0.3f, y, mid}, yellow);
    box({0.15f, 0.006f, len}, {x1 - 0.3f, y, mid}, yellow);
    // Dashes of 3 m with gaps of 3 m; one that would pass z1 is left out. From -75 to 75 that
    // makes 25 dashes, from -73.5 to 73.5.
    for (float z = z0 + 1.5f; z + 3 <= z1; z += 6) box({0.14f, 0.006f, 3}, {(x0 + x1) * 0.5f, y, z + 1.5f}, white);
}

// ---- surfaces and the horizon --------------------------------------------------------------------

std::shared_ptr<Material> finishMaterial(Engine& e, const Finish& f) {
    auto base = art::groundMaterial(e, f.kind);
    // An untinted finish shares the ground material itself, so changing the returned material
    // would change every surface using it.
    if (f.tint.r >= 0.999f && f.tint.g >= 0.999f && f.tint.b >= 0.999f) return base;
    char name[96];
    // The tint is part of the key as bytes, so equal tints share one copy and two that round to
    // the same bytes do too. Alpha is not in the key and is set to 1.
    std::snprintf(name, sizeof name, "%s/%u,%u,%u", base->name.c_str(), toByte(f.tint.r), toByte(f.tint.g),
                  toByte(f.tint.b));
    return e.module<Assets>().getOrMake<Material>(name, [&] {
        auto m = std::make_shared<Material>(*base);
        m->name = name;
        m->setColor(Color(f.tint.r, f.tint.g, f.tint.b, 1));
        return m;
    });
}

// centre is used only for the texture coordinates; the vertices stay around zero and the caller
// places the object. Anything below one cell counts as one.
Mesh surfaceMesh(Engine& e, const Vec3& centre, Vec2 size, const Finish& f, int cells) {
    const Vec2 scale = art::groundMaterial(e, f.kind)->mainTextureScale();
    Mesh m = Mesh::plane(size.x, size.y, std::max(1, cells), std::max(1, cells));
    if (f.kind == art::Ground::AsphaltLanes) {
        // The lane picture spans the strip's width once; along it the dashes repeat every tile.
        m.uvs.resize(m.positions.size());
        // Across the strip u runs from 0 to 1: on a 10 m width, x = -5 gives 0 and x = 5 gives 1.
        // Along it centre.z is added, so strips laid end to end keep the dashes in step.
        for (size_t i = 0; i < m.positions.size(); ++i)
            m.uvs[i] = {(m.positions[i].x / size.x + 0.5f) / scale.x,
                        (m.positions[i].z + centre.z) / (f.tile * scale.y)};
    } else {
        projectUvs(m, centre, f.tile, scale);
    }
    return m;
}

GameObject* surface(Engine& e, GameObject* parent, const std::string& name, const Vec3& centre, Vec2 size,
                    const Finish& f, int cells) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalPosition(centre);
    art::addMesh(e, o, surfaceMesh(e, centre, size, f, cells), finishMaterial(e, f), false);
    return o;
}

// Swaps the drawn box for one with projected coordinates and leaves any collider alone, so size
// must repeat the object's own. A null object or one without a renderer is passed over.
void retexture(Engine& e, GameObject* obj, const Vec3& size, const Finish& f) {
    auto* r = obj ? obj->getComponent<MeshRenderer>() : nullptr;
    if (!r) return;
    auto m = std::make_shared<Mesh>(Mesh::box(size));
    projectUvs(*m, obj->position(), f.tile, art::groundMaterial(e, f.kind)->mainTextureScale());
    r->mesh = std::move(m);
    r->setSharedMaterial(finishMaterial(e, f));
}

void hills(Engine& e, GameObject* parent, const Color& a, const Color& b, float inner, float outer, int count,
           uint32_t seed) {
    Rng r{seed};
    Mesh quarter[4];
    const Mesh dome = Mesh::sphere(0.5f, 12, 6);
    for (int i = 0; i < count; ++i) {
        // Each hill may shift by 0.3 of a step either way, so neighbours stay at least 0.4 of a
        // step apart. Twelve hills are 30 degrees apart, shifted up to 9, and never closer than
        // 12.
        const float ang = 2 * kPi * (static_cast<float>(i) + r.range(-0.3f, 0.3f)) / static_cast<float>(count);
        const float d = r.range(inner, outer);
        const float w = r.range(90, 140), h = r.range(16, 36), depth = r.range(40, 60);
        const float k = r.next();
        const Color c{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, 1};
        // Sunk by a fifth of h, so the dome's edge is under the ground and its top at 0.8 h,
        // between 12.8 and 28.8 m.
        const Vec3 p{d * std::cos(ang), -h * 0.2f, d * std::sin(ang)};
        // Broad side towards the site.
        Mesh& m = quarter[std::clamp(static_cast<int>(4 * i / std::max(1, count)), 0, 3)];
        // The yaw points the depth axis outwards, so the width lies along the ring. Depth reaches
        // 60, so a hill can come 30 m nearer than inner; keep inner that much beyond the ground's
        // edge.
        m.append(dome, p, Quat::euler({0, 90 - ang * 180 / kPi, 0}), {w, h * 2, depth}, c);
    }
    // A renderer per quarter of the ring, so the ones behind the camera are skipped.
    GameObject* o = e.createObject("Hills", parent);
    for (int q = 0; q < 4; ++q)
        art::addMesh(e, e.createObject("Hills_" + std::to_string(q), o), std::move(quarter[q]), art::detail(e), false);
}

}  // namespace sw::game::scenery

namespace sw::game::scenery {

// Closes the site with four ridges just inside the edges of the ground. Each is 5 m deep, so 100 m
// of ground leaves 90 m between the feet.
void banks(Engine& e, GameObject* parent, Vec2 size, const Finish& f) {
    constexpr float kHeight = 2.6f, kFoot = 5.0f;
    GameObject* o = e.createObject("Banks", parent);
    const float hx = size.x * 0.5f, hz = size.y * 0.5f;
    struct Side {
        Vec3 centre, size;
    };
    // Along z on the left and right, along x at the ends; their feet lie inside the ground.
    const Side sides[4] = {{{-hx + kFoot * 0.5f, kHeight * 0.5f, 0}, {kFoot, kHeight, size.y}},
                           {{hx - kFoot * 0.5f, kHeight * 0.5f, 0}, {kFoot, kHeight, size.y}},
                           {{0, kHeight * 0.5f, -hz + kFoot * 0.5f}, {size.x, kHeight, kFoot}},
                           {{0, kHeight * 0.5f, hz - kFoot * 0.5f}, {size.x, kHeight, kFoot}}};
    const Vec2 scale = art::groundMaterial(e, f.kind)->mainTextureScale();
    for (int i = 0; i < 4; ++i) {
        const Side& s = sides[i];
        const bool alongZ = i < 2;
        GameObject* b = e.createObject("Bank_" + std::to_string(i), o);
        // Placed before the texture is projected, because projectUvs reads the object's position
        // to match the patterns of the sides.
        b->setLocalPosition(s.centre);
        Mesh m = art::taperedBox(s.size, alongZ ? kFoot * 0.35f : 0.0f, alongZ ? 0.0f : kFoot * 0.35f);
        projectUvs(m, b->position(), f.tile, scale);
        art::addMesh(e, b, std::move(m), finishMaterial(e, f), false);
        // The collider is the full upright box, not the slope, so a machine stops at the foot and
        // cannot climb the bank.
        b->addComponent<BoxCollider>(s.size);
    }
}

bool SiteGuard::nearTheJob(const Vec3& p, const Vec3& start) const {
    auto flat = [](const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
    // The start counts as part of the job, so a machine that has just been put back there is not
    // moved again for standing still.
    if (flat(p, start) <= jobReach) return true;
    // Only spots active now count, each widened by its own radius. One that is switched off no
    // longer protects a machine standing at it.
    for (WorkSpot* s : engine().componentsOfType<WorkSpot>())
        if (s->gameObject().activeInHierarchy() && flat(p, s->gameObject().position()) <= jobReach + s->radius)
            return true;
    return false;
}

void SiteGuard::fixedUpdate() {
    auto* gpc = GamePlayController::instance.get();
    GameObject* v = gpc ? gpc->current_vehicle.get() : nullptr;
    if (!v || !v->activeInHierarchy()) return;
    // The guard has to be a direct child of the object holding the LevelHandler. Without a level,
    // a start point or an active vehicle it does nothing.
    GameObject* level = gameObject().parent();
    auto* lh = level ? level->getComponent<LevelHandler>() : nullptr;
    GameObject* start = lh ? lh->starting_point.get() : nullptr;
    if (!start) return;
    const Vec3 p = v->position(), c = gameObject().position();
    const bool outside = std::fabs(p.x - c.x) > halfX || std::fabs(p.z - c.z) > halfZ;
    const bool sunk = p.y < c.y - below;
    // Called on every step, even when the machine is already outside, because the call also keeps
    // the stuck timer.
    const bool stuck = stuckAgainstSomething(*v, start->position());
    // The finite test is needed because comparisons with NaN are false: a machine whose position
    // broke down would otherwise pass as inside.
    if (!outside && !sunk && !stuck && std::isfinite(p.x + p.y + p.z)) return;
    ++resets_;
    Log::info("site guard: " + v->name +
              (sunk      ? " fell below the ground"
               : outside ? " left the site"
                         : " is stuck away from the job") +
              ", put back at the start point");
    // Only the heading is taken from the start point, so the machine lands upright even if the
    // marker is tilted. The 0.3 m lift keeps it from starting inside the ground.
    const Vec3 f = start->forward();
    v->setPositionAndRotation(start->position() + Vec3{0, 0.3f, 0},
                              Quat::euler({0, std::atan2(f.x, f.z) * 180 / kPi, 0}));
    // Without this the machine would keep the speed of its fall and carry it away from the start.
    if (auto* rb = v->getComponent<Rigidbody>()) rb->resetVelocities();
    stuckFor_ = 0;
    stuckAt_ = start->position();
}

bool SiteGuard::stuckAgainstSomething(GameObject& v, const Vec3& start) {
    // Gas held while the machine stays where it is: pushing against a wall or a hill. Near the
    // job that is the player's business (nudging a bay, working a pile); away from it nothing the
    // player can do gets the machine out, RESET only turning it upright where it stands.
    const auto* car = v.getComponent<CarController>();
    const auto* rb = v.getComponent<Rigidbody>();
    const float dt = engine().time().fixedDeltaTime;
    const Vec3 p = v.position();
    // Distance is taken from where the timer began, not from the last step, so slow creeping adds
    // up and restarts it. Letting go of the gas does the same; fabs makes reverse count as gas.
    if (!car || !rb || rb->isKinematic() || std::fabs(car->throttle()) < 0.1f ||
        std::hypot(p.x - stuckAt_.x, p.z - stuckAt_.z) > stuckMoves) {
        stuckFor_ = 0;
        stuckAt_ = p;
        return false;
    }
    stuckFor_ += dt;
    // The timer runs on near the job, so if the spot there is switched off while the machine still
    // pushes, the reset comes at once. The search through the spots runs only after the time is
    // up.
    return stuckFor_ >= stuckSeconds && !nearTheJob(p, start);
}

}  // namespace sw::game::scenery

namespace sw::game::scenery {

void MarkerFade::lateUpdate() {
    auto* gpc = GamePlayController::instance.get();
    Camera* cam = gpc ? gpc->playerCamera() : nullptr;
    GameObject* v = gpc ? gpc->current_vehicle.get() : nullptr;
    bool inTheWay = false;
    if (cam && cam->isActiveAndEnabled() && v) {
        // The sight line from the camera to the middle of the machine, and how near the arrow
        // comes to it between the two.
        const Vec3 a = cam->gameObject().position(), b = v->position() + Vec3{0, 1.2f, 0};
        const Vec3 p = gameObject().position() + Vec3{0, 0.5f, 0};
        const Vec3 ab = b - a;
        const float len2 = dot(ab, ab);
        // t is where the arrow falls along the line, 0 at the camera and 1 at the machine. Outside
        // that range it is behind the camera or beyond the machine and hides nothing. If both ends
        // meet, t is 0 and the arrow stays solid.
        const float t = len2 > 1e-6f ? dot(p - a, ab) / len2 : 0.0f;
        inTheWay = t > 0 && t < 1 && (a + ab * t - p).length() < radius;
    }
    const float goal = inTheWay ? faded : 1.0f;
    // The exponential makes the fade independent of frame rate. With speed times deltaTime at 0.1,
    // about 9.5% of the gap closes; two frames of 0.05 close the same share.
    alpha_ += (goal - alpha_) * (1.0f - std::exp(-speed * engine().time().deltaTime));
    // The approach never quite arrives by itself; snapping to the goal lets the check below stop
    // touching the material.
    if (std::fabs(alpha_ - goal) < 1e-3f) alpha_ = goal;
    if (auto* r = getComponent<MeshRenderer>()) {
        Color c = r->sharedMaterial() ? r->sharedMaterial()->color() : Color::white();
        if (std::fabs(c.a - alpha_) < 1e-4f) return;
        // Its own material only once it first fades, so resting arrows keep sharing theirs.
        c.a = alpha_;
        r->material()->setColor(c);
    }
}

}  // namespace sw::game::scenery
