// The levels of "Game_Play" and the small kit the scene files build them with.
//
// A level is a child of its mode's container (`Modes_0` road, `Modes_1` tunnel, `Modes_2` house)
// carrying a LevelHandler; child l of a container is level index l. Each level is built by one
// function in levels_<mode>.cpp, listed in the table of that file, so adding a level is adding a
// function and a table line. A level function gets a LevelKit: the level's own object (inactive
// until the controller opens it), the engine and the shared scene handles, and helpers for the
// pieces every level needs (ground, start point, opening cutscene camera, trigger zones, piles).
// The dressing of a site (cones, fences, cabins, heaps, trees, hills, a tunnel portal, a half-built
// house) is drawn by a few combined meshes below the level's `Scenery` object.
//
// Rules of use:
//  - Everything a level owns sits below its level object, so only the open level is live.
//  - The level's first checkpoint zone group is `lh->checkpoint` (inactive until the OK press);
//    zones are trigger BoxColliders on their own objects with a marker mesh and a child 0 marker.
//    Zone behaviour (CollisionDetector, Driller, RoadPlainer, ...) is attached to the objects the
//    kit returns, by the work-site code's set-up.
//  - Objects named after the fields that hold them; no spaces in names.
//  - Dressing is solid where it looks solid (static colliders merged per 30 m patch; cones and
//    signs are light bodies a machine knocks over) but has no tags and no behaviour, so it never
//    counts as a piece or a zone; keep it off the driving lines between start points and zones.
//  - The ground is ringed by banks a machine cannot pass; a vehicle that leaves the site or drops
//    below the ground anyway is put back at the level's start point (SiteGuard).
//    Retexturing a working object (retexture()) changes its renderer only, never its collider.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/kit/art.h"
#include "game/play/level_handler.h"
#include "platform/engine/color.h"
#include "platform/engine/engine.h"

namespace sw {
class Store;
}

namespace sw::game {

namespace scenekit {
// A child object at a local pose.
GameObject* node(Engine& e, GameObject* parent, const std::string& name, const Vec3& localPos,
                 const Vec3& localEuler = {});
// A mesh renderer drawing a box or a cylinder (along y) centred at `offset` in the object's space.
void box(Engine& e, GameObject* obj, const Vec3& size, const Vec3& offset, const Color& c);
void cylinder(Engine& e, GameObject* obj, float radius, float height, const Vec3& offset, const Color& c);
// The car controller of the driving package on a vehicle root that already has its rigid body:
// four wheels at the corners of a chassis of `bodySize`, driving as the tuning of its kind (the
// root's name) says; a kind without a tuning keeps `mass` and forces scaled to it.
void addCarController(GameObject* root, const Vec3& bodySize, float mass);
}  // namespace scenekit

// Site dressing: decorative pieces gathered into one vertex-coloured mesh, so a whole site costs a
// draw or two. Positions are in the parent's space (the level's, which sits at the origin).
namespace scenery {

// How a surface is finished: one of the ground pictures, repeating every `tile` metres, tinted.
struct Finish {
    art::Ground kind = art::Ground::Gravel;
    float tile = 2.0f;
    Color tint = Color::white();
};
// The finishes the sites share.
inline const Finish kGrass{art::Ground::Grass, 1.6f, Color(0.86f, 0.9f, 0.82f, 1)};
inline const Finish kGravel{art::Ground::Gravel, 1.2f, Color(0.84f, 0.82f, 0.78f, 1)};
inline const Finish kEarth{art::Ground::Earth, 1.6f, Color::white()};
inline const Finish kAsphalt{art::Ground::Asphalt, 1.5f, Color::white()};
inline const Finish kConcrete{art::Ground::Concrete, 3.0f, Color::white()};

class Dressing {
public:
    explicit Dressing(Engine& e) : e_(e) {}

