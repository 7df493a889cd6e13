// The opaque part of a UI picture: what it reports must hide everything under it, so every texel
// inside is opaque and a texel of margin is kept; a hole or a clear centre means none.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/desktop/opaque_area.h"

using namespace sw;

namespace {
struct Picture {
    int w, h;
    std::vector<uint8_t> px;
    Picture(int width, int height, uint8_t alpha)
        : w(width), h(height), px(static_cast<size_t>(width) * height * 4, alpha) {}
    uint8_t& alpha(int x, int y) { return px[(static_cast<size_t>(y) * w + x) * 4 + 3]; }
};

// A rounded panel: clear outside a rectangle inset by `margin` with corners of `radius`.
Picture panel(int w, int h, int margin, float radius) {
    Picture p(w, h, 0);
    for (int y = margin; y < h - margin; ++y)
        for (int x = margin; x < w - margin; ++x) {
            float dx = std::max({margin + radius - (x + 0.5f), (x + 0.5f) - (w - margin - radius), 0.0f});
            float dy = std::max({margin + radius - (y + 0.5f), (y + 0.5f) - (h - margin - radius), 0.0f});
            p.alpha(x, y) = dx * dx + dy * dy <= radius * radius ? 255 : 0;
        }
    return p;
}

bool allOpaque(Picture& p, const OpaqueRect& r) {
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            if (p.alpha(x, y) != 255) return false;
    return true;
}
}  // namespace

TEST(OpaqueArea, WholePictureAndRoundedPanels) {
    Picture solid(7, 5, 255);
    OpaqueRect r = findOpaqueRect(solid.px.data(), solid.w, solid.h);
    EXPECT_TRUE(r.whole);

    for (int radius : {0, 3, 9}) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        Picture p = panel(60, 40, 2, static_cast<float>(radius));
        r = findOpaqueRect(p.px.data(), p.w, p.h);
        ASSERT_TRUE(r.found);
        EXPECT_FALSE(r.whole);
        EXPECT_TRUE(allOpaque(p, r));
        // A texel of margin inside the opaque part on every side.
        for (int x = r.x0 - 1; x <= r.x1; ++x) EXPECT_EQ(p.alpha(x, r.y0 - 1), 255) << x;
        EXPECT_EQ(p.alpha(r.x0 - 1, (r.y0 + r.y1) / 2), 255);
        // And most of the panel: the corners cost at most their radius on each side.
        EXPECT_LE(r.x0, 2 + radius + 1);
        EXPECT_GE(r.x1, 60 - 2 - radius - 1);
        EXPECT_LE(r.y0, 2 + radius + 1);
        EXPECT_GE(r.y1, 40 - 2 - radius - 1);
    }
}

TEST(OpaqueArea, HolesAndClearPicturesHaveNone) {
    Picture clear(10, 10, 0);
    EXPECT_FALSE(findOpaqueRect(clear.px.data(), 10, 10).found);

    Picture centre = panel(30, 20, 1, 2);
    centre.alpha(15, 10) = 128;  // a see-through window at the centre
    EXPECT_FALSE(findOpaqueRect(centre.px.data(), 30, 20).found);

    Picture hole = panel(30, 20, 1, 2);
    hole.alpha(8, 6) = 0;  // off the middle row and column: only the whole check sees it
    OpaqueRect r = findOpaqueRect(hole.px.data(), 30, 20);
    EXPECT_FALSE(r.found);

    EXPECT_FALSE(findOpaqueRect(nullptr, 4, 4).found);
}
