// The sound board: channels, the lifter hand-over and its cancel, the celebration's real-time
// wait, the typing mute, duplicates, and a board with channels missing.
#include <gtest/gtest.h>

#include "game/audio/sound_board_setup.h"
#include "game/audio/sound_manager.h"
#include "platform/engine/audio.h"
#include "platform/engine/log.h"

using namespace sw;
using namespace sw::game;

namespace {

// Each test gets its own engine, but the log and SoundManager_Script::instance are static. An
// instance left from an earlier test would make the next board count as a duplicate, so both are
// cleared first.
struct SoundBoardTest : ::testing::Test {
    SoundBoardTest() {
        Log::setEcho(false);
        Log::clear();
        SoundManager_Script::instance.reset();
    }
    Engine e{EngineConfig{"", 1, false}};

    SoundManager_Script* build() {
        GameObject* board = buildSoundBoard(e);
        return board->getComponent<SoundManager_Script>();
    }
    // Each frame advances 1/60 s, so 60 frames are one second. The waits in the tests below are
    // worked out from this.
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0 / 60.0);
    }
};

}  // namespace

TEST_F(SoundBoardTest, BuiltBoardHasThirteenAudibleChannelsAndBecomesInstance) {
    SoundManager_Script* sm = build();
    ASSERT_NE(sm, nullptr);
    EXPECT_EQ(SoundManager_Script::instance.get(), sm);
    EXPECT_EQ(sm->gameObject().name, "SoundManager_Script");
    ASSERT_EQ(sm->gameObject().childCount(), SoundManager_Script::kChannelCount);
    for (int i = 0; i < SoundManager_Script::kChannelCount; ++i) {
        AudioSource* s = sm->channel(i);
        ASSERT_NE(s, nullptr) << i;
        // Channel i is the child at index i, so the order of the children has to match
        // kSoundChannelNames.
        EXPECT_EQ(sm->gameObject().child(i)->name, kSoundChannelNames[static_cast<size_t>(i)]);
        ASSERT_TRUE(s->clip()) << "channel " << i << " has no clip of its own";
        EXPECT_GT(s->clip()->rms(), 0.01f) << "channel " << i << " clip is silent";
    }
    // Takes the clip fields by address, so the loop checks the board's own members without copying
    // them.
    for (const auto* clip : {&sm->buttonClick, &sm->typingsound, &sm->first_liftersound, &sm->second_liftersound,
                             &sm->coinAddUp, &sm->whooshAudioClip, &sm->driller, &sm->applause, &sm->levelFail,
                             &sm->starcompletesound, &sm->slidingsound}) {
        ASSERT_TRUE(*clip);
        EXPECT_GT((*clip)->peak(), 0.05f) << (*clip)->name;
    }
    EXPECT_EQ(Log::count("", true), 0);
}

TEST_F(SoundBoardTest, LifterHandsOverToSecondClipAfterPointTwoGameSeconds) {
    SoundManager_Script* sm = build();
    AudioSource* lifter = sm->channel(5);
    sm->LifterSound(true);
    EXPECT_EQ(Log::count("mute false"), 1);
    EXPECT_EQ(lifter->clip(), sm->first_liftersound);
    EXPECT_TRUE(lifter->isPlaying());

    frames(11);  // 0.183 s
    EXPECT_EQ(lifter->clip(), sm->first_liftersound);
    // A paused game holds the hand-over back.
    e.setTimeScale(0);
    // Half a second of real time, longer than the whole hand-over delay, so a wait on real time
    // would already have switched clips.
    frames(30);
    EXPECT_EQ(lifter->clip(), sm->first_liftersound);
    e.setTimeScale(1);
    frames(2);  // 0.217 s of game time
    EXPECT_EQ(lifter->clip(), sm->second_liftersound);
    EXPECT_TRUE(lifter->isPlaying());
}

TEST_F(SoundBoardTest, LifterReleasedWithinPointTwoSecondsNeverStartsSecondClip) {
    SoundManager_Script* sm = build();
    AudioSource* lifter = sm->channel(5);
    sm->LifterSound(true);
    // The presses come at 0 s and 0.05 s, so their hand-overs are due at 0.2 s and 0.25 s. The
    // release at 0.1 s has to cancel both.
    frames(3);
    sm->LifterSound(true);  // a second quick press schedules a second hand-over
    frames(3);
    sm->LifterSound(false);
    EXPECT_FALSE(lifter->isPlaying());
    // Runs on to 0.6 s, past both due times.
    frames(30);
    EXPECT_FALSE(lifter->isPlaying());
    // The clip is checked as well as the silence, since a late hand-over would have put the second
    // clip in place.
    EXPECT_EQ(lifter->clip(), sm->first_liftersound);
}

TEST_F(SoundBoardTest, TypingOffMutesAndOnlyUnmuteMakesItHeardAgain) {
    SoundManager_Script* sm = build();
    AudioSource* typing = sm->channel(4);
    sm->TypingSound(false);
    EXPECT_EQ(Log::count("mute true"), 1);
    sm->TypingSound(true);
    // The log text is matched exactly as the sound manager writes it, so the spelling here has to
    // stay in step with it.
    EXPECT_EQ(Log::count("mute faslse"), 1);
    EXPECT_EQ(typing->clip(), sm->typingsound);
    EXPECT_TRUE(typing->isPlaying());
    // TypingSound(true) sets the clip and starts it but leaves the mute on, so the source plays
    // unheard.
    EXPECT_TRUE(typing->mute());
    sm->TypingSoundUnmute();
    EXPECT_FALSE(typing->mute());
    // Unmuting leaves playback running; no new TypingSound call is needed.
    EXPECT_TRUE(typing->isPlaying());
}

