// House construction levels (mode 2).
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "game/worksite/collision_detector.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace sw::game {
namespace {

const Color kLot = Color::bytes(150, 130, 100);
const Color kConcrete = Color::bytes(190, 190, 185);
const Color kBrick = Color::bytes(170, 70, 50);
const Color kStone = Color::bytes(128, 124, 118);

// A building lot with the house's foundation slab.
void houseSite(LevelKit& k) {
    k.ground({120, 1, 120}, kLot);
    k.prop(k.level, "Foundation", {0, 0.15f, 20}, {12, 0.3f, 10}, kConcrete);
}

// Level 1: the fork lifter carries the brick stacks to the foundation.
void forkBricks(LevelKit& k) {
    LevelHandler& lh = *k.lh;
    lh.vehicleindex = VehicleIndex::ForkLifter;
    lh.IsForkLifter = true;
    lh.cutscene_time = 4;
    lh.levelend_cutscenetime = 3;
    lh.objective = "Lift a brick stack with the fork. Carry it to the foundation!";
    lh.secondobjective = "";
    lh.max_progressvalue = 3;
    lh.total_garbage_collection = 3;
    houseSite(k);
    k.startPoint({-10, 0.2f, 0}, 0);
    k.openingCutscene({-24, 10, -14}, {-16, 6, -8}, {-6, 0, 10});
    k.closingCutscene({-6, 0, 10}, 18, 9);
    GameObject* cp = k.checkpointGroup();
    GameObject* pick = k.zone(cp, "pickup_zone", {-10, 1, 8}, {3, 2, 3});
    GameObject* drop = k.zone(cp, "drop_zone", {-3, 1, 16}, {3, 2, 3}, {0.9f, 0.6f, 0.1f, 0.6f});
    lh.garbage_collider = Ref<BoxCollider>(pick->getComponent<BoxCollider>());
    lh.dumper_collider = Ref<BoxCollider>(drop->getComponent<BoxCollider>());
    drop->getComponent<BoxCollider>()->setEnabled(false);  // opens with the first pick-up
    lh.garbagestone = k.pile(cp, "garbagestone", {-11, 0, 9.5f}, 3, kBrick, true);
    lh.dumperstone = k.pile(cp, "dumperstone", {-4, 0, 17.5f}, 3, kBrick, false);
    // Carry zones: the fork ("hand") picks up and drops. Their volumes are lifted to 1.5..3.5 m,
    // above the fork lifter's body (its top is at 1.35 m): the fork is raised to reach them, and
    // driving into a pile never counts as parking on it.
    for (GameObject* z : {pick, drop}) {
        z->getComponent<BoxCollider>()->setCenter({0, 1.5f, 0});
        auto* cd = z->addComponent<CollisionDetector>();
        cd->handTrigger = true;
        cd->iscollection = z == pick;
        cd->dumpercol = Ref<GameObject>(drop);
    }
}

// Level 2: the crane lowers the wall stones onto the foundation.
void craneStones(LevelKit& k) {
    LevelHandler& lh = *k.lh;
    lh.vehicleindex = VehicleIndex::Crane;
    lh.IsCrane = true;
    lh.cutscene_time = 4;
    lh.levelend_cutscenetime = 3;
    lh.objective = "Drive the crane to the foundation. Lower the stones onto the wall!";
    lh.secondobjective = "";
    lh.max_progressvalue = 3;
    houseSite(k);
    k.startPoint({0, 0.2f, -6}, 0);
    k.openingCutscene({16, 12, -18}, {10, 8, -10}, {0, 0, 14});
    k.closingCutscene({0, 0, 14}, 18, 9);
    GameObject* cp = k.checkpointGroup();
    // The wall the stones are set on: a solid zone, so a carried stone's body collides with it.
    GameObject* wall = k.prop(cp, "crane_zone", {0, 0.6f, 16}, {8, 0.6f, 1.2f}, kConcrete);
    // A stone counts when it collides with the wall's solid volume, which reaches out past the
    // foundation's edge to 1.3 m high; the stones are dynamic bodies (a solid pair needs one),
    // standing in a row on the crane's way so that it pushes them onto the wall.
    auto* wallBox = wall->getComponent<BoxCollider>();
    wallBox->setSize({8, 1.2f, 2.0f});
    wallBox->setCenter({0, 0.1f, -0.4f});
    wall->addComponent<CollisionDetector>();
    for (int i = 0; i < 3; ++i) {
        GameObject* stone = k.prop(cp, "stones_" + std::to_string(i), {0, 0.5f, 3.0f + 3.0f * static_cast<float>(i)},
                                   {1.0f, 1.0f, 1.0f}, kStone, "stones");
        stone->addComponent<Rigidbody>(200.0f, false);
    }
}

}  // namespace

const std::vector<LevelBuilder>& houseLevels() {
    static const std::vector<LevelBuilder> levels = {forkBricks, craneStones};
    return levels;
}

}  // namespace sw::game
