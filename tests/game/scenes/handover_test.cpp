// Hand-overs on the shipped levels: when the first machine hands the level to the next, nothing of
// the first is left working (its tools off, its sounds stopped, also after a pause and resume) and
// the pads on screen are exactly those the new machine has.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "game/kit/machine_kind.h"
#include "game/play/drill_speed.h"
#include "game/scenes/levels.h"
#include "game/worksite/collision_detector.h"
#include "platform/engine/physics.h"
#include "platform/engine/ui.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

std::set<std::string> padsOf(MachineKind k) {
    const MachinePads& p = machineInfo(k).pads;
    std::set<std::string> out;
    if (p.arms) out.insert({"VerticalPressed_1", "VerticalPressed_-1"});
    if (p.turret) out.insert({"HorizontalPressed_1", "HorizontalPressed_-1"});
    if (p.bed) out.insert({"MouseYPressed_1", "MouseYPressed_-1"});
    if (p.drill) out.insert("drill_button");
    if (p.partSwitch) out.insert("part_switch");
    return out;
}

// Every control on screen in the machines' panels.
std::set<std::string> padsShown(GamePlayController& g) {
    std::set<std::string> out;
    for (const Ref<GameObject>& panel : g.vehicle_Controls) {
        if (!panel || !panel->activeInHierarchy()) continue;
        for (HoldControl* c : panel->getComponentsInChildren<HoldControl>()) out.insert(c->gameObject().name);
        for (Button* b : panel->getComponentsInChildren<Button>()) out.insert(b->gameObject().name);
    }
    return out;
}

CollisionDetector* handOverZone(GameObject& o) {
    if (auto* cd = o.getComponent<CollisionDetector>(); cd && cd->newVehicle) return cd;
    for (int i = 0; i < o.childCount(); ++i)
        if (CollisionDetector* cd = handOverZone(*o.child(i))) return cd;
    return nullptr;
}

void openUpTo(GameObject* o, GameObject* top) {
    for (; o && o != top; o = o->parent()) o->setActive(true);
}

bool playing(int channel) {
    auto* sb = SoundManager_Script::instance.get();
    AudioSource* ch = sb ? sb->channel(channel) : nullptr;
    return ch && ch->isPlaying();
}

