/*
 * Turns a song of parts and beat-timed notes into either Standard MIDI File bytes or mono float
 * samples. The file path converts beats to absolute ticks, collects events per track, then sorts
 * them and writes the gaps between them. The sample path converts beats to sample positions and
 * adds each note into one buffer, which is scaled at the end. Both clamp the tempo to 20..400 and
 * cut notes at the song's end, so file and audio loop at the same beat.
 */
#include "platform/engine/midi.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sw {
namespace {

// Seven bits per byte, most significant group first, with the top bit set on all but the last. The
// groups are gathered low first and emitted backwards: 200 gives 0x81 0x48. Five bytes hold any
// 32-bit value.
void varLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7f;
    while (v >>= 7) buf[n++] = static_cast<uint8_t>(0x80 | (v & 0x7f));
    while (n--) out.push_back(buf[n]);
}

void be(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}

// `id` must have at least four characters. The length counts the body only, not these eight
// leading bytes.
void chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    be(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

uint8_t u7(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }

// Converts an absolute beat, so rounding does not build up from note to note; negative beats land
// on tick 0.
uint32_t tick(double beat) { return static_cast<uint32_t>(std::lround(std::max(0.0, beat) * kMidiTicksPerBeat)); }

struct Event {
    uint32_t at;
    int order;  // note-offs before note-ons at the same tick, so repeated keys restrike
    std::vector<uint8_t> bytes;
};

// Events carry absolute ticks and may come in any order. The sort must precede the writing, since
// an unsigned `e.at - now` would wrap on a step backwards. It is stable, so events with equal tick
// and order keep the caller's order.
std::vector<uint8_t> track(std::vector<Event> events, uint32_t end, const std::string& name) {
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
    std::vector<uint8_t> t;
    varLen(t, 0);
    t.insert(t.end(), {0xff, 0x03});
    varLen(t, static_cast<uint32_t>(name.size()));
    t.insert(t.end(), name.begin(), name.end());
    uint32_t now = 0;
    for (const Event& e : events) {
        varLen(t, e.at - now);
        now = e.at;
        t.insert(t.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end marker waits until `end`, so silence after the last note still counts towards the
    // track's length.
    varLen(t, end > now ? end - now : 0);
    t.insert(t.end(), {0xff, 0x2f, 0x00});
    return t;
}

}  // namespace

std::vector<uint8_t> toSmf(const MidiSong& song) {
    const uint32_t end = tick(song.lengthBeats());
    std::vector<uint8_t> out;
    std::vector<uint8_t> header;
    be(header, 1, 2);
    // One more than the parts, for the tempo track written first.
    be(header, static_cast<uint32_t>(song.parts.size() + 1), 2);
    be(header, kMidiTicksPerBeat, 2);
    chunk(out, "MThd", header);

    // 120 beats a minute give 500000, written as 07 a1 20. The slowest allowed tempo, 20, gives
    // 3000000, which still fits the event's three bytes.
    const auto usPerBeat = static_cast<uint32_t>(std::lround(60'000'000.0 / std::clamp(song.bpm, 20.0, 400.0)));
    std::vector<Event> tempo;
    tempo.push_back({0,
                     0,
                     {0xff, 0x51, 0x03, static_cast<uint8_t>(usPerBeat >> 16), static_cast<uint8_t>(usPerBeat >> 8),
                      static_cast<uint8_t>(usPerBeat)}});
    // The denominator is stored as a power of two: 2 means quarter notes.
    tempo.push_back({0, 0, {0xff, 0x58, 0x04, u7(song.beatsPerBar), 0x02, 24, 8}});
    chunk(out, "MTrk", track(std::move(tempo), end, song.name));

    for (const MidiPart& p : song.parts) {
        const auto ch = static_cast<uint8_t>(std::clamp(p.channel, 0, 15));
        std::vector<Event> ev;
        ev.push_back({0, 0, {static_cast<uint8_t>(0xc0 | ch), u7(p.program)}});
        ev.push_back({0, 0, {static_cast<uint8_t>(0xb0 | ch), 7, u7(p.volume)}});
        for (const MidiNote& n : p.notes) {
            const uint32_t on = tick(n.beat);
            // Because `on` is below `end` from here on, `on + 1` is at most `end`, and even a note
            // of zero length gets an off after its on.
            if (on >= end) continue;
            // A note never rings past the loop point: the file must start again clean.
            const uint32_t off = std::min(end, std::max(on + 1, tick(n.beat + n.beats)));
            // Velocity stops at 1 because a note-on with velocity 0 is read as a note-off.
            ev.push_back(
                {on,
                 1,
                 {static_cast<uint8_t>(0x90 | ch), u7(n.key), static_cast<uint8_t>(std::clamp(n.velocity, 1, 127))}});
            ev.push_back({off, 0, {static_cast<uint8_t>(0x80 | ch), u7(n.key), 0}});
        }
        chunk(out, "MTrk", track(std::move(ev), end, p.name));
    }
    return out;
}

namespace {

constexpr double kTau = 6.283185307179586;

// Timbres of the stand-in synthesiser, by General MIDI program family.
enum class Voice { Keys, Pluck, Bass, Pad, Lead, Brass };
// Programs outside the tested ranges, such as 16 to 23 or 40 to 47, fall through to Lead.
Voice voiceFor(int program) {
    if (program < 8) return Voice::Keys;                     // pianos
    if (program < 16) return Voice::Pluck;                   // chromatic percussion (bells, marimba)
    if (program >= 24 && program < 32) return Voice::Pluck;  // guitars
    if (program >= 32 && program < 40) return Voice::Bass;
    if (program >= 48 && program < 56) return Voice::Pad;  // strings and choirs
    if (program >= 56 && program < 64) return Voice::Brass;
    if (program >= 88 && program < 96) return Voice::Pad;  // synth pads
    return Voice::Lead;
}

// Start-up renders whole songs: a table is several times quicker than std::sin and its error
// (below -70 dB) is lost under the mix.
float tableSin(double cycles) {
    static const std::vector<float> table = [] {
        std::vector<float> t(4096);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float>(std::sin(kTau * static_cast<double>(i) / 4096.0));
        return t;
    }();
    const double f = cycles - std::floor(cycles);
    // For a tiny negative `cycles`, `f` can round up to 1.0 and the index to 4096; the mask wraps
    // that to entry 0.
    return table[static_cast<size_t>(f * 4096.0) & 4095];
}

// `fade3` and `fade6` are e^(-3t) and e^(-6t), kept by the caller as running products.
float voiceSample(Voice v, double phase, float fade3, float fade6) {
    // Harmonic `k` of the note; `phase` is in cycles, not radians. Only Keys and Pluck use the
    // fades; the others hold their level until the caller's release.
    const auto s = [&](double k) { return tableSin(phase * k); };
    switch (v) {
    case Voice::Keys: return (s(1) + 0.5f * s(2) + 0.25f * s(3)) * fade3;
    case Voice::Pluck: return (s(1) + 0.3f * s(4)) * fade6;
    case Voice::Bass: return s(1) + 0.35f * s(2) + 0.1f * s(3);
    case Voice::Pad: return 0.6f * (s(1) + 0.5f * s(2) + 0.33f * s(3) + 0.25f * s(4));
    case Voice::Brass: return s(1) + 0.7f * s(2) + 0.5f * s(3) + 0.3f * s(4) + 0.2f * s(5);
    case Voice::Lead: return s(1) + 0.33f * s(3) + 0.2f * s(5);
    }
    return 0;
}

// The drum kit: bass drum, snares and claps, hats and cymbals, toms; by key as General MIDI has it.
float drumSample(int key, float t, uint64_t& noise) {
    // A xorshift step: the state must never be zero, or it would stay zero. It advances on every
    // drum sample, whichever key sounds.
    noise ^= noise << 13;
    noise ^= noise >> 7;
    noise ^= noise << 17;
    // The top 53 bits divided by 2^52 give 0 up to 2, shifted to -1 up to 1.
    const float n = static_cast<float>(static_cast<double>(noise >> 11) / 4503599627370496.0 - 1.0);
    if (key == 35 || key == 36)  // kick: a falling thump
        return static_cast<float>(std::sin(kTau * (50.0 * t + 60.0 * (1.0 - std::exp(-t * 30.0)) / 30.0))) *
               std::exp(-t * 12.0f);
    if (key == 38 || key == 40 || key == 39)
        return (0.7f * n + 0.3f * static_cast<float>(std::sin(kTau * 190.0 * t))) * std::exp(-t * 18.0f);
    if (key == 42 || key == 44) return 0.5f * n * std::exp(-t * 60.0f);
    if (key == 46 || key == 49 || key == 51 || key == 57) return 0.4f * n * std::exp(-t * 8.0f);
    return static_cast<float>(std::sin(kTau * (80.0 + 4.0 * key) * t)) * std::exp(-t * 10.0f);  // toms and the rest
}

}  // namespace

namespace {

double secondsPerBeat(const MidiSong& song) { return 60.0 / std::clamp(song.bpm, 20.0, 400.0); }
// Where the song ends, in samples (the mix holds at least one).
size_t songEnd(const MidiSong& song, int rate) {
    return static_cast<size_t>(std::lround(song.lengthBeats() * secondsPerBeat(song) * rate));
}

}  // namespace

// Clamps the rate as renderSong does, so the count matches its buffer. At 120 beats a minute, 8
// beats at 44100 make 176400 samples.
size_t renderedSampleCount(const MidiSong& song, int rate) {
    return std::max<size_t>(1, songEnd(song, std::clamp(rate, 8000, 96000)));
}

std::vector<float> renderSong(const MidiSong& song, int rate, float peak) {
    rate = std::clamp(rate, 8000, 96000);
    const double secPerBeat = secondsPerBeat(song);
    const size_t total = songEnd(song, rate);
    std::vector<float> mix(renderedSampleCount(song, rate), 0.0f);
    // A fixed seed, so the same song gives the same drum noise each time.
    uint64_t noise = 0x2545F4914F6CDD1Dull;
    for (const MidiPart& p : song.parts) {
        const bool drums = p.channel == kMidiDrumChannel;
        const Voice voice = voiceFor(p.program);
        const float partGain = static_cast<float>(std::clamp(p.volume, 0, 127)) / 127.0f;
        for (const MidiNote& n : p.notes) {
            const auto start = static_cast<size_t>(std::lround(n.beat * secPerBeat * rate));
            // Also keeps the unsigned `total - start` below from wrapping.
            if (start >= total) continue;
            const float held = static_cast<float>(std::max(0.0, n.beats) * secPerBeat);
            const float release = drums ? 0.0f : 0.06f;
            // Drums ring for 0.6 seconds whatever the note's length; other notes sound 0.06
            // seconds past it.
            const float ring = drums ? 0.6f : held + release;
            const auto len = std::min(total - start, static_cast<size_t>(ring * static_cast<float>(rate)));
            // Equal temperament from key 69 at 440 Hz: key 81 gives 880.
            const double f = 440.0 * std::pow(2.0, (std::clamp(n.key, 0, 127) - 69) / 12.0);
            const float gain = partGain * static_cast<float>(std::clamp(n.velocity, 1, 127)) / 127.0f;
            // Per-sample factors, so that after one second the products reach e^-3 and e^-6
            // without an exp per sample.
            const float step3 = std::exp(-3.0f / static_cast<float>(rate)), step6 = step3 * step3;
            float fade3 = 1, fade6 = 1;
            for (size_t i = 0; i < len; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(rate);
                float v;
                if (drums) {
                    v = drumSample(n.key, t, noise);
                } else {
                    // An 8 ms rise and a linear release avoid clicks. With `held` at 0.5, the tail
                    // is at half level at t = 0.53.
                    const float attack = std::min(1.0f, t / 0.008f);
                    const float tail = t > held ? std::max(0.0f, 1.0f - (t - held) / release) : 1.0f;
                    v = voiceSample(voice, f * t, fade3, fade6) * attack * tail;
                    fade3 *= step3;
                    fade6 *= step6;
                }
                mix[start + i] += v * gain;
            }
        }
    }
    float top = 0;
    for (float v : mix) top = std::max(top, std::fabs(v));
    // Scales the loudest sample to `peak`, quiet mixes up as well as loud ones down. A silent mix
    // stays at zero instead of dividing by it.
    if (top > 0)
        for (float& v : mix) v *= peak / top;
    return mix;
}

}  // namespace sw