    // Any mesh, tinted, at a pose; a piece standing more than 0.3 m tall is solid as drawn.
    void add(const Mesh& part, const Vec3& pos, const Color& c, const Vec3& euler = {},
             const Vec3& scale = Vec3::one());
    void box(const Vec3& size, const Vec3& pos, const Color& c, const Vec3& euler = {});

    void cone(const Vec3& p);
    // Cones every `spacing` metres on the line from `a` to `b`, both ends included.
    void cones(const Vec3& a, const Vec3& b, float spacing);
    // A red and white road barrier on two feet, 2 m wide, across the yaw's x axis.
    void barrier(const Vec3& p, float yaw);
    // A run of mesh fence panels (about 3.5 m each) on concrete feet from `a` to `b`.
    void fence(const Vec3& a, const Vec3& b);
    // A site office container, 6 x 2.5 m, in `c` with windows and a door facing its local -z.
    void cabin(const Vec3& p, float yaw, const Color& c);
    void toilet(const Vec3& p, float yaw);
    // A heap of loose material (sand, gravel, earth) of footprint `size.x` by `size.z`.
    void heap(const Vec3& p, const Vec3& size, const Color& c);
    // Concrete pipes lying in a stack along the yaw's x axis.
    void pipes(const Vec3& p, float yaw);
    // Timber planks on bearers.
    void planks(const Vec3& p, float yaw);
    // A pallet of bricks, 1 m square.
    void bricks(const Vec3& p, float yaw);
    // A mast with a bar of four lamps and a generator at its foot.
    void lightTower(const Vec3& p, float yaw);
    // A red-rimmed warning sign on a post.
    void sign(const Vec3& p, float yaw);
    void mixer(const Vec3& p, float yaw);
    // Tube scaffolding one bay deep along the line `a`..`b` (on the ground, the building on the
    // line's left), `lifts` storeys of 2 m with boards and a guard rail on each.
    void scaffold(const Vec3& a, const Vec3& b, int lifts);
    // A tower crane: lattice mast of `height`, jib reaching `jib` metres along the yaw's +z with
    // its trolley and hook, counter-jib and weights behind.
    void towerCrane(const Vec3& p, float yaw, float height, float jib);
    // A pine (kind 0) or a round leafy tree (kind 1) of about `scale` x 6 m.
    void tree(const Vec3& p, float scale, int kind);
    // Trees scattered in the ring `inner`..`outer` round `centre`, none inside any keep-out box.
    struct Keep {
        float x0, z0, x1, z1;
    };
    void forest(const Vec3& centre, float inner, float outer, int count, uint32_t seed, const std::vector<Keep>& keep);

    // Road markings on a strip from z0 to z1 between x0 and x1: solid yellow edges, white dashes
    // down the middle, at height y.
    void markings(float x0, float x1, float z0, float z1, float y);

    // Puts what was gathered on a new child `name` of `parent` (drawn with the vertex colours), one
    // renderer per 30 m patch on children of it.
    GameObject* build(GameObject* parent, const std::string& name, bool castShadows = false);
    // The same with a ground picture laid over every face in world units (under the colours).
    GameObject* build(GameObject* parent, const std::string& name, const Finish& f);

private:
    Mesh& cell(std::map<std::pair<int, int>, Mesh>& cells, const Vec3& p);
    // `shape` (in an item's own frame) made solid at the item's pose.
    void solid(const Mesh& shape, const Vec3& p, float yaw);
    // A light loose prop (cone, sign): its own body, drawn by a mesh shared per kind.
    enum class Loose { Cone, Sign };
    struct LooseProp {
        Loose kind;
        Vec3 pos;
        float yaw;
    };
    GameObject* build(GameObject* parent, const std::string& name, const Finish* f, bool castShadows);

