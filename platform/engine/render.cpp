// Sections: Mat4; Texture; Mesh; Material; components; backend and module.
#include "platform/engine/render.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/uniform.h"

namespace sw {

// ---- Mat4 --------------------------------------------------------------------------------------

Mat4 Mat4::translation(const Vec3& t) {
    // The code relies on a default Mat4 being the identity, so only the last column is written.
    // Points are column vectors: translation sits in column 3 and matrices multiply from the left.
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 Mat4::rotation(const Quat& qin) {
    // Normalised first, because the terms below give a pure rotation only for a unit quaternion;
    // any other length would bring in scale or shear.
    Quat q = qin.normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 r;
    r.at(0, 0) = 1 - 2 * (yy + zz);
    r.at(0, 1) = 2 * (xy - wz);
    r.at(0, 2) = 2 * (xz + wy);
    r.at(1, 0) = 2 * (xy + wz);
    r.at(1, 1) = 1 - 2 * (xx + zz);
    r.at(1, 2) = 2 * (yz - wx);
    r.at(2, 0) = 2 * (xz - wy);
    r.at(2, 1) = 2 * (yz + wx);
    r.at(2, 2) = 1 - 2 * (xx + yy);
    return r;
}

Mat4 Mat4::scale(const Vec3& s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

// Equals translation * rotation * scale, so a point is scaled first, then turned, then moved.
// Scaling the columns of the rotation gives that product without two full matrix multiplications.
Mat4 Mat4::trs(const Vec3& t, const Quat& q, const Vec3& s) {
    Mat4 r = rotation(q);
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= s.x;
        r.at(row, 1) *= s.y;
        r.at(row, 2) *= s.z;
    }
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

// Left-handed projection looking down +z, with depth mapped to -1..1. With n = 1 and f = 3 row 2
// is (2, -3): z = 1 gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1. Unusable arguments are replaced,
// so the divisions below stay finite.
Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
    Mat4 r;
    if (aspect <= 0) aspect = 1;
    if (n <= 0) n = 0.01f;
    if (f <= n) f = n + 1;
    // The field of view is in degrees and vertical; clamping it to 1..179 keeps the tangent away
    // from zero and from its pole at 90 degrees.
    float t = 1.0f / std::tan(clampf(fovY, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    r.at(2, 2) = (f + n) / (f - n);
    r.at(2, 3) = -2.0f * f * n / (f - n);
    // Copies view-space z into w, so the later divide by w shrinks things with distance. The
    // identity's 1 at (3, 3) has to go, or w would be z + 1.
    r.at(3, 2) = 1.0f;
    r.at(3, 3) = 0.0f;
    return r;
}

// Same depth range as perspective(), but linear and with w left at 1. With n = 0 and f = 10, z = 0
// maps to -1 and z = 10 to 1. Here n may be zero or negative, since nothing is divided by it.
Mat4 Mat4::orthographic(float halfHeight, float aspect, float n, float f) {
    Mat4 r;
    if (aspect <= 0) aspect = 1;
    if (halfHeight <= 0) halfHeight = 1;
    if (f <= n) f = n + 1;
    r.at(0, 0) = 1.0f / (halfHeight * aspect);
    r.at(1, 1) = 1.0f / halfHeight;
    r.at(2, 2) = 2.0f / (f - n);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

// The right-hand matrix acts first on a point: (a * b) applied to p is a applied to (b applied to
// p).
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
            r.at(row, col) = s;
        }
    return r;
}

Vec3 Mat4::transformPoint(const Vec3& p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // Affine matrices give w = 1 and skip the divide. A w of nearly zero, as for a point in the
    // camera's own plane under a perspective matrix, returns the undivided values instead of
    // infinities.
    if (std::fabs(w) > 1e-12f && w != 1.0f) return {x / w, y / w, z / w};
    return {x, y, z};
}

Vec3 Mat4::transformDirection(const Vec3& d) const {
    // The translation column is left out, because a direction has no position. Scale still
    // applies, so the result may not have unit length.
    return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z, at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
            at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
}

Mat4 Mat4::inverse() const {
    // Gauss-Jordan with partial pivoting: cameras and picking need it rarely, clarity wins.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The left half holds the matrix and the right half the identity. The row operations
            // that turn the left half into the identity turn the right half into the inverse.
            a[r][c] = at(r, c);
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        // Taking the largest remaining entry of the column as pivot avoids dividing by a zero or
        // tiny diagonal, which can occur even in an invertible matrix.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // A singular matrix, such as one with a zero scale on an axis, yields the identity and no
        // error; a caller that must tell the difference has to check beforehand.
        if (std::fabs(a[pivot][col]) < 1e-12) return identity();
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        // Clears the column in the rows above as well as below, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double k = a[r][col];
            if (k == 0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= k * a[col][c];
        }
    }
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.at(r, c) = static_cast<float>(a[r][c + 4]);
    return out;
}

// Recurses up to the root and multiplies parents on the left. Nothing is cached, so the cost grows
// with the depth of the object in the hierarchy at each call.
Mat4 worldMatrix(const GameObject& obj) {
    Mat4 local = Mat4::trs(obj.localPosition(), obj.localRotation(), obj.localScale());
    if (const GameObject* p = obj.parent()) return worldMatrix(*p) * local;
    return local;
}

// ---- Texture -----------------------------------------------------------------------------------

Texture::Texture(int width, int height, std::string n)
    : name(std::move(n)),
      w_(std::clamp(width, 1, 4096)),
      h_(std::clamp(height, 1, 4096)),
      px_(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4, 255) {}

Texture::Texture(int width, int height, std::string n, std::function<void(Texture&)> paint)
    : name(std::move(n)), w_(std::clamp(width, 1, 4096)), h_(std::clamp(height, 1, 4096)), paint_(std::move(paint)) {
    // With a painter given, px_ stays empty; that emptiness is what makes pixel() and setPixel()
    // call ready(). Without one the texture starts opaque white, like one from the other
    // constructor.
    if (!paint_) px_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4, 255);
}

// Runs a waiting painter once, then makes sure pixels exist. It re-enters itself harmlessly: a
// painter calling setPixel() on the empty buffer lands here again, finds paint_ already null and
// gets the white start.
void Texture::ready() const {
    if (paint_) {
        // Taken out first: the painter's own reads and writes find no painter waiting. The white
        // start is only made when the painter asks for pixels rather than handing over its own.
        auto paint = std::exchange(paint_, nullptr);
        // The painter's writes raise rev_. Putting the old value back makes the first painting
        // count as the texture's original content and not as a change to it.
        const uint64_t rev = rev_;
        // Textures are only ever made as mutable objects; the const is the reader's view.
        paint(const_cast<Texture&>(*this));
        rev_ = rev;
    }
    // Also covers a painter that wrote nothing, so px_ has its full size on return and the callers
    // can index it.
    if (px_.empty()) px_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4, 255);
}

