#include "game/kit/painter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sw::game::art {
namespace {

// Byte b reads as b / 255, as Color::bytes makes it; a table spares the four divisions.
const std::array<float, 256>& unit() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = Color::bytes(b, 0, 0).r;
        return t;
    }();
    return table;
}

}  // namespace

Color lighten(const Color& c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }
Color withAlpha(const Color& c, float a) { return {c.r, c.g, c.b, a}; }

float sdRoundBox(Vec2 p, Vec2 c, Vec2 half, float r) {
    r = std::min(r, std::min(half.x, half.y));
    const float qx = std::fabs(p.x - c.x) - (half.x - r), qy = std::fabs(p.y - c.y) - (half.y - r);
    return len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
float sdCircle(Vec2 p, Vec2 c, float r) { return len(p.x - c.x, p.y - c.y) - r; }
float sdSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = clampf((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.0f, 1.0f);
    return len(pa.x - ba.x * h, pa.y - ba.y * h) - r;
}
float sdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const float h = clampf((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
        const float bx = w.x - e.x * h, by = w.y - e.y * h;
        d = std::min(d, bx * bx + by * by);
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
std::vector<Vec2> starPoints(Vec2 c, float outer, float inner) {
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
        const float a = static_cast<float>(M_PI) * 0.5f + static_cast<float>(i) * static_cast<float>(M_PI) / 5.0f;
        const float r = i % 2 ? inner : outer;
        v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return v;
}

Painter::Painter(int width, int height, Keep keep, const Color& bleed)
    : w(width), h(height), keep_(keep),
      px_(static_cast<size_t>(width) * static_cast<size_t>(height), kept(withAlpha(bleed, 0))) {}

Color Painter::kept(const Color& c) const {
    if (keep_ == Keep::Floats) return c;
    const auto& u = unit();
    return {u[toByte(c.r)], u[toByte(c.g)], u[toByte(c.b)], u[toByte(c.a)]};
}

void Painter::set(int x, int y, const Color& c) {
    if (inside(x, y)) px_[index(x, y)] = kept(c);
}

void Painter::over(int x, int y, const Color& c, float cover) {
    const float k = std::clamp(cover * c.a, 0.0f, 1.0f);
    if (k <= 0 || !inside(x, y)) return;
    Color& d = px_[index(x, y)];
    if (k >= 1) {  // fully covered by an opaque colour: the blend below gives the colour itself
        d = kept({c.r, c.g, c.b, 1});
        return;
    }
    if (c == last_.c && k == last_.k && d == last_.under) {
        d = last_.out;
        return;
    }
    last_.c = c, last_.k = k, last_.under = d;
    const float a = k + d.a * (1 - k);
    if (a > 0) {
        auto mix = [&](float s, float dd) { return (s * k + dd * d.a * (1 - k)) / a; };
        d = kept({mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), a});
    }
    last_.out = d;
}

void Painter::circle(float cx, float cy, float r, const Color& c) {
    shape(cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
          [=](float, float) { return c; });
}
void Painter::ring(float cx, float cy, float r, float thick, const Color& c) {
    shape(cx - r - thick, cy - r - thick, cx + r + thick, cy + r + thick,
          [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - thick * 0.5f; },
          [=](float, float) { return c; });
}
float Painter::roundRectSd(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
void Painter::rect(float x0, float y0, float x1, float y1, const Color& c, float r) {
    shape(x0, y0, x1, y1, [=](float x, float y) { return roundRectSd(x, y, x0, y0, x1, y1, r); },
          [=](float, float) { return c; });
}
void Painter::vgradient(float x0, float y0, float x1, float y1, const Color& bottom, const Color& top, float r) {
    shape(x0, y0, x1, y1, [=](float x, float y) { return roundRectSd(x, y, x0, y0, x1, y1, r); },
          [=](float, float y) { return lerp(bottom, top, std::clamp((y - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f)); });
}
void Painter::line(float ax, float ay, float bx, float by, float thick, const Color& c) {
    const float pad = thick;
    shape(std::min(ax, bx) - pad, std::min(ay, by) - pad, std::max(ax, bx) + pad, std::max(ay, by) + pad,
          [=](float x, float y) {
              const float dx = bx - ax, dy = by - ay;
              const float l2 = std::max(1e-6f, dx * dx + dy * dy);
              const float k = std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0f, 1.0f);
              return std::hypot(x - (ax + k * dx), y - (ay + k * dy)) - thick * 0.5f;
          },
          [=](float, float) { return c; });
}
void Painter::poly(const std::vector<Vec2>& pts, const Color& c) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    Vec2 mid{0, 0};
    for (const Vec2& p : pts) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        mid = mid + p;
    }
    mid = mid * (1.0f / static_cast<float>(pts.size()));
    shape(x0, y0, x1, y1,
          [&](float x, float y) {
              float sd = -1e9f;
              for (size_t i = 0; i < pts.size(); ++i) {
                  const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
                  float nx = b.y - a.y, ny = a.x - b.x;
                  const float l = std::max(1e-6f, std::hypot(nx, ny));
                  nx /= l, ny /= l;
                  if ((mid.x - a.x) * nx + (mid.y - a.y) * ny > 0) nx = -nx, ny = -ny;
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
            const float cover = std::clamp(
                0.5f - roundRectSd(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0, 0, fw, fh, r), 0.0f,
                1.0f);
            if (cover >= 1) continue;
            Color c = get(x, y);
            c.a *= cover;
            set(x, y, c);
        }
}

std::vector<uint8_t> Painter::bytes() const {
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
