// Inside the desktop backend: the part of a UI picture that is opaque throughout, so what lies
// under it need not be drawn there (a panel over the menu).
//
// Rules of use: pixels are RGBA8, rows in any order (the rectangle comes back in the same rows).
// The rectangle is found from the picture's centre along its middle row and column, shrunk
// until its edges are opaque and then checked whole, and kept a texel clear of each edge, as
// filtering reads the texels beyond it: a safe rectangle, not always the largest. A picture with
// a clear centre, or a clear texel inside that rectangle, has none.
#pragma once
#include <cstdint>

namespace sw {

struct OpaqueRect {
    bool whole = false;  // every pixel opaque
    bool found = false;  // x0..x1, y0..y1 (texels, half-open) opaque throughout
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

OpaqueRect findOpaqueRect(const uint8_t* rgba, int width, int height);

}  // namespace sw
