// Tween components: interface elements and scene objects that slide, scale, fade, shake, shine,
// fly coins to a target or follow waypoints as soon as they are enabled. Every parameter is a
// public field set up with the scene.
//
// Rules of use:
//  - Each component starts over every time it is enabled; none stops its tweens when disabled.
//    TweenManager alone first stops the earlier tweens of its element's layout rectangle (slide,
//    scale and shake; its image and text fades run on).
//  - Looping tweens never complete, so a looping step never calls Shake or the star sound.
//  - TweenManager, ScaleTween and btnShine run in real time (also behind a pause);
//    TweenManager3D, CurrencyTweener's coins and PathTweener run in game time.
//  - Sounds go through the sound board when it exists, and are skipped otherwise.
//  - Missing references (a coin template, a target, a canvas above the coins, a waypoint) skip
//    what needs them with one error line.
//  - Main thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"

namespace sw::game {

class TweenManager : public Component {
    SW_COMPONENT(TweenManager)
public:
    bool isScale = false;
    bool isScaleLoop = false;
    float startScale = 2;
    float endScale = 1;
    float delayDuration = 0;
    bool playscalesound = false;              // kept for the scene set-up; plays nothing
    LoopType scaleLoopType = LoopType::Yoyo;  // kept for the scene set-up; the scale loop restarts

    bool isPosition = true;
    bool isLoopable = false;
    bool playSound = false;
    float positionDelay = 0;
    bool isX = false, isY = true;
    float startX = 0, endX = 0, startY = 0, endY = 0;

    bool isShake = false;
    float strength = 0;
    float shakeDuration = 0;
    bool shakeLoop = false;
    LoopType shakeLoopType = LoopType::Yoyo;

    bool isFade = false;
    float fadedelay = 0;
    bool isChild = true;
    bool isLoop = false;
    LoopType fadeLoopType = LoopType::Yoyo;
    float startFadeVal = 1, endFadeVal = 0;

    float duration = 1;
    Ease ease = Ease::Linear;

    void Shake();

    void onEnable() override;
    void fields(FieldVisitor& f) override;

private:
    Tween fadeImage(Image* img, Ease e, float delay);
    void shake(Ease e, bool realTime, int loops, LoopType type);
};

class TweenManager3D : public Component {
    SW_COMPONENT(TweenManager3D)
public:
    bool isScale = false;
    float startScale = 2;
    bool isPosition = true;
    bool isX = false;
    float startX = 0, endX = 0;
    bool isY = true;
    float startY = 0, endY = 0;
    bool isZ = true;
    float startZ = 0, endZ = 0;
    float duration = 1;
    Ease ease = Ease::Linear;

    void onEnable() override;
    void fields(FieldVisitor& f) override;
};

// What the scale pulse and the button shine share: each chosen axis runs from its start to its
// end (an axis left clear keeps its value), looping unless isLoop is clear.
class AxisLoopTween : public Component {
public:
    bool isX = false, isY = false;
    bool isLoop = true;
    float startX = 0, endX = 0, startY = 0, endY = 0;
    float duration = 2;

    void fields(FieldVisitor& f) override;
};

class ScaleTween : public AxisLoopTween {
    SW_COMPONENT(ScaleTween)
public:
    void onEnable() override;
};

class btnShine : public AxisLoopTween {
    SW_COMPONENT(btnShine)
public:
    void onEnable() override;
};

class CurrencyTweener : public Component {
    SW_COMPONENT(CurrencyTweener)
public:
    static constexpr float kLiftOff = 1.0f;
    static constexpr float kMinFlight = 0.25f;
    static constexpr float kMaxFlight = 0.5f;

    Ref<RectTransform> targetTransform;
    Ref<GameObject> currencyTemplate;
    int currencyAmount = 50;

    // Spawns currencyAmount coins under this element and, 1 s of real time later, flies them to
    // the target one frame apart. A call while a flight runs starts a flight of its own; each
    // flight walks the coins it was started with.
    void AddCurrency();
    const std::vector<Ref<GameObject>>& pool() const { return currencyPool; }

    void onEnable() override;
    void fields(FieldVisitor& f) override;

private:
    Routine FlyAway(std::vector<Ref<GameObject>> coins);
    std::vector<Ref<GameObject>> currencyPool;
};

class PathTweener : public Component {
    SW_COMPONENT(PathTweener)
public:
    float tweenDuration = 1;
    std::vector<Ref<GameObject>> pathTransforms;

    void onEnable() override;
    void fields(FieldVisitor& f) override;

private:
    Sequence path_;
};

}  // namespace sw::game
