// The one painter of the pictures made in code (art.h's sprites, the HUD's faces and badges):
// soft-edged shapes given as signed distances, walked row by row (coverage.h) and blended over
// what is there. y runs up (row 0 is the bottom row, as textures and the UI keep them); lengths
// are pixels.
//
// Rules of use:
//  - A shape is sd(x, y), negative inside, with a colour per pixel; `slope` as in forCovered (1
//    for a true distance, kNoSlope when sd is none).
//  - Keep::Bytes rounds every pixel to bytes after each layer (the menus' pictures were recorded
//    so); Keep::Floats keeps full precision until bytes() (the HUD's). The same layers give
//    slightly different bytes in the two, so a picture keeps the one it was made with.
//  - `bleed` is the colour of the clear pixels round a shape: a filtered picture blends its edge
//    with it, so a picture of one main colour bleeds that colour.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/kit/coverage.h"
#include "platform/engine/color.h"
#include "platform/engine/math.h"

namespace sw::game::art {

// Each channel moved towards white by k, alpha kept.
inline Color lighten(const Color& c, float k) {
    return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}
inline Color withAlpha(const Color& c, float a) { return {c.r, c.g, c.b, a}; }

// The length of (x, y), as the distances below measure it.
inline float len(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distances in pixels, negative inside: a box of half size `half` centred on `c` with
// corners of radius r, a circle, a segment of thickness 2r, any simple polygon. Inline, as they
// run once per pixel.
inline float sdRoundBox(Vec2 p, Vec2 c, Vec2 half, float r) {
    r = std::min(r, std::min(half.x, half.y));
    const float qx = std::fabs(p.x - c.x) - (half.x - r), qy = std::fabs(p.y - c.y) - (half.y - r);
    return len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
inline float sdCircle(Vec2 p, Vec2 c, float r) { return len(p.x - c.x, p.y - c.y) - r; }
inline float sdSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = clampf((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.0f, 1.0f);
    return len(pa.x - ba.x * h, pa.y - ba.y * h) - r;
}
inline float sdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const float h = clampf((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
        const float bx = w.x - e.x * h, by = w.y - e.y * h;
        d = std::min(d, bx * bx + by * by);
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
// A five-pointed star's ten corners round `c`, the first pointing up.
std::vector<Vec2> starPoints(Vec2 c, float outer, float inner);

class Painter {
public:
    enum class Keep { Bytes, Floats };

    const int w, h;

    Painter(int width, int height, Keep keep = Keep::Bytes, const Color& bleed = Color(0, 0, 0, 0));

    Vec2 size() const { return {static_cast<float>(w), static_cast<float>(h)}; }
    Vec2 centre() const { return size() * 0.5f; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }

    Color get(int x, int y) const {
        const size_t i = index(x, y);
        if (keep_ == Keep::Floats) return px_[i];
        const uint8_t* p = &raw_[i * 4];
        const auto& u = unit();
        return {u[p[0]], u[p[1]], u[p[2]], u[p[3]]};
    }
    void set(int x, int y, const Color& c);
    // `c` laid over the pixel with `cover` (0..1) of its alpha. Inline: it runs once per pixel of
    // every shape. Runs of pixels blend the same colour over the same pixel: the last blend is
    // reused.
    void over(int x, int y, const Color& c, float cover) {
        const float k = std::clamp(cover * c.a, 0.0f, 1.0f);
        if (k <= 0 || !inside(x, y)) return;
        const size_t i = index(x, y);
        if (keep_ == Keep::Bytes) {
            uint8_t* p = &raw_[i * 4];
            if (k >= 1) {  // fully covered by an opaque colour: the blend would give the colour itself
                p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = 255;
                return;
            }
            if (c == last_.c && k == last_.k && std::equal(p, p + 4, last_.underBytes)) {
                std::copy(last_.outBytes, last_.outBytes + 4, p);
                return;
            }
            blendBytes(p, c, k);
            return;
        }
        Color& d = px_[i];
        if (k >= 1) {
            d = {c.r, c.g, c.b, 1};
            return;
        }
        if (c == last_.c && k == last_.k && d == last_.under) {
            d = last_.out;
            return;
        }
        last_.c = c, last_.k = k, last_.under = d;
        d = mixed(d, c, k);
        last_.out = d;
    }

    // Paints where `sd` says inside the box (a pixel of margin is added), `colour(x, y)` per pixel.
    template <class Sd, class Colour>
    void shape(float x0, float y0, float x1, float y1, Sd&& sd, Colour&& colour, float slope = 1) {
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - 1)));
        const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - 1)));
        const int ix1 = std::min(w - 1, static_cast<int>(std::ceil(x1 + 1)));
        const int iy1 = std::min(h - 1, static_cast<int>(std::ceil(y1 + 1)));
        forCovered(ix0, iy0, ix1, iy1, slope, sd,
                   [&](int x, int y, float fx, float fy, float cover) { over(x, y, colour(fx, fy), cover); });
    }
    // The same over the whole picture, the shape and its colour taking a point.
    template <class Sd, class Colour>
    requires std::is_invocable_r_v<Color, Colour, Vec2>
    void paint(Sd&& sd, Colour&& colour, float slope = 1) {
        shape(
            0, 0, static_cast<float>(w), static_cast<float>(h),
            [&](float x, float y) {
                return sd(Vec2{x, y});
            },
            [&](float x, float y) {
                return colour(Vec2{x, y});
            },
            slope);
    }
    template <class Sd>
    void paint(Sd&& sd, const Color& c, float slope = 1) {
        paint(
            std::forward<Sd>(sd), [c](Vec2) { return c; }, slope);
    }

    void circle(float cx, float cy, float r, const Color& c) {
        shape(
            cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
            [=](float, float) { return c; });
    }
    void ring(float cx, float cy, float r, float thick, const Color& c) {
        shape(
            cx - r - thick, cy - r - thick, cx + r + thick, cy + r + thick,
            [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - thick * 0.5f; },
            [=](float, float) { return c; });
    }
    static float roundRectSd(float x, float y, float x0, float y0, float x1, float y1, float r) {
        const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
        const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
        const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    }
    void rect(float x0, float y0, float x1, float y1, const Color& c, float r = 0) {
        shape(
            x0, y0, x1, y1, [=](float x, float y) { return roundRectSd(x, y, x0, y0, x1, y1, r); },
            [=](float, float) { return c; });
    }
    void vgradient(float x0, float y0, float x1, float y1, const Color& bottom, const Color& top, float r = 0) {
        shape(
            x0, y0, x1, y1, [=](float x, float y) { return roundRectSd(x, y, x0, y0, x1, y1, r); },
            [=](float, float y) {
                return lerp(bottom, top, std::clamp((y - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f));
            });
    }
    void line(float ax, float ay, float bx, float by, float thick, const Color& c) {
        const float pad = thick;
        shape(
            std::min(ax, bx) - pad, std::min(ay, by) - pad, std::max(ax, bx) + pad, std::max(ay, by) + pad,
            [=](float x, float y) {
                const float dx = bx - ax, dy = by - ay;
                const float l2 = std::max(1e-6f, dx * dx + dy * dy);
                const float k = std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0f, 1.0f);
                return std::hypot(x - (ax + k * dx), y - (ay + k * dy)) - thick * 0.5f;
            },
            [=](float, float) { return c; });
    }
    // A convex polygon, corners in either order.
    void poly(const std::vector<Vec2>& pts, const Color& c);
    // Clears the picture outside a rounded rectangle of radius `r` filling it.
    void roundCorners(float r);

    // RGBA bytes, rows bottom up, as a texture takes them; the painter is spent.
    std::vector<uint8_t> bytes() &&;

private:
    size_t index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
    }
    // Byte b reads as b / 255, as Color::bytes makes it.
    static const std::array<float, 256>& unit();
    // `c` with `k` of its alpha over `d` (the one blend of both stores).
    static Color mixed(const Color& d, const Color& c, float k) {
        const float a = k + d.a * (1 - k);
        if (!(a > 0)) return d;
        auto mix = [&](float s, float dd) { return (s * k + dd * d.a * (1 - k)) / a; };
        return {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), a};
    }
    void blendBytes(uint8_t* p, const Color& c, float k);

    Keep keep_;
    std::vector<Color> px_;     // Keep::Floats
    std::vector<uint8_t> raw_;  // Keep::Bytes: RGBA
    struct {
        Color c{-1, -1, -1, -1};
        float k = -1;
        Color under{-1, -1, -1, -1}, out;
        uint8_t underBytes[4] = {}, outBytes[4] = {};
    } last_;
};

}  // namespace sw::game::art
