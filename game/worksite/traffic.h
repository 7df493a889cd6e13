// Motion in the scenery: traffic cars that follow their paths and stop for vehicles in front of
// them, crawler tracks whose texture scrolls with their vehicle, and camera poses that glide in.
//
// Rules of use:
//  - TrafficAI: on a car object that carries a PathFollower (taken when enabled) and a kinematic
//    body with its colliders. While enabled and active it watches a sphere ahead of the car every
//    0.2..0.6 s of real time (drawn from the engine's generator) and pauses or resumes the
//    follower; colliders of the car itself and of its children never hold it. Disabling it ends
//    the watch; enabling starts a fresh one. `wheels` 0..3 turn every physics step while free.
//  - RotateTrack: on a track object with a MeshRenderer below a vehicle's CarController. It scrolls
//    the renderer's own material instance, so tracks of one vehicle never share an offset with
//    another's. Without a controller or renderer it does nothing (one error line).
//  - rotatingyaxis: glides `camera` to a local pose and field of view over 1 s of real time each
//    time it is enabled; an empty camera does nothing.
//  - Main thread only.
#pragma once
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/paths/path_follower.h"

namespace sw {
class CarController;
}

namespace sw::game {

class TrafficAI : public Component {
    SW_COMPONENT(TrafficAI)
public:
    static constexpr float kProbeRadius = 2.5f;
    static constexpr float kProbeUp = 3.2f;
    static constexpr float kProbeAhead = 4.0f;
    static constexpr float kMinWait = 0.2f;
    static constexpr float kMaxWait = 0.6f;
    static constexpr float kWheelStep = 25.0f;  // degrees per physics step

    std::vector<Ref<GameObject>> wheels;
    bool isInTrigger = false;
    Ref<PathFollower> spline;

    // The world centre of the probe sphere.
    Vec3 probeCentre() const;
    // One pass of the watch (what the routine runs between its waits).
    void checkObstruction();

    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;
    void fields(FieldVisitor& f) override;

private:
    Routine watch();
    RoutineHandle watch_;
    bool reportedNoSpline_ = false;
};

class RotateTrack : public Component {
    SW_COMPONENT(RotateTrack)
public:
    // Texture lengths the belt moves per metre the machine travels: the treads run with the
    // machine's measured speed, backwards as well as forwards, and stand still with it.
    static constexpr float kScrollPerMetre = 1.0f;
    static constexpr float kStill = 0.1f;  // km/h below which the belt stands

    void start() override;
    void update() override;
    void fields(FieldVisitor& f) override;

private:
    Ref<CarController> car_;
    Ref<MeshRenderer> renderer_;
    float scroll_ = 0;
};

class rotatingyaxis : public Component {
    SW_COMPONENT(rotatingyaxis)
public:
    static constexpr float kGlide = 1.0f;

    Ref<Camera> camera;
    Vec3 localPosition;
    Vec3 localEulerAngles;
    float targetFOV = 55;

    void onEnable() override;
    void fields(FieldVisitor& f) override;
};

}  // namespace sw::game
