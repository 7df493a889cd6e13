// Inside the desktop backend: a frame read back from the GPU, scaled on the CPU into the window's
// own pixels. On a software renderer any pass over the whole window costs 7-9 ms at 1080p (a
// linear blit about 11); reading a 720-row frame back and scaling it here costs a fraction of
// that, and leaves the presenting to the window system's shared-memory copy.
//
// Rules of use:
//  - Pixels are four bytes; each byte is blended on its own, so any channel order goes through
//    unchanged. The source's rows run from the bottom (as GL reads them), the window's from the
//    top, each with its own pitch in bytes.
//  - The filter is bilinear with the sample points of a GL linear blit (pixel centres mapped
//    onto each other, the edges clamped), weights in steps of 1/128.
//  - A FrameScaler owns one helper thread that scales half the rows while the calling thread
//    scales the other half (the rasteriser's threads are idle by then: the read-back waited for
//    them). scale() returns once every row is written. One caller at a time.
#pragma once
#include <cstdint>
#include <memory>

namespace sw {

struct PixelView {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // bytes from one row to the next
};

// Rows [rowBegin, rowEnd) of `dst` (top-down) from the whole of `src` (bottom-up).
void scaleRows(const PixelView& src, const PixelView& dst, int rowBegin, int rowEnd);

class FrameScaler {
public:
    FrameScaler();
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;
    void scale(const PixelView& src, const PixelView& dst);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace sw
