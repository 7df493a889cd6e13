// Every shipped level needs its work: holding the gas, alone or with one steering control, for two
// minutes of game time completes none of the 27 levels; and each level's bar counts its work.
#include <gtest/gtest.h>

#include <string>

#include "game/play/game_play_controller.h"
#include "game/scenes/levels.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

// Presses a control as a finger does and keeps it held.
void hold(PlayFixture& f, GameObject* control) {
    ASSERT_NE(control, nullptr);
    int finger = 0;
    std::string why;
    ASSERT_TRUE(f.e.module<Ui>().press(control, &finger, &why)) << control->name << ": " << why;
}

// Holds the gas (and a steering control) on each level of `mode` for 120 s of game time.
void gasOnly(int mode) {
    const char* steering[] = {nullptr, "left", "right"};
    for (int level = 0; level < 9; ++level) {
        for (const char* steer : steering) {
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(level) + " " + (steer ? steer : "gas"));
            PlayFixture f;
            f.load(mode, level);
            ASSERT_NE(f.gpc, nullptr);
            ASSERT_EQ(f.gpc->current_level, level);
            f.pastCutscene();
            f.typeOut();
            ASSERT_TRUE(f.okShown());
            ASSERT_TRUE(f.e.module<Ui>().click(f.gpc->ok_dialogue_btn.get()));
            f.run(0.2);
            GameObject* dc = f.gpc->driving_controls.get();
            if (dc->activeInHierarchy()) {
                hold(f, dc->findChild("gas"));
                if (steer) hold(f, dc->findChild(steer));
            }
            f.run(120);
            EXPECT_FALSE(f.gpc->levelcompletecheck);
        }
    }
}

TEST(LevelJobs, GasAloneOrWithOneSteeringControlCompletesNoRoadLevel) { gasOnly(0); }
TEST(LevelJobs, GasAloneOrWithOneSteeringControlCompletesNoTunnelLevel) { gasOnly(1); }
TEST(LevelJobs, GasAloneOrWithOneSteeringControlCompletesNoHouseLevel) { gasOnly(2); }

// The objective panel types each sentence on a line of its own (a break after "." and "!") and
// holds about 38 characters of its font on a line: a longer sentence wraps, and its last words
// hang on a line without the one-space indent the others have.
TEST(LevelJobs, ObjectivesAreWholeSentencesThatFitALineEach) {
    constexpr size_t kLine = 36;
    const std::vector<job::Plan>* modes[] = {&roadPlans(), &tunnelPlans(), &housePlans()};
    for (int mode = 0; mode < 3; ++mode)
        for (size_t level = 0; level < modes[mode]->size(); ++level) {
            const job::Plan& p = (*modes[mode])[level];
            EXPECT_STRNE(p.objective, "") << mode << "/" << level << ": every level opens with its task";
            for (const std::string& text : {std::string(p.objective), std::string(p.secondObjective)}) {
                SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(level) + " \"" + text + "\"");
                if (text.empty()) continue;  // no second task
                EXPECT_TRUE(text.back() == '.' || text.back() == '!') << "ends a sentence, or OK never shows";
                size_t from = 0;
                while (from < text.size()) {
                    size_t end = text.find_first_of(".!", from);
                    if (end == std::string::npos) end = text.size() - 1;
                    std::string sentence = text.substr(from, end + 1 - from);
                    if (!sentence.empty() && sentence.front() == ' ') sentence.erase(0, 1);
                    EXPECT_LE(sentence.size(), kLine) << sentence;
                    EXPECT_NE(sentence.front(), ' ') << "one space between sentences";
                    from = end + 1;
                }
            }
        }
}

TEST(LevelJobs, EachPlanCountsItsWorkOnTheBar) {
    using namespace job;
    Plan p{};
    p.stages = {{.work = Work::Carry, .vehicle = 0, .loads = 3}};
    EXPECT_EQ(progressFor(p), 3);
    // A brick carry that hands over takes one stack; the truck's bay is the last step.
    p.stages = {{.work = Work::Carry, .vehicle = 2, .load = Load::Bricks, .loads = 1},
                {.work = Work::Park, .vehicle = 10, .bays = {{0, 0, 0}}}};
    EXPECT_EQ(progressFor(p), 2);
    // A bay that only ends a stage counts nothing; pieces and tip spots one each.
    p.stages = {{.work = Work::Park, .vehicle = 8, .bays = {{0, 0, 0}}},
                {.work = Work::Plane, .vehicle = 8, .pieces = {{{}, "plainer"}, {{}, "plainer"}}}};
    EXPECT_EQ(progressFor(p), 2);
    p.stages = {{.work = Work::Tip, .vehicle = 3, .bays = {{0, 0, 0}, {1, 0, 1}}}};
    EXPECT_EQ(progressFor(p), 2);
}

}  // namespace
}  // namespace sw::game

namespace sw::game {
namespace {

// The house's foundation is solid: a machine driven at it with the gas held stops at its edge
// and never ends up on the slab between the walls.
TEST(LevelJobs, NoMachineDrivesOntoTheFoundation) {
    for (int level : {3, 5, 8}) {  // the dumper, the truck, the crane
        SCOPED_TRACE("house level " + std::to_string(level));
        PlayFixture f;
        f.load(2, level);
        f.pastCutscene();
        f.typeOut();
        f.gpc->Ok_Dialogue_Btn();
        f.run(0.2);
        GameObject* v = f.vehicle();
        ASSERT_NE(v, nullptr);
        // Facing the slab's middle from 8 m in front of it, rolling.
        v->setPositionAndRotation({0, 0.3f, 7}, Quat::euler({0, 0, 0}));
        GameObject* dc = f.gpc->driving_controls.get();
        ASSERT_TRUE(dc && dc->activeInHierarchy());
        hold(f, dc->findChild("gas"));
        f.run(10);
        EXPECT_LT(v->position().y, 0.5f) << "on the slab";
        EXPECT_LT(v->position().z, 15.5f) << "past the slab's edge";
    }
}

}  // namespace
}  // namespace sw::game
