// House construction levels (mode 2).
#include <algorithm>
#include <cmath>

#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace sw::game {
namespace {

using scenery::Dressing;

const Color kConcrete = Color::bytes(190, 190, 185);
// The foundation slab stands this high: a machine's wheels and tracks cannot climb it, so no
// machine drives onto it between the walls.
constexpr float kSlab = 0.9f;
const Color kStone = Color::bytes(128, 124, 118);

// A brick wall from a0 to a1 along x (along z when `alongZ`) at `other` on the other axis, its
// courses stepping from `coursesStart` down to `coursesEnd` at the far end, as a wall still being
// laid; neighbouring courses are offset a little, like bonded bricks.
void brickWall(Dressing& d, float a0, float a1, float other, int coursesStart, int coursesEnd, bool alongZ) {
    constexpr float kCourse = 0.3f, kBase = kSlab, kThick = 0.4f;
    const int steps = std::max(1, static_cast<int>((a1 - a0) / 1.2f));
    const float w = (a1 - a0) / static_cast<float>(steps);
    for (int s = 0; s < steps; ++s) {
        const float t = steps > 1 ? static_cast<float>(s) / static_cast<float>(steps - 1) : 0;
        const int courses = coursesStart + static_cast<int>(std::round((coursesEnd - coursesStart) * t));
        for (int c = 0; c < courses; ++c) {
            const float mid = a0 + w * (static_cast<float>(s) + 0.5f) +
                              (c % 2 ? 0.1f : -0.1f) * (s == 0 || s == steps - 1 ? 0 : 1);
            const Vec3 size = alongZ ? Vec3{kThick, kCourse * 0.92f, w} : Vec3{w, kCourse * 0.92f, kThick};
            const Vec3 pos = alongZ ? Vec3{other, kBase + kCourse * (c + 0.5f), mid}
                                    : Vec3{mid, kBase + kCourse * (c + 0.5f), other};
            d.box(size, pos, art::shade(art::kBrick, 0.86f + 0.07f * static_cast<float>((c * 3 + s) % 4)));
        }
    }
}

// A concrete column with rebar sticking out of its top.
void column(Dressing& d, float x, float z, float h) {
    d.box({0.45f, h, 0.45f}, {x, kSlab + h * 0.5f, z}, art::kConcrete);
    for (int i = 0; i < 4; ++i)
        d.box({0.03f, 0.7f, 0.03f}, {x + (i % 2 ? 0.12f : -0.12f), kSlab + h + 0.35f, z + (i < 2 ? 0.12f : -0.12f)},
              Color::bytes(120, 70, 50));
}

// A building lot with the house's foundation slab, the house going up on it and the builder's
// yard round it, fenced off from the fields.
void houseSite(LevelKit& k, Dressing& d) {
    k.ground({120, 1, 120}, {art::Ground::Gravel, 1.2f, Color(0.9f, 0.8f, 0.68f, 1)}, scenery::kGrass);
    scenery::retexture(k.engine, k.prop(k.level, "Foundation", {0, kSlab * 0.5f, 20}, {12, kSlab, 10}, kConcrete),
                       {12, kSlab, 10}, {art::Ground::Concrete, 2.0f, Color::white()});
    GameObject* s = k.scenery();
    // The house: back and side walls, the back one with a window, columns at the corners.
    brickWall(d, -5.6f, 0.6f, 24.8f, 8, 8, false);
    brickWall(d, 2.6f, 5.6f, 24.8f, 8, 6, false);
    const float up = kSlab - 0.3f;  // the window's pieces were laid out on a 0.3 m slab
    d.box({2.0f, 0.9f, 0.4f}, {1.6f, 0.75f + up, 24.8f}, art::shade(art::kBrick, 0.9f));
    d.box({2.2f, 0.15f, 0.5f}, {1.6f, 1.25f + up, 24.8f}, art::kConcrete);
    d.box({2.2f, 0.2f, 0.45f}, {1.6f, 2.45f + up, 24.8f}, art::kConcrete);
    brickWall(d, 19.4f, 24.6f, -5.8f, 8, 3, true);
    brickWall(d, 19.4f, 24.6f, 5.8f, 7, 2, true);
    column(d, -5.8f, 24.8f, 3.2f);
    column(d, 5.8f, 24.8f, 3.2f);
    column(d, -5.8f, 19.2f, 2.6f);
    column(d, 5.8f, 19.2f, 2.6f);
    d.scaffold({6.6f, 0, 25.4f}, {-6.6f, 0, 25.4f}, 2);
    d.scaffold({6.4f, 0, 18.6f}, {6.4f, 0, 25.2f}, 2);
    // The yard: fence with the gate at the front, office and toilet, materials, the tower crane.
    d.fence({-8, 0, -22}, {-34, 0, -22});
    d.fence({-34, 0, -22}, {-34, 0, 46});
    d.fence({-34, 0, 46}, {34, 0, 46});
    d.fence({34, 0, 46}, {34, 0, -22});
    d.fence({34, 0, -22}, {8, 0, -22});
    d.cones({-7.5f, 0, -22.5f}, {-7.5f, 0, -17}, 1.8f);
    d.cones({7.5f, 0, -22.5f}, {7.5f, 0, -17}, 1.8f);
    d.sign({-9, 0, -23}, 0);
    d.cabin({26, 0, -8}, 90, Color::bytes(226, 226, 220));
    d.cabin({26, 0, -0.5f}, 90, Color::bytes(40, 104, 180));
    d.toilet({26.5f, 0, 6}, 90);
    d.heap({17, 0, 15}, {6, 2.2f, 5}, art::kSand);
    d.heap({19, 0, 27}, {6, 2, 5}, Color::bytes(150, 142, 128));
    for (int i = 0; i < 5; ++i)
        d.bricks({-19.0f - 1.3f * static_cast<float>(i % 2), 0, 18.0f + 1.3f * static_cast<float>(i)}, 0);
    d.planks({-19, 0, 31}, 90);
    d.pipes({14, 0, 36}, 0);
    d.mixer({10, 0, 13}, -60);
    d.lightTower({-16, 0, -10}, 135);
    d.towerCrane({-16, 0, 38}, 135, 22, 26);
    d.forest({0, 0, 12}, 44, 78, 44, 31, {{-36, -25, 36, 48}});
    scenery::hills(k.engine, s, Color::bytes(92, 140, 70), Color::bytes(128, 152, 86), 170, 240, 12, 17);
}

// A trench for the drain pipes beside the house.
void trench(LevelKit& k, Dressing& d) {
    scenery::surface(k.engine, k.scenery(), "Trench", {-12, 0.014f, 6}, {3, 10}, scenery::kEarth, 2);
    d.pipes({16, 0, 4}, 90);  // the stack the pipes are hooked from, just past the pick-up
}

using namespace job;

const Shot kYardShot{{-24, 10, -14}, {-16, 6, -8}, {-6, 0, 10}};
const Shot kGate{{16, 12, -18}, {10, 8, -10}, {0, 0, 14}};

const std::vector<Plan>& plans() {
    static const std::vector<Plan> table = {
        // 1. Brick stacks to the foundation with the fork lifter.
        {houseSite,
         nullptr,
         {-10, 0, 0},
         0,
         "Lift a brick stack with the fork. Carry it to the foundation!",
         "",
         kYardShot,
         {-6, 0, 10},
         18,
         9,
         Finish::None,
         {{.work = Work::Carry,
           .vehicle = VehicleIndex::ForkLifter,
           .load = Load::Stones,
           .loads = 3,
           .pick = {-10, 0, 8},
           .drop = {-3, 0, 12}}}},
        // 2. The crane sets stones on the wall with its hook.
        {houseSite,
         nullptr,
         {0, 0, -6},
         0,
         "Lower the hook onto the pallet. Set each stone on the wall!",
         "",
         kGate,
         {0, 0, 12},
         18,
         9,
         Finish::None,
         {{.work = Work::Crane, .vehicle = VehicleIndex::Crane, .loads = 3, .pick = {-10, 0, 2}, .drop = {0, 0, 12}}}},
        // 3. Bricks onto the truck (the load and unload shots), the truck to the house.
        {houseSite,
         nullptr,
         {-10, 0, -4},
         0,
         "Lift the bricks with the fork. Put them in the truck's bay!",
         "Now drive the loaded truck. Park in the bay by the house. Then press UNLOAD!",
         kYardShot,
         {6, 0, 0},
         18,
         9,
         Finish::None,
         {{.work = Work::Carry,
           .vehicle = VehicleIndex::ForkLifter,
           .load = Load::Bricks,
           .loads = 1,
           .pick = {-16, 0, 6},
           .drop = {-4, 0, 6}},
          {.work = Work::Park, .vehicle = VehicleIndex::TruckTrailer, .load = Load::Bricks, .bays = {{12, 90, -6}}}}},
        // 4. Concrete blocks by dumper, tipped at the two corners.
        {houseSite,
         nullptr,
         {0, 0, -14},
         0,
         "Carry the blocks to the house. Raise the bed over each red spot!",
         "",
         kGate,
         {0, 0, 8},
         18,
         9,
         Finish::None,
         {{.work = Work::Tip,
           .vehicle = VehicleIndex::Dumper,
           .load = Load::Concrete,
           .bays = {{-9, 0, 10}, {9, 0, 4}}}}},
        // 5. The hook excavator lays the drain pipes in the trench.
        {houseSite,
         trench,
         {0, 0, -12},
         0,
         "Hook a pipe with the excavator. Lay it in the trench!",
         "",
         kGate,
         {0, 0, 4},
         20,
         9,
         Finish::None,
         {{.work = Work::Carry,
           .vehicle = VehicleIndex::ExcavatorHook,
           .load = Load::Stones,
           .loads = 3,
           .pick = {12, 0, 4},
           .drop = {-12, 0, 6}}}},
        // 6. The bricks come by road: through the gate, then to the house.
        {houseSite,
         nullptr,
         {0, 0, -34},
         0,
         "Drive the truck through the gate. Stop in the blue bay inside!",
         "Now take the bricks to the house. Park in the blue bay. Then press UNLOAD!",
         {{14, 10, -48}, {8, 7, -42}, {0, 0, -30}},
         {0, 0, -6},
         22,
         10,
         Finish::None,
         {{.work = Work::Park, .vehicle = VehicleIndex::TruckTrailer, .load = Load::Bricks, .bays = {{3.5f, 0, -10}}},
          {.work = Work::Park, .vehicle = VehicleIndex::TruckTrailer, .load = Load::Bricks, .bays = {{-12, 0, 8}}}}},
        // 7. The old slab on the lot: the driller breaks the concrete and the rocks.
        {houseSite,
         nullptr,
         {0, 0, -14},
         0,
         "Break up the old slab on the lot. Drill the cracks and the rocks!",
         "",
         kGate,
         {0, 0, 2},
         18,
         9,
         Finish::Earth,
         {{.work = Work::Drill,
           .vehicle = VehicleIndex::Driller,
           .pieces = {{{-8, 0, -2}, "plainroad"},
                      {{8, 0, 0}, "stones"},
                      {{-8, 0, 6}, "stones"},
                      {{8, 0, 8}, "plainroad"},
                      {{-3, 0, 10}, "plainroad"}}}}},
        // 8. Two machines: sand for the mortar, loaded by the excavator, tipped by the mixer.
        {houseSite,
         nullptr,
         {16, 0, 2},
         0,
         "Dig the sand with the excavator. Load it into the dumper's bay!",
         "Drive the dumper to the mixer. Park in the blue bay to tip it!",
         {{28, 10, -8}, {22, 7, -4}, {16, 0, 6}},
         {10, 0, 8},
         18,
         9,
         Finish::None,
         {{.work = Work::Carry,
           .vehicle = VehicleIndex::Excavator,
           .load = Load::Sand,
           .loads = 3,
           .pick = {11.4f, 0, 2},
           .drop = {20.6f, 0, 2},
           .standing = true},
          {.work = Work::Park, .vehicle = VehicleIndex::Dumper, .load = Load::Sand, .bays = {{4, 90, 8}}}}},
        // 9. The last stones: a long way from the pallet to the side wall.
        {houseSite,
         nullptr,
         {0, 0, -14},
         0,
         "Lift the stones off the far pallet. Set them on the side wall!",
         "",
         kGate,
         {-11, 0, 20},
         18,
         9,
         Finish::None,
         {{.work = Work::Crane, .vehicle = VehicleIndex::Crane, .loads = 5, .pick = {14, 0, -8}, .drop = {-11, 0, 22}}}},
    };
    return table;
}

}  // namespace

const std::vector<job::Plan>& housePlans() { return plans(); }

const std::vector<LevelBuilder>& houseLevels() {
    static const std::vector<LevelBuilder> levels = job::builders(plans());
    return levels;
}

}  // namespace sw::game
