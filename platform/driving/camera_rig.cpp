#include "platform/driving/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace sw {

namespace {
constexpr float kDragYaw = 0.25f;    // degrees per reference pixel across
constexpr float kDragPitch = 0.15f;  // degrees per reference pixel up or down
constexpr float kMouseOrbit = 2.5f;  // degrees per unit of the "Mouse X/Y" axes (right button)
constexpr float kWheelStep = 0.88f;  // zoom factor per wheel notch away from the player
constexpr float kMinElevation = 4.0f, kMaxElevation = 75.0f;
constexpr float kNearest = 0.25f;  // m: the camera never comes closer to the point looked at

float headingOf(const GameObject& o) {
    Vec3 f = o.forward();
    if (f.x * f.x + f.z * f.z < 1e-8f) return o.eulerAngles().y;
    return std::atan2(f.x, f.z) * kRad2Deg;
}

constexpr float kJumpedFarther = 10.0f;  // m between two frames

float ease(float dt, float rate) { return 1.0f - std::exp(-rate * dt); }
}  // namespace

void CameraRig::setTarget(Ref<GameObject> t, bool snap) {
    target_ = t;
    if (snap) snap_ = true;
}

GameObject* CameraRig::playerCamera() const {
    GameObject* pivot = gameObject().child(0);
    return pivot ? pivot->child(0) : nullptr;
}

void CameraRig::showWork(GameObject* part) {
    if (!part) return;
    part_ = Ref<GameObject>(part);
    hasPlace_ = false;
    sinceWork_ = 0;
}

void CameraRig::showWork(GameObject* part, const Vec3& place) {
    if (!part) return;
    part_ = Ref<GameObject>(part);
    place_ = place;
    hasPlace_ = true;
    sinceWork_ = 0;
}

void CameraRig::orbit(float yawDeg, float pitchDeg) {
    if (!std::isfinite(yawDeg) || !std::isfinite(pitchDeg)) return;
    orbitYaw_ = std::remainder(orbitYaw_ + yawDeg, 360.0f);
    orbitPitch_ = clampf(orbitPitch_ + pitchDeg, kMinElevation - 60.0f, kMaxElevation);
    sinceOrbit_ = 0;
}

void CameraRig::zoomBy(float factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return;
    zoom_ = clampf(zoom_ * factor, minZoom, maxZoom);
}

void CameraRig::readPointers() {
    Input* in = engine().moduleIfPresent<Input>();
    Ui* ui = engine().moduleIfPresent<Ui>();
    if (!readInput || !in || !ui || !ui->dispatcherActive()) {
        dragging_.clear();
        pinch_ = 0;
        return;
    }
    std::erase_if(dragging_, [in](int id) { return !in->pointerHeld(id); });
    // A finger that lands on a control works the control; one on the open view turns the view.
    for (const PointerState& p : in->pointers())
        if (p.wentDown && p.held && !ui->raycast(p.position) &&
            std::find(dragging_.begin(), dragging_.end(), p.id) == dragging_.end())
            dragging_.push_back(p.id);
    if (dragging_.size() == 1) {
        const PointerState* p = in->pointer(dragging_[0]);
        const Vec2 d = p->position - p->framePosition;
        if (d.x != 0 || d.y != 0)
            orbit(-d.x * kDragYaw * orbitSensitivity, -d.y * kDragPitch * orbitSensitivity * pitchSign());
        pinch_ = 0;
    } else if (dragging_.size() >= 2) {
        const PointerState* a = in->pointer(dragging_[0]);
        const PointerState* b = in->pointer(dragging_[1]);
        const Vec2 gap = a->position - b->position;
        const float spread = std::sqrt(gap.x * gap.x + gap.y * gap.y);
        if (pinch_ > 1 && spread > 1) zoomBy(pinch_ / spread);  // fingers apart: closer
        pinch_ = spread;
    }
    if (in->getMouseButton(1)) {
        const float dx = in->axis("Mouse X"), dy = in->axis("Mouse Y");
        if (dx != 0 || dy != 0)
            orbit(-dx * kMouseOrbit * orbitSensitivity, -dy * kMouseOrbit * orbitSensitivity * pitchSign());
    }
    if (const float w = in->wheel(); w != 0) zoomBy(std::pow(kWheelStep, w));
}

