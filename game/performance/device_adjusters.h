// Device adjusters for weak phones: the frame-rate target, freeing unreferenced assets and
// shrinking the render size when memory runs short, and stepping the render size down when the
// frame rate stays very low in play.
//
// Rules of use:
//  - optimization: put it on any object of a scene; it sets the 60 fps target whenever it is
//    enabled and frees unreferenced assets at every low-memory notice. It subscribes once and
//    its subscription ends with the component.
//  - LowMemory: one per run, placed in the first scene. The first copy survives scene loads and
//    handles the notice; a copy a later scene brings removes itself. Each notice shrinks the
//    render size in force by a fifth, never below kMinWidth x kMinHeight.
//  - QualitySettingsAdjusterScript: put it in the gameplay scene. The size it steps down from is
//    the display's resolution when it was created; four steps at most (95, 90, 85, 80 %) until
//    QualityChange() allows them again. A step never raises the size in force (a low-memory shrink
//    stays). Frames with no game time (paused) are not measured.
//  - Main thread only.
#pragma once
#include "platform/engine/device.h"
#include "platform/engine/engine.h"

namespace sw::game {

class optimization : public Component {
    SW_COMPONENT(optimization)
public:
    static constexpr int kTargetFrameRate = 60;

    optimization() = default;
    optimization(const optimization& o) : Component(o) {}

    void onEnable() override;
    void onLowMemory();
    void fields(FieldVisitor& f) override;

private:
    Subscription lowMemory_;
};

class LowMemory : public Component {
    SW_COMPONENT(LowMemory)
public:
    static constexpr float kFactor = 0.8f;
    static constexpr int kMinWidth = 480;
    static constexpr int kMinHeight = 270;
    // The copy that handles the notice (the first scene's); empty before it starts.
    static inline Ref<LowMemory> instance;

    LowMemory() = default;
    LowMemory(const LowMemory& o) : Component(o) {}

    void start() override;
    void onLowMemory();
    void fields(FieldVisitor& f) override;

private:
    Subscription lowMemory_;
    int notices_ = 0;
};

enum class SceneType { Mainmenu = 0, Gameplay = 1 };

class QualitySettingsAdjusterScript : public Component {
    SW_COMPONENT(QualitySettingsAdjusterScript)
public:
    static constexpr float kLowFrameRate = 5.0f;
    static constexpr float kFixedStep = 0.0334f;
    static constexpr int kSteps = 4;

    SceneType thisSceneType = SceneType::Gameplay;
    float currentFrameRate = 0;
    float timerForFPS_Low = 5;
    float updateRate = 1;

    void awake() override;
    void start() override;
    void update() override;
    void fields(FieldVisitor& f) override;

    void GetOriginalResolution();
    void AdjustResolution();
    void ResetTimeLeft();
    void UseOptimalResolution();
    void UseOriginalResolution();
    void QualityChange();

    int steps() const { return counter; }
    float gatheredLowTime() const { return timer; }
    float storedWidth() const { return screenWidth; }
    float storedHeight() const { return screenHeight; }

private:
    float accum = 0;
    int frames = 0;
    float timeleft = 0;
    int counter = 0;
    float timer = 0;
    float screenWidth = 0;
    float screenHeight = 0;
};

}  // namespace sw::game
