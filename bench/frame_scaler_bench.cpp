// The desktop window's CPU scaling of a 720-row frame into a larger window: the two threads'
// FrameScaler as the window uses it, and one thread alone.
#ifdef SW_HAVE_DESKTOP
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/desktop/frame_scaler.h"

namespace {

struct Frames {
    std::vector<uint8_t> src, dst;
    sw::PixelView from, to;
    Frames(int sw, int sh, int dw, int dh)
        : src(static_cast<size_t>(sw) * sh * 4), dst(static_cast<size_t>(dw) * dh * 4) {
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + i / 4096);
        from = {src.data(), sw, sh, sw * 4};
        to = {dst.data(), dw, dh, dw * 4};
    }
};

void BM_ScaleFrame720To1080(benchmark::State& state) {
    Frames f(1280, 720, 1920, 1080);
    sw::FrameScaler scaler;
    for (auto _ : state) {
        scaler.scale(f.from, f.to);
        benchmark::DoNotOptimize(f.dst.data());
    }
}
BENCHMARK(BM_ScaleFrame720To1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaleFrame720To1080OneThread(benchmark::State& state) {
    Frames f(1280, 720, 1920, 1080);
    for (auto _ : state) {
        sw::scaleRows(f.from, f.to, 0, 1080);
        benchmark::DoNotOptimize(f.dst.data());
    }
}
BENCHMARK(BM_ScaleFrame720To1080OneThread)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
