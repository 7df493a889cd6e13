// The vehicle templates of "Game_Play": one inactive template per vehicle kind a level record can
// name, each with its rigid body, car controller, PlayerControls (parts and step sizes), colliders,
// tags and simple box and cylinder meshes.
//
// Rules of use:
//  - buildVehicleTemplates() makes the templates under `parent` (which should be inactive, so the
//    templates never run) in the order of VehicleIndex; that order is GamePlayController::Vehicles.
//  - Index 8 is the water truck, a drive-only vehicle: a driller level that hands the player
//    vehicle 8 hides the driller panel at the next OK press.
//  - Tags: the chassis collider object is tagged "body" (parking zones), the excavator's bucket
//    or hook and the fork "hand" (carry zones); the drill bit object is "drill_bit".
//  - No animator touches a working part: their angles are read back every frame.
#pragma once
#include <vector>

#include "game/kit/machine_kind.h"
#include "platform/engine/engine.h"

namespace sw::game {

// The excavator's arm follows its bucket: the controller turns only the bucket (the hand's local
// pitch, -30 to 88 degrees as read back, less being higher); every frame after that the boom and
// the stick are set from it, from raised (hand at -30, the arm lifted high) to digging (88, the
// stick hanging down with the bucket at the ground), and the bucket's and the hook's looks keep a
// pose that reads right at each point. The hand keeps its own angle, collider and loads.
class ExcavatorArm : public Component {
    SW_COMPONENT(ExcavatorArm)
public:
    Ref<GameObject> boom, stick, hand, bucketLook, hook, hookLook;
    // 1 with the hand at its top (-30), 0 at its bottom (88).
    static float raised(float handPitch);
    // Every handle is listed: a spawned copy's handles are remapped through them.
    void fields(FieldVisitor& f) override {
        f("boom", boom);
        f("stick", stick);
        f("hand", hand);
        f("bucketLook", bucketLook);
        f("hook", hook);
        f("hookLook", hookLook);
    }
    void start() override { lateUpdate(); }
    void lateUpdate() override;
};

// Builds every template under `parent`, returned in VehicleIndex order.
std::vector<GameObject*> buildVehicleTemplates(Engine& engine, GameObject* parent);

}  // namespace sw::game
