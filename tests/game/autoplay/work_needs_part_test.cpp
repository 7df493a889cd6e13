// The work needs the machine's working part. Over every one of the 27 levels, one table: driving
// alone (gas, brake and steering, the tool in its rest pose taken over every zone and piece and
// the machine driven off in the eight directions, 120 s) and the part worked only about its rest
// pose on the same drive count no work and complete nothing; the autoplay, which uses the parts,
// completes each. Where the first machine's part is only on or off (a roller's vibration, a
// paver's screed, a paint nozzle, a spray bar, a truck's unloading), the rest-pose drive switches
// it on and straight off again: the switch seen on, nothing counted. On the drill test, switching
// the drill on at the rock is the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/autoplay/autoplay_player.h"
#include "game/kit/machine_kind.h"
#include "game/play/game_play_controller.h"
#include "game/play/player_controls.h"
#include "game/scenes/levels.h"
#include "game/scenes/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

struct LevelCase {
    int mode, level;
    bool partSwitch;                    // the first machine's part is a switch (road machines, the truck)
    bool switchingOnIsTheWork = false;  // the drill test: the drill switched on at the rock
};

std::vector<LevelCase> allLevels() {
    std::vector<LevelCase> out;
    const std::vector<job::Plan>* modes[] = {&roadPlans(), &tunnelPlans(), &housePlans()};
    for (int m = 0; m < 3; ++m)
        for (size_t l = 0; l < modes[m]->size(); ++l) {
            const job::Stage& first = (*modes[m])[l].stages.front();
            const auto kind = machineKindOf(first.vehicle);
            const bool partSwitch = kind && machineInfo(*kind).pads.partSwitch;
            out.push_back({m, static_cast<int>(l), partSwitch, first.work == job::Work::Tutorial});
        }
    return out;
}

std::string nameOf(const ::testing::TestParamInfo<LevelCase>& i) {
    static const char* const kModes[] = {"Road", "Tunnel", "House"};
    return std::string(kModes[i.param.mode]) + std::to_string(i.param.level + 1);
}

// What a run counted: any rise of the bar, any load taken, a completion.
struct Counted {
    double firstAt = -1;  // game time of the first count, -1: none
    std::string what;
    bool completed = false;
};

// How far the machine's moving part went from where it first stood, in its own unit (degrees of
// a hand, hook, bed or drill arm; centimetres of forks or a crane's hook).
struct PartTravel {
    bool seen = false;
    float first = 0, low = 0, high = 0;
    float span() const { return high - low; }
};
struct LevelRun {
    Engine e{EngineConfig{"", 1, false}};
    Counted counted;

    explicit LevelRun(const LevelCase& c) {
        Log::setEcho(false);
        registerGameScenes(e);
        e.store().setInt("modeId", c.mode);
        e.store().setInt("levelNo" + std::to_string(c.mode), c.level);
        e.loadScene("Game_Play");
        for (int i = 0; i < 10 && e.currentScene() != "Game_Play"; ++i) e.frame(1.0 / 60.0);
    }
    PartTravel travel;
    bool switchSeenOn = false;
    void watchPart(GamePlayController& g) {
        switchSeenOn = switchSeenOn || g.part_on;
        PlayerControls* pc = g.currentPlayerControl.get();
        if (!pc) return;
        for (GameObject* o : {pc->Escavator_Hand.get(), pc->escavator_hook.get(), pc->lifter.get(), pc->dumper.get(),
                              pc->CraneLifter.get(), pc->driller_Escavator_ForeArm.get()}) {
            if (!o || !o->activeInHierarchy()) continue;
            const float a = o->localEulerAngles().x;
            const float pose = (a > 180 ? a - 360 : a) + o->localPosition().y * 100;
            if (!travel.seen) travel = {true, pose, pose, pose};
            travel.low = std::min(travel.low, pose);
            travel.high = std::max(travel.high, pose);
            return;
        }
    }
    AutoplayLevelResult play(PlayStyle style, double seconds) {
        FrameRunner frame = [this] {
            e.frame(1.0 / 60.0);
            GamePlayController* g = GamePlayController::instance.get();
            if (!g) return;
            watchPart(*g);
            if (counted.firstAt >= 0) return;
            const float bar = g->progress_bar ? g->progress_bar->value() : 0;
            const int taken = g->lh ? g->lh->garbage_collection_index : 0;
            if (bar > 0 || taken > 0 || g->levelcompletecheck) {
                counted.firstAt = e.time().time;
                counted.what = "bar " + std::to_string(bar) + ", loads taken " + std::to_string(taken) +
                               (g->levelcompletecheck ? ", completed" : "");
            }
        };
        AutoplayLevelResult r = playLevel(e, seconds, frame, style);
        counted.completed = r.result == "completed";
        return r;
    }
};

class WorkNeedsThePart : public ::testing::TestWithParam<LevelCase> {};

TEST_P(WorkNeedsThePart, DrivingAloneCountsNothing) {
    const LevelCase& c = GetParam();
    LevelRun run(c);
    ASSERT_TRUE(GamePlayController::instance.get());
    AutoplayLevelResult r = run.play(PlayStyle::DriveOnly, 120);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(run.switchSeenOn);
    EXPECT_LT(run.counted.firstAt, 0) << "counted at " << run.counted.firstAt << " s: " << run.counted.what;
    EXPECT_FALSE(run.counted.completed);
}

TEST_P(WorkNeedsThePart, ThePartWorkedAboutItsRestPoseCountsNothing) {
    const LevelCase& c = GetParam();
    if (c.switchingOnIsTheWork) GTEST_SKIP() << "the drill test's work is switching the drill on at the rock";
    LevelRun run(c);
    AutoplayLevelResult r = run.play(PlayStyle::RestPose, 120);
    ASSERT_TRUE(r.ok) << r.error;
    if (c.partSwitch) {
        // Switched on and off again before the first piece: the drive after it counts nothing.
        EXPECT_TRUE(run.switchSeenOn);
        ASSERT_TRUE(GamePlayController::instance.get());
        EXPECT_FALSE(GamePlayController::instance->part_on);
    } else {
        // The part was worked, and stayed about its rest pose (six frames' steps of it).
        ASSERT_TRUE(run.travel.seen);
        EXPECT_GT(run.travel.span(), 1.0f);
        EXPECT_LT(run.travel.span(), 20.0f);
    }
    EXPECT_LT(run.counted.firstAt, 0) << "counted at " << run.counted.firstAt << " s: " << run.counted.what;
    EXPECT_FALSE(run.counted.completed);
}

TEST_P(WorkNeedsThePart, TheAutoplayWithThePartsCompletesIt) {
    LevelRun run(GetParam());
    AutoplayLevelResult r = run.play(PlayStyle::Work, 600);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.result, "completed");
}

INSTANTIATE_TEST_SUITE_P(Levels, WorkNeedsThePart, ::testing::ValuesIn(allLevels()), nameOf);

}  // namespace
}  // namespace sw::game
