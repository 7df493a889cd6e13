/*
 * Turns the camera's pivot with the drag and runs the zoom and the fading of the controls that go
 * with a hold. update() handles press, release and drag in that order, with holding_ linking the
 * frames of one hold and timeSpent measuring it. fadeControls() and zoom() run as half-second
 * tweens, while onDisable() puts the resting values back at once.
 */
#include "game/menu/garage_scroller.h"

#include <algorithm>

#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {
constexpr Vec3 kFront{0, 90, 0};

float signedAngle(float deg) {
    float a = wrap360(deg);
    // 340 becomes -20, while 180 stays 180.
    return a > 180.0f ? a - 360.0f : a;
}
Vec3 signedEuler(const Vec3& e) { return {signedAngle(e.x), signedAngle(e.y), signedAngle(e.z)}; }
float lerpClamped(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

void GarageScroller::fields(FieldVisitor& f) {
    f("x", x);
    f("y", y);
    f("cameraRotateSpeed", cameraRotateSpeed);
    f("timeSpent", timeSpent);
    f("isUIFadeSet", isUIFadeSet);
    f("canvasGroup", canvasGroup);
    f("targetCamera", targetCamera);
    f("yMinLimit", yMinLimit);
    f("rotVector", rotVector);
    f("yMaxLimit", yMaxLimit);
}

GameObject* GarageScroller::pivot() const {
    Camera* cam = targetCamera.get();
    return cam ? cam->gameObject().parent() : nullptr;
}

void GarageScroller::fadeControls(float alpha) {
    CanvasGroup* g = canvasGroup.get();
    if (!g) return;
    Tweens& tw = engine().module<Tweens>();
    // Ends a fade still running, so that two tweens don't write alpha at once. The new one starts
    // from the present alpha, so turning round midway doesn't jump.
    tw.killTweensOf(g);
    tw.value<float>(
        this, g, [g] { return g->alpha; }, [g](float v) { g->alpha = v; }, alpha, 0.5f);
}

void GarageScroller::zoom(float fov) {
    Camera* cam = targetCamera.get();
    if (!cam) return;
    Tweens& tw = engine().module<Tweens>();
    tw.killTweensOf(cam);
    tw.value<float>(
        this, cam, [cam] { return cam->fieldOfView; }, [cam](float v) { cam->fieldOfView = v; }, fov, 0.5f);
}

void GarageScroller::update() {
    Camera* cam = targetCamera.get();
    if (!cam) return;
    GameObject* p = pivot();
    Input& in = engine().module<Input>();
    const bool down = in.getMouseButtonDown(0);
    const bool up = in.getMouseButtonUp(0);
    const float dt = engine().time().deltaTime;
    if (down || up) {
        isUIFadeSet = false;
        timeSpent = 0;
        fadeControls(1);
    }
    if (down) {
        holding_ = true;
        // The drag adds to rotVector, so it has to start from the pivot's present angles.
        if (p) rotVector = signedEuler(p->eulerAngles());
        zoom(55);
    }
    if (up) {
        holding_ = false;
        if (p) {
            p->setEulerAngles(kFront);
            rotVector = signedEuler(p->eulerAngles());
        }
        zoom(60);
    }
    // holding_ keeps out a button that was already down before this component saw a press.
    if (holding_ && in.getMouseButton(0)) {
        timeSpent += dt;
        // Moves x towards its target by the share dt and does not jump to it: axis 2 at speed 10
        // aims at 6, so a frame of 0.02 s takes x from 0 to 0.12.
        x = lerpClamped(x, std::clamp(in.axis("Mouse X"), -2.0f, 2.0f) * cameraRotateSpeed * 0.3f, dt);
        y = lerpClamped(y, std::clamp(in.axis("Mouse Y"), -2.0f, 2.0f) * cameraRotateSpeed * 0.3f, dt);
        rotVector = rotVector + Vec3{y, x, 0};
        if (p) p->setEulerAngles({std::clamp(rotVector.x, yMinLimit, yMaxLimit), rotVector.y, rotVector.z});
    }
    // The flag lets the fade start once per hold; without it the tween would be restarted on every
    // later frame.
    if (timeSpent > 0.5f && !isUIFadeSet) {
        isUIFadeSet = true;
        fadeControls(0);
    }
}

void GarageScroller::onDisable() {
    // The release of a hold that outlives the garage is never seen: put everything back now.
    holding_ = false;
    isUIFadeSet = false;
    timeSpent = 0;
    Tweens& tw = engine().module<Tweens>();
    if (CanvasGroup* g = canvasGroup.get()) {
        // The tweens must go before the values are set, or one still running could overwrite them.
        tw.killTweensOf(g);
        g->alpha = 1;
    }
    if (Camera* cam = targetCamera.get()) {
        tw.killTweensOf(cam);
        cam->fieldOfView = 60;
    }
    if (GameObject* p = pivot()) {
        p->setEulerAngles(kFront);
        rotVector = signedEuler(p->eulerAngles());
    }
}

}  // namespace sw::game
