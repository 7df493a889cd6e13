// Vehicle part controls on the real "Game_Play" levels: steps per frame, limits and wraps, the
// lifter sound of the arrow controls, and the parts a level's kind flags take.
#include <gtest/gtest.h>

#include <cmath>

#include "game/play/drill_speed.h"
#include "play_fixture.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::PlayFixture;

namespace {

// Drives vehicle parts through the controller's press methods and compares the resulting pose with
// worked-out numbers. A table of cases feeds one shared test: place sets a part's start pose,
// press sends a single control value, frames run, and read fetches the angle or height back. The
// other tests build their own fixture for situations the table cannot express, such as a stopped
// time scale, changed level flags or the drill's run-down. A test has to load a level and run past
// the cutscene before it presses anything, and a pressed value then stays in force over the
// following frames.
enum class Press { Vertical, Horizontal, MouseY, MouseX };
enum class Axis { PitchX, YawY, HeightY };

struct PartCase {
    const char* name;
    int mode, level;
    const char* part;
    Axis axis;
    float start;
    Press press;
    // The sign is the direction: on a pitch part +1 takes the x angle down (0 becomes 359), on a
    // yaw part +1 takes y up, and on a height part +1 raises y.
    int value;
    float first;  // after one frame
    int frames;   // then after this many frames in all
    float final;
};

// Angles are compared in the 0 to 360 form, so one degree below 0 reads as 359 and a limit of 330
// means 30 degrees below 0.
float read(GameObject* p, Axis a) {
    switch (a) {
    case Axis::PitchX: return p->localEulerAngles().x;
    case Axis::YawY: return p->localEulerAngles().y;
    case Axis::HeightY: return p->localPosition().y;
    }
    // Reached only by a value outside the enum, since each case returns.
    return 0;
}

// A rotation sets the other two angles to zero, while a height keeps the part's own x and z so
// that it stays on its mast or cable line.
void place(GameObject* p, Axis a, float v) {
    if (a == Axis::PitchX) p->setLocalEulerAngles({v, 0, 0});
    else if (a == Axis::YawY) p->setLocalEulerAngles({0, v, 0});
    else p->setLocalPosition({p->localPosition().x, v, p->localPosition().z});
}

// One call is enough for a whole case: the value holds until another call changes it, and 0
// releases the control.
void press(GamePlayController& g, Press p, int v) {
    switch (p) {
    case Press::Vertical: g.VerticalPressed(v); break;
    case Press::Horizontal: g.HorizontalPressed(v); break;
    case Press::MouseY: g.MouseYPressed(v); break;
    case Press::MouseX: g.MouseXPressed(v); break;
    }
}

// Steps (templates): hand 1, turret 0.6, bed 0.4, drill arm and turret 0.5, fork 0.02, hook 0.01.
// Pull per frame at 1/60 s: factor 0.02 / 60.
constexpr float kPull = 0.02f / 60.0f;
// Long runs outlast the way to the limit, so they also show that the part rests there: the bed at
// 0.4 a frame reaches 340 after 50 of its 100 frames, the drill arm reaches 250 after 220 of 300.
// Fork and hook add a pull towards their upper limit, even on the way down: one frame down from
// -2.0 gives -2.02 + 4.02 * kPull, about -2.0187. That shift of 0.0013 exceeds the test's 1e-3
// tolerance, so a fork moving by the bare step would fail.
const PartCase kCases[] = {
    {"up arrow lifts the hand: 359, 358 ... to 330", 0, 0, "Escavator_Hand", Axis::PitchX, 0, Press::Vertical, 1, 359,
     40, 330},
    {"down arrow lowers the hand through 0 to 88", 0, 0, "Escavator_Hand", Axis::PitchX, 330, Press::Vertical, -1, 331,
     200, 88},
    {"down arrow from 330, 30 frames on, crosses 0", 0, 0, "Escavator_Hand", Axis::PitchX, 330, Press::Vertical, -1,
     331, 31, 1},
    {"hand at 88, fully down, stays there", 0, 0, "Escavator_Hand", Axis::PitchX, 88, Press::Vertical, -1, 88, 10, 88},
    {"up arrow from 20 crosses 0 freely", 0, 0, "Escavator_Hand", Axis::PitchX, 20, Press::Vertical, 1, 19, 25, 355},
    {"turret right", 0, 0, "Escavator_Base", Axis::YawY, 0, Press::Horizontal, 1, 0.6f, 10, 6.0f},
    {"turret left wraps below 0", 0, 0, "Escavator_Base", Axis::YawY, 0, Press::Horizontal, -1, 359.4f, 2, 358.8f},
    {"bed tilts to 340 and stops", 0, 1, "dumper", Axis::PitchX, 0, Press::MouseY, 1, 359.6f, 100, 340},
    {"bed at 0 lowered stays at 0", 0, 1, "dumper", Axis::PitchX, 0, Press::MouseY, -1, 0, 10, 0},
    {"bed step past 360 rests above 0, then 0", 0, 1, "dumper", Axis::PitchX, 359.8f, Press::MouseY, -1, 0.2f, 2, 0},
    {"up arrow raises the drill arm, stops at 250", 1, 0, "driller_Escavator_ForeArm", Axis::PitchX, 0, Press::Vertical,
     1, 359.5f, 300, 250},
    {"down arrow lowers the drill arm, stops at 10", 1, 0, "driller_Escavator_ForeArm", Axis::PitchX, 0,
     Press::Vertical, -1, 0.5f, 40, 10},
    {"driller turret", 1, 0, "driller_Escavator_Base", Axis::YawY, 0, Press::Horizontal, 1, 0.5f, 4, 2.0f},
    {"fork up with pull, clamped at 2", 2, 0, "lifter", Axis::HeightY, -2.0f, Press::Vertical, 1,
     -1.98f + (2.0f + 1.98f) * kPull, 400, 2.0f},
    {"fork down clamped at -2.35", 2, 0, "lifter", Axis::HeightY, -2.0f, Press::Vertical, -1,
     -2.02f + (2.0f + 2.02f) * kPull, 100, -2.35f},
    {"crane hook up stays at -0.61", 2, 1, "CraneLifter", Axis::HeightY, -0.61f, Press::Vertical, 1, -0.61f, 10,
     -0.61f},
    {"crane hook down with pull, clamped at -1.48", 2, 1, "CraneLifter", Axis::HeightY, -1.0f, Press::Vertical, -1,
     -1.01f + (-0.61f + 1.01f) * kPull, 200, -1.48f},
};

}  // namespace