Color Texture::pixel(int x, int y) const {
    // Reads outside the texture give transparent instead of wrapping or clamping.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return Color::clear();
    if (px_.empty()) ready();
    // Rows are stored one after another with four bytes per pixel: in a texture 4 wide, pixel (1,
    // 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    return Color::bytes(p[0], p[1], p[2], p[3]);
}

void Texture::setPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    // A waiting painter must run before the write; run later, it could paint over this pixel.
    if (px_.empty()) ready();
    uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
    ++rev_;
}

void Texture::fill(const Color& c) {
    paint_ = nullptr;  // every pixel is replaced: a waiting painting would be wasted
    // The buffer may still be empty here if a painter was waiting, so it is sized before the loop
    // walks it.
    px_.resize(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4);
    uint8_t b[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
    for (size_t i = 0; i < px_.size(); i += 4) std::copy(b, b + 4, &px_[i]);
    ++rev_;
}

void Texture::assignPixels(std::vector<uint8_t> rgba) {
    // A buffer of the wrong size is dropped without notice: the old pixels, a waiting painter and
    // the revision all stay as they were.
    if (rgba.size() != static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4) return;
    paint_ = nullptr;
    px_ = std::move(rgba);
    ++rev_;
}

std::shared_ptr<Texture> Texture::solid(const Color& c, int size, std::string n) {
    auto t = std::make_shared<Texture>(size, size, std::move(n));
    t->fill(c);
    return t;
}

std::shared_ptr<Texture> Texture::stripes(const Color& a, const Color& b, int width, int height, int band,
                                          bool vertical, std::string n) {
    auto t = std::make_shared<Texture>(width, height, std::move(n));
    // A band below 1 would divide by zero. With band 8, coordinates 0 to 7 take colour a, 8 to 15
    // colour b, and so on; `vertical` counts along x, which makes upright stripes.
    band = std::max(1, band);
    // The loops ask the texture for its size, because the constructor may have clamped the
    // requested one.
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) {
            int k = (vertical ? x : y) / band;
            t->setPixel(x, y, k % 2 == 0 ? a : b);
        }
    return t;
}

// Draws one random shade for each block of grain by grain pixels. The generator is local and
// seeded from the argument, so making one texture does not disturb the random numbers of another.
std::shared_ptr<Texture> Texture::gravel(const Color& base, float variation, uint64_t seed, int size, int grain,
                                         std::string n) {
    auto t = std::make_shared<Texture>(size, size, std::move(n));
    grain = std::max(1, grain);
    std::mt19937_64 gen(seed);
    // Rounds up so that a cut-off block at the edge has a shade too: 10 pixels with grain 4 give
    // (10 + 3) / 4 = 3 cells, the last one 2 pixels wide.
    int cells = (t->width() + grain - 1) / grain;
    int rows = (t->height() + grain - 1) / grain;
    std::vector<float> shade(static_cast<size_t>(cells) * rows);
    for (auto& s : shade) s = uniformFloat(gen, -1.0f, 1.0f) * variation;
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) {
            // The same shift goes to red, green and blue, so blocks differ in brightness by up to
            // `variation` either way; alpha is left alone.
            float s = shade[static_cast<size_t>(y / grain) * cells + x / grain];
            t->setPixel(x, y, {base.r + s, base.g + s, base.b + s, base.a});
        }
    return t;
}

