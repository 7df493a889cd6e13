// CutsceneTweener: flies a camera (or its rig) through an endless loop of shots, and turns the
// scene's sky while it is enabled. A shot (TransitionTween) is a start pose, an end pose and a
// glide length; the camera jumps to a shot's start, glides to its end in game time, holds 0.1 s
// of real time and jumps to the next shot's start; after the last shot it starts over.
//
// Rules of use:
//  - Set `cameraObject` and at least one shot before the component is enabled. An empty list or
//    a missing pose skips the loop with one error line (the sky still turns).
//  - Enabling it restarts the loop at shot 0 with the camera placed at once; a glide or hold of an
//    earlier enabling is dropped first, so only one loop ever runs.
//  - Deactivating the object lets the glide under way finish, and the loop ends there.
//  - The sky's "_Rotation" follows the game time (× 0.4), so it stands still while paused.
//  - Main thread only.
#pragma once
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/tween.h"

namespace sw::game {

struct TransitionTween {
    Ref<GameObject> startingTransform;
    Ref<GameObject> endingTransform;
    float tweenDuration = 3;
};

class CutsceneTweener : public Component {
    SW_COMPONENT(CutsceneTweener)
public:
    static constexpr float kHold = 0.1f;
    static constexpr float kSkyTurn = 0.4f;

    Ref<GameObject> cameraObject;
    std::vector<TransitionTween> CameraTransform;

    void ChangeCamera();
    int shot() const { return index; }

    void onEnable() override;
    void update() override;
    void fields(FieldVisitor& f) override;

private:
    Routine NextCamera();
    bool place(int shotIndex);
    bool shotReady(int shotIndex) const;

    int index = 0;
    Sequence glide_;
    RoutineHandle next_;
};

}  // namespace sw::game
