#include "game/scenes/levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "game/core/game_constants.h"
#include "game/worksite/collision_detector.h"
#include "platform/driving/car_controller.h"
#include "platform/driving/vehicle_tuning.h"
#include "platform/engine/animator.h"
#include "platform/engine/assets.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"

namespace sw::game {

namespace scenekit {
namespace {

std::shared_ptr<Material> paint(Engine& e, const Color& c) {
    char name[64];
    std::snprintf(name, sizeof name, "paint/%u,%u,%u,%u", toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    return e.module<Assets>().getOrMake<Material>(name, [&] {
        auto m = std::make_shared<Material>("Standard", name);
        m->setColor(c);
        return m;
    });
}

void addMesh(Engine& e, GameObject* obj, const Mesh& shape, const Vec3& offset, const Color& c) {
    auto mesh = std::make_shared<Mesh>();
    mesh->append(shape, offset);
    obj->addComponent<MeshRenderer>(std::move(mesh), paint(e, c));
}

}  // namespace

GameObject* node(Engine& e, GameObject* parent, const std::string& name, const Vec3& localPos, const Vec3& localEuler) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalPosition(localPos);
    o->setLocalEulerAngles(localEuler);
    return o;
}

void box(Engine& e, GameObject* obj, const Vec3& size, const Vec3& offset, const Color& c) {
    addMesh(e, obj, Mesh::box(size), offset, c);
}

void cylinder(Engine& e, GameObject* obj, float radius, float height, const Vec3& offset, const Color& c) {
    addMesh(e, obj, Mesh::cylinder(radius, height, 16), offset, c);
}

void addCarController(GameObject* root, const Vec3& bodySize, float mass) {
    auto* car = root->addComponent<CarController>();
    const float x = bodySize.x * 0.5f;
    const float z = bodySize.z * 0.35f;
    car->wheelPositions = {{-x, 0.8f, z}, {x, 0.8f, z}, {-x, 0.8f, -z}, {x, 0.8f, -z}};
    car->wheelRadius = 0.45f;
    if (const VehicleTuning* t = vehicleTuning(root->name)) {
        apply(*t, *car);
        return;
    }
    car->maxEngineForce = mass * 2.5f;
    car->maxBrakeForce = mass * 3.0f;
    car->maxSpeed = 15.0f;
}

}  // namespace scenekit

using scenekit::node;

GameObject* LevelKit::ground(const Vec3& size, const scenery::Finish& kind, const scenery::Finish& outer,
                             const std::string& name) {
    GameObject* g = node(engine, level, name, {0, -size.y * 0.5f, 0});
    // Drawn as its top face only, in cells of about 8 m: fog is worked out per vertex, and one
    // big quad would fog the ground at the machine's feet as much as its far corners.
    const int cells = std::max(1, static_cast<int>(std::max(size.x, size.z) / 8.0f));
    Mesh top = scenery::surfaceMesh(engine, {0, 0, 0}, {size.x, size.z}, kind, cells);
    for (Vec3& p : top.positions) p.y += size.y * 0.5f;
    art::addMesh(engine, g, std::move(top), scenery::finishMaterial(engine, kind), false);
    g->addComponent<BoxCollider>(size);
    // Banks round the edge keep the machines on the site; the guard catches one that gets out.
    scenery::banks(engine, scenery(), {size.x, size.z}, outer);
    GameObject* guard = node(engine, level, "SiteGuard", {});
    auto* sg = guard->addComponent<scenery::SiteGuard>();
    sg->halfX = size.x * 0.5f + 2;
    sg->halfZ = size.z * 0.5f + 2;
    // The land round the site, a little lower so the ground always wins, out to the haze.
    // Four strips framing the ground rather than one sheet under it: no pixel is drawn twice.
    constexpr float kReach = 450;
    const float hx = size.x * 0.5f, hz = size.z * 0.5f;
    GameObject* land = node(engine, scenery(), "Land", {});
    for (float side : {-1.0f, 1.0f}) {
        scenery::surface(engine, land, "Strip", {0, -0.02f, side * (hz + kReach) * 0.5f}, {2 * kReach, kReach - hz},
                         outer, 12);
        scenery::surface(engine, land, "Strip", {side * (hx + kReach) * 0.5f, -0.02f, 0}, {kReach - hx, size.z}, outer,
                         8);
    }
    return g;
}

GameObject* LevelKit::scenery() {
    if (GameObject* s = level->findChild("Scenery")) return s;
    return node(engine, level, "Scenery", {});
}

GameObject* LevelKit::startPoint(const Vec3& pos, float yaw) {
    GameObject* s = node(engine, level, "starting_point", pos, {0, yaw, 0});
    lh->starting_point = Ref<GameObject>(s);
    return s;
}

GameObject* LevelKit::checkpointGroup(const std::string& name) {
    GameObject* g = node(engine, level, name, {});
    g->setActive(false);
    lh->checkpoint = Ref<GameObject>(g);
    return g;
}

namespace {
// Materials of the zone markings: the bay is see-through (its vertex alpha says how much), the
// arrow is unlit so it reads as a lamp from any side.
std::shared_ptr<Material> bayMaterial(Engine& e) {
    return e.module<Assets>().getOrMake<Material>("levels/bay", [] {
        auto m = std::make_shared<Material>("Standard", "levels/bay");
        m->setColor(Color(1, 1, 1, 0.98f));
        return m;
    });
}

std::shared_ptr<Material> beaconMaterial(Engine& e, const Color& c) {
    char name[64];
    std::snprintf(name, sizeof name, "levels/beacon/%u,%u,%u", toByte(c.r), toByte(c.g), toByte(c.b));
    return e.module<Assets>().getOrMake<Material>(name, [&] {
        auto m = std::make_shared<Material>("Unlit", name);
        m->setColor(Color(c.r, c.g, c.b, 1));
        return m;
    });
}
}  // namespace

GameObject* LevelKit::zone(GameObject* parent, const std::string& name, const Vec3& pos, const Vec3& size,
                           const Color& c) {
    GameObject* z = node(engine, parent, name, pos);
    // A bay painted on the ground: a bold border with corner blocks round a faint fill.
    {
        const float y = -size.y * 0.5f + 0.03f, line = std::clamp(std::min(size.x, size.z) * 0.07f, 0.1f, 0.22f);
        const Color edge(std::min(1.0f, c.r * 1.15f), std::min(1.0f, c.g * 1.15f), std::min(1.0f, c.b * 1.15f), 1);
        Mesh bay;
        const Quat none;
        bay.append(Mesh::plane(size.x - 2 * line, size.z - 2 * line), {0, y, 0}, none, Vec3::one(),
                   Color(c.r, c.g, c.b, 0.3f));
        for (float sz : {-1.0f, 1.0f}) {
            bay.append(Mesh::box({size.x, 0.02f, line}), {0, y, sz * (size.z - line) * 0.5f}, none, Vec3::one(), edge);
            bay.append(Mesh::box({line, 0.02f, size.z - 2 * line}), {sz * (size.x - line) * 0.5f, y, 0}, none,
                       Vec3::one(), edge);
            for (float sx : {-1.0f, 1.0f})
                bay.append(Mesh::box({line * 2.2f, 0.03f, line * 2.2f}),
                           {sx * (size.x * 0.5f - line * 1.1f), y + 0.005f, sz * (size.z * 0.5f - line * 1.1f)}, none,
                           Vec3::one(), Color::white());
        }
        z->addComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(bay)), bayMaterial(engine))->castShadows = false;
    }
    GameObject* marker = node(engine, z, "marker", {0, size.y * 0.5f, 0});
    // The arrow turns and bobs above the bay, pointing down at it.
    GameObject* beacon = node(engine, marker, "beacon", {0, 0.4f, 0});
    {
        Mesh arrow;
        arrow.append(Mesh::box({0.22f, 0.55f, 0.22f}), {0, 0.62f, 0});
        arrow.append(art::frustum(0.42f, 0.0f, 0.5f, 4), {0, 0.1f, 0}, Quat::euler({180, 0, 0}));
        auto* r = beacon->addComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(arrow)),
                                                     beaconMaterial(engine, c));
        r->castShadows = false;
        auto clip = std::make_shared<AnimationClip>("hover", true);
        clip->key("", AnimProperty::Position, 0, {0, 0.4f, 0})
            .key("", AnimProperty::Position, 0.8f, {0, 0.75f, 0})
            .key("", AnimProperty::Position, 1.6f, {0, 0.4f, 0});
        clip->key("", AnimProperty::Euler, 0, {})
            .key("", AnimProperty::Euler, 0.8f, {0, 180, 0})
            .key("", AnimProperty::Euler, 1.6f, {0, 360, 0});
        auto* anim = beacon->addComponent<Animator>();
        anim->defaultClip = clip->name;
        anim->addClip(std::move(clip));
        beacon->addComponent<scenery::MarkerFade>();
    }
    z->addComponent<BoxCollider>(size, Vec3{}, true);
    return z;
}

