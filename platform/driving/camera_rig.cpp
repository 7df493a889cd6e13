#include "platform/driving/camera_rig.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace sw {

namespace {
Quat headingOf(const GameObject& o) {
    Vec3 f = o.forward();
    if (f.x * f.x + f.z * f.z < 1e-8f) return Quat::euler({0, o.eulerAngles().y, 0});
    return Quat::euler({0, std::atan2(f.x, f.z) * kRad2Deg, 0});
}
}  // namespace

void CameraRig::setTarget(Ref<GameObject> t, bool snap) {
    target_ = t;
    if (snap) snap_ = true;
}

GameObject* CameraRig::playerCamera() const {
    GameObject* pivot = gameObject().child(0);
    return pivot ? pivot->child(0) : nullptr;
}

void CameraRig::lateUpdate() {
    GameObject* t = target_.get();
    if (!t) return;
    Vec3 goalPos = t->position();
    Quat goalRot = headingOf(*t);
    if (snap_) {
        snap_ = false;
        gameObject().setPositionAndRotation(goalPos, goalRot);
        return;
    }
    // Frame-rate independent easing: the same share of the gap closes per second.
    float dt = engine().time().deltaTime;
    float kp = 1.0f - std::exp(-followSpeed * dt);
    float kr = 1.0f - std::exp(-turnSpeed * dt);
    GameObject& self = gameObject();
    self.setPositionAndRotation(lerp(self.position(), goalPos, kp), slerp(self.rotation(), goalRot, kr));
}

}  // namespace sw
