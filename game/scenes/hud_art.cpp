/*
 * Paints the HUD's pictures as signed-distance shapes, laid back to front, so each paint call
 * covers the ones before it. A method turns reference sizes into texture pixels, builds a name and
 * hands a paint function to picture, which registers a texture and leaves the painting to the
 * texture's own callback. The name is the cache key: whatever a caller can vary has to be part of
 * it, or a second request gets the first one's picture. The coin alone is taken from the shared
 * art. Heights grow upwards, so a larger p.y is nearer the top.
 */
#include "game/scenes/hud_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "game/kit/art.h"
#include "game/kit/painter.h"
#include "platform/engine/assets.h"

namespace sw::game::hud {
namespace {

using art::len;
using art::lighten;
using art::Painter;
using art::sdCircle;
using art::sdPolygon;
using art::sdRoundBox;
using art::sdSegment;
using art::shade;
using art::starPoints;

// Two digits per channel keep the result at eight characters, so colours can stand side by side in
// a name and stay distinct. Bytes 245, 180, 20, 255 give "f5b414ff".
std::string hex(const Color& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    return buf;
}

}  // namespace

// The template's body is in this source file, so only the methods here can instantiate it; a
// caller elsewhere would need the body in the header.
template <class PaintFn>
std::string Art::picture(const std::string& name, int w, int h, const Color& bleed, PaintFn fn) {
    Assets& assets = e.module<Assets>();
    auto tex = assets.getOrMake<Texture>(name, [&] {
        // This callback can run long after picture has returned, so it owns copies of the size,
        // the colour and fn. A paint function passed in must likewise capture by value, never by
        // reference to the caller's locals.
        auto t = std::make_shared<Texture>(w, h, name, [w, h, bleed, fn](Texture& out) {
            Painter s(w, h, Painter::Keep::Floats, bleed);
            fn(s);
            out.assignPixels(std::move(s).bytes());
        });
        t->repeat = false;
        return t;
    });
    // The returned name owns nothing; this entry is the scene's share in the texture. A repeated
    // request adds another entry for the same texture, which is harmless.
    keep->held.push_back(tex);
    return name;
}

std::string Art::face(Vec2 size, const Color& c, float radius) {
    const int w = px(size.x), h = px(size.y);
    const std::string name = "hud_face_" + std::to_string(w) + "x" + std::to_string(h) + "_" + hex(c) + "_" +
                             std::to_string(static_cast<int>(radius));
    return picture(name, w, h, c, [=](Painter& s) {
        const float r = radius * kTexScale, b = std::max(2.0f, 3.0f * kTexScale);
        // The lip is 7.5% of the height but at least 3 pixels, so thin bars still show one. A
        // 120-high button is 84 pixels tall, giving a lip of 6.3.
        const float lip = std::max(3.0f, s.size().y * 0.075f);
        const Vec2 half = s.centre();
        s.paint([&](Vec2 p) { return sdRoundBox(p, half, half, r); }, shade(c, 0.52f));
        s.paint([&](Vec2 p) { return sdRoundBox(p, half, {half.x - b, half.y - b}, r - b); }, shade(c, 0.74f));
        // Raising the centre by half the lip and trimming the half height by as much leaves the
        // whole lip uncovered below and only the outline above. At 84 pixels with b = 2.1 the top
        // face runs from 8.4 to 81.9.
        const Vec2 fc{half.x, half.y + lip * 0.5f};
        const Vec2 fh{half.x - b, half.y - b - lip * 0.5f};
        const float top = fc.y + fh.y, bottom = fc.y - fh.y;
        s.paint([&](Vec2 p) { return sdRoundBox(p, fc, fh, r - b); },
                [&](Vec2 p) { return lerp(c, lighten(c, 0.22f), clampf((p.y - bottom) / (top - bottom), 0, 1)); });
        // A soft gloss over the upper part.
        const float glossFrom = bottom + (top - bottom) * 0.55f;
        s.paint(
            [&](Vec2 p) {
                // The larger of two distances is the overlap of two shapes: here the inset face
                // and everything above glossFrom.
                return std::max(sdRoundBox(p, fc, {fh.x - b, fh.y - b}, r - 2 * b), glossFrom - p.y);
            },
            Color(1, 1, 1, 0.16f));
    });
}

std::string Art::card(Vec2 size, const Color& fillColor, const Color& rim, float radius) {
    const int w = px(size.x), h = px(size.y);
    const std::string name = "hud_card_" + std::to_string(w) + "x" + std::to_string(h) + "_" + hex(fillColor) +
                             hex(rim) + "_" + std::to_string(static_cast<int>(radius));
    return picture(name, w, h, rim, [=](Painter& s) {
        const float r = radius * kTexScale, b = std::max(2.0f, 4.0f * kTexScale);
        const Vec2 half = s.centre();
        s.paint([&](Vec2 p) { return sdRoundBox(p, half, half, r); }, rim);
        s.paint(
            [&](Vec2 p) {
                // Inset and corner radius shrink by the same b, which keeps the rim equally wide
                // around the corners.
                return sdRoundBox(p, half, {half.x - b, half.y - b}, r - b);
            },
            [&](Vec2 p) { return lerp(fillColor, lighten(fillColor, 0.08f), p.y / s.size().y); });
    });
}

std::string Art::frame(Vec2 size) {
    const int w = px(size.x), h = px(size.y);
    const std::string name = "hud_frame_" + std::to_string(w) + "x" + std::to_string(h);
    return picture(name, w, h, kInk, [=](Painter& s) {
        const Vec2 half = s.centre();
        const float band = 12 * kTexScale, line = 4 * kTexScale;
        // Cuts the inner box out of the outer one: negating a distance swaps inside and outside,
        // and the max keeps what lies in both. Arguments are insets from the picture's edge in
        // texture pixels.
        auto ring = [&](float outer, float inner, float r) {
            return [=](Vec2 p) {
                return std::max(sdRoundBox(p, half, {half.x - outer, half.y - outer}, r),
                                -sdRoundBox(p, half, {half.x - inner, half.y - inner}, r));
            };
        };
        s.paint(ring(0, band, 4), shade(kInk, 1.0f));
        // The yellow line covers the inner part of the dark band: with a band of 8.4 pixels and a
        // line of 2.8 it runs from 5.6 to 8.4 pixels in.
        s.paint(ring(band - line, band, 6), kYellow);
    });
}

// Lit and unlit stars share one size and outline, so the lit face laid over its slot covers it
// exactly. Size and colours are fixed for each name, so the name carries neither.
std::string Art::star(bool lit) {
    const int n = px(220);
    const std::string name = lit ? "hud_star_lit" : "hud_star_slot";
    const Color rim = lit ? Color::bytes(170, 82, 10) : Color::bytes(16, 20, 30);
    const Color top = lit ? Color::bytes(255, 232, 110) : Color::bytes(78, 88, 110);
    const Color bottom = lit ? Color::bytes(246, 160, 18) : Color::bytes(58, 66, 86);
    return picture(name, n, n, rim, [=](Painter& s) {
        const Vec2 c{s.centre().x, s.centre().y - s.size().y * 0.03f};
        const float R = s.size().x * 0.46f;
        const auto outer = starPoints(c, R, R * 0.48f);
        const auto inner = starPoints(c, R * 0.8f, R * 0.48f * 0.8f);
        const float round = s.size().x * 0.02f;
        // Subtracting from the distance grows the shape and rounds its corners, while adding
        // shrinks it. At 154 pixels the rim reaches 3.1 outside the polygon and the fill stops 5.4
        // inside, leaving a rim about 8.5 wide.
        s.paint([&](Vec2 p) { return sdPolygon(p, outer) - round; }, rim);
        s.paint([&](Vec2 p) { return sdPolygon(p, outer) + s.size().x * 0.035f; },
                [&](Vec2 p) { return lerp(bottom, top, clampf(p.y / s.size().y, 0, 1)); });
        if (lit)
            s.paint([&](Vec2 p) { return std::max(sdPolygon(p, inner), c.y + R * 0.05f - p.y); },
                    Color(1, 1, 1, 0.28f));
    });
}

std::string Art::coin() {
    const std::string name = art::coinSprite(e);
    // The texture is held only if it is found under that name; the name is returned either way.
    if (auto tex = e.module<Assets>().get<Texture>(name)) keep->held.push_back(tex);
    return name;
}

std::string Art::marker() {
    const int n = px(64);
    return picture("hud_marker", n, n, Color::white(), [=](Painter& s) {
        const float W = s.size().x;
        const std::vector<Vec2> arrow = {{W * 0.5f, W * 0.92f},
                                         {W * 0.84f, W * 0.12f},
                                         {W * 0.5f, W * 0.32f},
                                         {W * 0.16f, W * 0.12f}};
        // The outline grows the arrow by 0.06 of the width. The tip at 0.92 then reaches 0.98 and
        // still fits in the picture.
        s.paint([&](Vec2 p) { return sdPolygon(p, arrow) - W * 0.06f; }, kInk);
        s.paint([&](Vec2 p) { return sdPolygon(p, arrow); }, Color::white());
    });
}

std::string Art::rosette() {
    const int n = px(320);
    return picture("hud_rosette", n, n, Color::bytes(190, 110, 10), [=](Painter& s) {
        const Vec2 c = s.centre();
        const float R = s.size().x * 0.48f;
        auto rays = [&](float scale) {
            return [=](Vec2 p) {
                const float a = std::atan2(p.y - c.y, p.x - c.x);
                // Sixteen rays swing the edge between 0.72 and 1.0 of the radius. The count must
                // stay whole, or the shape would break where atan2 jumps from pi to -pi.
                const float edge = R * scale * (0.86f + 0.14f * std::cos(16.0f * a));
                // The difference is taken along the radius, which overstates the distance where
                // the edge slants; the 0.8 draws it back.
                return (len(p.x - c.x, p.y - c.y) - edge) * 0.8f;
            };
        };
        // The rays' edge swings faster than a distance does: every pixel is measured.
        s.paint(rays(1.0f), Color::bytes(190, 110, 10), art::kNoSlope);
        s.paint(
            rays(0.94f),
            [&](Vec2 p) { return lerp(Color::bytes(238, 150, 20), Color::bytes(255, 218, 80), p.y / s.size().y); },
            art::kNoSlope);
    });
}

std::string Art::seal() {
    const int n = px(220);
    return picture("hud_seal", n, n, kGo, [=](Painter& s) {
        const Vec2 c = s.centre();
        const float R = s.size().x * 0.48f, W = s.size().x;
        s.paint([&](Vec2 p) { return sdCircle(p, c, R); }, Color::white());
        s.paint([&](Vec2 p) { return sdCircle(p, c, R * 0.9f); },
                [&](Vec2 p) { return lerp(shade(kGo, 0.8f), lighten(kGo, 0.2f), p.y / s.size().y); });
        const Vec2 a{W * 0.28f, W * 0.52f}, b{W * 0.44f, W * 0.34f}, d{W * 0.74f, W * 0.68f};
        const Vec2 off{0, -W * 0.025f};
        // Both strokes are joined into one shape by the min and painted in one go, so the
        // translucent shadow does not darken twice where they meet at b.
        auto tick = [&](Vec2 o, float r) {
            return [=](Vec2 p) { return std::min(sdSegment(p, a + o, b + o, r), sdSegment(p, b + o, d + o, r)); };
        };
        s.paint(tick(off, W * 0.06f), Color(0, 0, 0, 0.3f));
        s.paint(tick({}, W * 0.06f), Color::white());
    });
}

}  // namespace sw::game::hud
