/*
 * Three independent pieces of scenery motion. TrafficAI runs a routine that probes ahead of the
 * car and pauses or resumes its path follower, while fixedUpdate turns the wheels unless
 * isInTrigger is set. RotateTrack finds its car and renderer in start() and then scrolls the
 * texture by measured speed. rotatingyaxis hands its whole glide to the tween module each time it
 * is enabled.
 */
#include "game/worksite/traffic.h"

#include <cmath>

#include "game/play/game_play_controller.h"
#include "platform/driving/car_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/tween.h"

namespace sw::game {

// ---- TrafficAI -------------------------------------------------------------------------------

Vec3 TrafficAI::probeCentre() const {
    // Up is the world's, ahead is the car's. For a car at the origin facing +z the centre is (0,
    // 3.2, 4), and the radius of 2.5 covers z from 1.5 to 6.5.
    const GameObject& self = gameObject();
    return self.position() + Vec3::up() * kProbeUp + self.forward() * kProbeAhead;
}

void TrafficAI::checkObstruction() {
    GameObject& self = gameObject();
    PathFollower* follower = spline.get();
    // The flag is never cleared, so repeated passes log this once per component.
    if (!follower && !reportedNoSpline_) {
        reportedNoSpline_ = true;
        Log::error("TrafficAI on " + self.path() + ": no PathFollower on the car; it cannot stop or go");
    }
    bool held = false;
    for (Collider* c : engine().module<Physics>().overlapSphere(probeCentre(), kProbeRadius)) {
        GameObject& other = c->gameObject();
        // The car's own body and anything hanging below it (a trailer, a load) never hold it.
        if (&other == &self || other.isDescendantOf(&self)) continue;
        // A CarController is also sought above the collider's object, since a vehicle's colliders
        // may sit on its children; a TrafficAI must be on that very object.
        if (other.getComponentInParent<CarController>() || other.getComponent<TrafficAI>()) {
            isInTrigger = true;
            if (follower) follower->pause();
            Log::info("Pause ");
            held = true;
            break;
        }
        isInTrigger = false;
    }
    // Called on every pass that finds no vehicle, whether or not the follower was paused.
    if (!held && follower) follower->resume();
}

Routine TrafficAI::watch() {
    while (!GamePlayController::instance) co_await Wait::frame();
    for (;;) {
        checkObstruction();
        // Real time keeps the rate of checks independent of the game's time scale, and the random
        // wait spreads the checks of cars enabled together.
        co_await Wait::realSeconds(engine().random().range(kMinWait, kMaxWait));
    }
}

void TrafficAI::onEnable() {
    spline = Ref<PathFollower>(getComponent<PathFollower>());
    // Ends a watch left from an earlier enable, so that two never steer the same follower.
    stopRoutine(watch_);
    watch_ = startRoutine(watch());
}

// The follower stays paused or running, as the last pass left it.
void TrafficAI::onDisable() { stopRoutine(watch_); }

void TrafficAI::fixedUpdate() {
    if (isInTrigger) return;
    const Quat turn = Quat::axisAngle({1, 0, 0}, kWheelStep);
    // Shorter lists and empty entries are fine; wheels past the fourth do not turn.
    const size_t n = wheels.size() < 4 ? wheels.size() : 4;
    for (size_t i = 0; i < n; ++i)
        if (GameObject* w = wheels[i].get()) w->setLocalRotation((w->localRotation() * turn).normalized());
}

void TrafficAI::fields(FieldVisitor& f) {
    f("wheels", wheels);
    f("isInTrigger", isInTrigger);
    f("spline", spline);
}

// ---- RotateTrack -----------------------------------------------------------------------------

void RotateTrack::start() {
    car_ = Ref<CarController>(gameObject().getComponentInParent<CarController>());
    renderer_ = Ref<MeshRenderer>(getComponent<MeshRenderer>());
    // If both are missing, only the CarController is named.
    if (!car_ || !renderer_)
        Log::error("RotateTrack on " + gameObject().path() + ": " +
                   (car_ ? "no MeshRenderer on the track" : "no CarController on the track or above it") +
                   "; the track stays still");
}

void RotateTrack::update() {
    CarController* car = car_.get();
    MeshRenderer* r = renderer_.get();
    if (!car || !r) return;
    // By the speed the machine really has, not by its pedals: a reverse drive (throttle -1, brake
    // off) runs the belt backwards, a braked slide runs it as far as it slides.
    const float s = car->forwardSpeedKmh();
    if (std::fabs(s) <= kStill) return;
    // Dividing by 3.6 turns km/h into m/s: 36 km/h is 10 m/s, so a 0.02 s frame moves the belt 0.2
    // m and lowers scroll_ by 0.2.
    scroll_ -= s / 3.6f * static_cast<float>(engine().time().deltaTime) * kScrollPerMetre;
    // The result lies within -0.5 to 0.5, so 0.6 becomes -0.4, which shows the same picture and
    // keeps the float small and precise.
    scroll_ = std::remainder(scroll_, 1.0f);  // one texture length: the picture repeats
    r->material()->setMainTextureOffset({0, scroll_});
}

void RotateTrack::fields(FieldVisitor& f) {
    Vec3 offset;
    // Reports zero until the renderer has its own material. The value is a local copy, so a
    // visitor cannot change scroll_ through it.
    if (MeshRenderer* r = renderer_.get(); r && r->hasOwnMaterial()) {
        const Vec2 o = r->sharedMaterial()->mainTextureOffset();
        offset = {o.x, o.y, 0};
    }
    f("offset", offset);
}

// ---- rotatingyaxis ---------------------------------------------------------------------------

void rotatingyaxis::onEnable() {
    Camera* cam = camera.get();
    if (!cam) return;
    GameObject* obj = &cam->gameObject();
    Tweens& tw = engine().module<Tweens>();
    tw.moveLocal(this, obj, localPosition, kGlide).setRealTime();
    tw.rotateLocal(this, obj, localEulerAngles, kGlide).setRealTime();
    // The callbacks outlive this call, so they hold a Ref and test it on each use in case the
    // camera has gone.
    Ref<Camera> c = camera;
    tw.value<float>(
          this, cam, [c] { return c ? c->fieldOfView : 0.0f; },
          [c](float v) {
              if (Camera* k = c.get()) k->fieldOfView = v;
          },
          targetFOV, kGlide)
        .setRealTime();
}

void rotatingyaxis::fields(FieldVisitor& f) {
    f("camera", camera);
    f("localPosition", localPosition);
    f("localEulerAngles", localEulerAngles);
    f("targetFOV", targetFOV);
}

}  // namespace sw::game
