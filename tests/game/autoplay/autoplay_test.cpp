// The autoplay player on the real "Game_Play" scene: it completes a level with a player's inputs,
// hands back on its time limit with every control let go, and says when no level is in play.
#include <gtest/gtest.h>

#include "game/autoplay/autoplay_player.h"
#include "game/autoplay/autoplay_run.h"
#include "game/play/game_play_controller.h"
#include "game/scenes/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

#include <sstream>

using namespace sw;
using namespace sw::game;

namespace {

struct AutoplayFixture {
    Engine e{EngineConfig{"", 1, false}};
    FrameRunner frame = [this] { e.frame(1.0 / 60.0); };

    AutoplayFixture() {
        Log::setEcho(false);
        registerGameScenes(e);
    }
    void load(int mode, int level) {
        e.store().setInt("modeId", mode);
        e.store().setInt("levelNo" + std::to_string(mode), level);
        e.loadScene("Game_Play");
        for (int i = 0; i < 10 && e.currentScene() != "Game_Play"; ++i) frame();
    }
    // Every hold control of the scene that is still held down.
    int heldControls() {
        int n = 0;
        for (HoldControl* h : e.componentsOfType<HoldControl>()) n += h->pressed() ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST(Autoplay, CompletesRoadLevelZeroThroughItsCarryZones) {
    AutoplayFixture f;
    f.load(0, 0);
    ASSERT_EQ(f.e.currentScene(), "Game_Play");
    const double before = f.e.time().time;
    AutoplayLevelResult r = playLevel(f.e, 600, f.frame);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.result, "completed");
    GamePlayController* gpc = GamePlayController::instance.get();
    ASSERT_NE(gpc, nullptr);
    EXPECT_TRUE(gpc->levelcompletecheck);
    // Completed by the last load, not by a shortcut: every load was carried and the bar is full.
    ASSERT_TRUE(gpc->lh);
    EXPECT_EQ(gpc->lh->garbage_collection_index, gpc->lh->total_garbage_collection);
    ASSERT_TRUE(gpc->progress_bar);
    EXPECT_FLOAT_EQ(gpc->progress_bar->value(), gpc->progress_bar->maxValue());
    // The opening cutscene alone takes its seconds; the answer is game time, not frames.
    EXPECT_GT(r.gameSeconds, gpc->lh->cutscene_time);
    EXPECT_LT(r.gameSeconds, 600);
    EXPECT_NEAR(r.gameSeconds, f.e.time().time - before, 0.2);
    EXPECT_EQ(f.heldControls(), 0);
}

TEST(Autoplay, HandsBackAtItsLimitWithEveryControlReleased) {
    AutoplayFixture f;
    f.load(0, 1);
    // Past the cutscene and the objective, into the drive to the parking bay.
    AutoplayLevelResult r = playLevel(f.e, 12, f.frame);
    EXPECT_EQ(r.result, "timeout");
    EXPECT_NEAR(r.gameSeconds, 12, 0.05);
    GamePlayController* gpc = GamePlayController::instance.get();
    ASSERT_NE(gpc, nullptr);
    EXPECT_FALSE(gpc->levelcompletecheck);
    ASSERT_TRUE(gpc->driving_controls);
    EXPECT_TRUE(gpc->driving_controls->activeSelf()) << "the objective was confirmed with OK";
    EXPECT_EQ(f.heldControls(), 0);
    EXPECT_FALSE(f.e.module<Ui>().busy());
    // Taking over again carries on to the end.
    r = playLevel(f.e, 600, f.frame);
    EXPECT_EQ(r.result, "completed");
}

TEST(Autoplay, NoLevelOutsideTheGameplayScene) {
    AutoplayFixture f;
    AutoplayLevelResult r = playLevel(f.e, 5, f.frame);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result, "no level");
    EXPECT_EQ(r.gameSeconds, 0);
}

TEST(AutoplayRun, RefusesOptionsThatAreNotLevelsAndReportsEachLevelPlayed) {
    struct C {
        const char* mode;
        const char* level;
    } bad[] = {{"3", ""}, {"-1", ""}, {"x", ""}, {"0", "9"}, {"0", "1x"}};
    for (const C& c : bad) {
        SCOPED_TRACE(std::string(c.mode) + "/" + c.level);
        AutoplayFixture f;
        std::ostringstream out, err;
        EXPECT_EQ(autoplayRun(f.e, c.mode, c.level, f.frame, out, err), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str(), "");
    }
    // From the first scene, as the runner starts the game: level 1 opens once level 0 is played.
    AutoplayFixture f;
    f.e.loadScene(f.e.firstSceneName());
    f.frame();
    std::ostringstream out, err;
    EXPECT_EQ(autoplayRun(f.e, "0", "1", f.frame, out, err), 0) << out.str() << err.str();
    EXPECT_EQ(out.str().rfind("mode 0 level 1 completed ", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("\n1 passed, 0 failed\n"), std::string::npos) << out.str();
    // The way went through the screens: the consent answered, the name typed, both levels opened.
    EXPECT_TRUE(f.e.store().has("ConsentAccepted"));
    EXPECT_EQ(f.e.store().getString("name", ""), "Autoplay");
    EXPECT_EQ(f.e.store().getInt("unlockLevelPref0", 0), 2);
}
