// CollisionDetector: one task zone of a level. A zone is a scene object with a box trigger volume,
// a marker mesh, a child 0 marker and this component; it reacts to what enters its volume by the
// entering object's tag and its own flags (garbage, parking, animation trigger, hook levels, the
// hand's carry cycle, in that order, each on its own), and to crane stones colliding with its solid
// collider on crane levels.
//
// Rules of use:
//  - All level state lives in GamePlayController::instance and its level record `lh`; a zone keeps
//    only the ledger of the garbage and stones it has already counted (each counts once per zone).
//  - Scene lists are checked: a `garbagestone`, `dumperstone` or `vehicle_Controls` index past what
//    the scene set up skips that step with one error line; a `vehicleIndex` outside `Vehicles`
//    cancels the whole hand-over (the old vehicle stays) with one error line.
//  - The load and unload cutscene routine restores the player camera, the cutscene object and the
//    vehicle's body when it ends early (its zone group removed or deactivated).
//  - A crane stone needs a solid pair with a dynamic body: the stone (or the zone) must be dynamic.
//  - Main thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game/worksite/work_progress.h"
#include "platform/engine/engine.h"

namespace sw::game {

class CollisionDetector : public Component {
    SW_COMPONENT(CollisionDetector)
public:
    bool newVehicle = false;
    int vehicleIndex = 0;
    bool iscollection = false;
    bool issand = false;
    bool isbricks = false;
    bool isconcrete_blocks = false;
    bool handTrigger = false;
    bool animtrigger = false;
    Ref<GameObject> dumpercol;
    Ref<GameObject> nextcheckpoint;  // optional
    bool isAddedOnwnValue = false;
    float addedValue = 0.3f;
    bool isEventHandleUsed = false;
    // A bay that parks the machine only while its part switch is on (a truck unloading in it):
    // the machine may drive in and stand there, and parks the moment the switch is on.
    bool parksWithPartOn = false;
    std::vector<std::function<void()>> onTrigerEvent;

    static constexpr float kCutsceneSeconds = 3.0f;
    static constexpr float kStoneForce = 550.0f;
    static constexpr float kStoneBodyLife = 1.0f;
    static constexpr float kStoneLife = 1.0f;

    void InstantiateNewVehicle();
    Routine EnableDisableCutscene(bool bricks);

    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onCollisionEnter(Collider& other) override;
    void fields(FieldVisitor& f) override;

private:
    void fireActions();
    void garbageCheck(Collider& other);
    void parkingCheck(Collider& other);
    void parkingSwap();
    void animationTriggerCheck();
    void hookCheck();
    void handCheck(Collider& other);
    bool vehicleIndexValid() const;
    void setPanel(int index, bool on, const char* step);
    void deactivateGrandparent();

    work::PieceLedger garbage_;
    work::PieceLedger stones_;
};

}  // namespace sw::game
