// Road construction levels (mode 0).
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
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
    for (float x : {-6.0f, 6.0f})
        scenery::surface(k.engine, s, "Shoulder", {x, 0.012f, 0}, {2, 150}, scenery::kGravel, 30);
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

// The excavator's corner of the works: fenced at the back and side, coned along the road, with
// the site office, the spoil heaps and a light tower outside the fence.
void workArea(LevelKit& k, Dressing& d) {
    // From the road's edge outwards: over the asphalt its top would share the road's height and
    // the two would flicker through each other.
    scenery::retexture(k.engine, k.prop(k.level, "WorkArea", {12.5f, 0.01f, 10}, {15, 0.02f, 16}, kGravel),
                       {15, 0.02f, 16}, scenery::kGravel);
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
}

// Works along the new road: cones down both edges, a trench dug beside it with its heap, the
// site office by the start and materials waiting at the roadside.
void roadSide(LevelKit& k, Dressing& d) {
    scenery::surface(k.engine, k.scenery(), "Trench", {10.5f, 0.014f, 4}, {4, 28}, scenery::kEarth, 4);
    d.fence({8, 0, -11}, {8, 0, 19});
    d.cabin({-14, 0, -34}, -90, Color::bytes(40, 104, 180));
    d.toilet({-13.5f, 0, -28.5f}, -90);
    d.lightTower({-10, 0, -22}, 30);
    d.pipes({-11.5f, 0, 14}, 90);
    d.planks({-12, 0, 22}, 0);
    d.sign({-4.6f, 0, -46}, 0);
}

// Cones down the right edge and past the works on both; the left edge stays open to the yard.
void roadWorks(LevelKit& k, Dressing& d) {
    d.cones({5.5f, 0, -50}, {5.5f, 0, -14}, 6);
    for (float x : {-5.5f, 5.5f}) d.cones({x, 0, 24}, {x, 0, 38}, 3.5f);
    roadSide(k, d);
}

// The lane being painted is kept clear by barriers rather than cones: the little paint machine
// would ride up on a cone.
void paintWorks(LevelKit& k, Dressing& d) {
    for (float z : {-50.0f, -20.0f, 24.0f}) d.barrier({-6.2f, 0, z}, 90);
    roadSide(k, d);
}

// A tip beside the road: spoil heaps behind a fence.
void spoilTip(LevelKit& k, Dressing& d) {
    roadWorks(k, d);
    d.heap({-20, 0, -4}, {7, 2.6f, 6}, art::kEarth);
    d.heap({-21, 0, 8}, {6, 2.0f, 5}, Color::bytes(150, 142, 128));
    d.fence({-25, 0, -10}, {-25, 0, 14});
}

using namespace job;

const Shot kAlongRoad{{-14, 12, -56}, {-8, 7, -46}, {0, 0, -40}};

