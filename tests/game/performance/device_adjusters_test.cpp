/*
 * Drives an engine with frames of a chosen length and checks how slow play and low-memory notices
 * shrink the screen. Both mechanisms write the same device size, so their order matters: the
 * adjuster may lower a size the notices have left, but not raise it. Its steps stop at four until
 * a quality change clears the count, and the original size then comes back only if it is in the
 * store. Notices are posted first and their effect is read after a following frame. The last test
 * uses an engine of its own to check a component's subscription and the release of unused assets.
 */
#include "game/performance/device_adjusters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/assets.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"

namespace sw::game {
namespace {

// The two aliases below reuse this fixture under separate suite names. LowMemory::instance is
// static and outlives the engine, so it is cleared before and after each test; a leftover instance
// could make a new LowMemory treat itself as a duplicate.
struct Fixture : ::testing::Test {
    Engine e{EngineConfig{"", 1, false}};
    void SetUp() override {
        Log::setEcho(false);
        LowMemory::instance = {};
    }
    void TearDown() override { LowMemory::instance = {}; }
    // The frame length sets the simulated rate: 0.25 s means 4 fps. Rounding the quotient keeps a
    // result such as 17.999 from losing a frame.
    void run(double seconds, double dt) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) e.frame(dt);
    }
    QualitySettingsAdjusterScript* adjuster() {
        return e.createObject("QualitySettingsAdjusterScript")->addComponent<QualitySettingsAdjusterScript>();
    }
};

using ResolutionSteps = Fixture;

TEST_F(ResolutionSteps, FourFpsStepsEveryFiveSecondsToEightyPercentAndNoFurther) {
    auto* q = adjuster();
    EXPECT_TRUE(e.device().fullScreen());
    struct Step {
        double at;  // seconds of 4 fps play
        // Each step takes a further 5 % of the full size: 1920 x 0.95 = 1824, then 0.90 gives
        // 1728, 0.85 gives 1632 and 0.80 gives 1536. The times lie one frame either side of the
        // first step and one frame after the others; the row at 40 s shows that no fifth step
        // follows.
        int w, h;
    };
    // Factors of the size stored at creation (1920 x 1080), rounded down.
    const Step steps[] = {{4.75, 1920, 1080}, {5.25, 1824, 1026}, {10.25, 1728, 972},
                          {15.25, 1632, 918}, {20.25, 1536, 864}, {40.0, 1536, 864}};
    // Counts the single frame run next, so each pass adds only the difference: 4.75 - 0.25 = 4.5
    // s, or 18 frames, before the first check.
    double played = 0.25;
    e.frame(0.25);
    EXPECT_FLOAT_EQ(e.time().fixedDeltaTime, 0.0334f);
    for (const Step& s : steps) {
        run(s.at - played, 0.25);
        played = s.at;
        EXPECT_EQ(e.device().screenWidth(), s.w) << "at " << s.at << " s";
        EXPECT_EQ(e.device().screenHeight(), s.h) << "at " << s.at << " s";
    }
    EXPECT_EQ(q->steps(), 4);
    EXPECT_FALSE(e.device().fullScreen());  // every step sets the size with full screen off
}

TEST_F(ResolutionSteps, AStepNeverRaisesASizeThatLowMemoryShrankFurther) {
    e.createObject("LowMemory")->addComponent<LowMemory>();
    e.frame();
    // Two notices wait for the same frame and both must count: 1080 becomes 864 and then 691.
    e.device().post(DeviceNotice::LowMemory);
    e.device().post(DeviceNotice::LowMemory);
    e.frame();
    ASSERT_EQ(e.device().screenWidth(), 1228);  // 64 %: below every step's share
    auto* q = adjuster();
    e.frame(0.25);
    run(25, 0.25);
    // The steps are still counted although the size stays put: even the fourth step's 1536 is
    // wider than the present 1228.
    EXPECT_EQ(q->steps(), 4);
    EXPECT_EQ(e.device().screenWidth(), 1228);
    EXPECT_EQ(e.device().screenHeight(), 691);
}

TEST_F(ResolutionSteps, PausedFramesGatherNothingAndFastFramesKeepWhatWasGathered) {
    auto* q = adjuster();
    e.frame(0.25);
    // With the frame above this makes 2.25 s of slow play, well short of the 5 s a step needs, so
    // gathered time can be watched without a step clearing it.
    run(2.0, 0.25);
    const float gathered = q->gatheredLowTime();
    EXPECT_GT(gathered, 1.5f);
    e.setTimeScale(0);
    // If paused frames counted, 30 s would be enough to use up the four steps.
    run(30.0, 0.25);
    EXPECT_FLOAT_EQ(q->gatheredLowTime(), gathered);
    // Game time stands still at time scale 0, so a rate taken as frames over game time could
    // become 0 / 0.
    EXPECT_FALSE(std::isnan(q->currentFrameRate));
    EXPECT_EQ(q->steps(), 0);
    e.setTimeScale(1);
    run(3.0, 1.0 / 60);  // 60 fps: nothing more gathered once a window has measured it
    EXPECT_NEAR(q->currentFrameRate, 60.0f, 0.5f);
    // The old low rate stays in force until the next measurement, so up to about one more second
    // may be gathered after play speeds up.
    EXPECT_LT(q->gatheredLowTime(), gathered + 1.1f);
    EXPECT_GE(q->gatheredLowTime(), gathered);
}

