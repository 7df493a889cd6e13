// Sound: audio clips (shared assets made in code), the AudioSource component, and the Audio
// module that keeps playback time and hands channels to a backend (the null twin headless,
// the mixer on the desktop).
//
// Rules of use:
//  - Playback runs in real time: a game paused at time scale 0 still plays its sounds. A
//    non-looping source stops being "playing" once its clip's length, divided by its pitch, has
//    passed (counted from the frame after play()). Looping sources play until stopped.
//  - pitch is the playback rate: it scales the timing, and a looping source's sound follows it
//    on the backend as it changes (one-shot clips play at the rate they were started with).
//  - play() always restarts from the beginning; setClip() with another clip stops the source.
//    Mute keeps the source playing silently. A source that is disabled, deactivated or removed
//    stops. play() on a source that is not active and enabled does nothing (one error line).
//  - Every source that plays holds one backend channel; kChannels of them play at once. Beyond
//    that the source still counts as playing, silently, with one error line.
//  - Every source belongs to a group (music or effects, effects unless set); the backend hears
//    the source's volume times its group's gain (setGroupGain), so a player's volume settings
//    scale whole groups without touching what each source asked for.
//  - The module records every request (source path, clip, action, real time) for tests and the
//    driver, whatever the backend. Main thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {

// ---- clips -------------------------------------------------------------------------------------

enum class Wave { Sine, Square, Triangle, Saw };

// Attack, decay, sustain level, release (seconds, level 0..1) over the whole sound.
struct Envelope {
    float attack = 0.01f;
    float decay = 0.05f;
    float sustain = 0.8f;
    float release = 0.05f;
    float at(float t, float length) const;  // gain 0..1
};

// Mono samples in -1..1.
//
// A clip may be given a renderer instead of samples, with the number of samples it makes: the
// samples are rendered at their first use, so a song that is never heard as samples (a headless
// run, a backend that plays the clip's MIDI) is never rendered. The length is known at once. The
// first use may come from any thread (a backend's mixer): it renders once.
class AudioClip {
public:
    AudioClip(std::string clipName, int sampleRate, std::vector<float> samples);
    // `render` must make `count` samples; more are cut and fewer padded with silence.
    AudioClip(std::string clipName, int sampleRate, size_t count, std::function<std::vector<float>()> render);
    std::string name;
    // The same sound as a Standard MIDI File, for a backend with a General MIDI synthesiser; the
    // samples stand in for it everywhere else and give the clip its length.
    std::shared_ptr<const std::vector<uint8_t>> midi;

    int sampleRate() const { return rate_; }
    int channels() const { return 1; }
    const std::vector<float>& samples() const {
        if (render_) std::call_once(*rendered_, [this] { renderNow(); });
        return samples_;
    }
    int sampleCount() const { return static_cast<int>(count_); }
    float length() const { return rate_ > 0 ? static_cast<float>(count_) / static_cast<float>(rate_) : 0.0f; }
    std::vector<int16_t> toInt16() const;
    float peak() const;  // largest absolute sample
    float rms() const;

    static constexpr int kDefaultRate = 22050;
    static std::shared_ptr<AudioClip> fromInt16(std::string clipName, int sampleRate, const std::vector<int16_t>& pcm);
    // A PCM WAV file (8 or 16 bit, mono or stereo, mixed down to mono); empty with the reason
    // when the file cannot be read or is not such a file.
    static std::shared_ptr<AudioClip> loadWav(const std::string& path, std::string clipName, std::string* why);
    // Writes the clip as a 16-bit mono WAV file.
    bool saveWav(const std::string& path, std::string* why) const;
    // Generators; durations are clamped into 1 ms..60 s, amplitude into 0..1.
    static std::shared_ptr<AudioClip> tone(std::string clipName, float frequency, float seconds, Envelope env = {},
                                           Wave wave = Wave::Sine, float amplitude = 0.5f, int rate = kDefaultRate);
    static std::shared_ptr<AudioClip> click(std::string clipName, float seconds = 0.03f, float frequency = 1800.0f,
                                            int rate = kDefaultRate);
    static std::shared_ptr<AudioClip> noiseBurst(std::string clipName, float seconds, uint64_t seed = 1,
                                                 float amplitude = 0.4f, int rate = kDefaultRate);
    // Frequency sweeping from f0 to f1 (exponentially).
    static std::shared_ptr<AudioClip> chirp(std::string clipName, float f0, float f1, float seconds,
                                            float amplitude = 0.5f, int rate = kDefaultRate);
    // A loop of notes, each `noteSeconds` long, given as semitones from A4 (440 Hz); a note of
    // kRest is silence. The clip ends where the pattern starts again, so it loops seamlessly.
    static constexpr int kRest = -1000;
    static std::shared_ptr<AudioClip> musicLoop(std::string clipName, const std::vector<int>& semitones,
                                                float noteSeconds = 0.25f, Wave wave = Wave::Triangle,
                                                float amplitude = 0.35f, int rate = kDefaultRate);

private:
    void renderNow() const;
    int rate_;
    size_t count_;
    mutable std::vector<float> samples_;
    std::function<std::vector<float>()> render_;
    std::unique_ptr<std::once_flag> rendered_;
};

// ---- backend -----------------------------------------------------------------------------------

