// The pause and level commands on a small fixture level with nine level children per mode.
#include <gtest/gtest.h>

#include "game/core/game_constants.h"
#include "tests/game/worksite/worksite_fixture.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::SiteFixture;

namespace {

// Nine levels per mode make index 8 the last one, the boundary that the Next cases step over. The
// tests that pass false leave the sound board out and listen to no channel.
SiteFixture::Options nineLevels(bool sound = true) {
    SiteFixture::Options o;
    o.levels = 9;
    o.soundBoard = sound;
    return o;
}

void registerTargets(SiteFixture& f) {
    f.e.registerScene("Game_Play", [](Engine& e) { e.createObject("next_level"); });
    f.e.registerScene("Main_Menu", [](Engine& e) { e.createObject("menu"); });
}

// Gives false for a missing sound manager or channel as well as for a silent source, so a false
// result alone does not prove that a sound was stopped. The pause tests therefore also expect true
// from the same channel at another point.
bool playing(SiteFixture&, int channel) {
    auto* sb = SoundManager_Script::instance.get();
    AudioSource* a = sb ? sb->channel(channel) : nullptr;
    return a && a->isPlaying();
}

}  // namespace

TEST(LevelCommands, PauseStopsGameTimeAndResumeUndoesIt) {
    SiteFixture f(nineLevels());
    // Called before the pause so that the silence checked on channel 1 afterwards is the work of
    // Game_Pause.
    SoundManager_Script::instance->gp_Sound_Resume();
    f.gpc->Game_Pause();
    EXPECT_FLOAT_EQ(f.e.timeScale(), 0);
    EXPECT_TRUE(f.gpc->pause_panel->activeSelf());
    EXPECT_FALSE(playing(f, 1)) << "gameplay music";
    const double gameTime = f.e.time().time;
    f.run(0.5);
    // Exact equality holds because a time scale of 0 adds nothing to game time, however many
    // frames run.
    EXPECT_DOUBLE_EQ(f.e.time().time, gameTime);
    f.gpc->Game_Resume();
    EXPECT_FLOAT_EQ(f.e.timeScale(), 1);
    EXPECT_FALSE(f.gpc->pause_panel->activeSelf());
    EXPECT_TRUE(playing(f, 1));
    f.run(0.5);
    // Half a second runs at scale 1; asking for more than 0.4 s leaves room for whole-frame
    // rounding.
    EXPECT_GT(f.e.time().time, gameTime + 0.4);
}

// With the drill on, the sound stops at the pause and returns at the resume. With it off, the
// sound started by hand plays on through the pause and is silent after the resume.
TEST(LevelCommands, DrillerLevelsStopAndRestartTheDrillSoundWithThePause) {
    struct C {
        bool drillOn;
        bool wantAfterResume;
    } cases[] = {{true, true}, {false, false}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.drillOn);
        SiteFixture f(nineLevels());
        f.lh->IsDriller = true;
        f.gpc->drill_on = c.drillOn;
        SoundManager_Script::instance->DrillerSoundPlay();
        f.gpc->Game_Pause();
        EXPECT_EQ(playing(f, 8), !c.drillOn) << "the drill sound stops only while the drill is on";
        f.gpc->Game_Resume();
        EXPECT_EQ(playing(f, 8), c.wantAfterResume);
    }
}

