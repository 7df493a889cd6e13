// The two-thumb layout of the level's controls, and the level pausing when the player leaves the
// screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ads/ads_setup.h"
#include "game/play/thumb_layout.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

// Checks where the on-screen controls land for many screen shapes, sizes and hands, and when
// leaving the app pauses a level. The layout test lays the controls out again for each
// combination, collects their boxes with shown, and compares them with the screen, the minimap and
// one another through overlap. The pause test posts device notices and reads the pause panel and
// time scale after a few frames.
struct Placed {
    std::string name;
    Rect box;
};

// The controls a player sees at once: the driving controls and one part panel.
std::vector<Placed> shown(PlayFixture& f, GameObject* panel) {
    Ui& ui = f.e.module<Ui>();
    std::vector<Placed> out;
    // The loop condition skips a missing group, so an empty panel slot still yields the driving
    // controls.
    for (GameObject* group : {f.gpc->driving_controls.get(), panel}) {
        for (int i = 0; group && i < group->childCount(); ++i) {
            GameObject* c = group->child(i);
            // Only direct children that can be pressed count; labels and backgrounds may overlap
            // freely. Hidden controls are included, as activity is not checked.
            if (c->getComponent<HoldControl>() || c->getComponent<Button>())
                out.push_back({c->name, ui.layoutOf(*c).bounds()});
        }
    }
    return out;
}

// Boxes closer than gap count as touching, but only if they are close on both axes. With a gap of
// 8, a box ending at x 100 clashes with one starting at 105 (105 < 108) and not with one starting
// at 108.
bool overlap(const Rect& a, const Rect& b, float gap) {
    return a.x < b.xMax() + gap && b.x < a.xMax() + gap && a.y < b.yMax() + gap && b.y < a.yMax() + gap;
}

TEST(ThumbLayout, EveryShapeSizeAndHandKeepsTheControlsApartOnTheScreen) {
    PlayFixture f;
    f.load(0, 0);
    ASSERT_NE(f.gpc, nullptr);
    Ui& ui = f.e.module<Ui>();
    for (Vec2 screen : {Vec2{1024, 768}, Vec2{1920, 1080}, Vec2{2532, 1170}, Vec2{2592, 1080}}) {
        // The screen size goes first, because the root rectangle and each box below are measured
        // against it.
        ui.setScreenSize(screen);
        const Rect root = ui.rootRect();
        // y grows upwards, so the banner strip comes off the top edge.
        const float top = root.yMax() - kTopBannerStrip;
        for (bool mirrored : {false, true}) {
            for (float size : {0.85f, 1.0f, 1.2f}) {
                layOutThumbControls(*f.gpc, {mirrored, size});
                const Rect map = ui.layoutOf(*f.gpc->Minimap.get()).bounds();
                for (const Ref<GameObject>& panel : f.gpc->vehicle_Controls) {
                    const auto placed = shown(f, panel.get());
                    SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y << (mirrored ? " mirrored" : "")
                                                      << " size " << size << " panel " << panel->name);
                    for (size_t i = 0; i < placed.size(); ++i) {
                        const Rect& b = placed[i].box;
                        EXPECT_TRUE(b.x >= root.x && b.xMax() <= root.xMax() && b.y >= root.y && b.yMax() <= top)
                            << placed[i].name;
                        EXPECT_FALSE(overlap(b, map, 8)) << placed[i].name << " under the minimap";
                        // Starting at i + 1 tests each pair once and never a control against
                        // itself.
                        for (size_t j = i + 1; j < placed.size(); ++j)
                            EXPECT_FALSE(overlap(b, placed[j].box, 8)) << placed[i].name << " and " << placed[j].name;
                    }
                    // Steering under one thumb, pedals and pads under the other.
                    const float mid = root.x + root.w * 0.5f;
                    for (const Placed& p : placed) {
                        const bool steering = p.name == "left" || p.name == "right";
                        const bool onLeft = p.box.center().x < mid;
                        // Unmirrored, steering must be on the left and the rest on the right;
                        // mirrored, both sides swap.
                        EXPECT_EQ(onLeft, steering != mirrored) << p.name;
                    }
                }
            }
        }
    }
    // Sizes out of range are clamped, with one error line.
    Log::clear();
    {
        const Log::Expected clamped("thumb layout: control size");
        layOutThumbControls(*f.gpc, {false, 5.0f});
    }
    // The log was cleared just before, so exactly one line must come from this call.
    EXPECT_EQ(Log::count("control size", true), 1);
    const Rect gas = ui.layoutOf(*f.gpc->driving_controls->findChild("gas")).bounds();
    // Unclamped, a size of 5 would make the pedal 950 wide.
    EXPECT_NEAR(gas.w, 190 * ThumbLayout::kMaxSize, 1e-3f);
}

TEST(ThumbLayout, LeavingTheScreenPausesTheLevelOnlyWhileDriving) {
    PlayFixture f;
    f.load(0, 0);
    ASSERT_NE(f.gpc, nullptr);
    // In the opening cutscene nobody drives yet: it runs on.
    f.e.device().post(DeviceNotice::Background);
    f.run(0.1);
    EXPECT_FALSE(f.gpc->pause_panel->activeSelf());
    EXPECT_EQ(f.e.timeScale(), 1);

    f.pastCutscene();
    // Switched on directly, which spares the test the objective's typing and its OK button.
    f.gpc->driving_controls->setActive(true);
    f.e.device().post(DeviceNotice::Background);
    // Frames keep running at time scale 0, so the panel can still be checked.
    f.run(0.1);
    EXPECT_TRUE(f.gpc->pause_panel->activeSelf());
    EXPECT_EQ(f.e.timeScale(), 0);
    // Coming back leaves the pause panel up; a second leave changes nothing.
    f.e.device().post(DeviceNotice::Foreground);
    f.e.device().post(DeviceNotice::Background);
    f.run(0.1);
    EXPECT_TRUE(f.gpc->pause_panel->activeSelf());
    // A single resume undoes both leaves, so pauses must not add up.
    f.gpc->Game_Resume();
    EXPECT_EQ(f.e.timeScale(), 1);
    EXPECT_FALSE(f.gpc->pause_panel->activeSelf());
}

}  // namespace
}  // namespace sw::game