// ---- Mesh --------------------------------------------------------------------------------------

bool Mesh::valid(std::string* why) const {
    // Each check returns at the first failure, so `why` holds one reason; it is left untouched for
    // a valid mesh and may be null.
    auto fail = [&](const char* m) {
        if (why) *why = m;
        return false;
    };
    size_t n = positions.size();
    // The optional arrays are either empty or exactly one entry per vertex; append() works to keep
    // them that way.
    if (!normals.empty() && normals.size() != n) return fail("normals do not match positions");
    if (!uvs.empty() && uvs.size() != n) return fail("uvs do not match positions");
    if (!colors.empty() && colors.size() != n) return fail("colours do not match positions");
    if (indices.size() % 3 != 0) return fail("index count is not a multiple of three");
    for (uint32_t i : indices)
        if (i >= n) return fail("index past the last vertex");
    return true;
}

Bounds Mesh::bounds() const {
    if (positions.empty()) return {};
    // Starts from the first vertex and not from zero, otherwise a mesh lying away from the origin
    // would get a box stretched to reach it. Vertices that no triangle uses count too.
    Bounds b{positions[0], positions[0]};
    for (auto& p : positions) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

// Sums the face normals at each shared vertex, which smooths across triangles; a hard edge needs
// separate vertices on each side of it.
void Mesh::recalculateNormals() {
    normals.assign(positions.size(), Vec3{});
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Triangles with an index out of range are skipped, so this can run on a mesh that valid()
        // would refuse.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large faces weigh more in the average than slivers.
        Vec3 n = cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = n.normalized();
    ++rev_;
}

void Mesh::append(const Mesh& other, const Vec3& position, const Quat& rotation, const Vec3& scale) {
    // Keep colours consistent: a part without colours reads as white once any part has them.
    bool colored = !colors.empty() || !other.colors.empty();
    // Taken before anything is added: it is both the count of old vertices and the offset for the
    // new indices.
    size_t base = positions.size();
    // Vertices already here get white first, so that the colours pushed below line up with their
    // own positions.
    if (colored && colors.size() < base) colors.resize(base, Color::white());
    // Normals and uvs survive only if both sides have them, or if this mesh was still empty and
    // the added one has them. Otherwise the whole array is cleared, since a partly filled one
    // would no longer match the positions.
    bool haveNormals = (base == 0 || !normals.empty()) && !other.normals.empty();
    bool haveUvs = (base == 0 || !uvs.empty()) && !other.uvs.empty();
    if (!haveNormals) normals.clear();
    if (!haveUvs) uvs.clear();
    // Normals need the inverse scale to stay perpendicular to a stretched surface: under scale (2,
    // 1, 1) a normal along (1, 1, 0) becomes (0.5, 1, 0) before normalising. A flattened axis uses
    // 0 instead of dividing by zero.
    auto inv = [](float s) { return std::fabs(s) > 1e-12f ? 1.0f / s : 0.0f; };
    Vec3 invScale{inv(scale.x), inv(scale.y), inv(scale.z)};
    for (size_t i = 0; i < other.positions.size(); ++i) {
        // Scale, then rotation, then translation, the same order as Mat4::trs().
        positions.push_back(position + rotation.rotate(scaleMul(other.positions[i], scale)));
        if (haveNormals) normals.push_back(rotation.rotate(scaleMul(other.normals[i], invScale)).normalized());
        if (haveUvs) uvs.push_back(other.uvs[i]);
        if (colored) colors.push_back(other.colors.empty() ? Color::white() : other.colors[i]);
    }
    // A mirroring scale turns the winding inside out; swap two corners to keep fronts outside.
    bool mirrored = scale.x * scale.y * scale.z < 0;
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        uint32_t a = other.indices[i], b = other.indices[i + 1], c = other.indices[i + 2];
        if (mirrored) std::swap(b, c);
        indices.push_back(static_cast<uint32_t>(base) + a);
        indices.push_back(static_cast<uint32_t>(base) + b);
        indices.push_back(static_cast<uint32_t>(base) + c);
    }
    ++rev_;
}

