// Sections: clips; source; module.
#include "platform/engine/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/engine/log.h"
#include "platform/engine/uniform.h"

namespace sw {

// ---- clips -------------------------------------------------------------------------------------

float Envelope::at(float t, float length) const {
    // The stage is chosen by time, and a stage of length 0 is skipped, which also keeps the
    // divisions away from zero. With the default envelope and a length of 1 s, t = 0.005 gives
    // 0.5, t = 0.035 is halfway through the decay and gives 0.9, and later times hold 0.8.
    float g;
    if (attack > 0 && t < attack) g = t / attack;
    else if (decay > 0 && t < attack + decay) g = 1.0f + (sustain - 1.0f) * ((t - attack) / decay);
    else g = sustain;
    // Release multiplies whatever stage is running, so a sound too short to reach its sustain
    // still fades to 0 at its end. With the defaults and a length of 1 s, t = 0.975 gives 0.8 *
    // 0.5 = 0.4. The max keeps a t past the end at 0.
    if (release > 0 && t > length - release) g *= std::max(0.0f, (length - t) / release);
    return clampf(g, 0.0f, 1.0f);
}

// count_ is declared before samples_ in the class, so the size is read before the vector is moved
// away. Swapping those two members would leave the count wrong.
AudioClip::AudioClip(std::string clipName, int sampleRate, std::vector<float> samples)
    : name(std::move(clipName)),
      rate_(std::clamp(sampleRate, 8000, 96000)),
      count_(samples.size()),
      samples_(std::move(samples)) {}

// The once_flag exists only together with a renderer, and samples() dereferences it only when
// render_ is set. render_ is declared before rendered_, so the test here sees the renderer already
// moved in.
AudioClip::AudioClip(std::string clipName, int sampleRate, size_t count, std::function<std::vector<float>()> render)
    : name(std::move(clipName)),
      rate_(std::clamp(sampleRate, 8000, 96000)),
      count_(count),
      render_(std::move(render)),
      rendered_(render_ ? std::make_unique<std::once_flag>() : nullptr) {}

// Runs inside samples()'s call_once, which makes later callers wait for the finished vector.
// Calling it directly would bypass that and could replace samples another thread is reading. If
// render_ throws, the flag stays unset and the next call tries again.
void AudioClip::renderNow() const {
    std::vector<float> s = render_();
    // length() and sampleCount() have been answering from count_ since construction, so the vector
    // is forced to that size.
    s.resize(count_, 0.0f);
    samples_ = std::move(s);
}

std::vector<int16_t> AudioClip::toInt16() const {
    // Goes through samples(), so a clip with a renderer is rendered here if it was not before.
    const std::vector<float>& src = samples();
    std::vector<int16_t> out(src.size());
    // Each sample is clamped before scaling, so the cast cannot overflow. The scale is symmetric:
    // 1 becomes 32767, -1 becomes -32767, and 0.5 gives 16383.5, which rounds to 16384.
    for (size_t i = 0; i < src.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(clampf(src[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

float AudioClip::peak() const {
    // Nothing is clamped, so samples beyond 1 show up as a peak above 1; an empty clip gives 0.
    float p = 0;
    for (float s : samples()) p = std::max(p, std::fabs(s));
    return p;
}

float AudioClip::rms() const {
    const std::vector<float>& src = samples();
    if (src.empty()) return 0;
    // The squares are summed in double, because a float total over a long clip would lose the
    // small terms. The empty case has returned already, so the division below is never by zero.
    double sum = 0;
    for (float s : src) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(src.size())));
}

std::shared_ptr<AudioClip> AudioClip::fromInt16(std::string clipName, int sampleRate, const std::vector<int16_t>& pcm) {
    std::vector<float> s(pcm.size());
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1. toInt16() scales by
    // 32767 instead, so a round trip can move a value by one step, as 32767 comes back as 32766.
    for (size_t i = 0; i < pcm.size(); ++i) s[i] = static_cast<float>(pcm[i]) / 32768.0f;
    return std::make_shared<AudioClip>(std::move(clipName), sampleRate, std::move(s));
}

namespace {
int clampRate(int r) { return std::clamp(r, 8000, 96000); }
// Rounds to whole samples and gives at least one: 0.25 s at 22050 Hz is 5512.5, so 5513. Zero or
// negative durations become 1 ms. The rate must be clamped by the caller first.
size_t sampleCountFor(float seconds, int rate) {
    float s = clampf(seconds, 0.001f, 60.0f);
    return std::max<size_t>(1, static_cast<size_t>(std::lround(s * static_cast<float>(rate))));
}
// Taking the fraction lets the phase grow without limit, and negative phases wrap as well. Sine
// starts at 0, while triangle and saw start at -1 and square at 1, so those three rely on an
// envelope that starts at gain 0 to begin without a jump.
float waveAt(Wave w, double phase) {  // phase in cycles
    double f = phase - std::floor(phase);
    switch (w) {
    case Wave::Sine: return static_cast<float>(std::sin(2.0 * kPi * f));
    case Wave::Square: return f < 0.5 ? 1.0f : -1.0f;
    case Wave::Triangle: return static_cast<float>(f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
    case Wave::Saw: return static_cast<float>(2.0 * f - 1.0);
    }
    // Reached only for a value outside the four waves, which then sounds as silence.
    return 0;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::tone(std::string clipName, float frequency, float seconds, Envelope env,
                                           Wave wave, float amplitude, int rate) {
    // The constructor clamps the rate too, but the sample count and the times below are worked out
    // from it, so it has to be settled here first.
    rate = clampRate(rate);
    size_t n = sampleCountFor(seconds, rate);
    // The length is taken back from the rounded count, not from `seconds`, so the release reaches
    // 0 at the clip's real end.
    float len = static_cast<float>(n) / static_cast<float>(rate);
    // Half the sample rate is the highest frequency the samples can carry; above it the tone would
    // fold down to a different pitch. The lowest rate is 8000, so the upper bound stays above 20.
    double f = std::clamp(static_cast<double>(frequency), 20.0, rate / 2.0);
    float amp = clampf(amplitude, 0.0f, 1.0f);
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        s[i] = waveAt(wave, f * t) * amp * env.at(t, len);
    }
    return std::make_shared<AudioClip>(std::move(clipName), rate, std::move(s));
}

std::shared_ptr<AudioClip> AudioClip::click(std::string clipName, float seconds, float frequency, int rate) {
    rate = clampRate(rate);
    size_t n = sampleCountFor(seconds, rate);
    float len = static_cast<float>(n) / static_cast<float>(rate);
    double f = std::clamp(static_cast<double>(frequency), 20.0, rate / 2.0);
    // Decaying over a fifth of the length leaves e^-5, about 0.7 percent, at the end, so the click
    // dies out without an envelope. The floor of 0.5 ms takes over for clips shorter than 2.5 ms.
    float tau = std::max(len / 5.0f, 0.0005f);
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        s[i] = 0.7f * std::exp(-t / tau) * waveAt(Wave::Sine, f * t);
    }
    return std::make_shared<AudioClip>(std::move(clipName), rate, std::move(s));
}

std::shared_ptr<AudioClip> AudioClip::noiseBurst(std::string clipName, float seconds, uint64_t seed, float amplitude,
                                                 int rate) {
    rate = clampRate(rate);
    size_t n = sampleCountFor(seconds, rate);
    float len = static_cast<float>(n) / static_cast<float>(rate);
    // Decay and release scale with the length while the attack stays at 5 ms: a burst of 0.5 s
    // decays over 0.15 s and releases over its last 0.2 s.
    Envelope env{0.005f, len * 0.3f, 0.5f, len * 0.4f};
    // The generator is local and seeded on each call, so the same seed starts the same random
    // sequence whatever was generated before.
    std::mt19937_64 gen(seed);
    float amp = clampf(amplitude, 0.0f, 1.0f);
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        s[i] = uniformFloat(gen, -1.0f, 1.0f) * amp * env.at(t, len);
    }
    return std::make_shared<AudioClip>(std::move(clipName), rate, std::move(s));
}

std::shared_ptr<AudioClip> AudioClip::chirp(std::string clipName, float f0, float f1, float seconds, float amplitude,
                                            int rate) {
    rate = clampRate(rate);
    size_t n = sampleCountFor(seconds, rate);
    double T = static_cast<double>(n) / rate;
    double a = std::clamp(static_cast<double>(f0), 20.0, rate / 2.0);
    double b = std::clamp(static_cast<double>(f1), 20.0, rate / 2.0);
    // The frequency at time t is a * e^(k * t / T), which runs from a to b. From 440 to 880 Hz in
    // 1 s, k is about 0.693 and the halfway frequency about 622 Hz. Both ends were clamped to 20
    // or more, so the logarithm is defined.
    double k = std::log(b / a);
    float amp = clampf(amplitude, 0.0f, 1.0f);
    // A decay of 0 and a sustain of 1 leave a plain fade: 10 ms in, full level, 20 ms out.
    Envelope env{0.01f, 0.0f, 1.0f, 0.02f};
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        // When both ends are equal, k is 0 and the sweep formula would divide by it, so the phase
        // falls back to a * t. Time is kept in double here because the phase reaches many cycles
        // and its fraction decides the sample.
        double t = static_cast<double>(i) / rate;
        // The phase is the integral of the exponentially swept frequency.
        double phase = std::fabs(k) < 1e-9 ? a * t : a * T / k * (std::exp(k * t / T) - 1.0);
        s[i] = waveAt(Wave::Sine, phase) * amp * env.at(static_cast<float>(t), static_cast<float>(T));
    }
    return std::make_shared<AudioClip>(std::move(clipName), rate, std::move(s));
}

std::shared_ptr<AudioClip> AudioClip::musicLoop(std::string clipName, const std::vector<int>& semitones,
                                                float noteSeconds, Wave wave, float amplitude, int rate) {
    rate = clampRate(rate);
    // Rounding happens once per note, so every note has the same number of samples and the clip is
    // an exact multiple of it. Four notes of 0.25 s at 22050 Hz make 4 * 5513 = 22052 samples.
    size_t per = sampleCountFor(noteSeconds, rate);
    float noteLen = static_cast<float>(per) / static_cast<float>(rate);
    float amp = clampf(amplitude, 0.0f, 1.0f);
    // Each note fades in and out on its own so the joins, and the loop's wrap, do not click.
    Envelope env{std::min(0.01f, noteLen * 0.2f), noteLen * 0.3f, 0.7f, std::min(0.04f, noteLen * 0.3f)};
    // An empty pattern still yields one note's length of silence, so the clip is never empty.
    std::vector<float> s(per * std::max<size_t>(1, semitones.size()), 0.0f);
    for (size_t k = 0; k < semitones.size(); ++k) {
        // The buffer was filled with zeros, so skipping a rest leaves it silent and keeps its
        // place in time.
        if (semitones[k] == kRest) continue;
        // Twelve semitones double the frequency: 0 is 440 Hz, 12 is 880 Hz and -12 is 220 Hz.
        double f = std::clamp(440.0 * std::pow(2.0, semitones[k] / 12.0), 20.0, rate / 2.0);
        for (size_t i = 0; i < per; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(rate);
            s[k * per + i] = waveAt(wave, f * t) * amp * env.at(t, noteLen);
        }
    }
    return std::make_shared<AudioClip>(std::move(clipName), rate, std::move(s));
}

namespace {
// Built byte by byte, so the result does not depend on the machine's byte order. The top byte is
// widened to unsigned before its shift, since shifting it as an int could run into the sign bit.
uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Lowest byte first, as WAV files store their numbers: 36 is written as the bytes 36, 0, 0, 0.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::string& path, std::string clipName, std::string* why) {
    // Every failure leaves through here, so `why` may be null and is written only on failure.
    auto fail = [&](const std::string& m) -> std::shared_ptr<AudioClip> {
        if (why) *why = m;
        return nullptr;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open " + path);
    // Sound effects are small; anything past 64 MB is not one of ours.
    in.seekg(0, std::ios::end);
    // tellg() gives -1 when it fails, which the lower bound also rejects. Twelve bytes is the RIFF
    // header, so the comparisons below stay inside the buffer.
    std::streamoff size = in.tellg();
    if (size < 12 || size > (64 << 20)) return fail("not a WAV file of a usable size: " + path);
    in.seekg(0);
    std::vector<unsigned char> d(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(d.data()), size);
    if (!in) return fail("read error: " + path);
    if (std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file: " + path);
    int channels = 0, rate = 0, bits = 0;
    const unsigned char* data = nullptr;
    size_t dataLen = 0;
    // Walks the chunks, each a 4-byte id, a 4-byte length and a body. Unknown chunks are stepped
    // over, and "fmt " and "data" may come in either order, which is why the format is judged only
    // after the loop.
    for (size_t pos = 12; pos + 8 <= d.size();) {
        uint32_t len = le32(&d[pos + 4]);
        size_t body = pos + 8;
        // The loop condition guarantees body <= d.size(), so the subtraction cannot wrap, and no
        // sum with a huge length is needed.
        if (len > d.size() - body) return fail("chunk runs past the end: " + path);
        if (std::memcmp(&d[pos], "fmt ", 4) == 0 && len >= 16) {
            // Format tag 1 is uncompressed PCM; a file with another tag is refused even if its bit
            // depth would fit.
            if (le16(&d[body]) != 1) return fail("only plain PCM is read: " + path);
            channels = le16(&d[body + 2]);
            rate = static_cast<int>(le32(&d[body + 4]));
            bits = le16(&d[body + 14]);
        } else if (std::memcmp(&d[pos], "data", 4) == 0) {
            data = &d[body];
            dataLen = len;
        }
        // Chunks are padded to an even size and the pad byte is not in the length: a body of 5
        // bytes advances by 6.
        pos = body + len + (len & 1);
    }
    // The values start at 0, so a file without a format chunk fails here as well. An odd rate is
    // refused because the constructor would clamp it, and the sound would then play at the wrong
    // speed.
    if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 8000 || rate > 96000)
        return fail("unsupported format (" + std::to_string(channels) + " channels, " + std::to_string(bits) +
                    " bit, " + std::to_string(rate) + " Hz): " + path);
    if (!data) return fail("no sound data: " + path);
    size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
    // A partial frame at the end is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2
    // frames.
    size_t frames = dataLen / frameBytes;
    if (frames == 0) return fail("no sound data: " + path);
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            // 8-bit samples are unsigned around 128, so 0 becomes -1 and 128 becomes 0; 16-bit
            // samples are signed and divided by 32768.
            const unsigned char* p = data + i * frameBytes + static_cast<size_t>(c) * (bits / 8);
            sum += bits == 8 ? (static_cast<float>(p[0]) - 128.0f) / 128.0f
                             : static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
        }
        // Averaging the channels keeps the mix within -1..1, where a plain sum of two loud ones
        // could reach 2.
        s[i] = sum / static_cast<float>(channels);
    }
    return std::make_shared<AudioClip>(std::move(clipName), rate, std::move(s));
}

bool AudioClip::saveWav(const std::string& path, std::string* why) const {
    std::vector<int16_t> pcm = toInt16();
    uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    std::string out;
    out.reserve(44 + bytes);
    out += "RIFF";
    // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 for the format chunk and
    // 8 for the data header make 36, plus the samples. With the 8 bytes before it, that is the 44
    // reserved above.
    put32(out, 36 + bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    // From here: PCM, one channel, the rate, bytes per second, bytes per frame and bits per
    // sample. They depend on each other, so a change of width or channel count must touch them
    // all. At 22050 Hz the byte rate is 44100.
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<uint32_t>(rate_));
    put32(out, static_cast<uint32_t>(rate_) * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, bytes);
    for (int16_t v : pcm) put16(out, static_cast<uint16_t>(v));
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(out.data(), static_cast<std::streamsize>(out.size()))) {
        if (why) *why = "cannot write " + path;
        return false;
    }
    return true;
}

void NullAudioBackend::play(int channel, const std::shared_ptr<const AudioClip>& clip, bool loop, float volume) {
    // Only the clip's name is kept, so the call list does not hold clips in memory. A null clip is
    // noted with an empty name.
    record({Op::Play, channel, clip ? clip->name : std::string(), loop, volume});
}

// ---- source ------------------------------------------------------------------------------------

AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      pitch(o.pitch),
      group(o.group),
      clip_(o.clip_),
      volume_(o.volume_),
      mute_(o.mute_) {}

void AudioSource::setClip(std::shared_ptr<AudioClip> c) {
    if (c == clip_) return;
    // Stopping comes before the swap, so the Stop event carries the name of the clip that was
    // playing.
    if (playing_) stop();
    clip_ = std::move(c);
}

void AudioSource::setVolume(float v) {
    v = clampf(v, 0.0f, 1.0f);
    // Compared after clamping, so asking for 2 when the volume is already 1 sends and records
    // nothing.
    if (v == volume_) return;
    volume_ = v;
    // A source without an owner only stores the value; start() passes it on when the source plays.
    // With an owner the change is recorded even if no channel is held.
    if (auto* a = ownerObject() ? engine().moduleIfPresent<Audio>() : nullptr) {
        if (channel_ >= 0) a->backend().setVolume(channel_, heardVolume());
        a->record(*this, AudioAction::Volume);
    }
}

float AudioSource::heardVolume() const {
    const Audio* a = ownerObject() ? engine().moduleIfPresent<Audio>() : nullptr;
    // A volume of 0.5 in a group with gain 0.4 is heard at 0.2.
    return a ? volume_ * a->groupGain(group) : volume_;
}

void AudioSource::setMute(bool m) {
    if (m == mute_) return;
    mute_ = m;
    if (!ownerObject()) return;
    Audio& a = engine().module<Audio>();
    if (channel_ >= 0) a.backend().setMute(channel_, mute_);
    a.record(*this, mute_ ? AudioAction::Mute : AudioAction::Unmute);
}

void AudioSource::play() {
    if (!ownerObject()) return;
    if (!isActiveAndEnabled()) {
        Log::error("AudioSource on " + gameObject().path() + ": play() while disabled or inactive, skipped");
        return;
    }
    if (!clip_) {
        Log::error("AudioSource on " + gameObject().path() + ": play() without a clip, skipped");
        return;
    }
    // start() reuses a channel the source already holds, so playing again restarts the sound
    // without taking a second one.
    engine().module<Audio>().start(*this);
}

void AudioSource::stop() {
    if (!playing_ || !ownerObject()) return;
    if (auto* a = engine().moduleIfPresent<Audio>()) a->halt(*this, AudioAction::Stop);
    // halt() clears these flags itself; they are cleared here too for the case where the engine
    // has no Audio module.
    playing_ = false;
    paused_ = false;
}

void AudioSource::pause() {
    if (!playing_ || paused_ || !ownerObject()) return;
    // playing_ stays true, so a paused source keeps its channel and its place, and run() leaves
    // its position alone.
    paused_ = true;
    Audio& a = engine().module<Audio>();
    if (channel_ >= 0) a.backend().setPaused(channel_, true);
    a.record(*this, AudioAction::Pause);
}

void AudioSource::unPause() {
    if (!playing_ || !paused_ || !ownerObject()) return;
    paused_ = false;
    Audio& a = engine().module<Audio>();
    if (channel_ >= 0) a.backend().setPaused(channel_, false);
    a.record(*this, AudioAction::Resume);
}

std::string AudioSource::playback() const {
    if (channel_ < 0 || !ownerObject()) return "none";
    return engine().module<Audio>().backend().playback(channel_);
}

void AudioSource::onEnable() {
    // Testing the clip first means a source with nothing to play is enabled quietly, without
    // play()'s error line.
    if (playOnAwake && clip_) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::fields(FieldVisitor& f) {
    // Derived values such as the clip name, the play state and the heard volume are passed as
    // local copies, so nothing done to them reaches the source.
    std::string c = clip_ ? clip_->name : std::string();
    f("clip", c);
    bool p = isPlaying();
    f("playing", p);
    bool paused = isPaused();
    f("paused", paused);
    f("mute", mute_);
    f("loop", loop);
    f("volume", volume_);
    float heard = heardVolume();
    f("heardVolume", heard);
    std::string g = group == AudioGroup::Music ? "music" : "effects";
    f("group", g);
    f("pitch", pitch);
    std::string how = playback();
    f("playback", how);
    f("playOnAwake", playOnAwake);
    f("time", position_);
}

// ---- module ------------------------------------------------------------------------------------

const char* audioActionName(AudioAction a) {
    switch (a) {
    case AudioAction::Play: return "play";
    case AudioAction::Stop: return "stop";
    case AudioAction::Pause: return "pause";
    case AudioAction::Resume: return "resume";
    case AudioAction::Mute: return "mute";
    case AudioAction::Unmute: return "unmute";
    case AudioAction::Volume: return "volume";
    case AudioAction::End: return "end";
    }
    return "?";
}

// The null twin is installed at once, so backend_ is never null and backend() can dereference it.
// channels_ keeps this size, which lets channel numbers index it directly.
Audio::Audio(Engine& e) : engine_(e), backend_(std::make_unique<NullAudioBackend>()), channels_(kChannels) {
    std::string why;
    backend_->open(kChannels, &why);
}

Audio::~Audio() = default;

bool Audio::setBackend(std::unique_ptr<AudioBackend> b) {
    if (!b) return false;
    std::string why;
    // The new backend is opened before the old one is touched, so a failure leaves the current one
    // in use with its sounds undisturbed.
    if (!b->open(kChannels, &why)) {
        Log::error(std::string("audio: ") + b->name() + " could not open (" + why + "), running muted");
        return false;
    }
    for (int ch = 0; ch < kChannels; ++ch)
        if (channels_[ch]) backend_->stop(ch);
    backend_ = std::move(b);
    // Whatever plays (looping music above all) carries on through the new device.
    for (int ch = 0; ch < kChannels; ++ch)
        if (AudioSource* s = channels_[ch].get(); s && s->playing_) {
            // play() has to come first, since mute, pause and pitch adjust a channel that is
            // already started. The pitch sent is the last one sent before, so sentPitch_ stays
            // true for the new device.
            backend_->play(ch, s->clip_, s->loop, s->heardVolume());
            if (s->mute_) backend_->setMute(ch, true);
            if (s->paused_) backend_->setPaused(ch, true);
            if (s->sentPitch_ != 1.0f) backend_->setPitch(ch, s->sentPitch_);
        }
    return true;
}

NullAudioBackend* Audio::nullBackend() { return dynamic_cast<NullAudioBackend*>(backend_.get()); }

int Audio::playingCount() const {
    int n = 0;
    // Includes sources playing silently without a channel and leaves out paused ones, so it can
    // differ from channelsInUse() either way.
    for (auto& r : active_)
        if (AudioSource* s = r.get(); s && s->isPlaying()) ++n;
    return n;
}

void Audio::setGroupGain(AudioGroup g, float gain) {
    gain = clampf(gain, 0.0f, 1.0f);
    float& slot = gains_[static_cast<int>(g)];
    if (gain == slot) return;
    // Stored before the loop because heardVolume() reads it back. Sources without a channel pick
    // up the gain the next time they start.
    slot = gain;
    for (int ch = 0; ch < kChannels; ++ch)
        if (AudioSource* s = channels_[ch].get(); s && s->group == g) backend_->setVolume(ch, s->heardVolume());
}

int Audio::channelsInUse() const {
    int n = 0;
    for (auto& c : channels_)
        if (c) ++n;
    return n;
}

int Audio::takeChannel(AudioSource& s) {
    // Takes the lowest free number. A channel whose source has vanished also tests as empty, so it
    // can be handed out before run() has cleared it.
    for (int ch = 0; ch < kChannels; ++ch)
        if (!channels_[ch]) {
            channels_[ch] = Ref<AudioSource>(&s);
            return ch;
        }
    return -1;
}

void Audio::record(const AudioSource& s, AudioAction a) {
    // Dropping the oldest event first keeps the history at kHistory at most. Events hold copies of
    // the path and clip name, so they outlive the source.
    if (events_.size() >= kHistory) events_.pop_front();
    events_.push_back({s.gameObject().path(), s.clip_ ? s.clip_->name : std::string(), a, engine_.time().realtime});
}

void Audio::start(AudioSource& s) {
    // A source left without a channel earlier tries again at each play().
    if (s.channel_ < 0) {
        s.channel_ = takeChannel(s);
        if (s.channel_ < 0)
            Log::error("audio: all " + std::to_string(kChannels) + " channels busy, " + s.gameObject().path() +
                       " plays silently");
    }
    s.playing_ = true;
    s.paused_ = false;
    s.position_ = 0;
    // run() compares this with the current frame, so time starts counting on the frame after.
    s.startFrame_ = engine_.time().frameCount;
    // A source may be listed only once; a second entry would advance its position twice per frame.
    if (std::none_of(active_.begin(), active_.end(), [&](const Ref<AudioSource>& r) { return r.get() == &s; }))
        active_.push_back(Ref<AudioSource>(&s));
    if (s.channel_ >= 0) {
        // A channel starts unmuted; the source's own mute follows.
        backend_->play(s.channel_, s.clip_, s.loop, s.heardVolume());
        if (s.mute_) backend_->setMute(s.channel_, true);
        s.sentPitch_ = 1.0f;  // a channel starts at the clip's own rate
        sendPitch(s);
    }
    record(s, AudioAction::Play);
}

void Audio::sendPitch(AudioSource& s) {
    // Engines retune every frame; changes too small to hear are not worth a backend call.
    const float p = std::max(0.01f, s.pitch);
    // The comparison is with the last rate sent, not last frame's, so slow drift still gets
    // through: rising by 0.0015 a frame from 1, the pitch 1.0015 is held back and 1.003 is sent.
    if (s.channel_ < 0 || std::fabs(p - s.sentPitch_) < 0.002f) return;
    s.sentPitch_ = p;
    backend_->setPitch(s.channel_, p);
}

void Audio::halt(AudioSource& s, AudioAction why) {
    if (s.channel_ >= 0) {
        // The backend is told while the channel number is still known; only then is the channel
        // freed. position_ is left alone, so time() still tells where the sound ended.
        backend_->stop(s.channel_);
        channels_[s.channel_].reset();
        s.channel_ = -1;
    }
    s.playing_ = false;
    s.paused_ = false;
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [&](const Ref<AudioSource>& r) { return !r || r.get() == &s; }),
                  active_.end());
    record(s, why);
}

