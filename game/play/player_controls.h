// PlayerControls: the record on each vehicle template that names its working parts and their step
// sizes. The gameplay controller copies the parts of the level's vehicle kind once, at the end of
// the opening cutscene, and turns or lifts them while the player holds an arrow control.
//
// Rules of use:
//  - A plain record set up with the template; object fields point into the template's own subtree,
//    so a spawned copy's fields point at the copy's parts.
//  - Steps are per frame (degrees or units), never scaled by the frame time.
//  - Parts are optional unless the vehicle kind needs them; an empty one is skipped.
//  - Keep animators off the parts named here: their angles are read back every frame.
#pragma once
#include "platform/engine/engine.h"

namespace sw::game {

class PlayerControls : public Component {
    SW_COMPONENT(PlayerControls)
public:
    // Excavator.
    Ref<GameObject> Escavator_Base;     // turret, turns about local y
    Ref<GameObject> Escavator_Arm;      // boom (taken, not moved)
    Ref<GameObject> Escavator_ForeArm;  // stick (taken, not moved)
    Ref<GameObject> Escavator_Hand;     // bucket hand, pitches about local x
    Ref<GameObject> escavator_hook;     // replaces the hand on hook levels
    float baseRotationalValue = 0;      // degrees per frame
    float handRotationalValue = 0;      // degrees per frame
    // Fork lifter.
    Ref<GameObject> lifter;       // fork, moves along local y
    float lifterValue = 0;        // units per frame
    float clamp_lifterValue = 0;  // the fork's last computed height
    Ref<GameObject> bricks;       // bricks shown on the vehicle
    // Dumper.
    Ref<GameObject> dumper;  // bed, pitches about local x
    Ref<GameObject> sands;
    Ref<GameObject> landsand;  // scene data only
    Ref<GameObject> stones;
    Ref<GameObject> concrete_blocks;
    float dumperValue = 0;  // degrees per frame
    // Driller.
    Ref<GameObject> driller_Escavator_Base;     // turret, turns about local y
    Ref<GameObject> driller_Escavator_ForeArm;  // drill arm, pitches about local x
    float driller_RotationalValue = 0;
    float driller_baseRotationalValue = 0;
    // Crane.
    Ref<GameObject> CraneLifter;  // hook, moves along local y
    float cranelifterValue = 0;
    float craneclamp_lifterValue = 0;
    // Truck with trailer, vehicle hand-over.
    Ref<GameObject> bricksblock;
    Ref<GameObject> vehicle;  // body switched on when the vehicle is handed over

    void fields(FieldVisitor& f) override {
        f("Escavator_Base", Escavator_Base);
        f("Escavator_Arm", Escavator_Arm);
        f("Escavator_ForeArm", Escavator_ForeArm);
        f("Escavator_Hand", Escavator_Hand);
        f("escavator_hook", escavator_hook);
        f("baseRotationalValue", baseRotationalValue);
        f("handRotationalValue", handRotationalValue);
        f("lifter", lifter);
        f("lifterValue", lifterValue);
        f("clamp_lifterValue", clamp_lifterValue);
        f("bricks", bricks);
        f("dumper", dumper);
        f("sands", sands);
        f("landsand", landsand);
        f("stones", stones);
        f("concrete_blocks", concrete_blocks);
        f("dumperValue", dumperValue);
        f("driller_Escavator_Base", driller_Escavator_Base);
        f("driller_Escavator_ForeArm", driller_Escavator_ForeArm);
        f("driller_RotationalValue", driller_RotationalValue);
        f("driller_baseRotationalValue", driller_baseRotationalValue);
        f("CraneLifter", CraneLifter);
        f("cranelifterValue", cranelifterValue);
        f("craneclamp_lifterValue", craneclamp_lifterValue);
        f("bricksblock", bricksblock);
        f("vehicle", vehicle);
    }
};

}  // namespace sw::game