// Adds the part as the untinted overload does, then replaces the colours of the new vertices; any
// colours the part brought along are lost.
void Mesh::append(const Mesh& other, const Vec3& position, const Quat& rotation, const Vec3& scale, const Color& tint) {
    size_t base = positions.size();
    append(other, position, rotation, scale);
    // If neither mesh had colours the array is still empty here. Filling it with white keeps the
    // older vertices looking the same and gives the loop below its entries.
    if (colors.size() < positions.size()) colors.resize(positions.size(), Color::white());
    for (size_t i = base; i < colors.size(); ++i) colors[i] = tint;
}

namespace {
// One flat quad spanned by u and v from origin, wound to face along `normal`.
void quad(Mesh& m, Vec3 origin, Vec3 u, Vec3 v, Vec3 normal) {
    uint32_t b = static_cast<uint32_t>(m.positions.size());
    Vec3 p[4] = {origin, origin + u, origin + u + v, origin + v};
    Vec2 t[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        m.positions.push_back(p[i]);
        m.normals.push_back(normal);
        m.uvs.push_back(t[i]);
    }
    // The triangle order (0, 1, 2) has its face normal along u x v. If that points away from
    // `normal`, two corners are swapped, so callers may choose u and v for the uv direction alone.
    bool along = dot(cross(u, v), normal) > 0;
    if (along) m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    else m.indices.insert(m.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
}
}  // namespace

Mesh Mesh::box(const Vec3& s) {
    // Each face has four vertices of its own, 24 in all, because the three faces meeting at a
    // corner need different normals and uvs there.
    Mesh m;
    m.name = "Box";
    Vec3 h = s * 0.5f;
    // +x, -x, +y, -y, +z, -z; u runs along the face's right as seen from outside.
    quad(m, {h.x, -h.y, -h.z}, {0, 0, s.z}, {0, s.y, 0}, {1, 0, 0});
    quad(m, {-h.x, -h.y, h.z}, {0, 0, -s.z}, {0, s.y, 0}, {-1, 0, 0});
    quad(m, {-h.x, h.y, -h.z}, {s.x, 0, 0}, {0, 0, s.z}, {0, 1, 0});
    quad(m, {-h.x, -h.y, h.z}, {s.x, 0, 0}, {0, 0, -s.z}, {0, -1, 0});
    quad(m, {h.x, -h.y, h.z}, {-s.x, 0, 0}, {0, s.y, 0}, {0, 0, 1});
    quad(m, {-h.x, -h.y, -h.z}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, -1});
    return m;
}

namespace {
// Picks the winding from geometry, so callers need not work out the corner order. `outward` can be
// of any length and only roughly right, as long as it lies on the outer side of the triangle.
void addTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c, const Vec3& outward) {
    Vec3 n = cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    if (dot(n, outward) >= 0) m.indices.insert(m.indices.end(), {a, b, c});
    else m.indices.insert(m.indices.end(), {a, c, b});
}
}  // namespace

Mesh Mesh::cylinder(float radius, float height, int segments) {
    Mesh m;
    m.name = "Cylinder";
    segments = std::clamp(segments, 3, 256);
    float hy = height * 0.5f;
    // Side: a seam column is duplicated so the uvs wrap cleanly.
    for (int i = 0; i <= segments; ++i) {
        // Angle 0 points along +z and grows towards +x. The column at i == segments repeats the
        // place of column 0 with u = 1 in place of 0.
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vec3 n{std::sin(a), 0, std::cos(a)};
        float u = static_cast<float>(i) / static_cast<float>(segments);
        m.positions.push_back({n.x * radius, -hy, n.z * radius});
        m.normals.push_back(n);
        m.uvs.push_back({u, 0});
        m.positions.push_back({n.x * radius, hy, n.z * radius});
        m.normals.push_back(n);
        m.uvs.push_back({u, 1});
    }
    for (int i = 0; i < segments; ++i) {
        // Vertices were pushed in bottom and top pairs, so column i is at 2i and 2i + 1, and the
        // next column follows directly; the extra seam column keeps the last segment within range.
        uint32_t b0 = 2 * i, t0 = 2 * i + 1, b1 = 2 * i + 2, t1 = 2 * i + 3;
        // The sum of two neighbouring side normals points out through the middle of the panel. It
        // cannot cancel out, because with at least three segments they are at most 120 degrees
        // apart.
        Vec3 out = m.normals[b0] + m.normals[b1];
        addTriangle(m, b0, t0, t1, out);
        addTriangle(m, b0, t1, b1, out);
    }
    // Caps.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap == 0 ? hy : -hy;
        Vec3 n{0, cap == 0 ? 1.0f : -1.0f, 0};
        // Caps get vertices of their own, since sharing the side's rim would bend the lighting
        // round the edge.
        uint32_t centre = static_cast<uint32_t>(m.positions.size());
        m.positions.push_back({0, y, 0});
        m.normals.push_back(n);
        m.uvs.push_back({0.5f, 0.5f});
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            m.positions.push_back({std::sin(a) * radius, y, std::cos(a) * radius});
            m.normals.push_back(n);
            m.uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        // The rim starts at centre + 1. One loop serves both caps because addTriangle() turns the
        // winding to match n.
        for (int i = 0; i < segments; ++i) addTriangle(m, centre, centre + 1 + i, centre + 2 + i, n);
    }
    return m;
}