GameObject* LevelKit::prop(GameObject* parent, const std::string& name, const Vec3& pos, const Vec3& size,
                           const Color& c, const std::string& tag) {
    GameObject* p = node(engine, parent, name, pos);
    p->tag = tag;
    scenekit::box(engine, p, size, {}, c);
    p->addComponent<BoxCollider>(size);
    return p;
}

GameObject* LevelKit::startLoad(Carry c) {
    GameObject* o = node(engine, level, "start_load", {});
    o->setSiblingIndex(0);
    auto* record = o->addComponent<CollisionDetector>();
    record->issand = c == Carry::Sand;
    record->isconcrete_blocks = c == Carry::ConcreteBlocks;
    record->isbricks = c == Carry::Bricks;
    return o;
}

std::vector<Ref<GameObject>> LevelKit::pile(GameObject* parent, const std::string& name, const Vec3& pos, int count,
                                            Load look, bool active) {
    std::vector<Ref<GameObject>> out;
    for (int i = 0; i < count; ++i) {
        GameObject* o = node(engine, parent, name + "_" + std::to_string(i),
                             pos + Vec3{0.9f * static_cast<float>(i), 0.3f, 0});
        if (look == Load::Bricks) art::lookBricks(engine, o, {0.7f, 0.6f, 0.7f}, {});
        else art::lookStones(engine, o, {0.7f, 0.6f, 0.7f}, {});
        o->setActive(active);
        out.emplace_back(o);
    }
    return out;
}