void Audio::run(Phase p, const Time& t) {
    if (p != Phase::Audio) return;
    // Sources without a channel (all busy) keep time too, so they end like the others.
    std::vector<Ref<AudioSource>> snap = active_;
    // The loop walks a copy because halt() erases from active_, which would invalidate the
    // iteration.
    for (auto& r : snap) {
        AudioSource* s = r.get();
        if (!s || !s->playing_ || s->paused_ || !s->clip_) continue;
        // Done before the frame check, so a pitch set right after play() reaches the backend in
        // the same frame.
        sendPitch(*s);
        if (s->startFrame_ == t.frameCount) continue;  // started this frame: nothing heard yet
        // Uses the same 0.01 floor as sendPitch(), so a zero or negative pitch still moves
        // forward. At pitch 2 a frame of 0.02 s adds 0.04 s, and a 1 s clip lasts about 25 frames.
        s->position_ += t.unscaledDeltaTime * std::max(0.01f, s->pitch);
        float len = s->clip_->length();
        if (s->position_ < len) continue;
        // fmod keeps the overshoot, so a loop does not drift: 1.03 s into a 1 s clip becomes 0.03.
        // An empty clip has length 0 and ends even when looping.
        if (s->loop && len > 0) s->position_ = std::fmod(s->position_, len);
        else halt(*s, AudioAction::End);
    }
    active_.erase(std::remove_if(active_.begin(), active_.end(), [](const Ref<AudioSource>& r) { return !r; }),
                  active_.end());
    // A channel whose source vanished without being stopped is freed.
    for (int ch = 0; ch < kChannels; ++ch)
        if (channels_[ch].isSet() && !channels_[ch]) {
            // The vanished source never reached halt(), so without this the backend could go on
            // playing a loop that nobody owns.
            backend_->stop(ch);
            channels_[ch].reset();
        }
}

}  // namespace sw
