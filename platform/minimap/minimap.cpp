#include "platform/minimap/minimap.h"

#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace sw {

namespace {
// Heading about world y from the forward axis, so a pitched or rolled vehicle still reads the
// way it drives.
float yawOf(const GameObject& o) {
    Vec3 f = o.forward();
    if (f.x * f.x + f.z * f.z < 1e-8f) return o.eulerAngles().y;
    return std::atan2(f.x, f.z) * kRad2Deg;
}
}  // namespace

void Minimap::setTarget(Ref<GameObject> t) {
    target_ = t;
    reportedNoTarget_ = false;
}

void Minimap::fields(FieldVisitor& f) {
    f("target", target_);
    f("height", height);
    f("orthographicSize", orthographicSize);
    f("rotateWithTarget", rotateWithTarget);
    f("camera", camera);
    f("viewRect", viewRect);
    f("marker", marker);
}

Camera* Minimap::activeCamera() const {
    if (Camera* c = camera.get()) return c;
    return getComponent<Camera>();
}

void Minimap::lateUpdate() {
    GameObject* t = target_.get();
    if (!t) {
        if (!reportedNoTarget_) {
            reportedNoTarget_ = true;
            Log::error("Minimap on " + gameObject().path() + ": no target; the map stands still");
        }
        return;
    }
    Camera* cam = activeCamera();
    if (!cam) {
        if (!reportedNoCamera_) {
            reportedNoCamera_ = true;
            Log::error("Minimap on " + gameObject().path() + ": no camera to drive");
        }
        return;
    }
    reportedNoCamera_ = false;

    const float targetYaw = yawOf(*t);
    const float mapYaw = rotateWithTarget ? targetYaw : 0.0f;
    const Vec3 p = t->position();
    // Pitch 90 looks straight down; the yaw then turns which world direction is up on the map.
    cam->gameObject().setPositionAndRotation({p.x, height, p.z}, Quat::euler({90, mapYaw, 0}));
    cam->orthographic = true;
    cam->orthographicSize = orthographicSize;

    if (RectTransform* r = viewRect.get()) {
        Ui& ui = engine().module<Ui>();
        Rect box = ui.layoutOf(r->gameObject()).bounds();
        Vec2 canvas = ui.canvasSize();
        if (canvas.x > 0 && canvas.y > 0)
            cam->viewport = {box.x / canvas.x, box.y / canvas.y, box.w / canvas.x, box.h / canvas.y};
    }
    if (Image* m = marker.get()) {
        // UI angles turn counter-clockwise; a yaw to the right turns the arrow clockwise.
        Vec3 e = m->gameObject().localEulerAngles();
        m->gameObject().setLocalEulerAngles({e.x, e.y, wrap360(-(targetYaw - mapYaw))});
    }
}

}  // namespace sw