    Engine& e_;
    std::map<std::pair<int, int>, Mesh> cells_;   // by patch of the ground
    std::map<std::pair<int, int>, Mesh> veils_;   // see-through parts (fence mesh)
    std::map<std::pair<int, int>, Mesh> solids_;  // collision shapes, one static collider per patch
    std::vector<LooseProp> loose_;
};

// Earth banks just inside the edges of a ground of `size` (x, z) centred on the parent's origin:
// drawn in `f`, solid, too high for any machine.
void banks(Engine& e, GameObject* parent, Vec2 size, const Finish& f);

// Keeps the level's vehicle on its site: one that is found outside halfX by halfZ round the
// guard's position, more than `below` metres under it, or stuck (the gas held for stuckSeconds
// while it moves less than stuckMoves metres) farther than jobReach from its start and from every
// place of work, is put back upright and at rest at the level's start point, with one log line.
// Put on the level's ground, at the ground's top centre.
class SiteGuard : public Component {
    SW_COMPONENT(SiteGuard)
public:
    float halfX = 80, halfZ = 80;
    float below = 3.0f;
    float stuckSeconds = 10.0f;
    float stuckMoves = 1.0f;  // m
    float jobReach = 10.0f;   // m
    int resets() const { return resets_; }
    void fields(FieldVisitor& f) override {
        f("halfX", halfX);
        f("halfZ", halfZ);
        f("below", below);
        f("stuckSeconds", stuckSeconds);
        f("stuckFor", stuckFor_);
    }
    void fixedUpdate() override;

private:
    bool stuckAgainstSomething(GameObject& v, const Vec3& start);
    bool nearTheJob(const Vec3& p, const Vec3& start) const;
    int resets_ = 0;
    float stuckFor_ = 0;
    Vec3 stuckAt_;
};

// Keeps a zone's arrow from hiding the machine: while it stands between the player camera and
// the level's vehicle it fades to `faded` alpha (on its renderer's own material), and back once
// it is out of the way. Put it on the arrow's object.
class MarkerFade : public Component {
    SW_COMPONENT(MarkerFade)
public:
    float radius = 0.9f;  // m round the arrow that counts as in the way
    float faded = 0.2f;
    float speed = 6.0f;  // 1/s
    float alpha() const { return alpha_; }
    void fields(FieldVisitor& f) override {
        f("radius", radius);
        f("alpha", alpha_);
    }
    void lateUpdate() override;

private:
    float alpha_ = 1;
};

// The ground picture of `f` under a tint (the shared art material itself when white).
std::shared_ptr<Material> finishMaterial(Engine& e, const Finish& f);
// A flat textured surface (no collider) of `size` (x, z) centred at `centre`, its top at centre.y;
// `cells` per side keep the per-vertex fog right.
GameObject* surface(Engine& e, GameObject* parent, const std::string& name, const Vec3& centre, Vec2 size,
                    const Finish& f, int cells = 1);
// The same surface's mesh, in its own space (drawn with finishMaterial(f)).
Mesh surfaceMesh(Engine& e, const Vec3& centre, Vec2 size, const Finish& f, int cells = 1);
// Gives a working object's renderer a textured copy of its box (`size`, centred) with the texture
// laid in world units; the collider is left as it was.
void retexture(Engine& e, GameObject* obj, const Vec3& size, const Finish& f);
// Low hills in a ring round the site, hazy with the distance, in two colours.
void hills(Engine& e, GameObject* parent, const Color& a, const Color& b, float inner, float outer, int count,
           uint32_t seed);

}  // namespace scenery

struct LevelKit {
    Engine& engine;
    GameObject* level;  // the level object (child of the mode container)
    LevelHandler* lh;   // its record

