// Road construction levels (mode 0).
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "game/worksite/collision_detector.h"
#include "platform/engine/physics.h"

namespace sw::game {
namespace {

const Color kGrass = Color::bytes(96, 150, 70);
const Color kAsphalt = Color::bytes(60, 60, 64);
const Color kGravel = Color::bytes(140, 128, 110);
const Color kStone = Color::bytes(128, 124, 118);

// The road bed the road levels share: grass, a strip of asphalt and a gravel work area.
void roadSite(LevelKit& k) {
    k.ground({160, 1, 160}, kGrass);
    k.prop(k.level, "Road", {0, 0.01f, 0}, {10, 0.02f, 150}, kAsphalt);
}

// The pick-up and drop zones of a carry task: the pick-up zone opens the drop zone, the drop zone
// closes itself again until the next pick-up. Their volumes are lifted to 1.3..3.3 m.
void carryZones(GameObject* pick, GameObject* drop) {
    for (GameObject* z : {pick, drop}) {
        auto* box = z->getComponent<BoxCollider>();
        box->setCenter({0, 1.3f, 0});
        auto* cd = z->addComponent<CollisionDetector>();
        cd->handTrigger = true;
        cd->iscollection = z == pick;
        cd->dumpercol = Ref<GameObject>(drop);
    }
}

// Level 1: the excavator clears a stone pile onto the dump, one bucket at a time.
void excavatorCarry(LevelKit& k) {
    LevelHandler& lh = *k.lh;
    lh.vehicleindex = VehicleIndex::Excavator;
    lh.isEscavator = true;
    lh.cutscene_time = 4;
    lh.levelend_cutscenetime = 3;
    lh.objective = "Dig the stones out of the road bed. Drop them on the marked dump!";
    lh.secondobjective = "";
    lh.max_progressvalue = 3;
    lh.total_garbage_collection = 3;
    roadSite(k);
    k.prop(k.level, "WorkArea", {12, 0.01f, 10}, {16, 0.02f, 16}, kGravel);
    k.startPoint({10, 0.2f, 2}, 0);
    k.openingCutscene({30, 14, -10}, {18, 8, -4}, {12, 0, 10});
    k.closingCutscene({12, 0, 10}, 18, 9);
    GameObject* cp = k.checkpointGroup();
    GameObject* pick = k.zone(cp, "pickup_zone", {10, 1, 12}, {3, 2, 3});
    GameObject* drop = k.zone(cp, "drop_zone", {16, 1, 10}, {3, 2, 3}, {0.9f, 0.6f, 0.1f, 0.6f});
    lh.garbage_collider = Ref<BoxCollider>(pick->getComponent<BoxCollider>());
    lh.dumper_collider = Ref<BoxCollider>(drop->getComponent<BoxCollider>());
    drop->getComponent<BoxCollider>()->setEnabled(false);  // opens with the first pick-up
    lh.garbagestone = k.pile(cp, "garbagestone", {9, 0, 13}, 3, kStone, true);
    lh.dumperstone = k.pile(cp, "dumperstone", {15, 0, 11}, 3, kStone, false);
    // Carry zones: the bucket ("hand") picks up and drops; the volumes start above the excavator's
    // body, so driving into a pile never counts as parking on it.
    carryZones(pick, drop);
}

// Level 2: the dumper takes its load to the parking bay at the end of the new road.
void dumperParking(LevelKit& k) {
    LevelHandler& lh = *k.lh;
    lh.vehicleindex = VehicleIndex::Dumper;
    lh.IsDumper = true;
    lh.cutscene_time = 4;
    lh.levelend_cutscenetime = 3;
    lh.objective = "Drive the loaded dumper along the new road. Park it in the green bay!";
    lh.secondobjective = "";
    lh.max_progressvalue = 1;
    roadSite(k);
    k.startPoint({0, 0.2f, -40}, 0);
    k.openingCutscene({-14, 12, -56}, {-8, 7, -46}, {0, 0, -40});
    k.closingCutscene({0, 0, -40}, 18, 9);
    GameObject* cp = k.checkpointGroup();
    k.zone(cp, "parking_zone", {0, 1.5f, 30}, {4, 3, 7})->addComponent<CollisionDetector>();  // the dumper's "body" parks
}

}  // namespace

const std::vector<LevelBuilder>& roadLevels() {
    static const std::vector<LevelBuilder> levels = {excavatorCarry, dumperParking};
    return levels;
}

}  // namespace sw::game