TEST(PartControls, StepsLimitsAndWraps) {
    for (const PartCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new engine and level for each row, so no held press or moved part carries over from
        // the row before.
        PlayFixture f;
        f.load(c.mode, c.level);
        ASSERT_NE(f.gpc, nullptr);
        f.pastCutscene();
        GameObject* p = f.part(c.part);
        ASSERT_NE(p, nullptr);
        // Placed after the cutscene and before the press, so the first frame steps from exactly
        // this pose.
        place(p, c.axis, c.start);
        press(*f.gpc, c.press, c.value);
        f.e.frame();
        EXPECT_NEAR(read(p, c.axis), c.first, 1e-3f);
        // Starts at 1 because the frame checked above already counts: a row with 31 frames runs 30
        // more, taking the hand from 331 through 360 to 1.
        for (int i = 1; i < c.frames; ++i) f.e.frame();
        EXPECT_NEAR(read(p, c.axis), c.final, 1e-3f);
    }
}

TEST(PartControls, PartsStepWhilePaused) {
    PlayFixture f;
    f.load(0, 0);
    f.pastCutscene();
    GameObject* hand = f.part("Escavator_Hand");
    ASSERT_NE(hand, nullptr);
    f.e.setTimeScale(0);
    f.gpc->VerticalPressed(-1);
    // 30 frames at 1 degree each make the 30 expected below. A step scaled by game time would
    // leave the hand at 0.
    f.run(0.5);
    EXPECT_NEAR(hand->localEulerAngles().x, 30, 1e-3f);
}

TEST(PartControls, MouseXMovesNothing) {
    PlayFixture f;
    f.load(0, 0);
    f.pastCutscene();
    GameObject* hand = f.part("Escavator_Hand");
    GameObject* base = f.part("Escavator_Base");
    ASSERT_TRUE(hand && base);
    const Vec3 h = hand->localEulerAngles(), b = base->localEulerAngles();
    // The value is stored in mouseX, as the last check shows, yet hand and turret must keep
    // exactly the angles saved above.
    f.gpc->MouseXPressed(1);
    f.run(0.5);
    EXPECT_EQ(hand->localEulerAngles(), h);
    EXPECT_EQ(base->localEulerAngles(), b);
    EXPECT_FLOAT_EQ(f.gpc->mouseX, 1.0f);
}

TEST(PartControls, ReleasingOneOfTwoArrowsStopsTheLifterSound) {
    PlayFixture f;
    f.load(0, 0);
    f.pastCutscene();
    GameObject* hand = f.part("Escavator_Hand");
    ASSERT_NE(hand, nullptr);
    f.gpc->VerticalPressed(-1);
    f.gpc->HorizontalPressed(1);
    f.e.frame();
    EXPECT_TRUE(f.lifterPlaying());
    f.gpc->HorizontalPressed(0);
    // Taken after one lowering frame, at about 1 degree. The 30 frames that follow bring the hand
    // to about 31, short of both its limit of 88 and a wrap, so a plain greater-than is enough.
    const float before = hand->localEulerAngles().x;
    f.run(0.5);  // past the 0.2 s hand-over, which the release cancelled
    EXPECT_FALSE(f.lifterPlaying());
    EXPECT_GT(hand->localEulerAngles().x, before) << "the other arrow still acts";
}

