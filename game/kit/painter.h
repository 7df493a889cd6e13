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
Color lighten(const Color& c, float k);
Color withAlpha(const Color& c, float a);

// The length of (x, y), as the distances below measure it.
inline float len(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distances in pixels, negative inside: a box of half size `half` centred on `c` with
// corners of radius r, a circle, a segment of thickness 2r, any simple polygon.
float sdRoundBox(Vec2 p, Vec2 c, Vec2 half, float r);
float sdCircle(Vec2 p, Vec2 c, float r);
float sdSegment(Vec2 p, Vec2 a, Vec2 b, float r);
float sdPolygon(Vec2 p, const std::vector<Vec2>& v);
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

    Color get(int x, int y) const { return px_[index(x, y)]; }
    void set(int x, int y, const Color& c);
    // `c` laid over the pixel with `cover` (0..1) of its alpha.
    void over(int x, int y, const Color& c, float cover);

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
        shape(0, 0, static_cast<float>(w), static_cast<float>(h), [&](float x, float y) { return sd(Vec2{x, y}); },
              [&](float x, float y) { return colour(Vec2{x, y}); }, slope);
    }
    template <class Sd>
    void paint(Sd&& sd, const Color& c, float slope = 1) {
        paint(std::forward<Sd>(sd), [c](Vec2) { return c; }, slope);
    }

    void circle(float cx, float cy, float r, const Color& c);
    void ring(float cx, float cy, float r, float thick, const Color& c);
    static float roundRectSd(float x, float y, float x0, float y0, float x1, float y1, float r);
    void rect(float x0, float y0, float x1, float y1, const Color& c, float r = 0);
    void vgradient(float x0, float y0, float x1, float y1, const Color& bottom, const Color& top, float r = 0);
    void line(float ax, float ay, float bx, float by, float thick, const Color& c);
    // A convex polygon, corners in either order.
    void poly(const std::vector<Vec2>& pts, const Color& c);
    // Clears the picture outside a rounded rectangle of radius `r` filling it.
    void roundCorners(float r);

    // RGBA bytes, rows bottom up, as a texture takes them.
    std::vector<uint8_t> bytes() const;

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x); }
    Color kept(const Color& c) const;

    Keep keep_;
    std::vector<Color> px_;
    // Runs of pixels blend the same colour over the same pixel: the last blend is reused.
    struct {
        Color c{-1, -1, -1, -1};
        float k = -1;
        Color under{-1, -1, -1, -1}, out;
    } last_;
};

}  // namespace sw::game::art
