// The left-handed and control-size settings reach the two-thumb layout at once.
#include <gtest/gtest.h>

#include "game/settings/player_settings.h"
#include "platform/engine/ui.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

// Loads a level, measures the gas and left buttons as the UI lays them out, then changes one
// setting at a time and measures again after a single frame. The first measurements serve as the
// reference for every later check.
TEST(ControlSettings, LeftHandedSwapsGasAndSteeringAndTheSizeScalesThem) {
    testing::PlayFixture f;
    f.load(0, 0);
    ASSERT_NE(f.gpc, nullptr);
    GameObject* driving = f.gpc->driving_controls.get();
    ASSERT_NE(driving, nullptr);
    Ui& ui = f.e.module<Ui>();
    auto centre = [&](const char* n) { return ui.layoutOf(*driving->findChild(n)).center(); };
    auto width = [&](const char* n) { return ui.layoutOf(*driving->findChild(n)).bounds().w; };
    const Vec2 gas = centre("gas"), left = centre("left");
    const float w = width("gas");
    EXPECT_GT(gas.x, left.x) << "right-handed: gas on the right";
    playerSettings(f.e).set(SettingId::LeftHanded, 1);
    f.e.frame();
    const Vec2 gasM = centre("gas"), leftM = centre("left");
    EXPECT_LT(gasM.x, leftM.x) << "left-handed: gas on the left";
    // Mirroring should exchange the two places, so each new centre is held against the other
    // button's old one, with 40 units allowed.
    EXPECT_NEAR(gasM.x, left.x, 40.0f) << "the gas takes the steering's side";
    EXPECT_NEAR(leftM.x, gas.x, 40.0f);
    playerSettings(f.e).set(SettingId::ControlSize, 2);
    f.e.frame();
    EXPECT_NEAR(width("gas"), w * 1.2f, 1.0f);
    playerSettings(f.e).set(SettingId::ControlSize, 0);
    f.e.frame();
    // Measured against w, not against the enlarged width, so a scale that piled up (1.2 * 0.85 =
    // 1.02) would fail.
    EXPECT_NEAR(width("gas"), w * 0.85f, 1.0f);
}

}  // namespace
}  // namespace sw::game
