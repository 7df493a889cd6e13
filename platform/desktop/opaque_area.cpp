/*
 * Scans the alpha bytes for a wholly opaque picture first; failing that, walks four inclusive
 * bounds in towards the centre, trims them and verifies the inside.
 */
#include "platform/desktop/opaque_area.h"

#include <cstddef>

namespace sw {

OpaqueRect findOpaqueRect(const uint8_t* px, int W, int H) {
    OpaqueRect out;
    if (!px || W <= 0 || H <= 0) return out;
    auto opaque = [&](int x, int y) {
        return px[(static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)) * 4 + 3] == 255;
    };
    bool all = true;
    for (size_t i = 3; i < static_cast<size_t>(W) * static_cast<size_t>(H) * 4 && all; i += 4) all = px[i] == 255;
    if (all) {
        // The whole picture is returned without the one-texel inset; x0 and y0 keep their zero
        // defaults.
        out.whole = out.found = true;
        out.x1 = W;
        out.y1 = H;
        return out;
    }
    const int cx = W / 2, cy = H / 2;
    if (!opaque(cx, cy)) return out;
    int l = 0, r = W - 1, b = 0, t = H - 1;  // inclusive
    while (l < cx && !opaque(l, cy)) ++l;
    while (r > cx && !opaque(r, cy)) --r;
    while (b < cy && !opaque(cx, b)) ++b;
    while (t > cy && !opaque(cx, t)) --t;
    auto rowClear = [&](int y) {
        for (int x = l; x <= r; ++x)
            if (!opaque(x, y)) return false;
        return true;
    };
    auto colClear = [&](int x) {
        for (int y = b; y <= t; ++y)
            if (!opaque(x, y)) return false;
        return true;
    };
    // Moving one side shortens the scans of its neighbours, so passes repeat until all four edges
    // are opaque at once.
    for (bool moved = true; moved && l <= r && b <= t;) {
        moved = false;
        if (!rowClear(b)) ++b, moved = true;
        if (b <= t && !rowClear(t)) --t, moved = true;
        if (l <= r && !colClear(l)) ++l, moved = true;
        if (l <= r && !colClear(r)) --r, moved = true;
    }
    // With opaque columns 2 to 7, l and r become 3 and 6, returned as x0 = 3, x1 = 7.
    ++l, --r, ++b, --t;
    if (l > r || b > t) return out;
    // Only edges were tested so far; a hole may remain inside.
    for (int y = b; y <= t; ++y)
        if (!rowClear(y)) return out;
    out.found = true;
    out.x0 = l;
    out.x1 = r + 1;
    out.y0 = b;
    out.y1 = t + 1;
    return out;
}

}  // namespace sw
