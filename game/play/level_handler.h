// LevelHandler: the record of one level, on each level child of the gameplay scene's mode
// containers. It says which vehicle the level uses and where it starts, which cutscenes play, what
// the player is told and how far the progress bar goes; the level's trigger zones and tools sit
// below the same level child.
//
// Rules of use:
//  - A plain record: every field is public and set up with the scene. The game writes only
//    `vehicleindex`, `isTwovehicles`, `iscollector` and `garbage_collection_index` while a level
//    plays (vehicle hand-overs and carry tasks).
//  - Object fields are handles: an optional object left empty (or removed) reads empty and the
//    step that needs it is skipped.
//  - More than one kind flag may be set (an excavator feeding a dumper); each reader tests the
//    flags in its own order. kindFlag() is the one place that maps a machine kind to its flag:
//    levels set the flags of their machines through it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/kit/machine_kind.h"
#include "platform/engine/engine.h"

namespace sw {
class BoxCollider;
class Mesh;
class Material;
}  // namespace sw

namespace sw::game {

class LevelHandler : public Component {
    SW_COMPONENT(LevelHandler)
public:
    Ref<GameObject> starting_point;    // world pose of the spawned vehicle (and of later hand-overs)
    int vehicleindex = 0;              // into GamePlayController::Vehicles
    std::string objective;             // typed after the opening cutscene
    Ref<GameObject> cutscene;          // optional opening cutscene
    Ref<GameObject> LevelEndCutScene;  // optional closing cutscene
    float cutscene_time = 0;           // seconds of real time
    float levelend_cutscenetime = 0;   // seconds of real time
    Ref<GameObject> checkpoint;        // optional first task zone group, opened by the OK press
    int max_progressvalue = 1;
    Ref<GameObject> custom_road;       // optional road variant shown at level start
    Ref<GameObject> normal_road;       // scene data only
    std::shared_ptr<Mesh> normalmesh;  // a finished road piece
    std::shared_ptr<Material> normaroadmat;
    Ref<GameObject> LoadBrickCutScene;
    Ref<GameObject> UnloadBrickCutscene;

    // Vehicle kinds.
    bool isEscavator = false;
    bool IsForkLifter = false;
    bool IsDumper = false;
    bool IsRoller = false;
    bool IsDriller = false;
    bool IsCrane = false;
    bool IsPaverMachine = false;
    bool IsPaintMachine = false;
    bool IswaterTruck = false;
    bool IsTrailer = false;
    bool IsEsacvatorHook = false;

    bool isTwovehicles = false;
    bool isdriveOnly = false;     // scene data only
    std::string secondobjective;  // "" when the level has none

    // Carry task.
    std::vector<Ref<GameObject>> garbagestone;  // one per load on the pick-up pile
    std::vector<Ref<GameObject>> dumperstone;   // one per load on the drop pile
    Ref<BoxCollider> garbage_collider;
    Ref<BoxCollider> dumper_collider;
    int garbage_collection_index = 0;
    int total_garbage_collection = 0;
    bool iscollector = false;
    bool isnewvehicle = false;  // scene data only

    // The kind flag of a machine kind.
    bool& kindFlag(MachineKind kind) {
        static constexpr bool LevelHandler::*kFlags[kMachineKinds] = {
            &LevelHandler::isEscavator,    &LevelHandler::IsEsacvatorHook, &LevelHandler::IsForkLifter,
            &LevelHandler::IsDumper,       &LevelHandler::IsRoller,        &LevelHandler::IsCrane,
            &LevelHandler::IsDriller,      &LevelHandler::IsPaverMachine,  &LevelHandler::IswaterTruck,
            &LevelHandler::IsPaintMachine, &LevelHandler::IsTrailer,
        };
        return this->*kFlags[indexOf(kind)];
    }

    void fields(FieldVisitor& f) override {
        f("starting_point", starting_point);
        f("vehicleindex", vehicleindex);
        f("objective", objective);
        f("cutscene", cutscene);
        f("LevelEndCutScene", LevelEndCutScene);
        f("cutscene_time", cutscene_time);
        f("levelend_cutscenetime", levelend_cutscenetime);
        f("checkpoint", checkpoint);
        f("max_progressvalue", max_progressvalue);
        f("custom_road", custom_road);
        f("normal_road", normal_road);
        f("LoadBrickCutScene", LoadBrickCutScene);
        f("UnloadBrickCutscene", UnloadBrickCutscene);
        f("isEscavator", isEscavator);
        f("IsForkLifter", IsForkLifter);
        f("IsDumper", IsDumper);
        f("IsRoller", IsRoller);
        f("IsDriller", IsDriller);
        f("IsCrane", IsCrane);
        f("IsPaverMachine", IsPaverMachine);
        f("IsPaintMachine", IsPaintMachine);
        f("IswaterTruck", IswaterTruck);
        f("IsTrailer", IsTrailer);
        f("IsEsacvatorHook", IsEsacvatorHook);
        f("isTwovehicles", isTwovehicles);
        f("isdriveOnly", isdriveOnly);
        f("secondobjective", secondobjective);
        f("garbagestone", garbagestone);
        f("dumperstone", dumperstone);
        f("garbage_collider", garbage_collider);
        f("dumper_collider", dumper_collider);
        f("garbage_collection_index", garbage_collection_index);
        f("total_garbage_collection", total_garbage_collection);
        f("iscollector", iscollector);
        f("isnewvehicle", isnewvehicle);
    }
};

}  // namespace sw::game