const std::vector<Plan>& plans() {
    static const std::vector<Plan> table = {
        // 1. Clearing rubble: the excavator digs the stones out of the road bed and dumps them.
        {roadSite,
         workArea,
         {10, 0, 2},
         0,
         "Dig the stones out of the road bed. Drop them on the marked dump!",
         "",
         {{30, 14, -10}, {18, 8, -4}, {12, 0, 10}},
         {12, 0, 10},
         18,
         9,
         Finish::None,
         {{.work = Work::Carry,
           .vehicle = VehicleIndex::Excavator,
           .loads = 3,
           .pick = {10, 0, 12},
           .drop = {16, 0, 10}}},
         {12, 0, 10},
         {16, 16}},
        // 2. Carrying it away: the dumper tips the rubble on the two spoil spots.
        {roadSite,
         spoilTip,
         {0, 0, -40},
         0,
         "Take the loaded dumper to the tip. Raise the bed over each red spot!",
         "",
         kAlongRoad,
         {-16, 0, 2},
         18,
         9,
         Finish::None,
         {{.work = Work::Tip, .vehicle = VehicleIndex::Dumper, .bays = {{-13, 0, 1}, {-17, 0, 15}}}},
         {0, 0, -8},
         {10, 24}},
        // 3. Breaking the old road with the driller.
        {roadSite,
         roadWorks,
         {0, 0, -40},
         0,
         "Lower the drill onto the old road. Break each cracked slab with it!",
         "",
         kAlongRoad,
         {0, 0, -10},
         18,
         9,
         Finish::Earth,
         {{.work = Work::Drill,
           .vehicle = VehicleIndex::Driller,
           .pieces = {{{2.8f, 0, -26}, "plainroad"},
                      {{-2.8f, 0, -16}, "plainroad"},
                      {{2.8f, 0, -6}, "plainroad"},
                      {{-2.8f, 0, 4}, "plainroad"}}}},
         {0, 0, -10},
         {10, 40}},
        // 4. Levelling the road bed: lumps flattened, dips filled.
        {roadSite,
         roadWorks,
         {0, 0, -46},
         0,
         "Switch VIBRO on. Roll over every lump and dip!",
         "",
         kAlongRoad,
         {0, 0, -10},
         18,
         9,
         Finish::Asphalt,
         {{.work = Work::Plane,
           .vehicle = VehicleIndex::Roller,
           .pieces = {{{2.8f, 0, -28}, "plainer"},
                      {{-2.8f, 0, -20}, "wetsand"},
                      {{2.8f, 0, -12}, "wetsand"},
                      {{-2.8f, 0, -4}, "plainer"},
                      {{2.8f, 0, 4}, "plainer"}}}},
         {0, 0, -12},
         {10, 40}},
        // 5. Two machines: the excavator fills the dumper with sand, the dumper takes it to the works.
        {roadSite,
         workArea,
         {12, 0, 4},
         0,
         "Scoop sand from the heap. Fill the dumper's bay with it!",
         "Now take the dumper with the sand. Park it in the blue bay by the road!",
         {{30, 14, -10}, {20, 8, -2}, {12, 0, 8}},
         {4, 0, -20},
         18,
         9,
         Finish::None,
         {{.work = Work::Carry,
           .vehicle = VehicleIndex::Excavator,
           .load = Load::Sand,
           .loads = 3,
           .pick = {7.4f, 0, 4},
           .drop = {16.6f, 0, 4},
           .standing = true},
          {.work = Work::Park, .vehicle = VehicleIndex::Dumper, .load = Load::Sand, .bays = {{-2.5f, 180, -24}}}},
         {0, 0, -20},
         {10, 20}},
        // 6. Paving the new lane: the paver fills each sunken strip with asphalt.
        {roadSite,
         roadWorks,
         {0, 0, -40},
         0,
         "Lower the SCREED. Pave over every sunken strip!",
         "",
         kAlongRoad,
         {0, 0, -10},
         18,
         9,
         Finish::Asphalt,
         {{.work = Work::Plane,
           .vehicle = VehicleIndex::Paver,
           .pieces = {{{3.2f, 0, -28}, "wetsand"},
                      {{3.2f, 0, -20}, "wetsand"},
                      {{3.2f, 0, -12}, "wetsand"},
                      {{3.2f, 0, -4}, "wetsand"},
                      {{3.2f, 0, 4}, "wetsand"}}}},
         {3.2f, 0, -12},
         {3.6f, 40}},
        // 7. Painting the lines: every grey mark along the lane edges gets its white paint.
        {roadSite,
         paintWorks,
         {0, 0, -44},
         0,
         "Switch PAINT on. Run the nozzle over each mark!",
         "",
         kAlongRoad,
         {0, 0, -16},
         18,
         9,
         Finish::Paint,
         {{.work = Work::Plane,
           .vehicle = VehicleIndex::PaintMachine,
           .pieces = {{{3.2f, 0, -32}, "plainer"},
                      {{3.2f, 0, -26}, "plainer"},
                      {{3.2f, 0, -20}, "plainer"},
                      {{3.2f, 0, -14}, "plainer"},
                      {{3.2f, 0, -6}, "plainer"},
                      {{3.2f, 0, 2}, "plainer"}}}},
         {0, 0, -15},
         {10, 40}},
        // 8. Settling the dust: fill up at the tank, then wet every dusty patch.
        {roadSite,
         roadWorks,
         {0, 0, -40},
         0,
         "Drive to the blue bay by the tank. Fill up the water truck there!",
         "Switch SPRAY on. Wet each dusty patch!",
         kAlongRoad,
         {0, 0, -10},
         18,
         9,
         Finish::Wet,
         {{.work = Work::Park, .vehicle = VehicleIndex::WaterTruck, .bays = {{-12, 0, -4}}},
          {.work = Work::Plane,
           .vehicle = VehicleIndex::WaterTruck,
           .pieces = {{{-2.8f, 0, 4}, "plainer"},
                      {{-2.8f, 0, 12}, "plainer"},
                      {{-2.8f, 0, 20}, "plainer"},
                      {{-2.8f, 0, 28}, "plainer"}}}},
         {0, 0, 16},
         {10, 30}},
        // 9. The whole job: break the old road, then roll the new one flat.
        {roadSite,
         roadWorks,
         {0, 0, -40},
         0,
         "Drill the two cracked slabs. Then park in the blue bay!",
         "Take the roller. Switch VIBRO on. Flatten every lump and dip!",
         kAlongRoad,
         {0, 0, -10},
         18,
         9,
         Finish::Asphalt,
         {{.work = Work::Drill,
           .vehicle = VehicleIndex::Driller,
           .pieces = {{{2.8f, 0, -24}, "plainroad"}, {{-2.8f, 0, -12}, "plainroad"}},
           .handover = {-12, 90, -6}},
          {.work = Work::Plane,
           .vehicle = VehicleIndex::Roller,
           .pieces = {{{2.8f, 0, -31}, "plainer"},
                      {{-2.8f, 0, -2}, "wetsand"},
                      {{2.8f, 0, 6}, "plainer"},
                      {{-2.8f, 0, 14}, "wetsand"}}}},
         {0, 0, -10},
         {10, 50}},
    };
    return table;
}

}  // namespace

const std::vector<job::Plan>& roadPlans() { return plans(); }

const std::vector<LevelBuilder>& roadLevels() {
    static const std::vector<LevelBuilder> levels = job::builders(plans());
    return levels;
}

}  // namespace sw::game
