// Walking the pixels a soft-edged shape covers, for the pictures painted in code (painter.h). A
// shape is a signed distance `sd(x, y)` in pixels, negative inside; a pixel's coverage is
// clamp(0.5 - sd, 0, 1) at its centre (x + 0.5, y + 0.5), so the edge is one pixel of smooth
// fall-off.
//
// Rules of use:
//  - `slope` bounds how much sd can change from one pixel to the next along a row (1 for a true
//    distance, and for maxima and minima of them). From it whole runs far outside the shape are
//    skipped without evaluating sd, and runs deep inside are reported as fully covered without
//    evaluating it: the pixels and coverages reported are exactly those a plain walk of every
//    pixel would report. A shape whose sd is no distance at all passes kNoSlope: every pixel is
//    evaluated.
//  - plot(x, y, px, py, cover) is called for every pixel with cover > 0, rows bottom up, left to
//    right, with (px, py) the pixel's centre.
#pragma once
#include <algorithm>
#include <limits>

namespace sw::game::art {

inline constexpr float kNoSlope = std::numeric_limits<float>::infinity();

template <class Sd, class Plot>
void forCovered(int x0, int y0, int x1, int y1, float slope, Sd&& sd, Plot&& plot) {
    // Room for rounding in sd: a skipped pixel is always clearly outside (or inside) the edge.
    constexpr float kSlack = 0.01f;
    for (int y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = x0; x <= x1;) {
            const float px = static_cast<float>(x) + 0.5f;
            const float d = sd(px, py);
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover > 0) plot(x, y, px, py, cover);
            ++x;
            if (!(slope < kNoSlope)) continue;
            // How many pixels further along the edge cannot be reached, capped at the row's end.
            const float left = static_cast<float>(x1 + 1 - x);
            auto run = [&](float room) { return room < left ? static_cast<int>(room) : x1 + 1 - x; };
            if (d > 0.5f + kSlack) {
                x += run((d - 0.5f - kSlack) / slope);  // all of cover 0
            } else if (d < -0.5f - kSlack) {
                const int end = x + run((-0.5f - kSlack - d) / slope);
                for (; x < end; ++x) plot(x, y, static_cast<float>(x) + 0.5f, py, 1.0f);  // all of cover 1
            }
        }
    }
}

}  // namespace sw::game::art
