/*
 * Plays each engine channel by one of three routes through SDL_mixer, chosen in play(). A clip
 * with MIDI data goes to the mixer's single music stream when a soundfont was found; a loop is
 * resampled live by renderLoop; anything else becomes a converted chunk, cached by clip.
 * musicChannel_ records which channel owns the music stream, so volume, pause and stop reach it as
 * well as the plain channel. The voices are shared with the mixer's thread, which reads them in
 * renderLoop. open() has to succeed first, as the channel calls do nothing until then.
 */
#include "platform/desktop/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/log.h"

namespace sw {
namespace {

class MixerAudio : public AudioBackend {
public:
    // Playback is halted before the music and chunks are freed, and the device is closed before
    // the members go, because renderLoop holds pointers into voices_ and the carrier plays
    // straight from carrierPcm_.
    ~MixerAudio() override {
        if (!open_) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [k, m] : tunes_)
            if (m.music) Mix_FreeMusic(m.music);
        if (carrier_) Mix_FreeChunk(carrier_);
        for (auto& [k, c] : chunks_) Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
        // Mix_Quit pairs with the Mix_Init in openMidi, which has already undone it itself when it
        // left midiReady_ false.
        if (midiReady_) Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* name() const override { return "sdl2_mixer"; }

    bool open(int channels, std::string* why) override {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (why) *why = std::string("no audio: ") + SDL_GetError();
            return false;
        }
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            if (why) *why = std::string("no audio device: ") + Mix_GetError();
            // Each failure undoes what was started before it, so open_ stays false and the
            // destructor has nothing to release.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        int freq = 0, chans = 0;
        Uint16 fmt = 0;
        // The device may run at another rate or channel count than asked for, so conversion and
        // loop steps use what the mixer reports.
        Mix_QuerySpec(&freq, &fmt, &chans);
        freq_ = freq;
        format_ = fmt;
        outChannels_ = chans;
        Mix_AllocateChannels(channels);
        state_.assign(static_cast<size_t>(channels), {});
        // Sized once here and not resized later: renderLoop is registered with the address of an
        // element, which a reallocation would leave dangling.
        voices_ = std::vector<Voice>(static_cast<size_t>(channels));
        // Loops are drawn by renderLoop over a silent carrier chunk, so their rate can follow the
        // source's pitch; the carrier only keeps the channel (and its volume) running.
        carrierPcm_.assign(4096 * static_cast<size_t>(std::max(1, outChannels_)), 0);
        // Mix_QuickLoad_RAW does not copy the samples, so carrierPcm_ must stay allocated and
        // unchanged in size as long as the carrier exists. With two output channels it holds 4096
        // * 2 = 8192 values, or 16384 bytes.
        carrier_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(carrierPcm_.data()),
                                     static_cast<Uint32>(carrierPcm_.size() * sizeof(int16_t)));
        open_ = true;
        openMidi();
        return true;
    }

