// The CPU scaler that puts a frame read back at the render size into a larger window: the same
// samples as a GL linear blit, rows turned from GL's bottom-up to the window's top-down, the
// vector path and the plain one agreeing, and the two threads' halves meeting without a seam.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/desktop/frame_scaler.h"

using namespace sw;

namespace {
struct Image {
    int w, h, pitch;
    std::vector<uint8_t> px;
    Image(int width, int height, int extra = 0)
        : w(width), h(height), pitch(width * 4 + extra), px(static_cast<size_t>(pitch) * height) {}
    PixelView view() { return {px.data(), w, h, pitch}; }
    uint8_t* at(int x, int y) { return px.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4; }
};

// One channel of a linear blit's sample, worked out in floating point.
float reference(Image& src, int dw, int dh, int x, int yTop, int c) {
    auto coord = [](int i, int from, int to) {
        double s = (i + 0.5) * from / to - 0.5;
        return s < 0 ? 0.0 : (s > from - 1 ? from - 1.0 : s);
    };
    double sx = coord(x, src.w, dw), sy = coord(dh - 1 - yTop, src.h, dh);
    int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
    int x1 = x0 + 1 < src.w ? x0 + 1 : x0, y1 = y0 + 1 < src.h ? y0 + 1 : y0;
    double fx = sx - x0, fy = sy - y0;
    auto v = [&](int xx, int yy) { return static_cast<double>(src.at(xx, yy)[c]); };
    return static_cast<float>((v(x0, y0) * (1 - fx) + v(x1, y0) * fx) * (1 - fy) +
                              (v(x0, y1) * (1 - fx) + v(x1, y1) * fx) * fy);
}
}  // namespace

TEST(FrameScaler, SamplesAsALinearBlitWithRowsTurnedOver) {
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{1280, 720, 1920, 1080}, {7, 5, 23, 11}, {3, 2, 3, 2}, {640, 360, 1366, 768}, {4, 4, 5, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" +
                     std::to_string(c.dh));
        Image src(c.sw, c.sh, 8), dst(c.dw, c.dh, 12);
        for (size_t i = 0; i < src.px.size(); ++i) src.px[i] = static_cast<uint8_t>((i * 37 + i / 7) & 0xFF);
        FrameScaler scaler;
        scaler.scale(src.view(), dst.view());
        int worst = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    int d = static_cast<int>(dst.at(x, y)[ch]) -
                            static_cast<int>(reference(src, c.dw, c.dh, x, y, ch) + 0.5f);
                    worst = std::max(worst, d < 0 ? -d : d);
                }
        // Weights in 1/128 and two roundings: within a few steps of the exact blend.
        EXPECT_LE(worst, 3);
    }
}

TEST(FrameScaler, SameSizeCopiesAndTurnsTheRowsOver) {
    Image src(9, 4), dst(9, 4);
    for (size_t i = 0; i < src.px.size(); ++i) src.px[i] = static_cast<uint8_t>(i * 11);
    scaleRows(src.view(), dst.view(), 0, 4);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(dst.at(0, y), src.at(0, 3 - y), 9 * 4), 0) << "row " << y;
}

TEST(FrameScaler, TwoThreadsGiveWhatOneDoes) {
    Image src(101, 57), one(150, 85), two(150, 85);
    for (size_t i = 0; i < src.px.size(); ++i) src.px[i] = static_cast<uint8_t>(i * 13 + 5);
    scaleRows(src.view(), one.view(), 0, 85);
    FrameScaler scaler;
    for (int round = 0; round < 3; ++round) {  // the helper thread is reused
        std::fill(two.px.begin(), two.px.end(), 0);
        scaler.scale(src.view(), two.view());
        EXPECT_EQ(one.px, two.px);
    }
    // Empty or missing pictures leave the window alone.
    scaler.scale({}, two.view());
    scaler.scale(src.view(), {});
    EXPECT_EQ(one.px, two.px);
}
