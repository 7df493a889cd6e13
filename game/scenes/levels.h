// The levels of "Game_Play" and the small kit the scene files build them with.
//
// A level is a child of its mode's container (`Modes_0` road, `Modes_1` tunnel, `Modes_2` house)
// carrying a LevelHandler; child l of a container is level index l. Each level is built by one
// function in levels_<mode>.cpp, listed in the table of that file, so adding a level is adding a
// function and a table line. A level function gets a LevelKit: the level's own object (inactive
// until the controller opens it), the engine and the shared scene handles, and helpers for the
// pieces every level needs (ground, start point, opening cutscene camera, trigger zones, piles).
//
// Rules of use:
//  - Everything a level owns sits below its level object, so only the open level is live.
//  - The level's first checkpoint zone group is `lh->checkpoint` (inactive until the OK press);
//    zones are trigger BoxColliders on their own objects with a marker mesh and a child 0 marker.
//    Zone behaviour (CollisionDetector, Driller, RoadPlainer, ...) is attached to the objects the
//    kit returns, by the work-site code's set-up.
//  - Objects named after the fields that hold them; no spaces in names.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game/play/level_handler.h"
#include "platform/engine/color.h"
#include "platform/engine/engine.h"

namespace sw::game {

namespace scenekit {
// A child object at a local pose.
GameObject* node(Engine& e, GameObject* parent, const std::string& name, const Vec3& localPos,
                 const Vec3& localEuler = {});
// A mesh renderer drawing a box or a cylinder (along y) centred at `offset` in the object's space.
void box(Engine& e, GameObject* obj, const Vec3& size, const Vec3& offset, const Color& c);
void cylinder(Engine& e, GameObject* obj, float radius, float height, const Vec3& offset, const Color& c);
// The car controller of the driving package on a vehicle root that already has its rigid body:
// four wheels at the corners of a chassis of `bodySize`, forces scaled to the mass.
void addCarController(GameObject* root, const Vec3& bodySize, float mass);
}  // namespace scenekit

struct LevelKit {
    Engine& engine;
    GameObject* level;    // the level object (child of the mode container)
    LevelHandler* lh;     // its record

    // Ground of the level: a flat static box with its top at y = 0.
    GameObject* ground(const Vec3& size, const Color& c, const std::string& name = "Ground");
    // Where the vehicle spawns (LevelHandler::starting_point).
    GameObject* startPoint(const Vec3& pos, float yaw);
    // The opening cutscene: an inactive object with a camera gliding from `from` to `to` (looking
    // at `lookAt`) over the level's cutscene_time. Sets lh->cutscene.
    GameObject* openingCutscene(const Vec3& from, const Vec3& to, const Vec3& lookAt);
    // The closing cutscene (lh->LevelEndCutScene): an inactive camera that circles `centre` at
    // `radius` and `height` over the level's levelend_cutscenetime, so the finished site shows
    // behind the results panels.
    GameObject* closingCutscene(const Vec3& centre, float radius, float height);
    // The first checkpoint group (lh->checkpoint), inactive until the OK press.
    GameObject* checkpointGroup(const std::string& name = "checkpoint");
    // A trigger zone: box collider (trigger), a flat marker mesh and a child 0 marker post.
    GameObject* zone(GameObject* parent, const std::string& name, const Vec3& pos, const Vec3& size,
                     const Color& c = Color(0.2f, 0.8f, 0.3f, 0.6f));
    // A static solid prop (box), optionally tagged.
    GameObject* prop(GameObject* parent, const std::string& name, const Vec3& pos, const Vec3& size, const Color& c,
                     const std::string& tag = "Untagged");
    // A pile of `count` loads in a row (e.g. lh->garbagestone); `active` says whether they show.
    std::vector<Ref<GameObject>> pile(GameObject* parent, const std::string& name, const Vec3& pos, int count,
                                      const Color& c, bool active);
};

using LevelBuilder = std::function<void(LevelKit&)>;

// The level tables, by level index.
const std::vector<LevelBuilder>& roadLevels();
const std::vector<LevelBuilder>& tunnelLevels();
const std::vector<LevelBuilder>& houseLevels();

// Builds the three mode containers under `parent`; returns them in mode order.
std::vector<GameObject*> buildModeContainers(Engine& e, GameObject* parent);

}  // namespace sw::game
