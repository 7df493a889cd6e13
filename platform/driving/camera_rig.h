// The follow camera of the driving package (`driving_camera_rig`).
//
// The rig object eases towards its target vehicle's position and heading every frame, after
// everything else has moved (lateUpdate); child 0 of child 0 of the rig is the player camera,
// which the rig places itself each frame:
//  - Chase view: behind the vehicle and above it, looking at a point over its middle.
//  - Work view: while showWork(part) is called (every frame an arm control is held, or the
//    machine stands near its task) and for workLinger seconds after, the camera eases to a view
//    workSide degrees round to the machine's right and workElevation degrees up, framing the
//    vehicle and its working part together, and the task's place too when one is given.
//  - Orbit and zoom: a drag that starts on free screen space (not on a control), or the mouse
//    moved with its right button held, turns the view round the vehicle (orbitSensitivity scales
//    the turn, invertVertical flips its pitch); orbitReturnAfter seconds after the last such input
//    it eases back behind (never, when negative). Two fingers pinching, or the mouse wheel,
//    zoom between minZoom and maxZoom. orbit() and zoomBy() do the same from code.
//  - Never inside geometry: a sphere is swept from the point looked at towards the wanted place
//    (skipping the vehicle's own body and trigger volumes) and the camera stops in front of
//    whatever it meets; it pulls in at once and eases back out.
// Follows game time, so it stands still while paused; input is read only while the rig's input
// is on (`readInput`) and the UI's input dispatcher is active.
#pragma once
#include <vector>

#include "platform/engine/object.h"

namespace sw {

class CameraRig : public Component {
    SW_COMPONENT(CameraRig)
public:
    float followSpeed = 6.0f;  // 1/s: how fast the rig's position closes in
    float turnSpeed = 3.0f;    // 1/s: how fast its heading closes in
    float distance = 9.5f;     // m from the point looked at, chase view, zoom 1
    float elevation = 22.0f;   // degrees above the horizontal, chase view
    float lookHeight = 1.6f;   // m above the vehicle's origin: the point looked at
    float workElevation = 25.0f;
    float workSide = 70.0f;         // degrees round to the vehicle's right in the work view
    float workLinger = 1.5f;        // s the work view stays after the last showWork()
    float viewEase = 3.0f;          // 1/s: between the chase and the work view, and back from an orbit
    float orbitReturnAfter = 2.0f;  // s; below 0 the view stays where the player turned it
    float orbitSensitivity = 1.0f;  // times the usual turn of a drag or a mouse move
    bool invertVertical = false;    // a drag up lowers the view instead of lifting it
    float minZoom = 0.55f, maxZoom = 1.8f;
    float probeRadius = 0.4f;  // m, the sphere swept to keep the camera out of geometry
    bool readInput = true;

    // The vehicle to follow; with snap the rig jumps to it at the next lateUpdate.
    void setTarget(Ref<GameObject> t, bool snap = false);
    Ref<GameObject> target() const { return target_; }
    // The player camera object (child 0 of child 0), or nullptr when the scene lacks it.
    GameObject* playerCamera() const;

    // Shows `part` working: call it every frame it works. With `place`, that world point (the
    // zone the part works at) is framed as well.
    void showWork(GameObject* part);
    void showWork(GameObject* part, const Vec3& place);
    // 0 in the chase view, 1 in the work view, in between while easing.
    float workBlend() const { return work_; }
    // Turns the view round the vehicle (degrees; positive yaw swings the camera to the right,
    // positive pitch lifts it), as a drag does.
    void orbit(float yawDeg, float pitchDeg);
    float orbitYaw() const { return orbitYaw_; }
    float orbitPitch() const { return orbitPitch_; }
    // Multiplies the distance (below 1 closer), kept within minZoom..maxZoom.
    void zoomBy(float factor);
    float zoom() const { return zoom_; }

    void fields(FieldVisitor& f) override {
        f("target", target_);
        f("followSpeed", followSpeed);
        f("turnSpeed", turnSpeed);
        f("distance", distance);
        f("workBlend", work_);
        f("orbitYaw", orbitYaw_);
        f("orbitPitch", orbitPitch_);
        f("zoom", zoom_);
        f("orbitSensitivity", orbitSensitivity);
        f("orbitReturnAfter", orbitReturnAfter);
        f("invertVertical", invertVertical);
    }
    void lateUpdate() override;

private:
    void readPointers();
    float pitchSign() const { return invertVertical ? -1.0f : 1.0f; }
    void placeCamera(float dt);

    Ref<GameObject> target_;
    Ref<GameObject> part_;
    Vec3 place_;
    bool hasPlace_ = false;
    bool snap_ = true;
    Ref<GameObject> lastTarget_;
    Vec3 lastGoal_;
    float work_ = 0;
    float sinceWork_ = 1e9f;
    float orbitYaw_ = 0, orbitPitch_ = 0;
    float sinceOrbit_ = 1e9f;
    float zoom_ = 1;
    float reach_ = -1;           // the camera's distance after the last sweep (-1: none yet)
    std::vector<int> dragging_;  // pointers that went down on free screen space
    float pinch_ = 0;            // their spread last frame, when two are held
};

}  // namespace sw
