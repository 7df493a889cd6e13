/*
 * Sets up the painter's pixels, blends over stored bytes, fills convex polygons, rounds the
 * picture's corners and hands the result over as RGBA bytes. Of px_ and raw_ only the one matching
 * keep_ is filled, so code touching pixels must branch on keep_ first. Polygons reach the pixels
 * through shape() and over(), which in Bytes mode turns to blendBytes() when the blend remembered
 * in last_ does not match.
 */
#include "game/kit/painter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sw::game::art {
namespace {}  // namespace

const std::array<float, 256>& Painter::unit() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = Color::bytes(b, 0, 0).r;
        return t;
    }();
    return table;
}

std::vector<Vec2> starPoints(Vec2 c, float outer, float inner) {
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
        // Starts at 90 degrees, which is up as y runs up, and steps by 36: i = 1 is at 126 degrees
        // on the inner radius. The outline is concave, so it suits sdPolygon() and not poly().
        const float a = static_cast<float>(M_PI) * 0.5f + static_cast<float>(i) * static_cast<float>(M_PI) / 5.0f;
        const float r = i % 2 ? inner : outer;
        v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return v;
}

Painter::Painter(int width, int height, Keep keep, const Color& bleed) : w(width), h(height), keep_(keep) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The clear pixels keep the bleed's colour at alpha 0. In mixed() that colour then has no
    // weight: k = 0.5 over it gives the new colour unchanged with alpha 0.5.
    const Color clear = withAlpha(bleed, 0);
    if (keep == Keep::Floats) {
        px_.assign(n, clear);
        return;
    }
    raw_.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = &raw_[i * 4];
        p[0] = toByte(clear.r), p[1] = toByte(clear.g), p[2] = toByte(clear.b), p[3] = 0;
    }
}

void Painter::blendBytes(uint8_t* p, const Color& c, float k) {
    last_.c = c, last_.k = k;
    // Must be taken before p is overwritten: over() compares these bytes with the next pixel's to
    // decide whether outBytes can be reused.
    std::copy(p, p + 4, last_.underBytes);
    const auto& u = unit();
    const Color d{u[p[0]], u[p[1]], u[p[2]], u[p[3]]};
    // Nothing to blend over gives `d` back, which reads as the same bytes.
    const Color out = mixed(d, c, k);
    p[0] = toByte(out.r), p[1] = toByte(out.g), p[2] = toByte(out.b), p[3] = toByte(out.a);
    std::copy(p, p + 4, last_.outBytes);
}

void Painter::set(int x, int y, const Color& c) {
    if (!inside(x, y)) return;
    const size_t i = index(x, y);
    if (keep_ == Keep::Floats) {
        px_[i] = c;
        return;
    }
    uint8_t* p = &raw_[i * 4];
    p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = toByte(c.a);
}

void Painter::poly(const std::vector<Vec2>& pts, const Color& c) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    Vec2 mid{0, 0};
    for (const Vec2& p : pts) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        mid = mid + p;
    }
    mid = mid * (1.0f / static_cast<float>(pts.size()));
    shape(
        x0, y0, x1, y1,
        [&](float x, float y) {
            float sd = -1e9f;
            for (size_t i = 0; i < pts.size(); ++i) {
                const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
                float nx = b.y - a.y, ny = a.x - b.x;
                const float l = std::max(1e-6f, std::hypot(nx, ny));
                nx /= l, ny /= l;
                // The mean of the corners lies inside a convex polygon, so a normal pointing
                // towards it is flipped outwards. This is what makes either corner order work: for
                // a bottom edge the normal ends as (0, -1) both ways.
                if ((mid.x - a.x) * nx + (mid.y - a.y) * ny > 0) nx = -nx, ny = -ny;
                // The greatest edge distance counts, so a point is inside only when it is behind
                // every edge.
                sd = std::max(sd, (x - a.x) * nx + (y - a.y) * ny);
            }
            return sd;
        },
        [=](float, float) { return c; });
}
void Painter::roundCorners(float r) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Measured at the pixel's centre: half a pixel or more inside gives 1, on the edge
            // 0.5, half a pixel outside 0.
            const float cover = std::clamp(0.5f - roundRectSd(static_cast<float>(x) + 0.5f,
                                                              static_cast<float>(y) + 0.5f, 0, 0, fw, fh, r),
                                           0.0f, 1.0f);
            if (cover >= 1) continue;
            Color c = get(x, y);
            // Only alpha shrinks; the colour stays to bleed into a filtered edge.
            c.a *= cover;
            set(x, y, c);
        }
}

std::vector<uint8_t> Painter::bytes() && {
    if (keep_ == Keep::Bytes) return std::move(raw_);
    std::vector<uint8_t> rgba(px_.size() * 4);
    for (size_t i = 0; i < px_.size(); ++i) {
        const Color& c = px_[i];
        uint8_t* out = &rgba[i * 4];
        if (i > 0 && c == px_[i - 1]) {  // runs of one colour: the bytes of the last pixel
            std::copy(out - 4, out, out);
            continue;
        }
        out[0] = toByte(c.r), out[1] = toByte(c.g), out[2] = toByte(c.b), out[3] = toByte(c.a);
    }
    return rgba;
}

}  // namespace sw::game::art
