/*
 * Runs the shots as a relay between tweens and a coroutine. Enabling places the camera at shot 0
 * and starts its glide; the glide's completion starts the hold routine, which advances the index,
 * waits, places the camera and starts the next glide. The shot is checked before it is used, so a
 * bad one ends the relay with an error line. The sky turns separately in update.
 */
#include "game/effects/cutscene_tweener.h"

#include <string>

#include "platform/engine/log.h"
#include "platform/engine/render.h"

namespace sw::game {

bool CutsceneTweener::shotReady(int i) const {
    if (i < 0 || i >= static_cast<int>(CameraTransform.size())) {
        Log::error("CutsceneTweener on " + gameObject().path() + ": shot " + std::to_string(i) + " of " +
                   std::to_string(CameraTransform.size()) + " does not exist; the cutscene stops");
        return false;
    }
    const TransitionTween& s = CameraTransform[static_cast<size_t>(i)];
    if (!cameraObject || !s.startingTransform || !s.endingTransform) {
        Log::error("CutsceneTweener on " + gameObject().path() + ": " +
                   (cameraObject ? "shot " + std::to_string(i) + " has no start or end pose"
                                 : std::string("no cameraObject")) +
                   "; the cutscene stops");
        return false;
    }
    return true;
}

bool CutsceneTweener::place(int i) {
    if (!shotReady(i)) return false;
    GameObject* start = CameraTransform[static_cast<size_t>(i)].startingTransform.get();
    cameraObject->setPositionAndRotation(start->position(), start->rotation());
    return true;
}

void CutsceneTweener::onEnable() {
    // A glide or hold left from an earlier enabling would run a second loop beside this one.
    glide_.kill();
    stopRoutine(next_);
    index = 0;
    if (place(0)) ChangeCamera();
}

void CutsceneTweener::ChangeCamera() {
    if (!shotReady(index)) return;
    const TransitionTween& s = CameraTransform[static_cast<size_t>(index)];
    GameObject* cam = cameraObject.get();
    GameObject* end = s.endingTransform.get();
    Tweens& tw = engine().module<Tweens>();
    glide_ = tw.sequence(this, cam);
    glide_.append(tw.move(this, cam, end->position(), s.tweenDuration));
    // Joined, not appended, so the turn runs alongside the move and both take tweenDuration.
    glide_.join(tw.rotate(this, cam, end->rotation(), s.tweenDuration));
    // The handle is kept so that onEnable can stop a hold already under way.
    glide_.onComplete([this] { next_ = startRoutine(NextCamera()); });
}

Routine CutsceneTweener::NextCamera() {
    // The index moves on before the hold, so shot() already names the coming shot while the camera
    // rests on the old one. With three shots, 2 becomes 3 and wraps to 0.
    ++index;
    if (index >= static_cast<int>(CameraTransform.size())) index = 0;
    co_await Wait::realSeconds(kHold);
    if (place(index)) ChangeCamera();
}

void CutsceneTweener::update() {
    auto& sky = engine().module<Rendering>().settings().skybox;
    // Computed from the total game time, not added up per frame: at 10 s the value is 4, whatever
    // the frame rate.
    if (sky) sky->setFloat("_Rotation", static_cast<float>(engine().time().time) * kSkyTurn);
}

void CutsceneTweener::fields(FieldVisitor& f) {
    f("cameraObject", cameraObject);
    f.beginList("startingTransform");
    for (auto& s : CameraTransform) f(nullptr, s.startingTransform);
    f.endList();
    f.beginList("endingTransform");
    for (auto& s : CameraTransform) f(nullptr, s.endingTransform);
    f.endList();
    f.beginList("tweenDuration");
    for (auto& s : CameraTransform) f(nullptr, s.tweenDuration);
    f.endList();
    f("index", index);
}

}  // namespace sw::game
