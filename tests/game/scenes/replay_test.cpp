// Replaying a level: its opening cutscene can be skipped after a moment once the level has been
// completed (never on a first play), and each level keeps the player's best time under its own
// key, shown on the results (the level's card: tests/game/menu/level_page_test.cpp).
#include <gtest/gtest.h>

#include "game/core/game_constants.h"
#include "game/kit/machine_kind.h"
#include "platform/engine/ui.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

// A null reference counts as not shown, so an EXPECT_FALSE on it also passes where the object does
// not exist; an active object under an inactive parent is not shown either.
bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

TEST(Replay, TheOpeningCutsceneOfACompletedLevelCanBeSkippedAfterOneSecond) {
    struct C {
        const char* what;
        bool completed;
    } cases[] = {{"first play", false}, {"replay", true}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFixture f;
        // Level 1 is played below, inside the range this value marks as done; a first play leaves
        // the key unset.
        if (c.completed) f.e.store().setInt("unlockLevelPref0", 3);  // levels 0..2 done
        f.load(0, 1);
        // The checks below reach 1.2 s, so the cutscene has to outlast them, or the objective
        // panel could open by itself.
        ASSERT_GT(f.gpc->lh->cutscene_time, 2.0f);
        f.run(0.8);
        EXPECT_FALSE(shown(f.gpc->skip_button)) << "not in the first second";
        // 0.8 s and 0.4 s make 1.2 s, just past the one-second mark.
        f.run(0.4);
        EXPECT_EQ(shown(f.gpc->skip_button), c.completed);
        EXPECT_FALSE(shown(f.gpc->Objective_Panel));
        if (!c.completed) continue;
        ASSERT_TRUE(f.e.module<Ui>().click(f.gpc->skip_button.get()));
        f.run(0.1);
        EXPECT_TRUE(shown(f.gpc->Objective_Panel)) << "the level goes on at once";
        EXPECT_FALSE(shown(f.gpc->skip_button));
        EXPECT_FALSE(f.gpc->lh->cutscene->activeSelf());
        const int panel = machineInfo(*f.gpc->currentKind()).panel;
        // The panel number indexes vehicle_Controls next, so a negative one has to stop the test
        // here.
        ASSERT_GE(panel, 0);
        EXPECT_TRUE(shown(f.gpc->vehicle_Controls[panel])) << "the machine's pads, as after the cutscene";
    }
}

TEST(Replay, EachLevelKeepsItsBestTimeUnderItsOwnKey) {
    const std::string key = GameConstants::bestTimeKey(0, 2);
    EXPECT_EQ(key, "bestLevelTime02");
    struct C {
        const char* what;
        // Best times are whole tenths of a second: 12.0 s of play gives 120. A 0 here means no key
        // is written at all.
        int stored;
        double play;
        int want;
        bool record;
    } cases[] = {
        {"first run", 0, 12.0, 120, true},
        {"slower than the best", 100, 12.0, 100, false},
        {"faster than the best", 300, 12.0, 120, true},
        {"a broken stored value", -5, 12.0, 120, true},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFixture f;
        if (c.stored) f.e.store().setInt(key, c.stored);
        f.load(0, 2);
        f.pastCutscene();
        f.typeOut();
        f.gpc->Ok_Dialogue_Btn();
        f.run(c.play);
        f.gpc->LevelComplete(0);
        // One tenth of slack, as the run advances in frames.
        EXPECT_NEAR(f.e.store().getInt(key, 0), c.want, 1);
        const std::string line = f.gpc->besttime_text->text;
        // The tenths digit is left open, but the line must start with the time of this run.
        EXPECT_EQ(line.find("TIME 0:12."), 0u) << line;
        // The best is read back after the level ends, so a slower run must show the old 100 and a
        // faster one its own time.
        EXPECT_NE(line.find("BEST " + GameConstants::levelTimeText(f.e.store().getInt(key, 0))), std::string::npos)
            << line;
        EXPECT_EQ(line.find("NEW!") != std::string::npos, c.record) << line;
        for (int other : {0, 1, 3}) EXPECT_FALSE(f.e.store().has(GameConstants::bestTimeKey(0, other)));
    }
    EXPECT_EQ(GameConstants::levelTimeText(0), "0:00.0");
    // 653 tenths are 65.3 s: one minute, and seconds padded to two digits.
    EXPECT_EQ(GameConstants::levelTimeText(653), "1:05.3");
    // 3600.5 s stays in minutes, with no hours part.
    EXPECT_EQ(GameConstants::levelTimeText(36005), "60:00.5");
}

}  // namespace
}  // namespace sw::game
