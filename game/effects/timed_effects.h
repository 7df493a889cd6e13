// Timed interface effects that need no tweening: an object shown after a delay, a row of
// highlights that cycle or accumulate (star rows), a frame-by-frame sprite animation on an image,
// and a switch between a right and a left hint animator. Every wait counts real time, so they run
// behind a pause or results panel too.
//
// Rules of use:
//  - EnableAfterTime shows `obj` once per enabling; deactivating its own object first cancels it.
//  - EnableShiner starts once, before its first frame, and steps every 2 s; when its object is
//    deactivated it stops for good, leaving the highlights as they were.
//  - SpriteAnimationManager restarts at the first sprite every time it is enabled. Each sprite is
//    held timeDelay frame times (one frame while paused).
//  - An empty list or a missing image or animator skips the effect with one error line.
//  - Main thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/engine/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sw::game {

class EnableAfterTime : public Component {
    SW_COMPONENT(EnableAfterTime)
public:
    float duration = 0;
    Ref<GameObject> obj;

    void onEnable() override;
    void fields(FieldVisitor& f) override;

private:
    Routine showLater();
    RoutineHandle pending_;
};

class EnableShiner : public Component {
    SW_COMPONENT(EnableShiner)
public:
    static constexpr float kStep = 2.0f;

    std::vector<Ref<GameObject>> shineobj;
    bool starrate = false;

    int current() const { return counter; }

    void start() override;
    void fields(FieldVisitor& f) override;

private:
    Routine cycle();
    Routine accumulate();
    void setShown(size_t i, bool on);
    int counter = 0;
};

class SpriteAnimationManager : public Component {
    SW_COMPONENT(SpriteAnimationManager)
public:
    std::vector<std::string> sprites;
    int timeDelay = 0;

    void onEnable() override;
    void fields(FieldVisitor& f) override;

private:
    Routine animate();
    Ref<Image> targetImage;
    RoutineHandle running_;
};

class tuthandler : public Component {
    SW_COMPONENT(tuthandler)
public:
    Ref<Animator> rightanimator;
    Ref<Animator> leftanimator;

    void setRightAnimator();
    void setLeftAnimator();
    void offallanimator();

    void onEnable() override;
    void fields(FieldVisitor& f) override;

private:
    void show(Animator* on, Animator* off);
};

}  // namespace sw::game