Mesh Mesh::sphere(float radius, int segments, int rings) {
    Mesh m;
    m.name = "Sphere";
    segments = std::clamp(segments, 3, 256);
    // With fewer than two rings there would be no row between the poles and the sphere would have
    // no volume.
    rings = std::clamp(rings, 2, 256);
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / static_cast<float>(rings);
        float phi = kPi * v;  // from the bottom pole up
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float th = 2 * kPi * u;
            Vec3 n{std::sin(phi) * std::sin(th), -std::cos(phi), std::sin(phi) * std::cos(th)};
            m.positions.push_back(n * radius);
            m.normals.push_back(n);
            m.uvs.push_back({u, v});
        }
    }
    // Each row has one vertex more than there are segments, for the uv seam, and this is the step
    // from a vertex to the one above it.
    uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and b lie on the lower row, c and d above them. With 4 segments a row is 5 long,
            // so r = 1, s = 2 gives a = 7, b = 8, c = 12, d = 13.
            uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            Vec3 out = m.normals[a] + m.normals[b] + m.normals[c] + m.normals[d];
            // At the poles two corners meet; skip the degenerate half.
            if (r != 0) addTriangle(m, a, b, d, out);
            // On the top ring c and d are both the pole, as a and b are on the bottom one. That
            // leaves 2 * segments * (rings - 1) triangles.
            if (r != rings - 1) addTriangle(m, a, d, c, out);
        }
    return m;
}

Mesh Mesh::plane(float width, float depth, int cellsX, int cellsZ) {
    Mesh m;
    m.name = "Plane";
    cellsX = std::clamp(cellsX, 1, 1024);
    cellsZ = std::clamp(cellsZ, 1, 1024);
    // The grid has one more vertex than cells each way, lies in y = 0 and is centred on the
    // origin. Neighbouring cells share vertices.
    for (int z = 0; z <= cellsZ; ++z)
        for (int x = 0; x <= cellsX; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(cellsX);
            float v = static_cast<float>(z) / static_cast<float>(cellsZ);
            m.positions.push_back({(u - 0.5f) * width, 0, (v - 0.5f) * depth});
            m.normals.push_back({0, 1, 0});
            m.uvs.push_back({u, v});
        }
    uint32_t row = static_cast<uint32_t>(cellsX + 1);
    for (int z = 0; z < cellsZ; ++z)
        for (int x = 0; x < cellsX; ++x) {
            uint32_t a = z * row + x, b = a + 1, c = a + row, d = c + 1;
            addTriangle(m, a, c, d, {0, 1, 0});
            addTriangle(m, a, d, b, {0, 1, 0});
        }
    return m;
}

// Parts go in one after another, so vertex order follows part order. By append()'s rules, one part
// without normals or uvs leaves the whole result without them.
Mesh Mesh::combine(const std::vector<Part>& parts, std::string n) {
    Mesh m;
    m.name = std::move(n);
    for (auto& p : parts) {
        if (!p.mesh) continue;
        if (p.tinted) m.append(*p.mesh, p.position, p.rotation, p.scale, p.tint);
        else m.append(*p.mesh, p.position, p.rotation, p.scale);
    }
    return m;
}

// ---- Material ----------------------------------------------------------------------------------

Material::Material(std::string shader, std::string n) : name(std::move(n)), shader_(std::move(shader)) {}

void Material::setShader(std::string shader) {
    shader_ = std::move(shader);
    // Every setter of Material raises rev_, even when the value is the same as before, so a
    // changed revision means a possible difference and not a certain one.
    ++rev_;
}

void Material::setColor(const Color& c) {
    color_ = c;
    ++rev_;
}

// A null texture removes the property, so getTexture() then returns null as if it had never been
// set.
void Material::setTexture(std::string_view property, std::shared_ptr<Texture> tex) {
    if (!tex) {
        auto it = textures_.find(property);
        if (it != textures_.end()) textures_.erase(it);
    } else {
        textures_.insert_or_assign(std::string(property), std::move(tex));
    }
    ++rev_;
}

std::shared_ptr<Texture> Material::getTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::setMainTextureOffset(const Vec2& o) {
    offset_ = o;
    ++rev_;
}

void Material::setMainTextureScale(const Vec2& s) {
    scale_ = s;
    ++rev_;
}

// Floats, named colours and textures are kept in separate maps, so one property name can hold a
// value of each kind without a clash.
void Material::setFloat(std::string_view property, float v) {
    floats_.insert_or_assign(std::string(property), v);
    ++rev_;
}

