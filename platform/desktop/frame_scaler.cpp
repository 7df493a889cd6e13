/*
 * Scales a bottom-up picture of four-byte pixels into a top-down one, bilinearly and on the CPU.
 * Sample positions and weights for both axes are worked out first; then source rows are stretched
 * to the destination's width as they are needed, and two stretched rows are mixed into each output
 * row. Output rows are split between the calling thread and one long-lived helper thread, which
 * meet through a mutex, a condition variable and a pending flag. The buffers must stay alive until
 * scale() returns. SSE2 does the bulk where it is compiled in, and integer code with the same
 * rounding does the rest.
 */
#include "platform/desktop/frame_scaler.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sw {

namespace {

constexpr int kOne = 128;  // weights in 1/128: two taps of 255 * 128 fit a 16-bit lane

// Where each destination pixel samples along one axis: the lower source index and the weight of
// the one after it.
struct Taps {
    std::vector<int> lo, hi;
    std::vector<uint16_t> w;
};
Taps tapsFor(int srcSize, int dstSize) {
    Taps t;
    t.lo.resize(static_cast<size_t>(dstSize));
    t.hi.resize(static_cast<size_t>(dstSize));
    t.w.resize(static_cast<size_t>(dstSize));
    double k = static_cast<double>(srcSize) / static_cast<double>(dstSize);
    for (int i = 0; i < dstSize; ++i) {
        // Pixel centres are mapped onto pixel centres. From 720 to 1080, k is 2/3: pixel 0 gives
        // -0.17, clamped to 0; pixel 1 gives 0.5, so lo 0 with weight 64; pixel 2 gives 1.17, so
        // lo 1 with weight 21.
        double s = (i + 0.5) * k - 0.5;
        s = std::clamp(s, 0.0, static_cast<double>(srcSize - 1));
        int lo = static_cast<int>(s);
        int w = static_cast<int>((s - lo) * kOne + 0.5);
        // A fraction that rounds up to a full 128 becomes the next pixel with weight 0, which
        // keeps weights in 0..127. It cannot step past the last pixel, because the clamp leaves no
        // fraction there.
        if (w >= kOne) {
            ++lo;
            w = 0;
        }
        t.lo[static_cast<size_t>(i)] = lo;
        t.hi[static_cast<size_t>(i)] = std::min(lo + 1, srcSize - 1);
        t.w[static_cast<size_t>(i)] = static_cast<uint16_t>(w);
    }
    return t;
}

}  // namespace

namespace {
// Source row `y` resampled along x to the destination's width.
void widen(const PixelView& src, int y, const Taps& xs, int width, uint32_t* out) {
    const uint8_t* r = src.pixels + static_cast<size_t>(y) * static_cast<size_t>(src.pitch);
    const int* lo = xs.lo.data();
    const int* hi = xs.hi.data();
    const uint16_t* wt = xs.w.data();
    int x = 0;
    auto at = [r](int i) {
        uint32_t p;
        std::memcpy(&p, r + static_cast<size_t>(i) * 4, 4);
        return p;
    };
#ifdef __SSE2__
    // Four pixels at a time, every channel in a 16-bit lane.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(kOne), half = _mm_set1_epi16(kOne / 2);
    for (; x + 4 <= width; x += 4) {
        __m128i p = _mm_set_epi32(static_cast<int>(at(lo[x + 3])), static_cast<int>(at(lo[x + 2])),
                                  static_cast<int>(at(lo[x + 1])), static_cast<int>(at(lo[x])));
        __m128i q = _mm_set_epi32(static_cast<int>(at(hi[x + 3])), static_cast<int>(at(hi[x + 2])),
                                  static_cast<int>(at(hi[x + 1])), static_cast<int>(at(hi[x])));
        __m128i w01 = _mm_set_epi16(static_cast<short>(wt[x + 1]), static_cast<short>(wt[x + 1]),
                                    static_cast<short>(wt[x + 1]), static_cast<short>(wt[x + 1]),
                                    static_cast<short>(wt[x]), static_cast<short>(wt[x]), static_cast<short>(wt[x]),
                                    static_cast<short>(wt[x]));
        __m128i w23 = _mm_set_epi16(static_cast<short>(wt[x + 3]), static_cast<short>(wt[x + 3]),
                                    static_cast<short>(wt[x + 3]), static_cast<short>(wt[x + 3]),
                                    static_cast<short>(wt[x + 2]), static_cast<short>(wt[x + 2]),
                                    static_cast<short>(wt[x + 2]), static_cast<short>(wt[x + 2]));
        __m128i pl = _mm_unpacklo_epi8(p, zero), ph = _mm_unpackhi_epi8(p, zero);
        __m128i ql = _mm_unpacklo_epi8(q, zero), qh = _mm_unpackhi_epi8(q, zero);
        // The two weights add up to 128, so a lane holds at most 255 * 128 + 64 = 32704 and cannot
        // overflow; the shift by 7 brings it back to 0..255.
        __m128i l = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(pl, _mm_sub_epi16(one, w01)), _mm_mullo_epi16(ql, w01)),
                                  half);
        __m128i h = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(ph, _mm_sub_epi16(one, w23)), _mm_mullo_epi16(qh, w23)),
                                  half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_srli_epi16(l, 7), _mm_srli_epi16(h, 7)));
    }