// Channels are numbered 0..channels-1 and handed out by the Audio module.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // False with the reason when there is no sound device; the game then runs muted.
    virtual bool open(int channels, std::string* why) = 0;
    virtual void play(int channel, const std::shared_ptr<const AudioClip>& clip, bool loop, float volume) = 0;
    virtual void stop(int channel) = 0;
    virtual void setPaused(int channel, bool paused) = 0;
    virtual void setVolume(int channel, float volume) = 0;
    virtual void setMute(int channel, bool mute) = 0;
    // How the channel is heard: "midi" (the clip's MIDI file through a synthesiser), "samples",
    // or "none" (nothing plays on it, or nothing is heard at all).
    virtual const char* playback(int channel) const {
        (void)channel;
        return "none";
    }
    // Playback rate of a looping channel; a backend that cannot change it plays at 1.
    virtual void setPitch(int channel, float pitch) {
        (void)channel;
        (void)pitch;
    }
};

// Plays nothing; keeps the calls it got, for tests.
class NullAudioBackend : public AudioBackend {
public:
    enum class Op { Play, Stop, Pause, Resume, Volume, Mute, Unmute, Pitch };
    struct Call {
        Op op;
        int channel;
        std::string clip;  // Play only
        bool loop = false;
        float volume = 1;  // Volume; the rate for Pitch
    };
    const char* name() const override { return "null"; }
    bool open(int channels, std::string*) override {
        channels_ = channels;
        return true;
    }
    void play(int channel, const std::shared_ptr<const AudioClip>& clip, bool loop, float volume) override;
    void stop(int channel) override { record({Op::Stop, channel, {}, false, 0}); }
    void setPaused(int channel, bool paused) override {
        record({paused ? Op::Pause : Op::Resume, channel, {}, false, 0});
    }
    void setVolume(int channel, float volume) override { record({Op::Volume, channel, {}, false, volume}); }
    void setMute(int channel, bool mute) override { record({mute ? Op::Mute : Op::Unmute, channel, {}, false, 0}); }
    void setPitch(int channel, float pitch) override { record({Op::Pitch, channel, {}, false, pitch}); }
    // The latest calls, oldest first: at most kKeptCalls (a run without a sound card plays on this
    // twin for hours, and machines set their volume every frame).
    static constexpr size_t kKeptCalls = 1024;
    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    int channels() const { return channels_; }

private:
    void record(Call c) {
        if (calls_.size() >= kKeptCalls) calls_.erase(calls_.begin(), calls_.begin() + kKeptCalls / 2);
        calls_.push_back(std::move(c));
    }
    std::vector<Call> calls_;
    int channels_ = 0;
};

// ---- source ------------------------------------------------------------------------------------

enum class AudioGroup { Music, Effects };

class AudioSource : public Component {
    SW_COMPONENT(AudioSource)
    AudioSource() = default;
    explicit AudioSource(std::shared_ptr<AudioClip> c) : clip_(std::move(c)) {}
    AudioSource(const AudioSource& o);  // set-up copied, never the playback

    bool loop = false;
    bool playOnAwake = false;  // plays whenever it is enabled
    float pitch = 1.0f;        // playback rate, 0.01 and up
    AudioGroup group = AudioGroup::Effects;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void setClip(std::shared_ptr<AudioClip> c);  // another clip stops the source
    float volume() const { return volume_; }
    void setVolume(float v);  // 0..1
    // What the backend hears: volume times the group's gain.
    float heardVolume() const;
    bool mute() const { return mute_; }
    void setMute(bool m);

    void play();  // from the start; needs a clip (else one error line)
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    float time() const { return position_; }  // seconds into the clip
    // How it is heard, as the backend says: "midi", "samples" or "none" (AudioBackend::playback).
    std::string playback() const;

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class Audio;
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool playing_ = false;
    bool paused_ = false;
    float position_ = 0;
    int64_t startFrame_ = -1;
    int channel_ = -1;
    float sentPitch_ = 1.0f;  // the rate the backend last heard for this source's channel
};

// ---- module ------------------------------------------------------------------------------------

enum class AudioAction { Play, Stop, Pause, Resume, Mute, Unmute, Volume, End };
const char* audioActionName(AudioAction a);

struct AudioEvent {
    std::string source;  // the source object's path
    std::string clip;
    AudioAction action;
    double time;  // real time
};

class Audio : public EngineModule {
public:
    static constexpr int kChannels = 32;
    static constexpr size_t kHistory = 4096;

    explicit Audio(Engine& e);
    ~Audio() override;

    // Opens the backend; when it cannot open, one error line and the null twin stays (muted run).
    bool setBackend(std::unique_ptr<AudioBackend> b);
    AudioBackend& backend() { return *backend_; }
    NullAudioBackend* nullBackend();  // when the null twin is in use

    // The newest kHistory requests, oldest first.
    const std::deque<AudioEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    int playingCount() const;
    int channelsInUse() const;
    // 0..1 for every source of the group; the change reaches sources playing now at once.
    void setGroupGain(AudioGroup g, float gain);
    float groupGain(AudioGroup g) const { return gains_[static_cast<int>(g)]; }

    void run(Phase p, const Time& t) override;

private:
    friend class AudioSource;
    void start(AudioSource& s);
    void halt(AudioSource& s, AudioAction why);  // stop or natural end
    void record(const AudioSource& s, AudioAction a);
    int takeChannel(AudioSource& s);
    void sendPitch(AudioSource& s);

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<Ref<AudioSource>> channels_;  // owner of each channel, empty when free
    std::vector<Ref<AudioSource>> active_;    // playing or paused, in start order
    std::deque<AudioEvent> events_;
    float gains_[2] = {1.0f, 1.0f};
};

}  // namespace sw