TEST_F(SoundBoardTest, CelebrationCountsRealTimeAndSecondCallRestartsApplause) {
    SoundManager_Script* sm = build();
    AudioSource* applause = sm->channel(12);
    e.setTimeScale(0);  // paused: the 4 s are real time
    // With the time scale at 0, a wait on game time would never end, so the stop seen below must
    // come from a real-time wait.
    sm->CelebrationOfModeFunction();
    EXPECT_TRUE(applause->isPlaying());
    frames(120);  // 2 s
    sm->CelebrationOfModeFunction();
    EXPECT_LT(applause->time(), 0.05f) << "the second call restarts the applause";
    frames(115);  // 3.92 s after the first call
    EXPECT_TRUE(applause->isPlaying());
    // The second call's own 4 s would end at 6 s. A stop by 4.08 s shows that the second call does
    // not cancel the first routine, which cuts the restarted applause short.
    frames(10);  // 4.08 s: the first routine stops it
    EXPECT_FALSE(applause->isPlaying());
}

TEST_F(SoundBoardTest, MenuMusicStopsGameplayMusic) {
    SoundManager_Script* sm = build();
    // Gameplay music is started first, so that there is something for MM_sound_On to stop.
    sm->gp_Sound_Resume();
    EXPECT_TRUE(sm->channel(1)->isPlaying());
    sm->MM_sound_On();
    EXPECT_TRUE(sm->channel(0)->isPlaying());
    EXPECT_FALSE(sm->channel(1)->isPlaying());
    sm->MM_sound_Stop();
    EXPECT_FALSE(sm->channel(0)->isPlaying());
}

TEST_F(SoundBoardTest, SecondBoardRemovesItselfAndMusicGoesOn) {
    SoundManager_Script* first = build();
    first->MM_sound_On();
    frames(2);
    // A Ref, so that the duplicate's removal in the next frame can be seen without touching a
    // destroyed object.
    Ref<GameObject> second(buildSoundBoard(e));
    EXPECT_EQ(SoundManager_Script::instance.get(), first);
    frames(1);
    EXPECT_FALSE(second) << "the duplicate board is removed";
    EXPECT_EQ(SoundManager_Script::instance.get(), first);
    EXPECT_TRUE(first->channel(0)->isPlaying());

    // The survivor keeps its board across a scene load.
    e.registerScene("Next", [](Engine&) {});
    // The scene's setup function is empty and builds no board, so the one found afterwards can
    // only be the survivor.
    e.loadScene("Next");
    frames(2);
    EXPECT_EQ(SoundManager_Script::instance.get(), first);
    EXPECT_TRUE(first->channel(0)->isPlaying());
}

TEST_F(SoundBoardTest, MissingChannelsAreSkippedWithOneErrorLineEach) {
    const Log::Expected provoked(
        {"SoundManager_Script: channel 12 is missing", "SoundManager_Script: channel 7 has no AudioSource"});
    // Children 0..11 only (12 missing), and child 7 without an audio source.
    GameObject* board = e.createObject("SoundManager_Script");
    auto clip = AudioClip::tone("t", 440.0f, 0.5f);
    for (int i = 0; i < 12; ++i) {
        GameObject* ch = e.createObject("ch" + std::to_string(i), board);
        // Child 7 exists but has no source, while child 12 does not exist at all. These are two
        // separate cases with different error lines.
        if (i != 7) ch->addComponent<AudioSource>(clip);
    }
    // Added after the children, because the channels are looked up while the component is being
    // added: both errors are counted below before any frame has run.
    auto* sm = board->addComponent<SoundManager_Script>();
    EXPECT_EQ(Log::count("channel 7", true), 1);
    EXPECT_EQ(Log::count("channel 12", true), 1);
    EXPECT_EQ(Log::count("", true), 2);
    EXPECT_EQ(sm->channel(7), nullptr);
    EXPECT_EQ(sm->channel(12), nullptr);

    // A board put together by hand has no clips in its fields. Without these, the calls below
    // could log empty-clip errors and spoil the count of two.
    sm->whooshAudioClip = clip;
    sm->applause = clip;
    sm->buttonClick = clip;
    sm->WhooshSound();
    sm->ApplauseSound();
    sm->StopApplauseSound();
    sm->CelebrationOfModeFunction();
    // 300 frames are 5 s, past the celebration's 4 s wait, so its delayed stop also meets the
    // missing channel 12.
    frames(300);
    EXPECT_EQ(Log::count("", true), 2) << "operations on a missing channel stay quiet";
    sm->buttonClickSound();
    // The gaps do not disable the board: a channel that is present still plays.
    EXPECT_TRUE(sm->channel(2)->isPlaying());
}

TEST_F(SoundBoardTest, EmptyClipFieldSkipsTheSoundWithOneErrorLine) {
    const Log::Expected provoked("SoundManager_Script: no clip in coinAddUp; sound skipped");
    SoundManager_Script* sm = build();
    // Only the field is emptied, after the build, so channel 6 still has its source and the clip
    // it was built with.
    sm->coinAddUp.reset();
    AudioSource* coin = sm->channel(6);
    auto before = coin->clip();
    sm->CoinAddUpSound();
    EXPECT_EQ(Log::count("coinAddUp", true), 1);
    EXPECT_FALSE(coin->isPlaying());
    // The sound is skipped before the source is changed, so the channel keeps its earlier clip and
    // is not left with an empty one.
    EXPECT_EQ(coin->clip(), before);
}