    // Ground of the level: a flat static box with its top at y = 0, drawn as a textured surface
    // (the land round it reaches to the horizon in `outer`).
    GameObject* ground(const Vec3& size, const scenery::Finish& top, const scenery::Finish& outer,
                       const std::string& name = "Ground");
    // The level's dressing object (made on first use), a child of the level with no colliders.
    GameObject* scenery();
    // Where the vehicle spawns (LevelHandler::starting_point).
    GameObject* startPoint(const Vec3& pos, float yaw);
    // Cutscenes (levels_motion.cpp): an inactive object holding a camera and a CutsceneTweener
    // that flies its shots in a loop while the object is active. A shot glides from one pose to
    // another, each pose a position and the point it looks at.
    struct Shot {
        Vec3 from, fromLook, to, toLook;
        float seconds = 2;
    };
    GameObject* cutscene(const std::string& name, const std::vector<Shot>& shots);
    // The opening cutscene (lh->cutscene): a glide from `from` to `to` looking at `lookAt`, then a
    // low pass round `lookAt`, together filling the level's cutscene_time.
    GameObject* openingCutscene(const Vec3& from, const Vec3& to, const Vec3& lookAt);
    // The closing cutscene (lh->LevelEndCutScene): three shots circling `centre` at `radius` and
    // `height` over the level's levelend_cutscenetime, so the finished site shows behind the
    // results panels.
    GameObject* closingCutscene(const Vec3& centre, float radius, float height);
    // What the closing cutscene shows of the finished road (a child of lh->LevelEndCutScene, so it
    // appears with it): a fresh strip of asphalt with its lines. Call after closingCutscene.
    GameObject* finishedRoad(const Vec3& centre, Vec2 size);
    // The closing cutscene of a tunnel: in through the mouth at `portal` and down the bore towards
    // `face`, over the level's levelend_cutscenetime. Rocks still standing (tag "stones") and the
    // drill test's line (tag "tutorial") are put away when it shows, so the bore reads cleared.
    GameObject* tunnelClosingCutscene(const Vec3& portal, const Vec3& face);
    // Ambient traffic (levels_motion.cpp): `cars` cars spread along the closed loop `path` (world
    // points, smoothed), driving at `speed` m/s and stopping for any vehicle in front of them.
    // Keep the loop off the driving lines the level's work needs: the cars are solid. The watch
    // looks every 0.2..0.6 s, so at 5 m/s a car moves at most 3 m between looks, well inside its
    // probe's reach: it stops before it touches what turns up ahead.
    std::vector<GameObject*> traffic(const std::vector<Vec3>& path, int cars, float speed = 5.0f);
    // The first checkpoint group (lh->checkpoint), inactive until the OK press.
    GameObject* checkpointGroup(const std::string& name = "checkpoint");
    // A trigger zone: box collider (trigger), a painted bay on the ground (its renderer) and a
    // child 0 marker holding a bobbing arrow over the bay.
    GameObject* zone(GameObject* parent, const std::string& name, const Vec3& pos, const Vec3& size,
                     const Color& c = Color(0.2f, 0.8f, 0.3f, 0.6f));
    // A static solid prop (box), optionally tagged.
    GameObject* prop(GameObject* parent, const std::string& name, const Vec3& pos, const Vec3& size, const Color& c,
                     const std::string& tag = "Untagged");
    // The load the level's vehicle starts with (a dumper's stones, sand or concrete blocks, a
    // trailer's bricks). The controller dresses the vehicle from the first zone among the active
    // objects, and a level's zones wait in its inactive checkpoint group, so this is a zone record
    // of its own, first in the level and active: it has no volume, so nothing ever enters it.
    enum class Carry { Stones, Sand, ConcreteBlocks, Bricks };
    GameObject* startLoad(Carry c);
    // A pile of `count` loads in a row (e.g. lh->garbagestone); `active` says whether they show.
    enum class Load { Stones, Bricks };
    std::vector<Ref<GameObject>> pile(GameObject* parent, const std::string& name, const Vec3& pos, int count,
                                      Load look, bool active);
};

using LevelBuilder = std::function<void(LevelKit&)>;

// A level as data: the site it is played on, where the machine starts, what the player is told,
// the camera shots, and one or two stages of work. Each kind of work is built by one piece of kit
// code (level_jobs.cpp) from the stage's data, so two levels of a kind differ only in their
// numbers and layout, and every shipped level is a line of a mode's table.
namespace job {

enum class Work {
    Carry,     // a tool carries loads from a pick-up pile to a drop pile (hand zones)
    Crane,     // the crane's hook takes stones off a pallet and sets them on a wall
    Tip,       // a dumper tips its load over marked spots (garbage zones above the bed)
    Park,      // the machine parks in a bay
    Drill,     // the drill breaks rocks ("stones") and old road ("plainroad")
    Plane,     // a road tool passes over raised ("plainer") and sunken ("wetsand") pieces
    Tutorial,  // the drill reaches the marked rock and is switched on there
};

enum class Load { Stones, Sand, Bricks, Concrete };

// How a finished piece looks: the material a tool leaves behind.
enum class Finish { None, Earth, Asphalt, Paint, Wet };

struct Piece {
    Vec3 pos;
    const char* tag;  // "stones", "plainroad", "plainer", "wetsand"
};

struct Stage {
    Work work = Work::Park;
    int vehicle = 0;  // VehicleIndex of the machine doing this stage
    Load load = Load::Stones;
    int loads = 0;                   // Carry and Crane: loads to carry
    Vec3 pick{}, drop{};             // Carry and Crane: the pick-up and drop spots (ground level)
    bool standing = false;           // Carry: the machine stands and works with its arm only
    std::vector<Vec3> bays = {};     // Tip and Park: the spots, in order (Park: one bay; y = yaw)
    std::vector<Piece> pieces = {};  // Drill, Plane, Tutorial
    Vec3 handover{};                 // where the machine parks to end this stage when another follows (y = yaw)
};

struct Shot {
    Vec3 from, to, lookAt;
};

struct Plan {
    void (*site)(LevelKit&, scenery::Dressing&);             // the mode's site: ground, dressing
    void (*dress)(LevelKit&, scenery::Dressing&) = nullptr;  // what this job adds to it
    Vec3 start{};
    float startYaw = 0;
    const char* objective = "";
    const char* secondObjective = "";
    Shot opening;
    Vec3 closingCentre{};                         // what the closing shots circle (radius 0: the
    float closingRadius = 18, closingHeight = 9;  // way down a tunnel's bore to this point)
    Finish finish = Finish::None;
    std::vector<Stage> stages = {};
    // A fresh strip of road the closing shots show (size 0: none), centred on `finishedAt`.
    Vec3 finishedAt{};
    Vec2 finishedSize{};
};

// The bar's maximum for a plan: one step per load, piece, spot and final bay.
int progressFor(const Plan& p);
// Builds the level from its plan.
void build(LevelKit& k, const Plan& p);
// The table's levels as the mode containers take them.
std::vector<LevelBuilder> builders(const std::vector<Plan>& plans);

}  // namespace job

// The plans of each mode, by level index.
const std::vector<job::Plan>& roadPlans();
const std::vector<job::Plan>& tunnelPlans();
const std::vector<job::Plan>& housePlans();
// The VehicleIndex a level of a mode opens with (its first stage's machine); -1 for a mode or
// level the tables do not hold.
int levelMachine(int mode, int level);

// The level tables, by level index.
const std::vector<LevelBuilder>& roadLevels();
const std::vector<LevelBuilder>& tunnelLevels();
const std::vector<LevelBuilder>& houseLevels();
// The table of a mode (0 road, 1 tunnel, 2 house); an empty table for any other mode.
const std::vector<LevelBuilder>& levelsOfMode(int mode);

// The level "Game_Play" will play: the stored mode (checked as every reader checks it) and the
// stored level of that mode, an index past the mode's levels falling back as the controller does.
struct LevelChoice {
    int mode = 1;
    int level = 1;
};
LevelChoice storedLevelChoice(const Store& store, const std::vector<int>& levelsPerMode);

// Builds the three mode containers under `parent` with one child per level of each table;
// only the stored choice is built, the others are empty level records. Returns them in mode order.
std::vector<GameObject*> buildModeContainers(Engine& e, GameObject* parent);

}  // namespace sw::game