    // Tries the tune first, then the live loop, then the chunk. A tune that fails to load or play
    // falls through to the sample routes, so the clip is still heard.
    void play(int channel, const std::shared_ptr<const AudioClip>& clip, bool loop, float volume) override {
        if (!valid(channel) || !clip) return;
        Ch& s = state_[static_cast<size_t>(channel)];
        s.volume = volume;
        s.clip = clip;
        Mix_Volume(channel, level(s));
        // This channel's earlier tune ends here, since the new clip may take a sample route and
        // would otherwise sound together with it.
        if (channel == musicChannel_) {
            Mix_HaltMusic();
            musicChannel_ = -1;
        }
        if (clip->midi && midiReady_ && playTune(channel, clip, loop)) {
            // The tune sounds on the music stream, so whatever samples the channel was still
            // playing must end.
            Mix_HaltChannel(channel);
            SDL_LockAudio();
            voices_[static_cast<size_t>(channel)].clip.reset();
            SDL_UnlockAudio();
            return;
        }
        // renderLoop writes 16-bit values and indexes the clip's samples, so another device format
        // or an empty clip has to use the chunk route. A loop played there repeats at a fixed
        // rate, as setPitch reaches only the voices.
        if (loop && carrier_ && format_ == AUDIO_S16SYS && clip->sampleCount() > 0) {
            clip->samples();  // a clip rendered at first use renders here, not in the mixer's callback
            SDL_LockAudio();
            Voice& v = voices_[static_cast<size_t>(channel)];
            v.clip = clip;
            v.pos = 0;
            // A 22050 Hz clip on a 44100 Hz device advances 0.5 clip samples per output frame; at
            // pitch 2 that becomes 1.
            v.step = static_cast<double>(clip->sampleRate()) / freq_;
            // Starting a loop resets its pitch, so a caller that wants another one must call
            // setPitch after play.
            v.pitch = 1.0f;
            v.outChannels = outChannels_;
            // Playing a channel drops its effects, so the renderer is registered after the start.
            if (Mix_PlayChannel(channel, carrier_, -1) < 0) Log::error(std::string("audio: ") + Mix_GetError());
            else if (!Mix_RegisterEffect(channel, renderLoop, nullptr, &v))
                Log::error(std::string("audio: ") + Mix_GetError());
            SDL_UnlockAudio();
            return;
        }
        Mix_Chunk* chunk = chunkFor(clip);
        if (!chunk) return;
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) Log::error(std::string("audio: ") + Mix_GetError());
        // Only plays that reach the chunk route are counted, and every 64th of them sweeps the
        // cache.
        if (++plays_ % 64 == 0) prune();
    }
    void stop(int channel) override {
        if (!valid(channel)) return;
        if (channel == musicChannel_) {
            Mix_HaltMusic();
            musicChannel_ = -1;
        }
        Mix_HaltChannel(channel);
        // Letting go of the clip here and in the voice lets its owner's release take effect, after
        // which prune() can drop the chunk.
        state_[static_cast<size_t>(channel)].clip.reset();
        SDL_LockAudio();
        voices_[static_cast<size_t>(channel)].clip.reset();
        SDL_UnlockAudio();
    }
    // Heard only on channels looping through renderLoop. The lower bound keeps the read position
    // moving forward: zero would hold it on one sample, and a negative pitch would drive it below
    // the start of the clip.
    void setPitch(int channel, float pitch) override {
        if (!valid(channel)) return;
        SDL_LockAudio();
        voices_[static_cast<size_t>(channel)].pitch = std::clamp(pitch, 0.01f, 8.0f);
        SDL_UnlockAudio();
    }
    void setPaused(int channel, bool paused) override {
        if (!valid(channel)) return;
        // The music stream has one pause state for the whole mixer, so only the channel that owns
        // the tune may change it.
        if (channel == musicChannel_) paused ? Mix_PauseMusic() : Mix_ResumeMusic();
        if (paused) Mix_Pause(channel);
        else Mix_Resume(channel);
    }
    // The volume is stored even while the channel is muted, when level() still yields 0; unmuting
    // then brings back the latest value. The music stream does not follow channel volumes and
    // needs its own call.
    void setVolume(int channel, float volume) override {
        if (!valid(channel)) return;
        Ch& s = state_[static_cast<size_t>(channel)];
        s.volume = volume;
        Mix_Volume(channel, level(s));
        if (channel == musicChannel_) Mix_VolumeMusic(level(s));
    }
    void setMute(int channel, bool mute) override {
        if (!valid(channel)) return;
        Ch& s = state_[static_cast<size_t>(channel)];
        s.mute = mute;
        Mix_Volume(channel, level(s));
        if (channel == musicChannel_) Mix_VolumeMusic(level(s));
    }
    // A paused channel still counts as playing. Once a tune has ended, musicChannel_ may still
    // name the channel, so the mixer is asked as well before the answer is "midi".
    const char* playback(int channel) const override {
        if (!valid(channel)) return "none";
        if (channel == musicChannel_ && Mix_PlayingMusic()) return "midi";
        return Mix_Playing(channel) ? "samples" : "none";
    }