// A missing property and one set to the fallback value look the same here; hasFloat() tells them
// apart.
float Material::getFloat(std::string_view property, float fallback) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? fallback : it->second;
}

bool Material::hasFloat(std::string_view property) const { return floats_.find(property) != floats_.end(); }

// Writes the named colour only; the main colour set by the one-argument overload is separate.
void Material::setColor(std::string_view property, const Color& c) {
    colors_.insert_or_assign(std::string(property), c);
    ++rev_;
}

Color Material::getColor(std::string_view property, const Color& fallback) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? fallback : it->second;
}

// ---- components --------------------------------------------------------------------------------

namespace {
// Read-only description of an asset's name for the driver's `get`.
void describeName(FieldVisitor& f, const char* field, const std::string* n) {
    // The visitor gets a local copy, so anything it writes there does not reach the asset. A
    // missing asset shows as an empty string.
    std::string s = n ? *n : std::string();
    f(field, s);
}
}  // namespace

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat)
    : mesh(std::move(m)), material_(std::move(mat)) {}

// The copy shares the material but does not own it, so its first call to material() makes its own
// instance and edits made through that leave the source renderer alone.
MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Component(o), mesh(o.mesh), castShadows(o.castShadows), material_(o.material_), own_(false) {}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    // The new material may be in use by other renderers, so ownership ends and the next material()
    // call copies again.
    own_ = false;
}

// Copy on first request: use this to change the look of one renderer, and sharedMaterial() just to
// read. The first call replaces material_, so pointers taken earlier refer to the shared one.
const std::shared_ptr<Material>& MeshRenderer::material() {
    if (!own_) {
        auto copy = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        // A material named "Rock" becomes "Rock (Instance)". With none set, a default-made one
        // takes its place, after which gather() no longer falls back to its loud colour.
        copy->name = (material_ ? material_->name : std::string("Default")) + " (Instance)";
        material_ = std::move(copy);
        own_ = true;
    }
    return material_;
}

void MeshRenderer::fields(FieldVisitor& f) {
    describeName(f, "mesh", mesh ? &mesh->name : nullptr);
    describeName(f, "material", material_ ? &material_->name : nullptr);
    describeName(f, "shader", material_ ? &material_->shaderName() : nullptr);
    bool own = own_;
    f("ownMaterial", own);
    f("farDetail", farDetail);
}

// Chosen on two software-rendered cores standing in for the weakest phones: quality 0 (below
// 2 GB) draws about a quarter of a 1080p screen's pixels, without shadows or far dressing;
// quality 2 (above 3 GB) draws a 720p screen whole and a 1080p one at 720p's rows.
const RenderCosts& renderCostsFor(int qualityLevel) {
    static const RenderCosts kCosts[3] = {
        {0.75f, 540, false, 70.0f, 3},
        {0.9f, 640, true, 120.0f, 2},
        {1.0f, 720, true, 0.0f, 2},
    };
    // Levels outside 0..2 use the nearest row. The table is static, so the returned reference
    // stays good.
    return kCosts[std::clamp(qualityLevel, 0, 2)];
}

float renderScaleFor(const RenderCosts& costs, int windowHeight, float resolutionFraction) {
    // Takes the smaller of the scaled size and the row limit. Quality 0 in a 1080-row window:
    // min(0.75, 540 / 1080) = 0.5, a quarter of the pixels; with a resolution fraction of 0.5 it
    // is 0.375 and the limit no longer matters.
    float s = costs.renderScale * std::clamp(resolutionFraction, 0.25f, 1.0f);
    if (costs.maxRenderHeight > 0 && windowHeight > 0)
        s = std::min(s, static_cast<float>(costs.maxRenderHeight) / static_cast<float>(windowHeight));
    // The lower bound wins over the row limit: 540 rows in a 4320-row window would ask for 0.125
    // and get 0.25.
    return std::clamp(s, 0.25f, 1.0f);
}

void MeshRenderer::onEnable() { Rendering::addTo(engine().module<Rendering>().renderers_, this); }
void MeshRenderer::onDisable() {
    // The module is looked up without requiring it, since a component may be disabled when there
    // is no Rendering module; then there is no list to leave.
    if (auto* r = engine().moduleIfPresent<Rendering>()) Rendering::removeFrom(r->renderers_, this);
}

Mat4 Camera::viewMatrix() const {
    const GameObject& o = gameObject();
    Quat inv = o.rotation().conjugate();
    // The inverse of the camera's pose: move the camera to the origin first, then undo its turn.
    // The conjugate inverts a unit quaternion, and the object's scale is left out. A camera at (0,
    // 0, -5) with no turn sees the world origin at (0, 0, 5), in front of it.
    return Mat4::rotation(inv) * Mat4::translation(-o.position());
}

