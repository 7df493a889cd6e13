// Road construction levels (mode 0).
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "game/worksite/collision_detector.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace sw::game {
namespace {

using scenery::Dressing;

const Color kAsphalt = Color::bytes(60, 60, 64);
const Color kGravel = Color::bytes(140, 128, 110);

// The road bed the road levels share: grass, a strip of asphalt with its lanes between gravel
// shoulders, the road closed past its end, trees and hills round about.
void roadSite(LevelKit& k, Dressing& d) {
    k.ground({160, 1, 160}, scenery::kGrass, scenery::kGrass);
    scenery::retexture(k.engine, k.prop(k.level, "Road", {0, 0.01f, 0}, {10, 0.02f, 150}, kAsphalt), {10, 0.02f, 150},
                       scenery::kAsphalt);
    d.markings(-5, 5, -75, 75, 0.024f);
    GameObject* s = k.scenery();
    for (float x : {-6.0f, 6.0f}) scenery::surface(k.engine, s, "Shoulder", {x, 0.012f, 0}, {2, 150}, scenery::kGravel, 30);
    // Road closed past the works.
    for (float x : {-3.6f, -1.2f, 1.2f, 3.6f}) d.barrier({x, 0, 46}, 0);
    d.sign({-4.2f, 0, 43}, 0);
    d.sign({4.2f, 0, -58}, 0);
    d.cones({-4.6f, 0, 41}, {4.6f, 0, 41}, 1.15f);
    // Trees and hills, clear of the road, the parked cars and the work area.
    d.forest({0, 0, 0}, 34, 76, 46, 7,
             {{-8, -90, 8, 90}, {-35, 34, -25, 46}, {25, 34, 35, 46}, {2, -4, 40, 30}, {-90, 55, 90, 69}});
    // The street the closed road meets, with its traffic going both ways past the barriers.
    // Over the shoulders it crosses, under the road that meets it: clear heights, no flicker.
    scenery::surface(k.engine, s, "CrossStreet", {0, 0.016f, 62}, {160, 10}, scenery::kAsphalt, 20);
    std::vector<Vec3> loop;  // close waypoints along the lanes keep the smoothed path straight
    for (float x = -72; x <= 72; x += 16) loop.push_back({x, 0, 59.5f});
    loop.push_back({78, 0, 62});
    for (float x = 72; x >= -72; x -= 16) loop.push_back({x, 0, 64.5f});
    loop.push_back({-78, 0, 62});
    k.traffic(loop, 5);
    scenery::hills(k.engine, s, Color::bytes(92, 140, 70), Color::bytes(120, 150, 84), 170, 240, 12, 11);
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
    Dressing d(k.engine);
    roadSite(k, d);
    // From the road's edge outwards: over the asphalt its top would share the road's height and
    // the two would flicker through each other.
    scenery::retexture(k.engine, k.prop(k.level, "WorkArea", {12.5f, 0.01f, 10}, {15, 0.02f, 16}, kGravel), {15, 0.02f, 16},
                       scenery::kGravel);
    // The work area: fenced at the back and side, coned along the road, with the site office,
    // the spoil heaps and a light tower outside the fence.
    d.fence({3.5f, 0, 20.5f}, {21.5f, 0, 20.5f});
    d.fence({21.5f, 0, 20.5f}, {21.5f, 0, 1});
    d.cones({4.6f, 0, 1}, {4.6f, 0, 19}, 2.25f);
    d.barrier({20.2f, 0, -0.8f}, 0);
    d.cabin({28, 0, 5}, 90, Color::bytes(40, 104, 180));
    d.cabin({28, 0, 12.5f}, 90, Color::bytes(226, 226, 220));
    d.toilet({26.5f, 0, 18.5f}, 90);
    d.heap({12, 0, 25.5f}, {7, 2.4f, 4.5f}, art::kEarth);
    d.heap({18.5f, 0, 26}, {4.5f, 1.8f, 4}, Color::bytes(150, 142, 128));
    d.lightTower({24.5f, 0, -2.5f}, -40);
    d.pipes({-11, 0, 8}, 0);
    d.planks({-11, 0, 14}, 90);
    d.sign({3.8f, 0, -3}, 0);
    k.startPoint({10, 0.2f, 2}, 0);
    k.openingCutscene({30, 14, -10}, {18, 8, -4}, {12, 0, 10});
    k.closingCutscene({12, 0, 10}, 18, 9);
    k.finishedRoad({12, 0, 10}, {16, 16});
    GameObject* cp = k.checkpointGroup();
    GameObject* pick = k.zone(cp, "pickup_zone", {10, 1, 12}, {3, 2, 3});
    GameObject* drop = k.zone(cp, "drop_zone", {16, 1, 10}, {3, 2, 3}, {0.9f, 0.6f, 0.1f, 0.6f});
    lh.garbage_collider = Ref<BoxCollider>(pick->getComponent<BoxCollider>());
    lh.dumper_collider = Ref<BoxCollider>(drop->getComponent<BoxCollider>());
    drop->getComponent<BoxCollider>()->setEnabled(false);  // opens with the first pick-up
    lh.garbagestone = k.pile(cp, "garbagestone", {9, 0, 13}, 3, LevelKit::Load::Stones, true);
    lh.dumperstone = k.pile(cp, "dumperstone", {15, 0, 11}, 3, LevelKit::Load::Stones, false);
    // Carry zones: the bucket ("hand") picks up and drops; the volumes start above the excavator's
    // body, so driving into a pile never counts as parking on it.
    carryZones(pick, drop);
    d.build(k.scenery(), "Dressing");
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
    Dressing d(k.engine);
    roadSite(k, d);
    // Works along the new road: cones down both edges, a trench dug beside it with its heap,
    // the site office by the start and materials waiting at the roadside.
    for (float x : {-5.5f, 5.5f}) {
        d.cones({x, 0, -50}, {x, 0, -14}, 6);
        d.cones({x, 0, 24}, {x, 0, 38}, 3.5f);
    }
    d.cones({5.5f, 0, -8}, {5.5f, 0, 18}, 6.5f);
    scenery::surface(k.engine, k.scenery(), "Trench", {10.5f, 0.014f, 4}, {4, 28}, scenery::kEarth, 4);
    d.heap({15.5f, 0, 4}, {4, 2, 16}, art::kEarth);
    d.fence({8, 0, -11}, {8, 0, 19});
    d.cabin({-14, 0, -34}, -90, Color::bytes(40, 104, 180));
    d.toilet({-13.5f, 0, -28.5f}, -90);
    d.lightTower({-10, 0, -22}, 30);
    d.heap({-14, 0, -6}, {6, 2.2f, 5}, Color::bytes(150, 142, 128));
    d.heap({-15, 0, 4}, {5, 1.8f, 4}, art::kSand);
    d.pipes({-11.5f, 0, 14}, 90);
    d.planks({-12, 0, 22}, 0);
    d.sign({-4.6f, 0, -46}, 0);
    k.startPoint({0, 0.2f, -40}, 0);
    k.startLoad(LevelKit::Carry::Stones);  // "the loaded dumper"
    k.openingCutscene({-14, 12, -56}, {-8, 7, -46}, {0, 0, -40});
    k.closingCutscene({6, 0, 4}, 22, 10);
    k.finishedRoad({10.5f, 0, 4}, {4, 28});
    GameObject* cp = k.checkpointGroup();
    k.zone(cp, "parking_zone", {0, 1.5f, 30}, {4, 3, 7})->addComponent<CollisionDetector>();  // the dumper's "body" parks
    d.build(k.scenery(), "Dressing");
}

}  // namespace

const std::vector<LevelBuilder>& roadLevels() {
    static const std::vector<LevelBuilder> levels = {excavatorCarry, dumperParking};
    return levels;
}

}  // namespace sw::game