void CameraRig::lateUpdate() {
    GameObject* t = target_.get();
    if (!t) return;
    const Vec3 goalPos = t->position();
    const Quat goalRot = Quat::euler({0, headingOf(*t), 0});
    GameObject& self = gameObject();
    const float dt = engine().time().deltaTime;
    // No machine covers this in a frame: the target was put somewhere (a reset, a hand-over), and
    // easing there would sweep the camera through whatever lies between.
    if (lastTarget_.get() == t && (goalPos - lastGoal_).length() > kJumpedFarther) snap_ = true;
    lastTarget_ = Ref<GameObject>(t);
    lastGoal_ = goalPos;
    if (snap_) {
        snap_ = false;
        self.setPositionAndRotation(goalPos, goalRot);
        orbitYaw_ = orbitPitch_ = 0;
        work_ = 0;
        sinceWork_ = sinceOrbit_ = 1e9f;
        reach_ = -1;
        dragging_.clear();
    } else {
        // Frame-rate independent easing: the same share of the gap closes per second.
        self.setPositionAndRotation(lerp(self.position(), goalPos, ease(dt, followSpeed)),
                                    slerp(self.rotation(), goalRot, ease(dt, turnSpeed)));
    }
    readPointers();
    sinceWork_ += dt;
    sinceOrbit_ += dt;
    placeCamera(dt);
}

void CameraRig::placeCamera(float dt) {
    GameObject* cam = playerCamera();
    GameObject* t = target_.get();
    if (!cam || !t) return;
    GameObject& self = gameObject();

    GameObject* part = part_.get();
    const bool working = part && part->activeInHierarchy() && sinceWork_ <= workLinger;
    work_ += ((working ? 1.0f : 0.0f) - work_) * ease(dt, viewEase);
    if (!part) work_ = 0;
    if (orbitReturnAfter >= 0 && sinceOrbit_ > orbitReturnAfter) {
        const float k = 1.0f - ease(dt, viewEase);
        orbitYaw_ *= k;
        orbitPitch_ *= k;
    }

    // What is looked at: a point over the middle of the machine, and in the work view the middle
    // between it and the part, carried along with the rig's easing.
    const Vec3 up{0, 1, 0};
    const Vec3 middle = t->position() + up * lookHeight;
    Vec3 focus = self.position() + up * lookHeight;
    float reachWanted = distance;
    if (part && work_ > 0) {
        // The middle of what has to be in the picture, and far enough back that all of it is:
        // the sphere round those points fits the narrower half-angle of the view.
        const Vec3 p = part->position();
        Vec3 goal = lerp(middle, p, 0.5f);
        float span = (p - middle).length() * 0.5f;
        if (hasPlace_) {
            goal = (middle + p + place_) * (1.0f / 3.0f);
            span = std::max({(middle - goal).length(), (p - goal).length(), (place_ - goal).length()});
        }
        focus = focus + (goal - middle) * work_;
        const Camera* lens = cam->getComponent<Camera>();
        const float halfFov = clampf((lens ? lens->fieldOfView : 60.0f) * 0.5f, 10.0f, 80.0f) * kDeg2Rad;
        // Room round the sphere as well: the machine's own bulk stands in front of its middle.
        const float fits = 5.0f + span * 1.6f / std::tan(halfFov);
        reachWanted += (std::max(distance * 0.85f, fits) - distance) * work_;
    }
    reachWanted *= zoom_;
    const float heading = self.eulerAngles().y;
    const float yaw = (heading + 180.0f - workSide * work_ - orbitYaw_) * kDeg2Rad;
    const float elev = clampf(elevation + (workElevation - elevation) * work_ + orbitPitch_, kMinElevation,
                              kMaxElevation) *
                       kDeg2Rad;
    const Vec3 dir{std::sin(yaw) * std::cos(elev), std::sin(elev), std::cos(yaw) * std::cos(elev)};

    // Out of the way of whatever stands between: in at once, back out gently.
    float reach = reachWanted;
    if (auto* physics = engine().moduleIfPresent<Physics>()) {
        const Rigidbody* own = t->getComponent<Rigidbody>();
        // The point looked at moves towards the work; it stays on this side of a wall, or the
        // sweep out from it would start inside the wall and see nothing.
        const Vec3 base = self.position() + up * lookHeight;
        const Vec3 shift = focus - base;
        if (const float len = shift.length(); len > 1e-3f)
            if (RaycastHit hit = physics->sphereCast(base, probeRadius, shift * (1.0f / len), len, own))
                focus = base + shift * (std::max(0.0f, hit.distance - probeRadius) / len);
        if (RaycastHit hit = physics->sphereCast(focus, probeRadius, dir, reachWanted, own))
            reach = std::max(std::min(hit.distance, reachWanted), 0.0f);
    }
    reach_ = reach_ < 0 || reach < reach_ ? reach : reach_ + (reach - reach_) * ease(dt, viewEase);
    const float at = std::max(kNearest, reach_);

    const Vec3 pos = focus + dir * at;
    const Vec3 look = focus - pos;
    const float flat = std::sqrt(look.x * look.x + look.z * look.z);
    const Quat rot = Quat::euler({-std::atan2(look.y, flat) * kRad2Deg, std::atan2(look.x, look.z) * kRad2Deg, 0});
    cam->setPositionAndRotation(pos, rot);
}

}  // namespace sw