Mat4 Camera::projectionMatrix(float aspect) const {
    // orthographicSize is half the height of the view, in world units.
    if (orthographic) return Mat4::orthographic(orthographicSize, aspect, nearClipPlane, farClipPlane);
    return Mat4::perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

void Camera::fields(FieldVisitor& f) {
    // A local copy is visited, so a write by the visitor does not switch the camera on or off.
    bool en = enabled();
    f("enabled", en);
    f("fov", fieldOfView);
    f("far", farClipPlane);
    f("near", nearClipPlane);
    f("depth", depth);
}

void Camera::onEnable() { Rendering::addTo(engine().module<Rendering>().cameras_, this); }
void Camera::onDisable() {
    if (auto* r = engine().moduleIfPresent<Rendering>()) Rendering::removeFrom(r->cameras_, this);
}

void Light::fields(FieldVisitor& f) {
    f("type", type);
    f("intensity", intensity);
    // Shown as three numbers without alpha, and through a copy, so writes to it do not change the
    // light.
    Vec3 c{color.r, color.g, color.b};
    f("color", c);
}

void Light::onEnable() { Rendering::addTo(engine().module<Rendering>().lights_, this); }
void Light::onDisable() {
    if (auto* r = engine().moduleIfPresent<Rendering>()) Rendering::removeFrom(r->lights_, this);
}

// ---- backend and module ------------------------------------------------------------------------

bool NullRenderBackend::screenshot(const std::string&, std::string* why) {
    if (why) *why = "not available: headless run draws nothing";
    return false;
}

// A null backend is in place from the start and setBackend() puts one back when given null, so
// backend_ is never empty and is used without checks.
Rendering::Rendering(Engine& e) : engine_(e), backend_(std::make_unique<NullRenderBackend>()) {
    fallback_ = std::make_shared<Material>("Standard", "Default");
    fallback_->setColor(Color::bytes(255, 0, 255));  // loud, so a missing material is seen
}

Rendering::~Rendering() = default;

void Rendering::setBackend(std::unique_ptr<RenderBackend> b) {
    backend_ = b ? std::move(b) : std::make_unique<NullRenderBackend>();
}

// Returns null while another kind of backend is set. The pointer belongs to this module and dies
// with the next setBackend().
NullRenderBackend* Rendering::nullBackend() { return dynamic_cast<NullRenderBackend*>(backend_.get()); }

template <class T>
void Rendering::addTo(std::vector<Ref<T>>& v, T* c) {
    // A component already listed is not added twice, as gather() would then draw it twice. New
    // entries go at the end, so the list keeps the order of enabling.
    for (auto& r : v)
        if (r.get() == c) return;
    v.push_back(Ref<T>(c));
}

template <class T>
void Rendering::removeFrom(std::vector<Ref<T>>& v, T* c) {
    // Entries whose target has been removed are swept out on the same pass, and the rest keep
    // their order.
    v.erase(std::remove_if(v.begin(), v.end(), [c](const Ref<T>& r) { return !r || r.get() == c; }), v.end());
}

std::vector<Camera*> Rendering::enabledCameras() {
    std::vector<Camera*> out;
    for (auto& r : cameras_)
        if (Camera* c = r.get(); c && c->isActiveAndEnabled()) out.push_back(c);
    // Cameras come out with the lowest depth first; the stable sort keeps those of equal depth in
    // the order they were enabled.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

// Takes a snapshot of what is enabled now. The list holds plain pointers to components, meshes,
// materials and this module's settings, so it must be used up before any of them can be removed or
// replaced.
FrameList Rendering::gather(const FrameRequest& request) {
    FrameList f;
    f.settings = &settings_;
    for (auto& r : renderers_) {
        MeshRenderer* mr = r.get();
        if (!mr || !mr->isActiveAndEnabled() || !mr->mesh || mr->mesh->indices.empty()) continue;
        DrawItem d;
        d.world = worldMatrix(mr->gameObject());
        d.mesh = mr->mesh.get();
        d.material = mr->sharedMaterial() ? mr->sharedMaterial().get() : fallback_.get();
        d.renderer = mr;
        f.items.push_back(d);
    }
    for (Camera* c : enabledCameras()) f.cameras.push_back({c, c->viewMatrix(), c->gameObject().position()});
    for (auto& r : lights_)
        if (Light* l = r.get(); l && l->isActiveAndEnabled()) f.lights.push_back(l);
    // Stands in when no directional light is enabled. Otherwise the first one in the list replaces
    // it, and further ones appear only in f.lights.
    f.sun = {Vec3{0.35f, -0.85f, 0.4f}.normalized(), Color::gray(0.85f)};
    for (const Light* l : f.lights) {
        if (l->type == LightType::Directional) {
            Vec3 d = l->direction().normalized();
            // A light whose direction has no length shines straight down, so the sun's direction
            // is usable either way.
            f.sun = {d.length() > 0 ? d : Vec3{0, -1, 0}, l->color * l->intensity};
            break;
        }
    }
    // Comes after the draw items are gathered, since the shadows are worked out from them.
    if (request.blobShadows) placeShadows(f);
    return f;
}

// One shadow per body under which opaque, shadow-casting parts are drawn, as wide as their
// bounds together, on the ground below it when the world says where that is (wheels sink in a
// little, and a body in the air casts its shadow down on what lies below).
void Rendering::placeShadows(FrameList& f) {
    struct Extent {
        const GameObject* body;
        // Starts inside out, so the first corner tested sets both min and max.
        Vec3 min{FLT_MAX, FLT_MAX, FLT_MAX}, max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    };
    std::vector<Extent> bodies;
    // Maps a body's object to its place in `bodies`. Shadows are made by walking the vector, so
    // their order follows the draw items and not the hash order.
    std::unordered_map<const GameObject*, size_t> index;
    for (const DrawItem& item : f.items) {
        const MeshRenderer* mr = item.renderer;
        if (!mr || !mr->castShadows || item.material->color().a < 0.99f) continue;
        // Searches the object and its ancestors, so all parts under one body add to one shadow;
        // scenery without a body gets none.
        const Rigidbody* rb = mr->gameObject().getComponentInParent<Rigidbody>();
        if (!rb) continue;
        MeshBounds& mb = meshBounds_[item.mesh];
        // The cache is keyed by address, which a new mesh can reuse after an old one is freed;
        // comparing the owner catches that, and the revision catches edits. A fresh entry has no
        // owner and so is measured here too. Vertex changes that do not raise the revision go
        // unnoticed.
        if (mb.owner.lock() != mr->mesh || mb.revision != item.mesh->revision()) {
            mb.owner = mr->mesh;
            mb.revision = item.mesh->revision();
            mb.bounds = item.mesh->bounds();
        }
        auto [at, fresh] = index.try_emplace(&rb->gameObject(), bodies.size());
        if (fresh) bodies.push_back({&rb->gameObject()});
        // Taken after the push_back above, which may move the vector's storage and would leave an
        // earlier reference dangling.
        Extent& b = bodies[at->second];
        const Bounds& mbb = mb.bounds;
        // The bits of k choose min or max on each axis: k = 5 is max x, min y, max z. All eight
        // corners are needed because a rotated box can have any of them outermost.
        for (int k = 0; k < 8; ++k) {
            Vec3 corner{k & 1 ? mbb.max.x : mbb.min.x, k & 2 ? mbb.max.y : mbb.min.y, k & 4 ? mbb.max.z : mbb.min.z};
            Vec3 p = item.world.transformPoint(corner);
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
        }
    }
    Physics* physics = engine_.moduleIfPresent<Physics>();
    for (const Extent& b : bodies) {
        Vec3 size = b.max - b.min;
        // Skips bodies wider than 30 units, for which one blob makes no sense, and those with no
        // width to draw.
        if (size.x > 30 || size.z > 30 || size.x <= 0 || size.z <= 0) continue;
        Vec3 centre{(b.min.x + b.max.x) * 0.5f, b.min.y, (b.min.z + b.max.z) * 0.5f};
        if (physics) {
            // Starts 0.3 above the lowest point so that ground the wheels have sunk into is still
            // below the ray's start. For a lowest point at y = 2 over ground at 0, the ray leaves
            // from 2.3 and the shadow ends up at 0.03.
            RaycastHit hit = physics->raycast({centre.x, b.min.y + 0.3f, centre.z}, {0, -1, 0}, 30.0f);
            const Rigidbody* own = hit ? hit.collider->gameObject().getComponentInParent<Rigidbody>() : nullptr;
            // If the nearest hit is a collider of this same body, or nothing is hit, the shadow
            // stays at the body's lowest point.
            if (hit && (!own || &own->gameObject() != b.body)) centre.y = hit.point.y;
        }
        // Lifts the shadow slightly off the surface, since two faces at the same depth would
        // flicker.
        centre.y += 0.03f;
        f.shadows.push_back({centre, size.x * 1.25f, size.z * 1.25f});
    }
    // Drops cached bounds of meshes that no longer exist, on every 300th frame counted by run().
    // The cache holds its owners weakly, so it does not keep a mesh alive.
    if (frames_ % 300 == 0) std::erase_if(meshBounds_, [](const auto& kv) { return kv.second.owner.expired(); });
}

bool Rendering::screenshot(const std::string& path, std::string* why) { return backend_->screenshot(path, why); }

void Rendering::run(Phase p, const Time&) {
    if (p != Phase::Render) return;
    backend_->renderFrame(engine_);
    // Raised after drawing, so during renderFrame() it is the number of frames already finished,
    // starting from 0.
    ++frames_;
}

}  // namespace sw