TEST_F(ResolutionSteps, QualityChangeAllowsTheStepsAgainAndRestoresStoredOriginals) {
    auto* q = adjuster();
    e.frame();
    // Six direct calls skip the timing and go past the limit; only four may take effect.
    for (int i = 0; i < 6; ++i) q->AdjustResolution();
    EXPECT_EQ(q->steps(), 4);
    q->UseOriginalResolution();  // no "GotOriginals": nothing
    EXPECT_EQ(e.device().screenWidth(), 1536);
    q->QualityChange();
    EXPECT_EQ(q->steps(), 0);
    // The count is cleared, but with no stored originals the screen keeps its 80 % width.
    EXPECT_EQ(e.device().screenWidth(), 1536);

    e.store().setInt("GotOriginals", 1);
    e.store().setInt("OriginalResolutionWidth", 1280);
    e.store().setInt("OriginalResolutionHeight", 720);
    e.store().setInt("ScreenResolutionWidth", 800);
    e.store().setInt("ScreenResolutionCounter", 2);
    // One step makes the count non-zero again, so the zero checked at the end comes from
    // QualityChange.
    q->AdjustResolution();
    q->QualityChange();
    EXPECT_EQ(e.device().screenWidth(), 1280);
    EXPECT_EQ(e.device().screenHeight(), 720);
    EXPECT_FALSE(e.store().has("ScreenResolutionWidth"));
    EXPECT_FALSE(e.store().has("ScreenResolutionCounter"));
    EXPECT_EQ(q->steps(), 0);
}

using LowMemoryNotice = Fixture;

TEST_F(LowMemoryNotice, TwoNoticesLeaveSixtyFourPercentAndLaterScenesCopiesDoNotMultiply) {
    auto build = [](Engine& eng) { eng.createObject("LowMemory")->addComponent<LowMemory>(); };
    e.registerScene("First", build);
    e.registerScene("Other", build);
    e.loadScene("First");
    e.frame();
    e.frame();
    e.loadScene("Other");  // brings a second copy, which must remove itself
    e.frame();
    e.frame();
    e.frame();
    // A second listener would shrink twice per notice: two notices would take the width 1920 to
    // 1536, 1228, 982 and 785 instead of stopping at 1228.
    EXPECT_EQ(e.componentsOfType<LowMemory>().size(), 1u);
    e.device().post(DeviceNotice::LowMemory);
    e.frame();
    e.device().post(DeviceNotice::LowMemory);
    e.frame();
    EXPECT_EQ(e.device().screenWidth(), 1228);  // floor(floor(1920 * 0.8) * 0.8)
    EXPECT_EQ(e.device().screenHeight(), 691);
    // Forty more cuts to 80 %, each rounded down, would end at 0 if there were no lower limit.
    for (int i = 0; i < 40; ++i) {
        e.device().post(DeviceNotice::LowMemory);
        e.frame();
    }
    EXPECT_EQ(e.device().screenWidth(), LowMemory::kMinWidth);
    EXPECT_EQ(e.device().screenHeight(), LowMemory::kMinHeight);
}

TEST(Optimization, SubscribesOnceForItsLifeAndUnloadsUnusedAssets) {
    Engine e{EngineConfig{"", 1, false}};
    Log::setEcho(false);
    // Starts from 30 so that the 60 read after the first frame must have been set by the
    // component.
    e.device().setTargetFrameRate(30);
    GameObject* o = e.createObject("optimization");
    auto* opt = o->addComponent<optimization>();
    e.frame();
    EXPECT_EQ(e.device().targetFrameRate(), 60);
    // Subscribing on each enable would leave more than one subscription after these toggles, and
    // unsubscribing on disable would tie it to the wrong event.
    opt->setEnabled(false);
    opt->setEnabled(true);
    opt->setEnabled(false);
    opt->setEnabled(true);
    EXPECT_EQ(e.device().subscriberCount(DeviceNotice::LowMemory), 1u);

    auto& assets = e.module<Assets>();
    assets.add<Material>("unused", std::make_shared<Material>());
    // Holding the returned handle is what marks this material as used; the one above is dropped at
    // once, so only the asset module still refers to it.
    auto kept = assets.add<Material>("kept", std::make_shared<Material>());
    e.device().post(DeviceNotice::LowMemory);
    e.frame();
    EXPECT_FALSE(assets.get<Material>("unused"));
    EXPECT_TRUE(assets.get<Material>("kept"));

    e.destroy(opt);
    // Removal is checked after a frame; a subscription that outlived the component would deliver
    // later notices to a destroyed object.
    e.frame();
    EXPECT_EQ(e.device().subscriberCount(DeviceNotice::LowMemory), 0u);
}

}  // namespace
}  // namespace sw::game
