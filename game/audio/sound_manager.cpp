/*
 * Turns named sound events into a play, stop or mute on one of a fixed set of audio channels,
 * found by child position when the board wakes. Operations that put a clip on a channel go through
 * playWithClip, the others mostly through play and stop, and they reach the source through
 * channel, whose null result makes the call do nothing. Two effects run over time: the lifter
 * passes from one clip to the next by a keyed invoke, and the celebration is a routine that ends
 * its own applause.
 */
#include "game/audio/sound_manager.h"

#include "platform/engine/log.h"

namespace sw::game {
namespace {
// LifterSound schedules and cancels under this one key; if the two differed, switching off would
// leave the hand-over pending.
constexpr const char* kLiftSoundKey = "LiftSound";
}  // namespace

void SoundManager_Script::awake() {
    // The handle reads empty after the first board is removed, so a board created after that can
    // take its place.
    if (instance && instance.get() != this) {
        // A board brought by a later scene: the first one keeps playing.
        engine().destroy(&gameObject());
        // Leaving here keeps channels_ empty, so an operation called on this extra board does
        // nothing.
        return;
    }
    instance = this;
    engine().dontDestroyOnLoad(&gameObject());

    // Looked up once: the operations run often (every arm press) and must not search the tree.
    for (int i = 0; i < kChannelCount; ++i) {
        // The child's position is its channel number, so reordering the children in the scene
        // gives their sources to other operations.
        GameObject* child = gameObject().child(i);
        AudioSource* source = child ? child->getComponent<AudioSource>() : nullptr;
        channels_[static_cast<size_t>(i)] = source;
        if (!source)
            Log::error("SoundManager_Script: channel " + std::to_string(i) +
                       (child ? " has no AudioSource" : " is missing") + "; its sounds are skipped");
    }
}

AudioSource* SoundManager_Script::channel(int index) const {
    if (index < 0 || index >= kChannelCount) return nullptr;
    return channels_[static_cast<size_t>(index)].get();
}

void SoundManager_Script::play(int index) {
    if (AudioSource* s = channel(index)) s->play();
}

void SoundManager_Script::stop(int index) {
    if (AudioSource* s = channel(index)) s->stop();
}

// The channel is tested before the clip, so a missing channel adds nothing to the line awake
// logged, while an empty clip logs at each call. That return comes before the source is touched,
// so whatever the channel was playing goes on.
void SoundManager_Script::playWithClip(int index, const std::shared_ptr<AudioClip>& clip, const char* clipField) {
    AudioSource* s = channel(index);
    if (!s) return;
    if (!clip) {
        Log::error(std::string("SoundManager_Script: no clip in ") + clipField + "; sound skipped");
        return;
    }
    // Putting the clip on again (even the same one) must restart it, as play() does.
    s->setClip(clip);
    s->play();
}

void SoundManager_Script::MM_sound_On() {
    stop(1);
    play(0);
}
void SoundManager_Script::MM_sound_Stop() { stop(0); }
// Leaves channel 0 alone: the menu track keeps sounding under this one unless MM_sound_Stop is
// called too.
void SoundManager_Script::gp_Sound_Resume() { play(1); }
void SoundManager_Script::gp_Sound_Stop() { stop(1); }

void SoundManager_Script::buttonClickSound() { playWithClip(2, buttonClick, "buttonClick"); }

void SoundManager_Script::levelFail_Or_CompleteSound(std::shared_ptr<AudioClip> clip) {
    playWithClip(3, clip, "the clip passed");
}
void SoundManager_Script::Stop_levelFail_Or_CompleteSound() { stop(3); }

void SoundManager_Script::TypingSound(bool on) {
    if (on) {
        Log::info("mute faslse");
        playWithClip(4, typingsound, "typingsound");
    } else {
        Log::info("mute true");
        // Muted rather than stopped: the typing loop keeps its place while silent.
        if (AudioSource* s = channel(4)) s->setMute(true);
    }
}

void SoundManager_Script::TypingSoundUnmute() {
    if (AudioSource* s = channel(4)) s->setMute(false);
}

void SoundManager_Script::LifterSound(bool on) {
    if (on) {
        Log::info("mute false");
        playWithClip(5, first_liftersound, "first_liftersound");
        // Earlier hand-overs stay scheduled: quick presses restart the second clip once each.
        invoke(
            kLiftSoundKey, [this] { LiftSound(); }, kLiftHandOver);
    } else {
        // Cancelled as well as stopped: released 0.1 s after the press, the hand-over due at 0.2 s
        // would otherwise start channel 5 again.
        cancelInvoke(kLiftSoundKey);
        stop(5);
    }
}

void SoundManager_Script::LiftSound() { playWithClip(5, second_liftersound, "second_liftersound"); }
void SoundManager_Script::CoinAddUpSound() { playWithClip(6, coinAddUp, "coinAddUp"); }
void SoundManager_Script::WhooshSound() { playWithClip(7, whooshAudioClip, "whooshAudioClip"); }
void SoundManager_Script::DrillerSoundPlay() { playWithClip(8, driller, "driller"); }
void SoundManager_Script::DrillerSoundStop() { stop(8); }
// Plays the clip the source already carries, as StarSound does; no clip field is read, so an empty
// one is not reported here.
void SoundManager_Script::BadgeSound() { play(10); }
void SoundManager_Script::StarSound() { play(11); }
void SoundManager_Script::ApplauseSound() { playWithClip(12, applause, "applause"); }
void SoundManager_Script::StopApplauseSound() { stop(12); }

void SoundManager_Script::CelebrationOfModeFunction() { startRoutine(CelebrationForMode()); }

Routine SoundManager_Script::CelebrationForMode() {
    ApplauseSound();
    co_await Wait::realSeconds(kCelebrationSeconds);
    StopApplauseSound();
}

void SoundManager_Script::fields(FieldVisitor& f) {
    // Clips are assets, not scene objects: the driver sees their names.
    auto clipName = [&f](const char* name, const std::shared_ptr<AudioClip>& clip) {
        // The visitor takes a string by mutable reference, so it gets a local copy: writing to it
        // changes neither the clip nor its name. An empty field shows as an empty string.
        std::string n = clip ? clip->name : std::string();
        f(name, n);
    };
    clipName("mmSound", mmSound);
    clipName("gpSound", gpSound);
    clipName("buttonClick", buttonClick);
    clipName("levelFail", levelFail);
    clipName("levelComplete", levelComplete);
    clipName("slidingsound", slidingsound);
    clipName("whooshAudioClip", whooshAudioClip);
    clipName("starsound", starsound);
    clipName("starcompletesound", starcompletesound);
    clipName("typingsound", typingsound);
    clipName("first_liftersound", first_liftersound);
    clipName("second_liftersound", second_liftersound);
    clipName("coinAddUp", coinAddUp);
    clipName("driller", driller);
    clipName("applause", applause);
}

}  // namespace sw::game
