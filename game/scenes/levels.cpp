#include "game/scenes/levels.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/driving/car_controller.h"
#include "platform/engine/animator.h"
#include "platform/engine/assets.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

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

GameObject* node(Engine& e, GameObject* parent, const std::string& name, const Vec3& localPos,
                 const Vec3& localEuler) {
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
    car->maxEngineForce = mass * 4.0f;
    car->maxBrakeForce = mass * 0.06f;
    car->maxSpeed = 25.0f;
}

}  // namespace scenekit

using scenekit::node;

GameObject* LevelKit::ground(const Vec3& size, const Color& c, const std::string& name) {
    GameObject* g = node(engine, level, name, {0, -size.y * 0.5f, 0});
    scenekit::box(engine, g, size, {}, c);
    g->addComponent<BoxCollider>(size);
    return g;
}

GameObject* LevelKit::startPoint(const Vec3& pos, float yaw) {
    GameObject* s = node(engine, level, "starting_point", pos, {0, yaw, 0});
    lh->starting_point = Ref<GameObject>(s);
    return s;
}

namespace {
// Euler angles (degrees) that point a camera at `p` towards `lookAt`.
Vec3 aimAt(const Vec3& p, const Vec3& lookAt) {
    const Vec3 d = lookAt - p;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    return Vec3{-std::atan2(d.y, flat) * kRad2Deg, std::atan2(d.x, d.z) * kRad2Deg, 0};
}

// An inactive cutscene object holding a camera that plays `clip` on real time while active.
GameObject* cutsceneCamera(Engine& e, GameObject* level, const std::string& name,
                           std::shared_ptr<AnimationClip> clip, const Vec3& start, const Vec3& startEuler) {
    GameObject* cs = node(e, level, name, {});
    cs->setActive(false);
    GameObject* camObj = node(e, cs, "CutsceneCamera", start, startEuler);
    auto* cam = camObj->addComponent<Camera>();
    cam->depth = 1;
    cam->farClipPlane = 400;
    auto* anim = camObj->addComponent<Animator>();
    anim->defaultClip = clip->name;
    anim->addClip(std::move(clip));
    anim->unscaledTime = true;  // cutscene lengths are real time
    return cs;
}
}  // namespace

GameObject* LevelKit::openingCutscene(const Vec3& from, const Vec3& to, const Vec3& lookAt) {
    auto clip = std::make_shared<AnimationClip>("glide", false);
    const float len = lh->cutscene_time > 0 ? lh->cutscene_time : 1.0f;
    clip->key("", AnimProperty::Position, 0, from).key("", AnimProperty::Position, len, to);
    clip->key("", AnimProperty::Euler, 0, aimAt(from, lookAt)).key("", AnimProperty::Euler, len, aimAt(to, lookAt));
    GameObject* cs = cutsceneCamera(engine, level, "cutscene", clip, from, aimAt(from, lookAt));
    lh->cutscene = Ref<GameObject>(cs);
    return cs;
}

GameObject* LevelKit::closingCutscene(const Vec3& centre, float radius, float height) {
    auto clip = std::make_shared<AnimationClip>("orbit", false);
    const float len = lh->levelend_cutscenetime > 0 ? lh->levelend_cutscenetime : 1.0f;
    constexpr int kSteps = 8;  // a quarter turn, keyed finely enough that the glide stays round
    Vec3 first;
    float lastYaw = 0;
    for (int i = 0; i <= kSteps; ++i) {
        const float a = (-135.0f + 90.0f * static_cast<float>(i) / kSteps) * kDeg2Rad;
        const Vec3 p{centre.x + radius * std::cos(a), centre.y + height, centre.z + radius * std::sin(a)};
        Vec3 aim = aimAt(p, centre);
        // Keep the yaw continuous so the interpolation never swings the long way round.
        while (i > 0 && aim.y - lastYaw > 180.0f) aim.y -= 360.0f;
        while (i > 0 && aim.y - lastYaw < -180.0f) aim.y += 360.0f;
        lastYaw = aim.y;
        const float t = len * static_cast<float>(i) / kSteps;
        clip->key("", AnimProperty::Position, t, p).key("", AnimProperty::Euler, t, aim);
        if (i == 0) first = p;
    }
    GameObject* cs = cutsceneCamera(engine, level, "LevelEndCutScene", clip, first, aimAt(first, centre));
    lh->LevelEndCutScene = Ref<GameObject>(cs);
    return cs;
}

GameObject* LevelKit::checkpointGroup(const std::string& name) {
    GameObject* g = node(engine, level, name, {});
    g->setActive(false);
    lh->checkpoint = Ref<GameObject>(g);
    return g;
}

GameObject* LevelKit::zone(GameObject* parent, const std::string& name, const Vec3& pos, const Vec3& size,
                           const Color& c) {
    GameObject* z = node(engine, parent, name, pos);
    scenekit::box(engine, z, {size.x, 0.04f, size.z}, {0, -size.y * 0.5f + 0.03f, 0}, c);
    GameObject* marker = node(engine, z, "marker", {0, size.y * 0.5f, 0});
    scenekit::cylinder(engine, marker, 0.1f, 0.6f, {}, Color(c.r, c.g, c.b, 1));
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

std::vector<Ref<GameObject>> LevelKit::pile(GameObject* parent, const std::string& name, const Vec3& pos, int count,
                                            const Color& c, bool active) {
    std::vector<Ref<GameObject>> out;
    for (int i = 0; i < count; ++i) {
        GameObject* o = node(engine, parent, name + "_" + std::to_string(i), pos + Vec3{0.9f * static_cast<float>(i), 0.3f, 0});
        scenekit::box(engine, o, {0.7f, 0.6f, 0.7f}, {}, c);
        o->setActive(active);
        out.emplace_back(o);
    }
    return out;
}

std::vector<GameObject*> buildModeContainers(Engine& e, GameObject* parent) {
    const std::vector<LevelBuilder>* tables[3] = {&roadLevels(), &tunnelLevels(), &houseLevels()};
    std::vector<GameObject*> modes;
    for (int m = 0; m < 3; ++m) {
        GameObject* container = node(e, parent, "Modes_" + std::to_string(m), {});
        const auto& table = *tables[m];
        for (size_t l = 0; l < table.size(); ++l) {
            GameObject* level = node(e, container, "Level_" + std::to_string(l), {});
            level->setActive(false);
            LevelKit kit{e, level, level->addComponent<LevelHandler>()};
            table[l](kit);
        }
        modes.push_back(container);
    }
    return modes;
}

}  // namespace sw::game
