// Uniform numbers from the standard 64-bit Mersenne twister, the same on every standard library.
// The library's own distributions are free to differ (the browser build's do), which would give
// the same seed another game there.
// Rules: uniformFloat gives [lo, hi] from the draw's top 24 bits; uniformInt gives [lo, hiExclusive)
// without bias (lo when the range is empty). One draw per float; ints redraw only on rejection.
#pragma once
#include <cstdint>
#include <random>

namespace sw {

inline float uniformFloat(std::mt19937_64& g, float lo, float hi) {
    const float u = static_cast<float>(g() >> 40) * (1.0f / 16777215.0f);
    return lo + (hi - lo) * u;
}

inline int uniformInt(std::mt19937_64& g, int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiExclusive) - lo);
    // The largest multiple of span that fits: draws at or above it would favour the low values.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t x = g();
    while (x >= limit) x = g();
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(x % span));
}

}  // namespace sw