private:
    struct Ch {
        float volume = 1;
        bool mute = false;
        std::shared_ptr<const AudioClip> clip;  // keeps the chunk's clip known while it plays
    };
    struct Cached {
        // Weak, so the cache does not keep clips alive; it also shows whether the clip at a map
        // key's address is still the one the chunk was made from.
        std::weak_ptr<const AudioClip> owner;
        Mix_Chunk* chunk = nullptr;
    };
    struct Tune {
        std::weak_ptr<const AudioClip> owner;
        Mix_Music* music = nullptr;  // null: this clip's file would not load (said once)
    };

    // The soundfont: SW_SOUNDFONT when set (only that file), else SDL_SOUNDFONTS, else where
    // Debian's General MIDI soundfont packages put theirs. Without one the tunes play from their
    // own rendering.
    void openMidi() {
        std::vector<std::string> candidates;
        // A set but empty variable gives one empty candidate, which is skipped below, so no
        // soundfont is found and the tunes use their rendering.
        if (const char* chosen = SDL_getenv("SW_SOUNDFONT")) {
            candidates.emplace_back(chosen);  // the player's choice only, even when it is missing
        } else {
            if (const char* v = SDL_getenv("SDL_SOUNDFONTS"); v && *v) candidates.emplace_back(v);
            for (const char* p : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                  "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3"})
                candidates.emplace_back(p);
        }
        std::string font;
        for (const std::string& c : candidates)
            if (SDL_RWops* f = c.empty() ? nullptr : SDL_RWFromFile(c.c_str(), "rb")) {
                SDL_RWclose(f);
                font = c;
                break;
            }
        // Mix_Init returns a mask of the formats that are ready, so the MIDI bit is tested rather
        // than the whole value.
        const bool synth = (Mix_Init(MIX_INIT_MID) & MIX_INIT_MID) != 0;
        if (font.empty() || !synth) {
            Log::info(std::string("audio: ") +
                      (synth ? "no General MIDI soundfont found" : "no MIDI synthesiser in the mixer") +
                      "; the tunes play from the game's own rendering");
            if (synth) Mix_Quit();
            return;
        }
        Mix_SetSoundFonts(font.c_str());
        midiReady_ = true;
        Log::info("audio: tunes through the soundfont " + font);
    }

    // Returns false when the clip must be played from samples instead. A failed load stays in the
    // map as a null music, so later plays skip the loading and the log line. Repeat counts differ
    // from those of channels: here 1 means once, where Mix_PlayChannel takes 0.
    bool playTune(int channel, const std::shared_ptr<const AudioClip>& clip, bool loop) {
        Tune& t = tunes_[clip.get()];
        if (t.owner.lock() != clip) {  // first time, or an old clip at the same address
            if (t.music) Mix_FreeMusic(t.music);
            t = {clip, nullptr};
            // The stream reads the clip's own MIDI bytes without copying them. The final 1 in the
            // load call hands the stream to the mixer, which closes it, so it is not closed here.
            SDL_RWops* rw = SDL_RWFromConstMem(clip->midi->data(), static_cast<int>(clip->midi->size()));
            t.music = rw ? Mix_LoadMUSType_RW(rw, MUS_MID, 1) : nullptr;
            if (!t.music)
                Log::error("audio: the tune " + clip->name + " would not load (" + Mix_GetError() +
                           "); it plays from its own rendering");
        }
        if (!t.music) return false;
        // One tune plays at a time: a tune started on another channel takes over from this one.
        if (Mix_PlayMusic(t.music, loop ? -1 : 1) != 0) {
            Log::error("audio: the tune " + clip->name + " would not play (" + Mix_GetError() + ")");
            return false;
        }
        // The previous owner gives up its clip only after the new tune has started; if the start
        // fails, its state is left as it was.
        if (musicChannel_ >= 0 && musicChannel_ != channel) state_[static_cast<size_t>(musicChannel_)].clip.reset();
        musicChannel_ = channel;
        // There is one music volume, so it is set anew from the channel that now owns the stream.
        Mix_VolumeMusic(level(state_[static_cast<size_t>(channel)]));
        return true;
    }

    // A looping clip played at a variable rate; touched by the main thread only under SDL_LockAudio.
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double pos = 0;   // in clip samples
        double step = 1;  // clip samples per device frame at pitch 1
        float pitch = 1;
        int outChannels = 2;
    };

    // Runs on the mixer's thread before the channel's volume is applied: writes the clip,
    // linearly interpolated, over the silent carrier.
    static void renderLoop(int, void* stream, int len, void* udata) {
        auto* v = static_cast<Voice*>(udata);
        auto* out = static_cast<int16_t*>(stream);
        const int chans = std::max(1, v->outChannels);
        // The length is in bytes: 4096 bytes of 16-bit stereo are 4096 / 2 / 2 = 1024 frames.
        const int frames = len / static_cast<int>(sizeof(int16_t)) / chans;
        // A voice without a clip writes silence, which covers a callback on a channel whose clip
        // has been dropped.
        if (!v->clip) {
            std::fill(out, out + static_cast<ptrdiff_t>(frames) * chans, int16_t{0});
            return;
        }
        const std::vector<float>& src = v->clip->samples();
        const double n = static_cast<double>(src.size());
        const double step = v->step * static_cast<double>(v->pitch);
        double pos = v->pos;
        for (int f = 0; f < frames; ++f) {
            const size_t i = static_cast<size_t>(pos);
            // The last sample blends towards the first, so the loop has no step at its seam.
            const size_t j = i + 1 < src.size() ? i + 1 : 0;
            const float frac = static_cast<float>(pos - static_cast<double>(i));
            // At position 2.25 this takes sample 2 plus a quarter of the difference to sample 3.
            const float x = src[i] + (src[j] - src[i]) * frac;
            // Clamping comes before scaling because a value such as 1.2 would give 39321, beyond
            // the 16-bit range. The clip is mono, so the same value goes to every output channel.
            const auto sample = static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
            for (int c = 0; c < chans; ++c) out[f * chans + c] = sample;
            pos += step;
            // One step can pass the end more than once in a very short clip, so fmod is used
            // instead of one subtraction: with 3 samples, position 2 and step 4 give 6, which
            // wraps to 0. This keeps the index within the clip on the next frame.
            if (pos >= n) pos = std::fmod(pos, n);
        }
        // The position carries over to the next callback, so the loop continues smoothly and does
        // not depend on the carrier's length.
        v->pos = pos;
    }

    // The gate for every public channel call: it fails before open() has succeeded and for channel
    // numbers outside the allocated range.
    bool valid(int channel) const { return open_ && channel >= 0 && channel < static_cast<int>(state_.size()); }
    // Maps 0..1 onto the mixer's 0..128, rounding to the nearest step: 0.7 gives 89.6 + 0.5 =
    // 90.1, so 90. Values outside the range are clamped first.
    static int level(const Ch& s) {
        return s.mute ? 0 : static_cast<int>(std::clamp(s.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
    }

    // Converts the clip's 16-bit mono samples to the device's format, rate and channels.
    Mix_Chunk* chunkFor(const std::shared_ptr<const AudioClip>& clip) {
        auto it = chunks_.find(clip.get());
        if (it != chunks_.end()) {
            // The address alone does not identify a clip, since a new one can be allocated where
            // an old one was; the weak owner settles it.
            if (it->second.owner.lock() == clip) return it->second.chunk;
            Mix_FreeChunk(it->second.chunk);  // an old clip at the same address, no longer playing
            chunks_.erase(it);
        }
        std::vector<int16_t> pcm = clip->toInt16();
        // An empty clip becomes a single silent sample, so the conversion and the chunk have some
        // data to work on.
        if (pcm.empty()) pcm.push_back(0);
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate(), format_, static_cast<Uint8>(outChannels_),
                              freq_) < 0) {
            Log::error(std::string("audio: cannot convert clip ") + clip->name + ": " + SDL_GetError());
            return nullptr;
        }
        int bytes = static_cast<int>(pcm.size() * sizeof(int16_t));
        // SDL converts in place, so the buffer must hold the largest intermediate size, which
        // len_mult gives. Going from 22050 Hz mono to 44100 Hz stereo, 2000 bytes grow to about
        // 8000.
        cvt.len = bytes;
        cvt.buf = static_cast<Uint8*>(
            SDL_malloc(static_cast<size_t>(bytes) * static_cast<size_t>(std::max(1, cvt.len_mult))));
        if (!cvt.buf) return nullptr;
        SDL_memcpy(cvt.buf, pcm.data(), static_cast<size_t>(bytes));
        if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
            SDL_free(cvt.buf);
            Log::error(std::string("audio: cannot convert clip ") + clip->name);
            return nullptr;
        }
        // The chunk is assembled by hand from SDL_malloc memory, and allocated = 1 tells
        // Mix_FreeChunk to free the sample buffer along with it. From here on the chunk owns
        // cvt.buf.
        auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
        if (!chunk) {
            SDL_free(cvt.buf);
            return nullptr;
        }
        chunk->allocated = 1;
        chunk->abuf = cvt.buf;
        // len_cvt is set by the conversion, so without one the original byte count is the length.
        chunk->alen = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : bytes);
        // Full chunk volume leaves loudness to the channel, which matters because one cached chunk
        // can play on several channels at different volumes.
        chunk->volume = MIX_MAX_VOLUME;
        chunks_[clip.get()] = {clip, chunk};
        return chunk;
    }

    // Frees chunks of clips that are gone and not on any channel.
    void prune() {
        for (auto it = chunks_.begin(); it != chunks_.end();) {
            bool inUse = false;
            // A channel's state keeps its clip after a one-shot has ended, so matching the clip is
            // not enough and the mixer is asked too. That held clip also keeps the owner from
            // expiring, so the chunk stays until the channel is stopped or given another clip.
            for (size_t c = 0; c < state_.size(); ++c)
                if (state_[c].clip.get() == it->first && Mix_Playing(static_cast<int>(c))) inUse = true;
            if (!inUse && it->second.owner.expired()) {
                Mix_FreeChunk(it->second.chunk);
                it = chunks_.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool open_ = false;
    int freq_ = 44100;
    Uint16 format_ = AUDIO_S16SYS;
    int outChannels_ = 2;
    std::vector<Ch> state_;
    std::vector<Voice> voices_;
    std::map<const AudioClip*, Tune> tunes_;
    bool midiReady_ = false;
    // -1 while no channel owns the music stream; it changes only in play, stop and playTune.
    int musicChannel_ = -1;
    std::vector<int16_t> carrierPcm_;
    Mix_Chunk* carrier_ = nullptr;
    std::map<const AudioClip*, Cached> chunks_;
    int64_t plays_ = 0;
};

}  // namespace

// The backend comes back unopened, and its channel calls are ignored until the caller's open()
// succeeds.
std::unique_ptr<AudioBackend> makeMixerAudio() { return std::make_unique<MixerAudio>(); }

}  // namespace sw
