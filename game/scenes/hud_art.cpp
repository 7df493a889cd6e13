#include "game/scenes/hud_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "game/kit/coverage.h"
#include "platform/engine/assets.h"

namespace sw::game::hud {
namespace {

Color shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color lighten(const Color& c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }
Color withAlpha(const Color& c, float a) { return {c.r, c.g, c.b, a}; }

float len(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distances in pixels, negative inside.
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

// A picture being painted, y up: row 0 is the bottom row, as the UI maps it.
struct Sheet {
    int w, h;
    std::vector<Color> px;
    Sheet(int aw, int ah, const Color& bleed) : w(aw), h(ah), px(static_cast<size_t>(aw * ah), withAlpha(bleed, 0)) {}
    Vec2 size() const { return {static_cast<float>(w), static_cast<float>(h)}; }
    Vec2 centre() const { return size() * 0.5f; }

    // Lays `col` over the shape that `sdf` describes, blended by coverage; `slope` as in
    // art::forCovered (1 for a true distance).
    template <class Sdf, class Col>
    void paint(Sdf sdf, Col col, float slope = 1) {
        // Runs of pixels blend the same colour over the same colour: the last blend is kept.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        Color lastC{nan, nan, nan, nan}, lastD = lastC, lastOut = lastC;
        art::forCovered(0, 0, w - 1, h - 1, slope, [&](float x, float y) { return sdf(Vec2{x, y}); },
                        [&](int x, int y, float fx, float fy, float cover) {
                            Color c = col(Vec2{fx, fy});
                            c.a *= cover;
                            Color& d = px[static_cast<size_t>(y * w + x)];
                            if (c.a == 1) {  // opaque and fully covered: the blend below gives c itself
                                d = c;
                                return;
                            }
                            if (c == lastC && d == lastD) {
                                d = lastOut;
                                return;
                            }
                            lastC = c, lastD = d;
                            const float a = c.a + d.a * (1 - c.a);
                            if (a > 0) {
                                const float k = d.a * (1 - c.a);
                                d = {(c.r * c.a + d.r * k) / a, (c.g * c.a + d.g * k) / a, (c.b * c.a + d.b * k) / a, a};
                            }
                            lastOut = d;
                        });
    }
    template <class Sdf>
    void paint(Sdf sdf, const Color& c, float slope = 1) {
        paint(sdf, [c](Vec2) { return c; }, slope);
    }
    // Into a texture of the same size.
    void into(Texture& t) const {
        std::vector<uint8_t> rgba(px.size() * 4);
        for (size_t i = 0; i < px.size(); ++i) {
            const Color& c = px[i];
            uint8_t* out = &rgba[i * 4];
            if (i > 0 && c == px[i - 1]) {  // runs of one colour: the bytes of the last pixel
                std::copy(out - 4, out, out);
                continue;
            }
            out[0] = toByte(c.r), out[1] = toByte(c.g), out[2] = toByte(c.b), out[3] = toByte(c.a);
        }
        t.assignPixels(std::move(rgba));
    }
};

std::string hex(const Color& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    return buf;
}

}  // namespace

template <class PaintFn>
std::string Art::picture(const std::string& name, int w, int h, const Color& bleed, PaintFn fn) {
    Assets& assets = e.module<Assets>();
    auto tex = assets.getOrMake<Texture>(name, [&] {
        auto t = std::make_shared<Texture>(w, h, name, [w, h, bleed, fn](Texture& out) {
            Sheet s(w, h, bleed);
            fn(s);
            s.into(out);
        });
        t->repeat = false;
        return t;
    });
    keep->held.push_back(tex);
    return name;
}

std::string Art::face(Vec2 size, const Color& c, float radius) {
    const int w = px(size.x), h = px(size.y);
    const std::string name = "hud_face_" + std::to_string(w) + "x" + std::to_string(h) + "_" + hex(c) + "_" +
                             std::to_string(static_cast<int>(radius));
    return picture(name, w, h, c, [=](Sheet& s) {
        const float r = radius * kTexScale, b = std::max(2.0f, 3.0f * kTexScale);
        const float lip = std::max(3.0f, s.size().y * 0.075f);
        const Vec2 half = s.centre();
        s.paint([&](Vec2 p) { return sdRoundBox(p, half, half, r); }, shade(c, 0.52f));
        s.paint([&](Vec2 p) { return sdRoundBox(p, half, {half.x - b, half.y - b}, r - b); }, shade(c, 0.74f));
        const Vec2 fc{half.x, half.y + lip * 0.5f};
        const Vec2 fh{half.x - b, half.y - b - lip * 0.5f};
        const float top = fc.y + fh.y, bottom = fc.y - fh.y;
        s.paint([&](Vec2 p) { return sdRoundBox(p, fc, fh, r - b); },
                [&](Vec2 p) { return lerp(c, lighten(c, 0.22f), clampf((p.y - bottom) / (top - bottom), 0, 1)); });
        // A soft gloss over the upper part.
        const float glossFrom = bottom + (top - bottom) * 0.55f;
        s.paint([&](Vec2 p) { return std::max(sdRoundBox(p, fc, {fh.x - b, fh.y - b}, r - 2 * b), glossFrom - p.y); },
                Color(1, 1, 1, 0.16f));
    });
}

std::string Art::card(Vec2 size, const Color& fillColor, const Color& rim, float radius) {
    const int w = px(size.x), h = px(size.y);
    const std::string name = "hud_card_" + std::to_string(w) + "x" + std::to_string(h) + "_" + hex(fillColor) +
                             hex(rim) + "_" + std::to_string(static_cast<int>(radius));
    return picture(name, w, h, rim, [=](Sheet& s) {
        const float r = radius * kTexScale, b = std::max(2.0f, 4.0f * kTexScale);
        const Vec2 half = s.centre();
        s.paint([&](Vec2 p) { return sdRoundBox(p, half, half, r); }, rim);
        s.paint([&](Vec2 p) { return sdRoundBox(p, half, {half.x - b, half.y - b}, r - b); },
                [&](Vec2 p) { return lerp(fillColor, lighten(fillColor, 0.08f), p.y / s.size().y); });
    });
}

std::string Art::frame(Vec2 size) {
    const int w = px(size.x), h = px(size.y);
    const std::string name = "hud_frame_" + std::to_string(w) + "x" + std::to_string(h);
    return picture(name, w, h, kInk, [=](Sheet& s) {
        const Vec2 half = s.centre();
        const float band = 12 * kTexScale, line = 4 * kTexScale;
        auto ring = [&](float outer, float inner, float r) {
            return [=](Vec2 p) {
                return std::max(sdRoundBox(p, half, {half.x - outer, half.y - outer}, r),
                                -sdRoundBox(p, half, {half.x - inner, half.y - inner}, r));
            };
        };
        s.paint(ring(0, band, 4), shade(kInk, 1.0f));
        s.paint(ring(band - line, band, 6), kYellow);
    });
}

std::string Art::star(bool lit) {
    const int n = px(220);
    const std::string name = lit ? "hud_star_lit" : "hud_star_slot";
    const Color rim = lit ? Color::bytes(170, 82, 10) : Color::bytes(16, 20, 30);
    const Color top = lit ? Color::bytes(255, 232, 110) : Color::bytes(78, 88, 110);
    const Color bottom = lit ? Color::bytes(246, 160, 18) : Color::bytes(58, 66, 86);
    return picture(name, n, n, rim, [=](Sheet& s) {
        const Vec2 c{s.centre().x, s.centre().y - s.size().y * 0.03f};
        const float R = s.size().x * 0.46f;
        const auto outer = starPoints(c, R, R * 0.48f);
        const auto inner = starPoints(c, R * 0.8f, R * 0.48f * 0.8f);
        const float round = s.size().x * 0.02f;
        s.paint([&](Vec2 p) { return sdPolygon(p, outer) - round; }, rim);
        s.paint([&](Vec2 p) { return sdPolygon(p, outer) + s.size().x * 0.035f; },
                [&](Vec2 p) { return lerp(bottom, top, clampf(p.y / s.size().y, 0, 1)); });
        if (lit)
            s.paint([&](Vec2 p) { return std::max(sdPolygon(p, inner), c.y + R * 0.05f - p.y); },
                    Color(1, 1, 1, 0.28f));
    });
}

std::string Art::coin() {
    const int n = px(120);
    return picture("hud_coin", n, n, Color::bytes(150, 92, 10), [=](Sheet& s) {
        const Vec2 c = s.centre();
        const float R = s.size().x * 0.48f;
        s.paint([&](Vec2 p) { return sdCircle(p, c, R); }, Color::bytes(150, 92, 10));
        s.paint([&](Vec2 p) { return sdCircle(p, c, R * 0.9f); },
                [&](Vec2 p) { return lerp(Color::bytes(236, 156, 20), Color::bytes(255, 222, 92), p.y / s.size().y); });
        s.paint([&](Vec2 p) { return std::fabs(sdCircle(p, c, R * 0.7f)) - R * 0.035f; }, Color::bytes(196, 120, 16));
        const auto st = starPoints(c, R * 0.45f, R * 0.2f);
        s.paint([&](Vec2 p) { return sdPolygon(p, st); }, Color::bytes(255, 240, 170));
    });
}

std::string Art::marker() {
    const int n = px(64);
    return picture("hud_marker", n, n, Color::white(), [=](Sheet& s) {
        const float W = s.size().x;
        const std::vector<Vec2> arrow = {{W * 0.5f, W * 0.92f}, {W * 0.84f, W * 0.12f}, {W * 0.5f, W * 0.32f},
                                         {W * 0.16f, W * 0.12f}};
        s.paint([&](Vec2 p) { return sdPolygon(p, arrow) - W * 0.06f; }, kInk);
        s.paint([&](Vec2 p) { return sdPolygon(p, arrow); }, Color::white());
    });
}

std::string Art::rosette() {
    const int n = px(320);
    return picture("hud_rosette", n, n, Color::bytes(190, 110, 10), [=](Sheet& s) {
        const Vec2 c = s.centre();
        const float R = s.size().x * 0.48f;
        auto rays = [&](float scale) {
            return [=](Vec2 p) {
                const float a = std::atan2(p.y - c.y, p.x - c.x);
                const float edge = R * scale * (0.86f + 0.14f * std::cos(16.0f * a));
                return (len(p.x - c.x, p.y - c.y) - edge) * 0.8f;
            };
        };
        // The rays' edge swings faster than a distance does: every pixel is measured.
        s.paint(rays(1.0f), Color::bytes(190, 110, 10), art::kNoSlope);
        s.paint(rays(0.94f), [&](Vec2 p) {
            return lerp(Color::bytes(238, 150, 20), Color::bytes(255, 218, 80), p.y / s.size().y);
        }, art::kNoSlope);
    });
}

std::string Art::seal() {
    const int n = px(220);
    return picture("hud_seal", n, n, kGo, [=](Sheet& s) {
        const Vec2 c = s.centre();
        const float R = s.size().x * 0.48f, W = s.size().x;
        s.paint([&](Vec2 p) { return sdCircle(p, c, R); }, Color::white());
        s.paint([&](Vec2 p) { return sdCircle(p, c, R * 0.9f); },
                [&](Vec2 p) { return lerp(shade(kGo, 0.8f), lighten(kGo, 0.2f), p.y / s.size().y); });
        const Vec2 a{W * 0.28f, W * 0.52f}, b{W * 0.44f, W * 0.34f}, d{W * 0.74f, W * 0.68f};
        const Vec2 off{0, -W * 0.025f};
        auto tick = [&](Vec2 o, float r) {
            return [=](Vec2 p) { return std::min(sdSegment(p, a + o, b + o, r), sdSegment(p, b + o, d + o, r)); };
        };
        s.paint(tick(off, W * 0.06f), Color(0, 0, 0, 0.3f));
        s.paint(tick({}, W * 0.06f), Color::white());
    });
}

}  // namespace sw::game::hud