TEST(HandOver, TheFirstMachineLeavesNothingWorkingAndTheNewOneShowsOnlyItsOwnPads) {
    const std::vector<job::Plan>* modes[] = {&roadPlans(), &tunnelPlans(), &housePlans()};
    int handOvers = 0;
    for (int mode = 0; mode < 3; ++mode)
        for (size_t level = 0; level < modes[mode]->size(); ++level) {
            const job::Plan& plan = (*modes[mode])[level];
            if (plan.stages.size() < 2 || plan.stages[1].vehicle == plan.stages[0].vehicle) continue;
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(level));
            ++handOvers;
            PlayFixture f;
            f.load(mode, static_cast<int>(level));
            f.pastCutscene();
            f.typeOut();
            f.gpc->Ok_Dialogue_Btn();
            f.run(0.3);
            const MachineKind first = *machineKindOf(plan.stages[0].vehicle);
            const MachineKind next = *machineKindOf(plan.stages[1].vehicle);
            EXPECT_EQ(padsShown(*f.gpc), padsOf(first)) << "the first machine's pads";

            // The first machine at work: its drill on, an arm pad held down.
            Ui& ui = f.e.module<Ui>();
            if (machineInfo(first).pads.drill) f.gpc->DrillOn();
            for (const Ref<GameObject>& panel : f.gpc->vehicle_Controls)
                if (panel && panel->activeInHierarchy()) {
                    for (HoldControl* c : panel->getComponentsInChildren<HoldControl>()) {
                        int finger = 0;
                        ASSERT_TRUE(ui.press(&c->gameObject(), &finger));
                        break;
                    }
                }
            f.run(0.2);
            if (machineInfo(first).pads.any()) { EXPECT_TRUE(f.lifterPlaying()); }

            // The stage hands over as its zone does in play.
            GameObject* levelObj = &f.gpc->lh->gameObject();
            CollisionDetector* zone = handOverZone(*levelObj);
            ASSERT_NE(zone, nullptr);
            f.gpc->levelcompletecheck = true;  // nothing else the machine meets ends the level meanwhile
            openUpTo(&zone->gameObject(), levelObj);
            zone->getComponent<BoxCollider>()->setEnabled(true);
            f.gpc->levelcompletecheck = false;
            if (zone->handTrigger) {
                LevelHandler& lh = *f.gpc->lh;
                // A brick drop hands over after its unload cutscene, at the load before the last.
                lh.garbage_collection_index = zone->isbricks ? lh.total_garbage_collection - 1
                                                             : lh.total_garbage_collection;
                GameObject* tool = f.gpc->workingPart();
                ASSERT_NE(tool, nullptr);
                zone->onTriggerEnter(*tool->getComponent<BoxCollider>());
            } else {
                zone->onTriggerEnter(*f.vehicle()->findChild("Body")->getComponent<BoxCollider>());
            }
            f.run(CollisionDetector::kCutsceneSeconds + 0.5);

            ASSERT_NE(f.vehicle(), nullptr);
            EXPECT_EQ(f.vehicle()->name, machineInfo(next).templateName);
            EXPECT_FALSE(f.gpc->levelcompletecheck);
            EXPECT_FALSE(f.gpc->drill_on);
            EXPECT_EQ(DrillSpeed::_rotarSpeed, 0);
            EXPECT_FALSE(playing(8)) << "the drill sound";
            EXPECT_FALSE(f.lifterPlaying());
            EXPECT_EQ(f.gpc->vertical, 0);
            EXPECT_EQ(f.gpc->horizontal, 0);
            EXPECT_EQ(padsShown(*f.gpc), padsOf(next)) << "exactly the new machine's pads";
            f.gpc->Game_Pause();
            f.gpc->Game_Resume();
            f.run(0.2);
            EXPECT_FALSE(playing(8)) << "a pause and resume does not start the first machine's drill again";
            EXPECT_FALSE(f.lifterPlaying());
            // The new machine's own pads work its own parts.
            if (machineInfo(next).pads.bed) {
                GameObject* bed = f.gpc->workingPart();
                ASSERT_NE(bed, nullptr);
                const float before = bed->localEulerAngles().x;
                f.gpc->MouseYPressed(1);
                f.run(0.5);
                f.gpc->MouseYPressed(0);
                EXPECT_NE(bed->localEulerAngles().x, before) << "BED raises the new machine's bed";
            }
        }
    EXPECT_GE(handOvers, 6);
}

// A part switched on (the roller's vibration) is off after a hand-over, its pad white again, and
// the new machine's work counts only once its own switch is on.
TEST(HandOver, TurnsThePartSwitchOff) {
    PlayFixture f;
    f.load(0, 3);  // road 4: the roller
    f.pastCutscene();
    f.gpc->DrillOn();  // the one switch control reaches the roller's vibration
    ASSERT_TRUE(f.gpc->part_on);
    EXPECT_TRUE(f.gpc->partWorking());
    f.gpc->HandOver(VehicleIndex::Paver);
    f.run(0.1);
    EXPECT_FALSE(f.gpc->part_on);
    EXPECT_FALSE(f.gpc->partWorking());
    EXPECT_EQ(padsShown(*f.gpc), padsOf(MachineKind::Paver));
    for (const Ref<GameObject>& panel : f.gpc->vehicle_Controls)
        if (GameObject* b = panel ? panel->findChild("part_switch") : nullptr)
            EXPECT_EQ(b->getComponent<Image>()->color, Color::white()) << panel->name;
}

// What the second objective asks is what the new machine does: a machine that parks to finish
// (its load tipped as it stops) is told to park, not to tip with its bed.
TEST(HandOver, TheSecondObjectiveSaysWhatTheNewMachineDoes) {
    const std::vector<job::Plan>* modes[] = {&roadPlans(), &tunnelPlans(), &housePlans()};
    int checked = 0;
    for (int mode = 0; mode < 3; ++mode)
        for (size_t level = 0; level < modes[mode]->size(); ++level) {
            const job::Plan& plan = (*modes[mode])[level];
            if (plan.stages.size() < 2 || std::string(plan.secondObjective).empty()) continue;
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(level) + " \"" + plan.secondObjective + "\"");
            std::string text = plan.secondObjective;
            for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            switch (plan.stages[1].work) {
            case job::Work::Park:
                EXPECT_NE(text.find("park"), std::string::npos);
                ++checked;
                break;
            case job::Work::Tip:
                EXPECT_NE(text.find("bed"), std::string::npos);
                ++checked;
                break;
            default: break;
            }
        }
    EXPECT_GE(checked, 3);
}

}  // namespace
}  // namespace sw::game