TEST(LevelCommands, NextGoesToTheFollowingLevelUpToIndex8ThenToTheMenu) {
    struct C {
        int level;
        const char* wantScene;
        // -1 is the default handed to getInt below, so it means that no level index was stored.
        int wantStored;
        bool wantSelection;
    } cases[] = {
        {0, "Game_Play", 1, false},
        {7, "Game_Play", 8, false},
        {8, "Main_Menu", -1, true},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.level);
        // This flag is static and outlives the fixture, so it is cleared for each case; the level
        // 8 case leaves it true, which is why it is cleared again after the loop.
        GameConstants::islevelselection = false;
        SiteFixture f(nineLevels());
        registerTargets(f);
        f.e.store().setInt("modeId", 0);
        f.gpc->current_level = c.level;
        // The panel is opened and the game paused first, so that Game_Next has both to undo.
        f.gpc->levelcomplete_panel->setActive(true);
        f.gpc->Game_Pause();
        f.gpc->Game_Next();
        EXPECT_FLOAT_EQ(f.e.timeScale(), 1);
        EXPECT_FALSE(f.gpc->levelcomplete_panel->activeSelf());
        EXPECT_TRUE(f.gpc->loadingscreen->activeSelf());
        // The scene switch needs a frame, so the panels of the level are read before it and the
        // new scene after it.
        f.frames(1);
        EXPECT_EQ(f.e.currentScene(), c.wantScene);
        EXPECT_EQ(f.e.store().getInt("levelNo0", -1), c.wantStored);
        EXPECT_EQ(GameConstants::islevelselection, c.wantSelection);
    }
    GameConstants::islevelselection = false;
}

TEST(LevelCommands, RestartAndHomeLeaveWithTheTimeScaleBackAt1AndKeepThePay) {
    struct C {
        bool home;
        const char* want;
    } cases[] = {{false, "Game_Play"}, {true, "Main_Menu"}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.want);
        SiteFixture f(nineLevels(false));
        registerTargets(f);
        // Completing first puts the pay and the unlock in the store: 100 starting coins plus 200
        // make the 300 expected after the scene change, and the unlocked count of mode 1 becomes
        // 1.
        f.gpc->LevelComplete(0);
        f.gpc->Game_Pause();
        if (c.home) f.gpc->Home_Button();
        else f.gpc->Game_Restart();
        EXPECT_FLOAT_EQ(f.e.timeScale(), 1);
        f.frames(1);
        EXPECT_EQ(f.e.currentScene(), c.want);
        EXPECT_EQ(f.e.store().getInt("Coin", -1), 300);
        EXPECT_EQ(f.e.store().getInt("unlockLevelPref1", -1), 1);
    }
}

TEST(LevelCommands, ResetVehicleSetsItUprightWhereItStands) {
    SiteFixture f(nineLevels(false));
    GameObject* v = f.vehicle();
    v->setPositionAndRotation({3, 1, 4}, Quat::euler({0, 40, 90}));
    f.body()->setVelocity({1, 0, 0});
    // The heading of 40 degrees is dropped along with the roll of 90, as all three angles come
    // back to 0. No frame runs before the checks, so physics cannot move the body in between.
    f.gpc->ResetVehicle();
    EXPECT_NEAR((v->position() - Vec3{3, 1, 4}).length(), 0, 1e-5);
    const Vec3 e = v->eulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3);
    EXPECT_NEAR(e.y, 0, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
}

TEST(LevelCommands, NextFromTheLastLevelOfAShortModeGoesToItsLevelPage) {
    // A mode with two levels: next from level 0 plays level 1, next from level 1 (its last) opens
    // the menu's level page instead of storing an index the scene cannot serve.
    struct C {
        int level;
        const char* wantScene;
        int wantStored;
        bool wantSelection;
    } cases[] = {
        {0, "Game_Play", 1, false},
        {1, "Main_Menu", -1, true},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.level);
        GameConstants::islevelselection = false;
        SiteFixture::Options o = nineLevels();
        // Replaces the nine levels of the helper, so the last index is 1 and the limit has to come
        // from the level count, not from index 8.
        o.levels = 2;
        SiteFixture f(o);
        registerTargets(f);
        f.e.store().setInt("modeId", 0);
        f.gpc->current_level = c.level;
        f.gpc->Game_Next();
        f.frames(1);
        EXPECT_EQ(f.e.currentScene(), c.wantScene);
        EXPECT_EQ(f.e.store().getInt("levelNo0", -1), c.wantStored);
        EXPECT_EQ(GameConstants::islevelselection, c.wantSelection);
    }
    GameConstants::islevelselection = false;
}
