// GarageScroller: swings the garage camera around the vehicle while the player drags anywhere on
// the screen. The camera's parent object is the pivot that turns; a press zooms in (field of view
// 55) and after half a second of holding fades the garage's controls out; the release snaps the
// pivot back to (0, 90, 0), zooms out to 60 and fades the controls in.
//
// Rules of use:
//  - It acts every frame while its object is active; put it on the garage stage so it runs only
//    in the garage. Leaving the garage during a hold resets it (onDisable): the view snaps back,
//    the controls show, and the hold is forgotten until the next press.
//  - Only the applied pitch is clamped to yMinLimit..yMaxLimit; the accumulated pitch is not. The
//    pivot's pitch is read back as a signed angle (-180..180), so a pivot set up at a small
//    negative pitch stays inside the clamp instead of reading as 340 degrees.
//  - No camera: it does nothing. Main thread only.
#pragma once
#include "platform/engine/engine.h"

namespace sw {
class Camera;
class CanvasGroup;
}  // namespace sw

namespace sw::game {

class GarageScroller : public Component {
    SW_COMPONENT(GarageScroller)
public:
    float cameraRotateSpeed = 10;
    Ref<CanvasGroup> canvasGroup;
    Ref<Camera> targetCamera;
    float yMinLimit = -20;
    float yMaxLimit = 80;

    Vec3 accumulated() const { return rotVector; }

    void update() override;
    bool readsScreenDrags() const override { return true; }
    void onDisable() override;
    void fields(FieldVisitor& f) override;

private:
    GameObject* pivot() const;
    void fadeControls(float alpha);
    void zoom(float fov);

    float x = 0;
    float y = 0;
    float timeSpent = 0;
    bool isUIFadeSet = false;
    Vec3 rotVector;
    bool holding_ = false;  // saw the press of the current hold
};

}  // namespace sw::game
