// Tunnel construction levels (mode 1).
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "platform/engine/assets.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace sw::game {
namespace {

using scenery::Dressing;

const Color kRock = Color::bytes(120, 108, 96);
const Color kWetSand = Color::bytes(150, 120, 80);
const Color kRaised = Color::bytes(90, 90, 95);

// A hull from its eight corners (index bits: 1 = +x, 2 = +y, 4 = +z).
Mesh hull8(Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3, Vec3 c4, Vec3 c5, Vec3 c6, Vec3 c7) {
    const Vec3 c[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
    return art::hull(c);
}

// The hill the tunnel is bored into: chunky rock shoulders either side of the portal, a grassy
// top over the roof, all behind the portal's face so the mouth stays open.
void mountain(Dressing& d) {
    const Color rock[3] = {Color::bytes(205, 190, 172), Color::bytes(180, 170, 160), Color::bytes(222, 204, 180)};
    const Color moss = Color::bytes(128, 176, 92);
    const float zs[4] = {-10.4f, 8, 30, 62};
    const float peak[3] = {15, 19, 16};
    for (int i = 0; i < 3; ++i) {
        const float z0 = zs[i], z1 = zs[i + 1], h = peak[i];
        for (float side : {-1.0f, 1.0f}) {
            // x runs outwards from the wall; mirrored for the left side, which flips the hull.
            auto X = [&](float x) { return side * x; };
            const float in = 9, out = 58, ridge = 16;
            Vec3 a0{X(out), -0.5f, z0 + 4}, a1{X(in), -0.5f, z0}, a2{X(out - 8), 2, z0 + 6}, a3{X(ridge), h, z0 + 1};
            Vec3 b0{X(out), -0.5f, z1}, b1{X(in), -0.5f, z1}, b2{X(out - 8), 2, z1}, b3{X(ridge), h, z1};
            if (side < 0) d.add(hull8(a1, a0, a3, a2, b1, b0, b3, b2), {}, rock[i]);
            else d.add(hull8(a0, a1, a2, a3, b0, b1, b2, b3), {}, rock[(i + 1) % 3]);
        }
        // The top over the roof, and moss over it.
        d.add(hull8({-17, 8.5f, z0}, {17, 8.5f, z0}, {-15, h + 0.5f, z0 + 1}, {15, h + 0.5f, z0 + 1}, {-17, 8.5f, z1},
                    {17, 8.5f, z1}, {-15, h + 0.5f, z1}, {15, h + 0.5f, z1}),
              {}, rock[(i + 2) % 3]);
        d.add(art::taperedBox({30, 0.6f, z1 - z0 - 1}, 3, 1), {0, h + 0.7f, (z0 + z1) * 0.5f + 0.5f}, moss);
    }
    // Boulders at the foot of the slopes.
    const Vec3 boulders[6] = {{-19, 0, -13}, {-24, 0, -11}, {18, 0, -14}, {25, 0, -12}, {-30, 0, -8}, {31, 0, -9}};
    for (int i = 0; i < 6; ++i)
        d.add(Mesh::sphere(0.5f, 7, 4), boulders[i], rock[i % 3], {0, 37.0f * i, 0},
              {2.4f + 0.3f * i, 1.6f + 0.2f * (i % 3), 2.0f});
}

// The portal: a concrete headwall round the mouth with hazard stripes under the lintel and wing
// walls flaring out.
void portal(Dressing& d) {
    const Color face = Color::bytes(236, 234, 228);
    d.box({7, 11, 1}, {-10.5f, 5.5f, -10.5f}, face);
    d.box({7, 11, 1}, {10.5f, 5.5f, -10.5f}, face);
    d.box({14, 3, 1}, {0, 9.5f, -10.5f}, face);
    d.box({29, 0.7f, 1.6f}, {0, 11.35f, -10.6f}, art::shade(face, 0.85f));
    for (int k = 0; k < 14; ++k)
        d.box({1.0f, 0.5f, 0.04f}, {-6.5f + 1.0f * static_cast<float>(k), 8.25f, -11.02f},
              k % 2 ? art::kRubber : art::kYellow);
    d.box({4, 1.0f, 0.05f}, {0, 9.6f, -11.03f}, art::kNight);
    d.box({3.6f, 0.6f, 0.02f}, {0, 9.6f, -11.06f}, art::kYellow);
    for (float side : {-1.0f, 1.0f}) {
        d.box({0.8f, 5, 9}, {side * 17.0f, 2.5f, -14.0f}, face, {0, side * -35.0f, 0});
        d.box({1.0f, 0.4f, 9.2f}, {side * 17.0f, 5.1f, -14.0f}, art::shade(face, 0.85f), {0, side * -35.0f, 0});
    }
}

// A hillside with the tunnel mouth: floor, two walls and a roof, the bore lined with concrete and
// lit along its walls; outside, the approach road and the contractor's yard.
void tunnelSite(LevelKit& k, Dressing& d) {
    k.ground({120, 1, 160}, scenery::kGravel, scenery::kGrass);
    // The bore: lining panels a shade darker than daylight concrete, an asphalt road inside.
    const scenery::Finish lining{art::Ground::Concrete, 3.0f, Color(0.74f, 0.74f, 0.76f, 1)};
    for (const char* n : {"WallLeft", "WallRight"}) {
        GameObject* w = k.prop(k.level, n, {n[4] == 'L' ? -8.0f : 8.0f, 4, 20}, {2, 8, 60}, kRock);
        scenery::retexture(k.engine, w, {2, 8, 60}, lining);
    }
    scenery::retexture(k.engine, k.prop(k.level, "Roof", {0, 8.5f, 20}, {18, 1, 60}, kRock), {18, 1, 60},
                       {art::Ground::Concrete, 3.0f, Color(0.5f, 0.5f, 0.52f, 1)});
    // The bore ends at the rock it is being driven into: a face of raw rock from wall to wall and
    // floor to roof, so nothing drives out of the back of the tunnel.
    constexpr Vec3 kFace{14, 8.5f, 2};
    scenery::retexture(k.engine, k.prop(k.level, "RockFace", {0, kFace.y * 0.5f, 49}, kFace, kRock), kFace,
                       {art::Ground::Gravel, 1.4f, Color(0.62f, 0.56f, 0.5f, 1)});
    GameObject* s = k.scenery();
    const scenery::Finish road{art::Ground::Asphalt, 1.5f, Color(0.8f, 0.8f, 0.82f, 1)};
    scenery::surface(k.engine, s, "Bore", {0, 0.012f, 20}, {14, 60}, road, 8);
    scenery::surface(k.engine, s, "Approach", {0, 0.012f, -40}, {10, 60}, scenery::kAsphalt, 8);
    d.markings(-5, 5, -70, -10, 0.016f);
    d.markings(-6.2f, 6.2f, -10, 47, 0.016f);
    // Broken rock at the foot of the face.
    for (int i = 0; i < 5; ++i)
        d.add(Mesh::sphere(0.5f, 7, 4),
              {-5.0f + 2.5f * static_cast<float>(i), 0.1f, 47.4f - 0.3f * static_cast<float>(i % 2)}, kRock,
              {0, 29.0f * static_cast<float>(i), 0}, {1.3f, 0.7f + 0.15f * static_cast<float>(i % 3), 1.0f});
    // Walkway kerbs, cable trays and lamps inside.
    Dressing lamps(k.engine);
    for (float side : {-1.0f, 1.0f}) {
        d.box({0.7f, 0.25f, 60}, {side * 6.65f, 0.125f, 20}, Color::bytes(170, 168, 160));
        d.box({0.25f, 0.12f, 60}, {side * 6.85f, 6.7f, 20}, art::kIron);
        for (int i = 0; i < 10; ++i) {
            const float z = -6.0f + 6.0f * static_cast<float>(i);
            d.box({0.1f, 0.3f, 0.9f}, {side * 6.95f, 6.3f, z}, art::kIron);
            lamps.box({0.06f, 0.18f, 0.8f}, {side * 6.88f, 6.3f, z}, Color::bytes(255, 244, 200));
        }
        // Chevrons at the foot of the walls by the mouth.
        for (int i = 0; i < 4; ++i)
            d.box({0.03f, 0.6f, 0.4f}, {side * 6.98f, 0.9f, -9.4f + 0.8f * static_cast<float>(i)},
                  i % 2 ? art::kRubber : art::kYellow);
    }
    // The lamps glow: unlit, so their colour shows as it is.
    GameObject* lampsObj = lamps.build(s, "Lamps");
    auto lit = k.engine.module<Assets>().getOrMake<Material>("levels/lamp", [] {
        return std::make_shared<Material>("Unlit", "levels/lamp");
    });
    for (int i = 0; i < lampsObj->childCount(); ++i)
        if (auto* r = lampsObj->child(i)->getComponent<MeshRenderer>()) r->setSharedMaterial(lit);
    // Fans up under the roof, above what the map camera sees.
    for (float z : {6.0f, 26.0f, 44.0f})
        for (float side : {-1.0f, 1.0f})
            d.add(Mesh::cylinder(0.45f, 1.6f, 10), {side * 4.2f, 7.6f, z}, art::kSteel, {90, 0, 0});
    // The portal and the hill take their pictures from the ground set: board-marked concrete, and
    // rock speckle under the stone colours.
    Dressing face(k.engine), hill(k.engine);
    portal(face);
    face.build(s, "Portal", {art::Ground::Concrete, 2.0f, Color::white()});
    mountain(hill);
    hill.build(s, "Hill", {art::Ground::Gravel, 2.5f, Color::white()});
    // The yard by the approach road.
    for (float x : {-5.6f, 5.6f}) d.cones({x, 0, -56}, {x, 0, -16}, 5);
    d.cabin({-19, 0, -34}, -90, Color::bytes(226, 226, 220));
    d.cabin({-19, 0, -26.5f}, -90, Color::bytes(40, 104, 180));
    d.toilet({-17.5f, 0, -20.5f}, -90);
    d.lightTower({-10.5f, 0, -17}, 150);
    d.lightTower({10.5f, 0, -17}, -150);
    d.heap({21, 0, -30}, {9, 3, 7}, Color::bytes(130, 120, 108));
    d.heap({17, 0, -42}, {6, 2, 5}, Color::bytes(150, 142, 128));
    d.pipes({-13, 0, -44}, 90);
    d.pipes({-16.5f, 0, -44}, 90);
    d.planks({13, 0, -22}, 90);
    d.sign({-4.4f, 0, -20}, 0);
    d.sign({4.4f, 0, -50}, 0);
    d.forest({0, 0, -10}, 30, 72, 34, 23, {{-7, -80, 7, -10}, {-62, -14, 62, 80}, {-24, -48, 26, -14}});
    scenery::hills(k.engine, s, Color::bytes(104, 120, 82), Color::bytes(126, 118, 100), 170, 240, 12, 5);
}

// The contractor's tip by the approach road.
void spoilYard(LevelKit&, Dressing& d) {
    d.heap({10, 0, -44}, {5, 1.6f, 4}, art::kEarth);
    d.sign({5, 0, -36}, 0);
}

using namespace job;

const Shot kMouth{{10, 6, -26}, {4, 4, -16}, {0, 2, 10}};
const Shot kYard{{-14, 10, -48}, {-8, 7, -40}, {0, 1, -24}};
// In through the mouth and down the bore: a closing radius of 0 asks for the bore shot.
const Vec3 kBore{0, 0, 24};
const Vec3 kOutside{0, 3, -6};

const std::vector<Plan>& plans() {
    static const std::vector<Plan> table = {
        // 1. The drill tutorial: one marked rock.
        {tunnelSite,
         nullptr,
         {0, 0, -10},
         0,
         "Drive up to the marked rock. Switch on the drill there!",
         "",
         kMouth,
         kBore,
         0,
         0,
         Finish::None,
         {{.work = Work::Tutorial, .vehicle = VehicleIndex::Driller, .pieces = {{{2.6f, 0, 12}, "stones"}}}}},
        // 2. The rock face at the end of the bore, rocks low and high.
        {tunnelSite,
         nullptr,
         {0, 0, -10},
         0,
         "Break every rock at the tunnel face. Lower the drill onto each one!",
         "",
         kMouth,
         kBore,
         0,
         0,
         Finish::None,
         {{.work = Work::Drill,
           .vehicle = VehicleIndex::Driller,
           .pieces = {{{-3.6f, 0, 30}, "stones"},
                      {{-1.2f, 0, 34}, "stones"},
                      {{1.2f, 0, 30}, "stones"},
                      {{3.6f, 0, 34}, "stones"}}}}},
        // 3. The tunnel road: lumps flattened, dips filled.
        {tunnelSite,
         nullptr,
         {0, 0, -12},
         0,
         "Switch VIBRO on. Flatten every lump and dip!",
         "",
         {{-10, 6, -28}, {-4, 4, -18}, {0, 1, 8}},
         kBore,
         0,
         0,
         Finish::Asphalt,
         {{.work = Work::Plane,
           .vehicle = VehicleIndex::Roller,
           .pieces = {{{2.8f, 0, 2}, "plainer"},
                      {{-2.8f, 0, 10}, "wetsand"},
                      {{2.8f, 0, 18}, "plainer"},
                      {{-2.8f, 0, 26}, "wetsand"},
                      {{2.8f, 0, 34}, "plainer"}}}}},
        // 4. Carrying the spoil out of the bore to the tip by the road.
        {tunnelSite,
         spoilYard,
         {0, 0, -8},
         0,
         "Dig the spoil inside the tunnel. Carry it out to the tip by the road!",
         "",
         kMouth,
         {0, 0, -8},
         26,
         8,
         Finish::None,
         {{.work = Work::Carry,
           .vehicle = VehicleIndex::Excavator,
           .loads = 4,
           .pick = {-3, 0, 22},
           .drop = {0, 0, -26}}}},
        // 5. Inside the lined bore: the drill breaks up the old road pieces.
        {tunnelSite,
         nullptr,
         {0, 0, -10},
         0,
         "Break up the old tunnel road. Drill every cracked slab!",
         "",
         kMouth,
         kBore,
         0,
         0,
         Finish::Earth,
         {{.work = Work::Drill,
           .vehicle = VehicleIndex::Driller,
           .pieces = {{{2.8f, 0, 2}, "plainroad"},
                      {{-2.8f, 0, 10}, "plainroad"},
                      {{2.8f, 0, 18}, "plainroad"},
                      {{-2.8f, 0, 26}, "plainroad"},
                      {{2.8f, 0, 34}, "plainroad"}}}}},
        // 6. Drill, then settle the dust with the water truck.
        {tunnelSite,
         nullptr,
         {0, 0, -10},
         0,
         "Break the three rocks in the tunnel. Then park in the blue bay!",
         "Take the water truck. Switch SPRAY on. Wet every dusty patch!",
         kMouth,
         kBore,
         0,
         0,
         Finish::Wet,
         {{.work = Work::Drill,
           .vehicle = VehicleIndex::Driller,
           .pieces = {{{-3.2f, 0, 16}, "stones"}, {{3.2f, 0, 24}, "stones"}, {{-3.2f, 0, 32}, "stones"}},
           .handover = {-3, 180, -22}},
          {.work = Work::Plane,
           .vehicle = VehicleIndex::WaterTruck,
           .pieces = {{{2.8f, 0, 6}, "plainer"}, {{-2.8f, 0, 20}, "plainer"}, {{2.8f, 0, 34}, "plainer"}}}}},
        // 7. Two machines: the excavator loads the spoil, the dumper tips it outside.
        {tunnelSite,
         spoilYard,
         {0, 0, 8},
         180,
         "Dig the spoil with the excavator. Load it into the dumper's bay!",
         "Drive the dumper out of the tunnel. Park in the blue bay to tip it!",
         {{8, 5, -8}, {4, 4, -2}, {0, 1, 6}},
         kOutside,
         30,
         6,
         Finish::None,
         {{.work = Work::Carry,
           .vehicle = VehicleIndex::Excavator,
           .load = Load::Sand,
           .loads = 3,
           .pick = {4.6f, 0, 8},
           .drop = {-4.6f, 0, 8},
           .standing = true},
          {.work = Work::Park, .vehicle = VehicleIndex::Dumper, .load = Load::Sand, .bays = {{8, 0, -40}}}}},
        // 8. The tunnel floor, piece by piece.
        {tunnelSite,
         nullptr,
         {0, 0, -12},
         0,
         "Switch VIBRO on. Roll over all eight floor pieces!",
         "",
         {{-10, 6, -28}, {-4, 4, -18}, {0, 1, 8}},
         kBore,
         0,
         0,
         Finish::Asphalt,
         {{.work = Work::Plane,
           .vehicle = VehicleIndex::Roller,
           .pieces = {{{-3.0f, 0, 0}, "wetsand"},
                      {{3.0f, 0, 5}, "plainer"},
                      {{-3.0f, 0, 11}, "plainer"},
                      {{3.0f, 0, 16}, "wetsand"},
                      {{-3.0f, 0, 22}, "wetsand"},
                      {{3.0f, 0, 27}, "plainer"},
                      {{-3.0f, 0, 33}, "plainer"},
                      {{3.0f, 0, 38}, "wetsand"}}}}},
        // 9. The crane sets the headwall stones by the portal.
        {tunnelSite,
         spoilYard,
         {0, 0, -52},
         0,
         "Hook the stones off the pallet. Set them on the wall by the portal!",
         "",
         kYard,
         {0, 0, -18},
         20,
         8,
         Finish::None,
         {{.work = Work::Crane, .vehicle = VehicleIndex::Crane, .loads = 4, .pick = {-3, 0, -30}, .drop = {0, 0, -17}}}},
    };
    return table;
}

}  // namespace

const std::vector<job::Plan>& tunnelPlans() { return plans(); }

const std::vector<LevelBuilder>& tunnelLevels() {
    static const std::vector<LevelBuilder> levels = job::builders(plans());
    return levels;
}

}  // namespace sw::game