TEST(PartControls, ExcavatorAndDumperFlagsTakeOnlyTheExcavatorParts) {
    PlayFixture f;
    // The edit runs before the frame that starts the level, so the controller picks its parts and
    // panel with the changed flag already set.
    f.load(0, 1, [](LevelHandler& lh) { lh.isEscavator = true; });  // the dumper level, both flags
    f.pastCutscene();
    EXPECT_TRUE(f.gpc->vehicle_Controls[0]->activeSelf());
    EXPECT_FALSE(f.gpc->vehicle_Controls[2]->activeSelf());
    GameObject* bed = f.part("dumper");
    ASSERT_NE(bed, nullptr);
    f.gpc->MouseYPressed(1);
    f.run(0.5);
    // A bed under control would have tilted 30 * 0.4 = 12 degrees by now and read 348.
    EXPECT_NEAR(bed->localEulerAngles().x, 0, 1e-4f) << "no bed was taken";
}

TEST(PartControls, EachKindShowsItsPanel) {
    struct K {
        int mode, level, panel;
    } kinds[] = {{0, 0, 0}, {0, 1, 2}, {1, 0, 6}, {1, 2, 4}, {2, 0, 1}, {2, 1, 5}};
    for (const K& k : kinds) {
        SCOPED_TRACE(std::to_string(k.mode) + "/" + std::to_string(k.level));
        PlayFixture f;
        f.load(k.mode, k.level);
        EXPECT_FALSE(f.gpc->vehicle_Controls[k.panel]->activeSelf()) << "shown only after the cutscene";
        f.pastCutscene();
        // Going through all ten panels also catches a second one left on beside the expected one.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(f.gpc->vehicle_Controls[i]->activeSelf(), i == k.panel) << i;
    }
}

TEST(PartControls, HookLevelOnAPlainExcavatorSkipsTheMissingHook) {
    PlayFixture f;
    f.load(0, 0, [](LevelHandler& lh) { lh.IsEsacvatorHook = true; });
    f.pastCutscene();
    GameObject* hand = f.part("Escavator_Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_FALSE(hand->activeSelf()) << "the hand gives way to the hook";
    f.gpc->VerticalPressed(1);
    f.run(0.2);  // the hook is absent: nothing to move, nothing breaks
    // Twelve frames of lifting would have turned the hidden hand to 348.
    EXPECT_NEAR(hand->localEulerAngles().x, 0, 1e-4f);
}

TEST(PartControls, DrillSwitchAndRealTimeRunDown) {
    PlayFixture f;
    f.load(1, 0);
    f.pastCutscene();
    GameObject* button = f.gpc->drill_button.get();
    ASSERT_NE(button, nullptr);
    f.gpc->DrillOn();
    EXPECT_TRUE(f.gpc->drill_on);
    EXPECT_FLOAT_EQ(DrillSpeed::_rotarSpeed, 300000);
    EXPECT_EQ(button->getComponent<Image>()->color, Color(0.4117647f, 0.7647059f, 0.38431373f, 1));
    EXPECT_FALSE(f.gpc->levelcompletecheck) << "no tutorial contact yet";

    // The same call switches the drill off again, which starts the run-down.
    f.gpc->DrillOn();
    EXPECT_FALSE(f.gpc->drill_on);
    EXPECT_FALSE(button->activeSelf()) << "hidden during the run-down";
    EXPECT_EQ(button->getComponent<Image>()->color, Color::white());
    f.e.setTimeScale(0);  // the run-down counts real time
    f.run(1.5);
    EXPECT_GT(DrillSpeed::_rotarSpeed, 0);
    EXPECT_LT(DrillSpeed::_rotarSpeed, 3000);
    EXPECT_EQ(DrillSpeed::_rotarSpeed, std::round(DrillSpeed::_rotarSpeed)) << "an integer ramp";
    // With the 90 frames above this makes 186 frames, or 3.1 s, by which time the speed must be 0
    // and the button back.
    f.run(1.6);
    EXPECT_FLOAT_EQ(DrillSpeed::_rotarSpeed, 0);
    EXPECT_TRUE(button->activeSelf());
}

TEST(PartControls, DrillOnAfterTheTunnelTutorialCompletesOnce) {
    PlayFixture f;
    f.load(1, 0);
    f.pastCutscene();
    // Set by hand in place of driving to the contact; with it, switching the drill on marks the
    // level complete, which the test before shows does not happen without it.
    f.gpc->tutorialtrigger = true;
    f.gpc->DrillOn();
    EXPECT_TRUE(f.gpc->levelcompletecheck);
}
