// The minimap package: a top-down camera that follows a target (the player's vehicle) and draws
// into a rectangle of the UI, with an optional marker that shows the target's heading.
//
// Rules of use:
//  - The camera is `camera`, or the Camera on the minimap's own object when that is empty. The
//    minimap moves the camera's object above the target's x and z at a fixed world height,
//    looking straight down, and makes the camera orthographic with `orthographicSize`.
//  - Map up is world +z, or the target's heading when rotateWithTarget is set.
//  - `viewRect` (optional) is the UI rectangle the map shows in: the camera's viewport becomes
//    that rectangle's box on screen, read from the UI layout every frame, so it follows layout
//    and screen-size changes.
//  - `marker` (optional) is a UI image whose z rotation is set so it points the way
//    the target faces on the map; its placement is the scene's.
//  - Runs in lateUpdate, after the target has moved that frame. With no target (never set, or
//    removed) or no camera it does nothing, with one error line until it is set again.
#pragma once
#include "platform/engine/object.h"

namespace sw {

class Camera;
class Image;
class RectTransform;

class Minimap : public Component {
    SW_COMPONENT(Minimap)
public:
    float height = 60.0f;            // world y of the camera
    float orthographicSize = 40.0f;  // half the map's height in metres
    bool rotateWithTarget = false;
    Ref<Camera> camera;
    Ref<RectTransform> viewRect;
    Ref<Image> marker;

    void setTarget(Ref<GameObject> t);
    Ref<GameObject> target() const { return target_; }

    void fields(FieldVisitor& f) override;
    void lateUpdate() override;

private:
    Camera* activeCamera() const;

    Ref<GameObject> target_;
    bool reportedNoTarget_ = false;
    bool reportedNoCamera_ = false;
};

}  // namespace sw
