// The follow camera of the driving package (`driving_camera_rig`): the rig object eases towards
// its target vehicle's position and heading every frame, after everything else has moved
// (lateUpdate). Child 0 of child 0 of the rig holds the player camera; the offsets of those
// children are set up with the scene. Follows game time, so it stands still while paused.
#pragma once
#include "platform/engine/object.h"

namespace sw {

class CameraRig : public Component {
    SW_COMPONENT(CameraRig)
public:
    float followSpeed = 6.0f;   // 1/s: how fast the position closes in
    float turnSpeed = 3.0f;     // 1/s: how fast the heading closes in

    // The vehicle to follow; with snap the rig jumps to it at the next lateUpdate.
    void setTarget(Ref<GameObject> t, bool snap = false);
    Ref<GameObject> target() const { return target_; }
    // The player camera object (child 0 of child 0), or nullptr when the scene lacks it.
    GameObject* playerCamera() const;

    void fields(FieldVisitor& f) override {
        f("target", target_);
        f("followSpeed", followSpeed);
        f("turnSpeed", turnSpeed);
    }
    void lateUpdate() override;

private:
    Ref<GameObject> target_;
    bool snap_ = true;
};

}  // namespace sw