LevelChoice storedLevelChoice(const Store& store, const std::vector<int>& levelsPerMode) {
    LevelChoice c;
    c.mode = GameConstants::storedModeId(store, false);  // the controller reports it
    const int levels = c.mode < static_cast<int>(levelsPerMode.size()) ? levelsPerMode[c.mode] : 0;
    c.level = store.getInt(GameConstants::levelNoKey(c.mode), 1);
    // The same fallback the controller takes for an index its container cannot serve.
    if (c.level < 0 || c.level >= levels) c.level = levels > 1 ? 1 : 0;
    return c;
}

namespace {
// Rocks a tool breaks are trigger volumes, so the tool's own trigger meets them; on their own they
// would let a machine drive through them. Each gets an untagged solid core a little inside its
// volume (the core never counts as a piece), which goes with the rock once it is broken.
void solidifyRocks(Engine& e, GameObject* o) {
    if (o->tag == "stones")
        if (auto* box = o->getComponent<BoxCollider>(); box && box->isTrigger()) {
            GameObject* core = node(e, o, "SolidCore", {});
            core->addComponent<BoxCollider>(box->size() * 0.9f, box->center());
        }
    for (int i = 0; i < o->childCount(); ++i)
        if (o->child(i)->name != "SolidCore") solidifyRocks(e, o->child(i));
}
}  // namespace

int levelMachine(int mode, int level) {
    if (mode < 0 || mode > 2 || level < 0) return -1;
    const std::vector<job::Plan>* tables[3] = {&roadPlans(), &tunnelPlans(), &housePlans()};
    const auto& t = *tables[mode];
    if (level >= static_cast<int>(t.size()) || t[static_cast<size_t>(level)].stages.empty()) return -1;
    return t[static_cast<size_t>(level)].stages.front().vehicle;
}

const std::vector<LevelBuilder>& levelsOfMode(int mode) {
    static const std::vector<LevelBuilder> none;
    switch (mode) {
    case 0: return roadLevels();
    case 1: return tunnelLevels();
    case 2: return houseLevels();
    default: return none;
    }
}

std::vector<GameObject*> buildModeContainers(Engine& e, GameObject* parent) {
    // The levels are lit by day whatever scene came before.
    art::applyDaylight(e);
    std::vector<int> counts;
    for (int m = 0; m < 3; ++m) counts.push_back(static_cast<int>(levelsOfMode(m).size()));
    // Only the level that will be played is built; the others keep their place in the container
    // (child l is level l) as empty records.
    const LevelChoice chosen = storedLevelChoice(e.store(), counts);
    std::vector<GameObject*> modes;
    for (int m = 0; m < 3; ++m) {
        GameObject* container = node(e, parent, "Modes_" + std::to_string(m), {});
        const auto& table = levelsOfMode(m);
        for (size_t l = 0; l < table.size(); ++l) {
            GameObject* level = node(e, container, "Level_" + std::to_string(l), {});
            level->setActive(false);
            LevelKit kit{e, level, level->addComponent<LevelHandler>()};
            if (m != chosen.mode || static_cast<int>(l) != chosen.level) continue;
            table[l](kit);
            solidifyRocks(e, level);
        }
        modes.push_back(container);
    }
    return modes;
}

}  // namespace sw::game
