// RGBA colour as four floats in 0..1: materials, lights, the sky, fog and the UI share it.
// Rules: values are not clamped on construction; converters to bytes clamp.
#pragma once
#include <cstdint>

namespace sw {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float ar, float ag, float ab, float aa = 1.0f) : r(ar), g(ag), b(ab), a(aa) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color gray(float v) { return {v, v, v, 1}; }
    // From 0..255 bytes (paint colours are written that way).
    static constexpr Color bytes(int br, int bg, int bb, int ba = 255) {
        return {br / 255.0f, bg / 255.0f, bb / 255.0f, ba / 255.0f};
    }
};

inline constexpr Color lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// 0..1 to a byte, clamped and rounded.
inline constexpr uint8_t toByte(float v) {
    return v <= 0.0f ? 0 : (v >= 1.0f ? 255 : static_cast<uint8_t>(v * 255.0f + 0.5f));
}

}  // namespace sw
