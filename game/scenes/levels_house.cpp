// House construction levels (mode 2).
#include <algorithm>
#include <cmath>

#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "game/worksite/collision_detector.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace sw::game {
namespace {

using scenery::Dressing;

const Color kConcrete = Color::bytes(190, 190, 185);
const Color kStone = Color::bytes(128, 124, 118);

// A brick wall from a0 to a1 along x (along z when `alongZ`) at `other` on the other axis, its
// courses stepping from `coursesStart` down to `coursesEnd` at the far end, as a wall still being
// laid; neighbouring courses are offset a little, like bonded bricks.
void brickWall(Dressing& d, float a0, float a1, float other, int coursesStart, int coursesEnd, bool alongZ) {
    constexpr float kCourse = 0.3f, kBase = 0.3f, kThick = 0.4f;
    const int steps = std::max(1, static_cast<int>((a1 - a0) / 1.2f));
    const float w = (a1 - a0) / static_cast<float>(steps);
    for (int s = 0; s < steps; ++s) {
        const float t = steps > 1 ? static_cast<float>(s) / static_cast<float>(steps - 1) : 0;
        const int courses = coursesStart + static_cast<int>(std::round((coursesEnd - coursesStart) * t));
        for (int c = 0; c < courses; ++c) {
            const float mid = a0 + w * (static_cast<float>(s) + 0.5f) + (c % 2 ? 0.1f : -0.1f) * (s == 0 || s == steps - 1 ? 0 : 1);
            const Vec3 size = alongZ ? Vec3{kThick, kCourse * 0.92f, w} : Vec3{w, kCourse * 0.92f, kThick};
            const Vec3 pos = alongZ ? Vec3{other, kBase + kCourse * (c + 0.5f), mid} : Vec3{mid, kBase + kCourse * (c + 0.5f), other};
            d.box(size, pos, art::shade(art::kBrick, 0.86f + 0.07f * static_cast<float>((c * 3 + s) % 4)));
        }
    }
}

// A concrete column with rebar sticking out of its top.
void column(Dressing& d, float x, float z, float h) {
    d.box({0.45f, h, 0.45f}, {x, 0.3f + h * 0.5f, z}, art::kConcrete);
    for (int i = 0; i < 4; ++i)
        d.box({0.03f, 0.7f, 0.03f}, {x + (i % 2 ? 0.12f : -0.12f), 0.3f + h + 0.35f, z + (i < 2 ? 0.12f : -0.12f)},
              Color::bytes(120, 70, 50));
}

// A building lot with the house's foundation slab, the house going up on it and the builder's
// yard round it, fenced off from the fields.
void houseSite(LevelKit& k, Dressing& d) {
    k.ground({120, 1, 120}, {art::Ground::Gravel, 1.2f, Color(0.9f, 0.8f, 0.68f, 1)}, scenery::kGrass);
    scenery::retexture(k.engine, k.prop(k.level, "Foundation", {0, 0.15f, 20}, {12, 0.3f, 10}, kConcrete), {12, 0.3f, 10},
                       {art::Ground::Concrete, 2.0f, Color::white()});
    GameObject* s = k.scenery();
    // The house: back and side walls, the back one with a window, columns at the corners.
    brickWall(d, -5.6f, 0.6f, 24.8f, 8, 8, false);
    brickWall(d, 2.6f, 5.6f, 24.8f, 8, 6, false);
    d.box({2.0f, 0.9f, 0.4f}, {1.6f, 0.75f, 24.8f}, art::shade(art::kBrick, 0.9f));
    d.box({2.2f, 0.15f, 0.5f}, {1.6f, 1.25f, 24.8f}, art::kConcrete);
    d.box({2.2f, 0.2f, 0.45f}, {1.6f, 2.45f, 24.8f}, art::kConcrete);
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
    for (int i = 0; i < 5; ++i) d.bricks({-19.0f - 1.3f * static_cast<float>(i % 2), 0, 18.0f + 1.3f * static_cast<float>(i)}, 0);
    d.planks({-19, 0, 31}, 90);
    d.pipes({14, 0, 36}, 0);
    d.mixer({10, 0, 13}, -60);
    d.lightTower({-16, 0, -10}, 135);
    d.towerCrane({-16, 0, 38}, 135, 22, 26);
    d.forest({0, 0, 12}, 44, 78, 44, 31, {{-36, -25, 36, 48}});
    scenery::hills(k.engine, s, Color::bytes(92, 140, 70), Color::bytes(128, 152, 86), 170, 240, 12, 17);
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
    Dressing d(k.engine);
    houseSite(k, d);
    k.startPoint({-10, 0.2f, 0}, 0);
    k.openingCutscene({-24, 10, -14}, {-16, 6, -8}, {-6, 0, 10});
    k.closingCutscene({-6, 0, 10}, 18, 9);
    GameObject* cp = k.checkpointGroup();
    GameObject* pick = k.zone(cp, "pickup_zone", {-10, 1, 8}, {3, 2, 3});
    GameObject* drop = k.zone(cp, "drop_zone", {-3, 1, 16}, {3, 2, 3}, {0.9f, 0.6f, 0.1f, 0.6f});
    lh.garbage_collider = Ref<BoxCollider>(pick->getComponent<BoxCollider>());
    lh.dumper_collider = Ref<BoxCollider>(drop->getComponent<BoxCollider>());
    drop->getComponent<BoxCollider>()->setEnabled(false);  // opens with the first pick-up
    lh.garbagestone = k.pile(cp, "garbagestone", {-11, 0, 9.5f}, 3, LevelKit::Load::Bricks, true);
    lh.dumperstone = k.pile(cp, "dumperstone", {-4, 0, 17.5f}, 3, LevelKit::Load::Bricks, false);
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
    d.build(k.scenery(), "Dressing");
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
    Dressing d(k.engine);
    houseSite(k, d);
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
        // Dressed sandstone blocks, so they stand out against the lot.
        scenery::retexture(k.engine, stone, {1.0f, 1.0f, 1.0f}, {art::Ground::Concrete, 1.0f, Color(0.98f, 0.84f, 0.62f, 1)});
        stone->addComponent<Rigidbody>(200.0f, false);
    }
    d.build(k.scenery(), "Dressing");
}

}  // namespace

const std::vector<LevelBuilder>& houseLevels() {
    static const std::vector<LevelBuilder> levels = {forkBricks, craneStones};
    return levels;
}

}  // namespace sw::game
