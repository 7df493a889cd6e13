// Tunnel construction levels (mode 1).
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "platform/engine/physics.h"

namespace sw::game {
namespace {

const Color kRockFloor = Color::bytes(105, 95, 85);
const Color kRock = Color::bytes(120, 108, 96);
const Color kWetSand = Color::bytes(150, 120, 80);
const Color kRaised = Color::bytes(90, 90, 95);

// A hillside with the tunnel mouth: floor, two walls and a roof.
void tunnelSite(LevelKit& k) {
    k.ground({120, 1, 160}, kRockFloor);
    k.prop(k.level, "WallLeft", {-8, 4, 20}, {2, 8, 60}, kRock);
    k.prop(k.level, "WallRight", {8, 4, 20}, {2, 8, 60}, kRock);
    k.prop(k.level, "Roof", {0, 8.5f, 20}, {18, 1, 60}, kRock);
}

// Level 1: the driller breaks the rock face at the end of the bore.
void drillRockFace(LevelKit& k) {
    LevelHandler& lh = *k.lh;
    lh.vehicleindex = VehicleIndex::Driller;
    lh.IsDriller = true;
    lh.cutscene_time = 4;
    lh.levelend_cutscenetime = 3;
    lh.objective = "Drive up to the rock face. Switch on the drill and break the rocks!";
    lh.secondobjective = "";
    lh.max_progressvalue = 4;
    tunnelSite(k);
    k.startPoint({0, 0.2f, -10}, 0);
    k.openingCutscene({10, 6, -26}, {4, 4, -16}, {0, 2, 10});
    k.closingCutscene({0, 2, 10}, 18, 9);
    GameObject* cp = k.checkpointGroup();
    for (int i = 0; i < 4; ++i) {
        GameObject* rock = k.prop(cp, "stones_" + std::to_string(i), {-3.0f + 2.0f * static_cast<float>(i), 1.2f, 12},
                                  {1.6f, 2.4f, 1.2f}, kRock, "stones");
        rock->getComponent<BoxCollider>()->setTrigger(true);
        rock->addComponent<Rigidbody>(300.0f, true);  // the drill knocks it loose: kinematic until then
    }
    GameObject* hint = k.zone(cp, "tutorial", {0, 1.5f, 9}, {6, 3, 1}, {1, 0.85f, 0.1f, 0.5f});
    hint->tag = "tutorial";
}

// Level 2: the roller flattens the raised pieces of the tunnel road.
void rollTunnelRoad(LevelKit& k) {
    LevelHandler& lh = *k.lh;
    lh.vehicleindex = VehicleIndex::Roller;
    lh.IsRoller = true;
    lh.cutscene_time = 4;
    lh.levelend_cutscenetime = 3;
    lh.objective = "Roll over the raised road pieces. Make the tunnel road flat!";
    lh.secondobjective = "";
    lh.max_progressvalue = 4;
    tunnelSite(k);
    k.startPoint({0, 0.2f, -12}, 0);
    k.openingCutscene({-10, 6, -28}, {-4, 4, -18}, {0, 1, 8});
    k.closingCutscene({0, 1, 8}, 18, 9);
    GameObject* cp = k.checkpointGroup();
    for (int i = 0; i < 4; ++i) {
        const bool raised = i % 2 == 0;
        GameObject* piece = k.prop(cp, (raised ? "plainer_" : "wetsand_") + std::to_string(i),
                                   {0, raised ? 0.15f : 0.02f, 2.0f + 6.0f * static_cast<float>(i)}, {4, 0.3f, 3},
                                   raised ? kRaised : kWetSand, raised ? "plainer" : "wetsand");
        piece->getComponent<BoxCollider>()->setTrigger(true);
    }
}

}  // namespace

const std::vector<LevelBuilder>& tunnelLevels() {
    static const std::vector<LevelBuilder> levels = {drillRockFace, rollTunnelRoad};
    return levels;
}

}  // namespace sw::game