#endif
    // Two channels at a time in the 16-bit halves of a word.
    for (; x < width; ++x) {
        uint32_t p = at(lo[x]), q = at(hi[x]);
        uint32_t w = wt[x], v = kOne - w;
        // The mask leaves 16 bits for each channel, so the lower one cannot carry into the upper.
        // Channels 100 and 200 with w = 32 give (9600 + 6400 + 64) >> 7 = 125.
        uint32_t even = (((p & 0x00FF00FFu) * v + (q & 0x00FF00FFu) * w + 0x00400040u) >> 7) & 0x00FF00FFu;
        uint32_t odd = ((((p >> 8) & 0x00FF00FFu) * v + ((q >> 8) & 0x00FF00FFu) * w + 0x00400040u) >> 7) & 0x00FF00FFu;
        out[x] = even | (odd << 8);
    }
}

// out = a * (1 - w) + b * w, byte by byte, w in 1/128.
void blend(const uint8_t* a, const uint8_t* b, uint16_t w, uint8_t* out, size_t n) {
    const uint16_t v = static_cast<uint16_t>(kOne - w);
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(kOne / 2);
    const __m128i wv = _mm_set1_epi16(static_cast<short>(w)), vv = _mm_set1_epi16(static_cast<short>(v));
    for (; i + 16 <= n; i += 16) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i l = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), vv),
                                                _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), wv)),
                                  half);
        __m128i h = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), vv),
                                                _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), wv)),
                                  half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(l, 7), _mm_srli_epi16(h, 7)));
    }
#endif
    for (; i < n; ++i) out[i] = static_cast<uint8_t>((a[i] * v + b[i] * w + kOne / 2) >> 7);
}
}  // namespace

// Writes no destination row outside the given range and keeps its taps and row cache to itself, so
// two calls with separate ranges can run at the same time over the same views.
void scaleRows(const PixelView& src, const PixelView& dst, int rowBegin, int rowEnd) {
    if (!src.pixels || !dst.pixels || src.width <= 0 || src.height <= 0 || dst.width <= 0) return;
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, dst.height);
    Taps xs = tapsFor(src.width, dst.width), ys = tapsFor(src.height, dst.height);
    // Along x once per source row (there are fewer of them), keeping the two rows in use.
    const size_t width = static_cast<size_t>(dst.width);
    std::vector<uint32_t> rows(width * 2);
    int held[2] = {-1, -1};
    // Returns row y stretched to the output width, from the cache when held. With rows 10 and 9
    // held, asking for 5 replaces 10 and asking for 4 then replaces 9, so the pointer to row 5
    // stays good for the blend.
    auto widened = [&](int y) -> const uint8_t* {
        for (int k = 0; k < 2; ++k)
            if (held[k] == y) return reinterpret_cast<const uint8_t*>(rows.data() + width * static_cast<size_t>(k));
        // Rows are met going down the source: the higher one held is done with.
        int k = held[0] == -1 || (held[1] != -1 && held[0] > held[1]) ? 0 : 1;
        widen(src, y, xs, dst.width, rows.data() + width * static_cast<size_t>(k));
        held[k] = y;
        return reinterpret_cast<const uint8_t*>(rows.data() + width * static_cast<size_t>(k));
    };
    const size_t rowBytes = width * 4;
    for (int y = rowBegin; y < rowEnd; ++y) {
        // Destination row y (from the top) lies at source row height-1-y from the bottom.
        int flipped = dst.height - 1 - y;
        int lo = ys.lo[static_cast<size_t>(flipped)], hi = ys.hi[static_cast<size_t>(flipped)];
        uint16_t wy = ys.w[static_cast<size_t>(flipped)];
        uint8_t* out = dst.pixels + static_cast<size_t>(y) * static_cast<size_t>(dst.pitch);
        const uint8_t* b = widened(hi);
        const uint8_t* a = widened(lo);
        if (wy == 0) {
            std::memcpy(out, a, rowBytes);
            continue;
        }
        blend(a, b, wy, out, rowBytes);
    }
}

// One job at a time: scale() fills in the views and the row range under the mutex, and loop()
// reads them without it while pending is set, when nobody writes them.
struct FrameScaler::Worker {
    std::mutex m;
    std::condition_variable cv;
    PixelView src, dst;
    int begin = 0, end = 0;
    bool pending = false, quit = false;
    std::thread thread;

    void loop() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [this] { return pending || quit; });
            if (quit) return;
            lock.unlock();
            scaleRows(src, dst, begin, end);
            lock.lock();
            pending = false;
            cv.notify_all();
        }
    }
};

FrameScaler::FrameScaler() : worker_(std::make_unique<Worker>()) {
    worker_->thread = std::thread([w = worker_.get()] { w->loop(); });
}

// The quit flag is set under the mutex so the helper cannot miss it between testing its condition
// and going to sleep. The join comes before worker_ is destroyed, since the thread uses it through
// a plain pointer.
FrameScaler::~FrameScaler() {
    {
        std::lock_guard<std::mutex> lock(worker_->m);
        worker_->quit = true;
    }
    worker_->cv.notify_all();
    worker_->thread.join();
}

void FrameScaler::scale(const PixelView& src, const PixelView& dst) {
    // With 1081 rows the caller takes 0..539 and the helper 540..1080.
    int half = dst.height / 2;
    Worker& w = *worker_;
    {
        std::lock_guard<std::mutex> lock(w.m);
        w.src = src;
        w.dst = dst;
        w.begin = half;
        w.end = dst.height;
        w.pending = true;
    }
    w.cv.notify_all();
    scaleRows(src, dst, 0, half);
    std::unique_lock<std::mutex> lock(w.m);
    w.cv.wait(lock, [&w] { return !w.pending; });
}

}  // namespace sw
