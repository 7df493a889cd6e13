// The pause lets go of a part pad held as it opens: the lifter loop stops with it and the part
// stays where it is, and once resumed the pad works again with a fresh press.
#include <gtest/gtest.h>

#include "platform/engine/ui.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

TEST(PausePads, PausingWithAnArmPadHeldStopsTheLifterLoopAndThePart) {
    PlayFixture f;
    f.load(0, 0);  // the excavator
    f.pastCutscene();
    f.typeOut();
    f.gpc->Ok_Dialogue_Btn();
    f.run(0.3);
    Ui& ui = f.e.module<Ui>();
    GameObject* pad = f.gpc->vehicle_Controls[0]->findChild("VerticalPressed_-1");
    ASSERT_NE(pad, nullptr);
    int finger = 0;
    ASSERT_TRUE(ui.press(pad, &finger));
    f.run(0.3);
    ASSERT_TRUE(f.lifterPlaying());
    ASSERT_NE(f.gpc->vertical, 0);
    f.gpc->Game_Pause();
    f.e.frame();
    EXPECT_FALSE(f.lifterPlaying()) << "no lifter loop under the pause panel";
    EXPECT_EQ(f.gpc->vertical, 0);
    EXPECT_FALSE(pad->getComponent<HoldControl>()->pressed());
    f.gpc->Game_Resume();
    GameObject* hand = f.part("Escavator_Hand");
    const float before = hand->localEulerAngles().x;
    f.run(0.3);
    EXPECT_FLOAT_EQ(hand->localEulerAngles().x, before) << "the finger still down does not press again by itself";
    EXPECT_FALSE(f.lifterPlaying());
    ui.release(finger);
    int again = 0;
    ASSERT_TRUE(ui.press(pad, &again));
    f.run(0.3);
    EXPECT_TRUE(f.lifterPlaying()) << "a fresh press works";
    EXPECT_NE(hand->localEulerAngles().x, before);
    ui.release(again);
}

}  // namespace
}  // namespace sw::game
