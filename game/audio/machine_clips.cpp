#include "game/audio/machine_clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sw::game::machineclips {
namespace {

constexpr int kRate = AudioClip::kDefaultRate;
constexpr double kTau = 6.283185307179586;

// Our own generator: the standard distributions differ between libraries, the sound must not.
struct Noise {
    uint64_t s;
    explicit Noise(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    float next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<float>(static_cast<double>(s >> 11) / 4503599627370496.0 - 1.0);
    }
};

// One-pole low-pass; `cut` is the corner frequency in Hz.
struct LowPass {
    float a, y = 0;
    explicit LowPass(float cut) : a(1.0f - std::exp(static_cast<float>(-kTau) * cut / kRate)) {}
    float operator()(float x) { return y += a * (x - y); }
};

// Two-pole resonator ringing at `freq` with the given decay time (s) when struck.
struct Resonator {
    float b1, b2, y1 = 0, y2 = 0;
    Resonator(float freq, float decay) {
        const float r = std::exp(-1.0f / (decay * kRate));
        b1 = 2.0f * r * std::cos(static_cast<float>(kTau) * freq / kRate);
        b2 = -r * r;
    }
    float operator()(float x) {
        const float y = x + b1 * y1 + b2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

size_t count(float seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }
float timeOf(size_t i) { return static_cast<float>(i) / kRate; }

// Scales to the given peak; the layers are summed freely and levelled here.
std::shared_ptr<AudioClip> finish(std::string name, std::vector<float> s, float peak) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    if (p > 0)
        for (float& v : s) v *= peak / p;
    return std::make_shared<AudioClip>(std::move(name), kRate, std::move(s));
}

// Loops are made kTail samples too long; the tail is faded into the head, so the filtered noise
// runs on across the wrap as it does everywhere else (the periodic layers match there anyway).
constexpr size_t kTail = 512;
void wrap(std::vector<float>& s) {
    const size_t n = s.size() - kTail;
    for (size_t i = 0; i < kTail; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(kTail);
        s[i] = s[i] * g + s[n + i] * (1.0f - g);
    }
    s.resize(n);
}

// Fades the first and last few milliseconds of a one-shot so it starts and ends on silence.
void edges(std::vector<float>& s, float fadeSeconds) {
    const size_t n = std::min(count(fadeSeconds), s.size() / 2);
    for (size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

}  // namespace

std::shared_ptr<AudioClip> engineIdle(std::string name) {
    // Four cylinders at about 800 rpm fire 27 times a second; one second holds 27 whole cycles.
    constexpr float kFiring = 27.0f;
    const size_t n = count(1.0f) + kTail;
    std::vector<float> s(n);
    Noise noise(41);
    LowPass rumble(180.0f), body(900.0f);
    // Each firing is a little stronger or weaker than the last, as a real engine's are.
    std::vector<float> strength(27);
    for (float& k : strength) k = 0.85f + 0.15f * noise.next();
    for (size_t i = 0; i < n; ++i) {
        const float t = timeOf(i);
        const double cycles = static_cast<double>(kFiring) * t;
        const auto which = static_cast<size_t>(cycles) % strength.size();
        const float phase = static_cast<float>(cycles - std::floor(cycles));
        float harmonics = 0;
        for (int h = 1; h <= 8; ++h)
            harmonics += std::sin(static_cast<float>(kTau * h * cycles)) / static_cast<float>(h * h);
        const float pulse = std::exp(-phase * 9.0f) * strength[which];  // the bang of each firing
        const float grit = rumble(noise.next()) * 3.0f;
        const float clatter = body(noise.next()) * pulse;  // valve and injector tick
        s[i] = 0.55f * harmonics * (0.6f + 0.4f * pulse) +
               0.35f * pulse * std::sin(static_cast<float>(kTau * 2 * cycles)) + 0.25f * grit + 0.2f * clatter;
    }
    wrap(s);
    return finish(std::move(name), std::move(s), 0.8f);
}

std::shared_ptr<AudioClip> reverseBeeper(std::string name) {
    const size_t n = count(1.0f) + kTail;
    const size_t on = count(0.5f), ramp = count(0.006f);
    std::vector<float> s(n, 0.0f);
    for (size_t i = 0; i < on; ++i) {
        const float t = timeOf(i);
        // A 1.1 kHz square-ish tone: odd harmonics give the alarm its bite.
        float v = std::sin(static_cast<float>(kTau) * 1100.0f * t) +
                  0.33f * std::sin(static_cast<float>(kTau) * 3300.0f * t) +
                  0.15f * std::sin(static_cast<float>(kTau) * 5500.0f * t);
        const float g = std::min({1.0f, static_cast<float>(i) / static_cast<float>(ramp),
                                  static_cast<float>(on - i) / static_cast<float>(ramp)});
        s[i] = v * g;
    }
    wrap(s);
    return finish(std::move(name), std::move(s), 0.7f);
}

std::shared_ptr<AudioClip> trackClatter(std::string name) {
    // Eight link strikes in half a second at a walking pace; faster travel raises the pitch.
    constexpr int kStrikes = 8;
    const size_t n = count(0.5f) + kTail;
    const size_t every = (n - kTail) / kStrikes;
    std::vector<float> s(n, 0.0f);
    Noise noise(73);
    Resonator ring1(820.0f, 0.03f), ring2(2350.0f, 0.015f), thud(140.0f, 0.05f);
    LowPass grind(400.0f);
    for (size_t i = 0; i < n; ++i) {
        const size_t k = i % every;
        // Each strike is a short noise tap of its own strength exciting the steel.
        const float tap = k < count(0.004f) ? noise.next() * (0.7f + 0.3f * std::fabs(noise.next())) : 0.0f;
        const float hit = k == 0 ? 1.0f : 0.0f;
        s[i] = 0.5f * ring1(tap) + 0.35f * ring2(tap) + 0.04f * thud(hit) + 0.5f * grind(noise.next());
    }
    wrap(s);
    return finish(std::move(name), std::move(s), 0.7f);
}

std::shared_ptr<AudioClip> hydraulicStart(std::string name) {
    const size_t n = count(0.2f);
    std::vector<float> s(n);
    Noise noise(17);
    LowPass hiss(3000.0f);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float f = 220.0f + (660.0f - 220.0f) * std::sqrt(u);  // the pump spinning up
        phase += static_cast<double>(f) / kRate;
        const auto p = static_cast<float>(kTau * phase);
        s[i] = (std::sin(p) + 0.4f * std::sin(2 * p) + 0.2f * std::sin(3 * p)) * (0.3f + 0.7f * u) +
               0.3f * hiss(noise.next()) + 0.25f * std::sin(static_cast<float>(kTau) * 100.0f * timeOf(i));
    }
    edges(s, 0.004f);
    return finish(std::move(name), std::move(s), 0.6f);
}

std::shared_ptr<AudioClip> hydraulicWhine(std::string name) {
    // 660 Hz whine, 100 Hz pump hum and a 5 Hz waver: all whole cycles in one second.
    const size_t n = count(1.0f) + kTail;
    std::vector<float> s(n);
    Noise noise(29);
    LowPass hiss(3000.0f);
    for (size_t i = 0; i < n; ++i) {
        const float t = timeOf(i);
        const float waver = 1.0f + 0.004f * std::sin(static_cast<float>(kTau) * 5.0f * t);
        const float p = static_cast<float>(kTau) * 660.0f * t * waver;
        s[i] = std::sin(p) + 0.4f * std::sin(2 * p) + 0.2f * std::sin(3 * p) +
               0.45f * std::sin(static_cast<float>(kTau) * 100.0f * t) + 0.35f * hiss(noise.next());
    }
    wrap(s);
    return finish(std::move(name), std::move(s), 0.55f);
}

std::shared_ptr<AudioClip> drillRoar(std::string name) {
    // A 95 Hz motor; the bit turns 19 times a second and grinds harder on each pass.
    const size_t n = count(1.0f) + kTail;
    std::vector<float> s(n);
    Noise noise(97);
    LowPass grind(1400.0f), low(250.0f);
    Resonator rasp(1900.0f, 0.01f);
    for (size_t i = 0; i < n; ++i) {
        const float t = timeOf(i);
        const float motor = static_cast<float>(kTau) * 95.0f * t;
        float saw = 0;
        for (int h = 1; h <= 10; ++h) saw += std::sin(motor * static_cast<float>(h)) / static_cast<float>(h);
        const float beat = 0.6f + 0.4f * std::sin(static_cast<float>(kTau) * 19.0f * t);
        const float g = noise.next();
        s[i] = 0.5f * saw + 0.9f * grind(g) * beat + 0.15f * rasp(g) * beat + 1.2f * low(noise.next());
    }
    wrap(s);
    return finish(std::move(name), std::move(s), 0.8f);
}

}  // namespace sw::game::machineclips
