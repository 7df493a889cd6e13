/*
 * Trades picture size and loaded assets for speed and memory through the engine's device settings.
 * Two components react to low-memory notices, one by unloading assets and one by shrinking the
 * render size. A third averages the frame rate over short windows and steps the size down after
 * enough low time. The last two write the same render size, so each takes the smaller of its own
 * result and the size in force.
 */
#include "game/performance/device_adjusters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"

namespace sw::game {
namespace {
void setResolution(Engine& e, float w, float h) {
    e.device().setResolution(static_cast<int>(std::floor(w)), static_cast<int>(std::floor(h)), false);
}
}  // namespace

// ---- optimization --------------------------------------------------------------------------

void optimization::onEnable() {
    engine().device().setTargetFrameRate(kTargetFrameRate);
    // Enabling again must not add a second handler: each would unload again on one notice.
    if (lowMemory_.active()) return;
    // The callback holds a Ref and looks it up at each notice, so a notice that finds the
    // component gone does nothing.
    Ref<optimization> self(this);
    lowMemory_ = engine().device().subscribe(DeviceNotice::LowMemory, [self] {
        if (optimization* o = self.get()) o->onLowMemory();
    });
}

void optimization::onLowMemory() {
    const int freed = engine().module<Assets>().unloadUnused();
    Log::info("optimization: unloaded " + std::to_string(freed) + " unused assets");
}

void optimization::fields(FieldVisitor& f) {
    // The visitor takes a reference, so it gets a local copy; writing to it does not change the
    // subscription.
    bool subscribed = lowMemory_.active();
    f("subscribed", subscribed);
}

// ---- LowMemory -----------------------------------------------------------------------------

void LowMemory::start() {
    if (instance && instance.get() != this) {
        // A later scene's copy would shrink the size a second time on every notice.
        engine().destroy(&gameObject());
        return;
    }
    instance = this;
    engine().dontDestroyOnLoad(&gameObject());
    Ref<LowMemory> self(this);
    lowMemory_ = engine().device().subscribe(DeviceNotice::LowMemory, [self] {
        if (LowMemory* l = self.get()) l->onLowMemory();
    });
}

void LowMemory::onLowMemory() {
    Device& d = engine().device();
    // A floor keeps repeated notices from driving the size to nothing (0 x 0 is refused anyway).
    const int w = std::max(kMinWidth, static_cast<int>(std::floor(static_cast<float>(d.screenWidth()) * kFactor)));
    // Shrinking starts from the size in force, so notices compound: 1280 x 720 becomes 1024 x 576,
    // then 819 x 460.
    const int h = std::max(kMinHeight, static_cast<int>(std::floor(static_cast<float>(d.screenHeight()) * kFactor)));
    ++notices_;
    // The minimum keeps the floor from enlarging a small screen: a width of 400 gives 480 above,
    // and stays 400 here.
    d.setResolution(std::min(w, d.screenWidth()), std::min(h, d.screenHeight()), false);
}

void LowMemory::fields(FieldVisitor& f) {
    f("notices", notices_);
    bool subscribed = lowMemory_.active();
    f("subscribed", subscribed);
}

// ---- QualitySettingsAdjusterScript -------------------------------------------------------

void QualitySettingsAdjusterScript::awake() {
    engine().device().setFullScreen(true);
    thisSceneType = SceneType::Gameplay;
    timerForFPS_Low = 5;
    GetOriginalResolution();
}

void QualitySettingsAdjusterScript::start() { engine().setFixedDeltaTime(kFixedStep); }

void QualitySettingsAdjusterScript::update() {
    const Time& t = engine().time();
    // A paused frame has no frame time: it would add scale / 0 and end no window anyway.
    if (!(t.deltaTime > 0)) return;
    // timeleft starts at 0, so the first measured frame closes a window at once and replaces the
    // initial rate of 0 before the low-rate test reads it.
    timeleft -= t.deltaTime;
    // Dividing the scale by the scaled frame time gives real frames per second: at scale 0.5 a
    // frame of 0.05 real seconds has deltaTime 0.025 and adds 20.
    accum += t.timeScale / t.deltaTime;
    ++frames;
    if (timeleft <= 0) {
        currentFrameRate = accum / static_cast<float>(frames);
        ResetTimeLeft();
        accum = 0;
        frames = 0;
    }
    if (thisSceneType == SceneType::Gameplay && currentFrameRate < kLowFrameRate) {
        // Low time adds up over separate slow spells, since a recovered rate leaves timer as it
        // is; a step or QualityChange() sets it back to 0.
        timer += t.deltaTime;
        if (timer >= timerForFPS_Low) {
            timer = 0;
            if (counter <= kSteps - 1) AdjustResolution();
        }
    }
}

void QualitySettingsAdjusterScript::GetOriginalResolution() {
    screenWidth = static_cast<float>(engine().device().displayWidth());
    screenHeight = static_cast<float>(engine().device().displayHeight());
}

void QualitySettingsAdjusterScript::AdjustResolution() {
    static constexpr float kFactors[kSteps] = {0.95f, 0.9f, 0.85f, 0.8f};
    if (counter < 0 || counter >= kSteps) return;
    // Each factor applies to the stored size, not to the previous step: a width of 1920 goes to
    // 1824, 1728, 1632 and 1536.
    const float f = kFactors[counter];
    // A step lowers the cost: after low-memory shrinks the size in force may already be below this
    // step's share of the size stored at creation, and raising it back would undo them.
    const Device& d = engine().device();
    setResolution(engine(), std::min(screenWidth * f, static_cast<float>(d.screenWidth())),
                  std::min(screenHeight * f, static_cast<float>(d.screenHeight())));
    ++counter;
}

// updateRate counts windows per second of game time; zero or a negative value gives a window of
// one second instead of a division by zero.
void QualitySettingsAdjusterScript::ResetTimeLeft() { timeleft = updateRate > 0 ? 1.0f / updateRate : 1.0f; }

void QualitySettingsAdjusterScript::UseOptimalResolution() {
    Store& s = engine().store();
    if (!s.has("ScreenResolutionWidth")) return;
    engine().device().setResolution(s.getInt("ScreenResolutionWidth", 0), s.getInt("ScreenResolutionHeight", 0), false);
}

void QualitySettingsAdjusterScript::UseOriginalResolution() {
    Store& s = engine().store();
    if (!s.has("GotOriginals")) return;
    engine().device().setResolution(s.getInt("OriginalResolutionWidth", 0), s.getInt("OriginalResolutionHeight", 0),
                                    false);
}

void QualitySettingsAdjusterScript::QualityChange() {
    Store& s = engine().store();
    if (s.has("GotOriginals")) {
        UseOriginalResolution();
        // With the width key gone, UseOptimalResolution() returns without changing the size.
        s.deleteKey("ScreenResolutionWidth");
        s.deleteKey("ScreenResolutionCounter");
    }
    counter = 0;
    timer = 0;
}

void QualitySettingsAdjusterScript::fields(FieldVisitor& f) {
    f("thisSceneType", thisSceneType);
    f("currentFrameRate", currentFrameRate);
    f("timerForFPS_Low", timerForFPS_Low);
    f("updateRate", updateRate);
    f("counter", counter);
    f("timer", timer);
    f("screenWidth", screenWidth);
    f("screenHeight", screenHeight);
}

}  // namespace sw::game
