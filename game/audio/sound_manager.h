// SoundManager_Script: the one sound board every screen plays through.
//
// Its object carries 13 child channels, each with an AudioSource, addressed by child index:
//   0 main-menu music, 1 gameplay music, 2 button click, 3 level fail or complete, 4 typing,
//   5 lifter, 6 coin count-up, 7 whoosh, 8 drill, 9 (not used by code), 10 badge, 11 star,
//   12 applause.
// Each operation acts at once on one channel: optionally puts a clip on it (which restarts it from
// the start of that clip), then plays, stops or mutes it. Loop and volume are the channel's set-up.
//
// Rules of use:
//  - Reach it through SoundManager_Script::instance (a handle that reads empty once the board is
//    removed) and skip the sound when it is empty.
//  - The first board created becomes instance and survives scene loads; a later one removes its
//    own object at creation, so the first board's music goes on without a break.
//  - The channels are looked up once, at creation; a missing channel (no child or no AudioSource)
//    gets one error line then, and the operations on it do nothing.
//  - A clip field the scene left empty skips its operation with one error line.
//  - Main thread only.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"

namespace sw::game {

class SoundManager_Script : public Component {
    SW_COMPONENT(SoundManager_Script)
public:
    static constexpr int kChannelCount = 13;
    // How long the first lifter clip plays before the second one takes over (game time).
    static constexpr float kLiftHandOver = 0.2f;
    // How long the celebration's applause lasts (real time, so a paused game does not hold it).
    static constexpr float kCelebrationSeconds = 4.0f;

    static inline Ref<SoundManager_Script> instance;

    // Set up with the scene. Only the clips the operations put on channels are read by code;
    // the others are scene data.
    std::shared_ptr<AudioClip> mmSound;
    std::shared_ptr<AudioClip> gpSound;
    std::shared_ptr<AudioClip> buttonClick;
    std::shared_ptr<AudioClip> levelFail;
    std::shared_ptr<AudioClip> levelComplete;
    std::shared_ptr<AudioClip> slidingsound;
    std::shared_ptr<AudioClip> whooshAudioClip;
    std::shared_ptr<AudioClip> starsound;
    std::shared_ptr<AudioClip> starcompletesound;
    std::shared_ptr<AudioClip> typingsound;
    std::shared_ptr<AudioClip> first_liftersound;
    std::shared_ptr<AudioClip> second_liftersound;
    std::shared_ptr<AudioClip> coinAddUp;
    std::shared_ptr<AudioClip> driller;
    std::shared_ptr<AudioClip> applause;

    // Music. MM_sound_On also stops the gameplay track, so returning to the menu from a level
    // does not leave the gameplay music playing under the menu music.
    void MM_sound_On();
    void MM_sound_Stop();
    void gp_Sound_Resume();
    void gp_Sound_Stop();
    // Interface effects.
    void buttonClickSound();
    void levelFail_Or_CompleteSound(std::shared_ptr<AudioClip> clip);
    void Stop_levelFail_Or_CompleteSound();
    void TypingSound(bool on);
    void TypingSoundUnmute();
    void LifterSound(bool on);
    void LiftSound();
    void CoinAddUpSound();
    void WhooshSound();
    void DrillerSoundPlay();
    void DrillerSoundStop();
    void BadgeSound();
    void StarSound();
    void ApplauseSound();
    void StopApplauseSound();
    void CelebrationOfModeFunction();

    // The channel's source, or nullptr when it was missing at creation (or is gone since).
    AudioSource* channel(int index) const;

    void awake() override;
    void fields(FieldVisitor& f) override;

private:
    Routine CelebrationForMode();
    void playWithClip(int index, const std::shared_ptr<AudioClip>& clip, const char* clipField);
    void play(int index);
    void stop(int index);

    std::array<Ref<AudioSource>, kChannelCount> channels_{};
};

}  // namespace sw::game
