// The moving parts of a level: cutscene cameras flying their shots, what the closing cutscene
// shows of the finished work, and the ambient traffic.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/effects/cutscene_tweener.h"
#include "game/scenes/levels.h"
#include "game/worksite/traffic.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/paths/path_follower.h"

namespace sw::game {

using scenekit::node;

namespace {

// Euler angles (degrees) that point a camera at `p` towards `lookAt`.
Vec3 aimAt(const Vec3& p, const Vec3& lookAt) {
    const Vec3 d = lookAt - p;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    return Vec3{-std::atan2(d.y, flat) * kRad2Deg, std::atan2(d.x, d.z) * kRad2Deg, 0};
}

// A point on the circle round `c` at `radius`, `height` above it, at `degrees` from +x.
Vec3 onCircle(const Vec3& c, float radius, float height, float degrees) {
    const float a = degrees * kDeg2Rad;
    return {c.x + radius * std::cos(a), c.y + height, c.z + radius * std::sin(a)};
}

// Puts away what is left of the work when the closing cutscene shows: a level may complete with
// pieces still standing (the tunnel's drill test ends it at the tutorial line), and the cutscene
// is there to show the job done.
class ClearsLeftoverWork : public Component {
    SW_COMPONENT(ClearsLeftoverWork)
public:
    Ref<GameObject> site;
    std::vector<std::string> tags;

    void fields(FieldVisitor& f) override {
        f("site", site);
        f("tags", tags);
    }
    void onEnable() override {
        if (GameObject* root = site.get()) hide(root);
    }

private:
    void hide(GameObject* o) {
        for (int i = 0; i < o->childCount(); ++i) {
            GameObject* c = o->child(i);
            if (std::find(tags.begin(), tags.end(), c->tag) != tags.end()) c->setActive(false);
            else hide(c);
        }
    }
};

// Each shot's glide and the 0.1 s hold after it share the cutscene's length.
float shotSeconds(float total, int shots) {
    return std::max(0.2f, total / static_cast<float>(shots) - CutsceneTweener::kHold);
}

}  // namespace

GameObject* LevelKit::cutscene(const std::string& name, const std::vector<Shot>& shots) {
    GameObject* cs = node(engine, level, name, {});
    cs->setActive(false);
    const Vec3 first = shots.empty() ? Vec3{} : shots.front().from;
    const Vec3 firstAim = shots.empty() ? Vec3{} : aimAt(first, shots.front().fromLook);
    GameObject* camObj = node(engine, cs, "CutsceneCamera", first, firstAim);
    auto* cam = camObj->addComponent<Camera>();
    cam->depth = 1;
    cam->farClipPlane = 400;
    auto* tweener = cs->addComponent<CutsceneTweener>();
    tweener->cameraObject = Ref<GameObject>(camObj);
    for (size_t i = 0; i < shots.size(); ++i) {
        const Shot& s = shots[i];
        const std::string n = "Shot_" + std::to_string(i);
        GameObject* a = node(engine, cs, n + "_start", s.from, aimAt(s.from, s.fromLook));
        GameObject* b = node(engine, cs, n + "_end", s.to, aimAt(s.to, s.toLook));
        tweener->CameraTransform.push_back({Ref<GameObject>(a), Ref<GameObject>(b), s.seconds});
    }
    return cs;
}

GameObject* LevelKit::openingCutscene(const Vec3& from, const Vec3& to, const Vec3& lookAt) {
    const float len = lh->cutscene_time > 0 ? lh->cutscene_time : 1.0f;
    // The approach, then a low pass a quarter of the way round the work.
    const Vec3 arm = from - lookAt;
    const float reach = std::max(10.0f, std::sqrt(arm.x * arm.x + arm.z * arm.z) * 0.8f);
    const float heading = std::atan2(arm.z, arm.x) * kRad2Deg;
    const float low = std::max(5.0f, (to.y - lookAt.y) * 0.9f);
    const float glide = shotSeconds(len, 2);
    GameObject* cs = cutscene("cutscene", {{from, lookAt, to, lookAt, glide},
                                           {onCircle(lookAt, reach, low, heading + 70), lookAt,
                                            onCircle(lookAt, reach * 0.85f, low, heading + 30), lookAt, glide}});
    lh->cutscene = Ref<GameObject>(cs);
    return cs;
}

GameObject* LevelKit::closingCutscene(const Vec3& centre, float radius, float height) {
    const float len = lh->levelend_cutscenetime > 0 ? lh->levelend_cutscenetime : 1.0f;
    std::vector<Shot> shots;
    const float glide = shotSeconds(len, 3);
    for (int i = 0; i < 3; ++i) {
        const float a = -150.0f + 40.0f * static_cast<float>(i);
        shots.push_back(
            {onCircle(centre, radius, height, a), centre, onCircle(centre, radius, height, a + 30), centre, glide});
    }
    GameObject* cs = cutscene("LevelEndCutScene", shots);
    lh->LevelEndCutScene = Ref<GameObject>(cs);
    return cs;
}

GameObject* LevelKit::tunnelClosingCutscene(const Vec3& portal, const Vec3& face) {
    const float len = lh->levelend_cutscenetime > 0 ? lh->levelend_cutscenetime : 1.0f;
    const float glide = shotSeconds(len, 2);
    const Vec3 eye{0, 3.5f, 0}, low{0, 2.0f, 0};
    const Vec3 in = face - portal;
    const Vec3 mouth = portal + eye;
    GameObject* cs = cutscene("LevelEndCutScene",
                              {{portal + Vec3{-10, 6, -22}, portal + low, portal + Vec3{-3, 4, -9},
                                portal + low + in * 0.3f, glide},
                               {mouth + in * 0.05f, face + low, mouth + in * 0.55f, face + low + in * 0.2f, glide}});
    auto* clear = cs->addComponent<ClearsLeftoverWork>();
    clear->site = Ref<GameObject>(level);
    clear->tags = {"stones", "tutorial"};
    lh->LevelEndCutScene = Ref<GameObject>(cs);
    return cs;
}

GameObject* LevelKit::finishedRoad(const Vec3& centre, Vec2 size) {
    GameObject* parent = lh->LevelEndCutScene ? lh->LevelEndCutScene.get() : level;
    GameObject* done = node(engine, parent, "FinishedWork", {});
    // Fresh, darker asphalt a hair above whatever the work left, with its lines painted.
    scenery::surface(engine, done, "Asphalt", {centre.x, centre.y + 0.03f, centre.z}, size,
                     {art::Ground::Asphalt, 1.5f, Color(0.8f, 0.8f, 0.82f, 1)}, 4);
    scenery::Dressing d(engine);
    const bool alongZ = size.y >= size.x;
    if (alongZ)
        d.markings(centre.x - size.x * 0.5f, centre.x + size.x * 0.5f, centre.z - size.y * 0.5f,
                   centre.z + size.y * 0.5f, centre.y + 0.036f);
    for (float side : {-1.0f, 1.0f})  // a row of cones packed up at the side
        d.cone({centre.x + side * (size.x * 0.5f + 0.6f), centre.y, centre.z - size.y * 0.5f + 0.5f});
    d.build(done, "Lines");
    return done;
}

std::vector<GameObject*> LevelKit::traffic(const std::vector<Vec3>& path, int cars, float speed) {
    std::vector<GameObject*> out;
    if (path.size() < 2 || cars <= 0) return out;
    GameObject* group = level->findChild("Traffic");
    if (!group) group = node(engine, level, "Traffic", {});
    static const Color kPaints[] = {Color::bytes(200, 40, 40), Color::bytes(40, 90, 200), Color::bytes(236, 236, 230),
                                    Color::bytes(40, 150, 80), Color::bytes(60, 60, 66)};
    const Color glass = Color::bytes(50, 70, 90), tyre = Color::bytes(25, 25, 28);
    // The car's object rides kRide below the road and its body kRide above that: the watch probes
    // 3.2 m over the object, which puts the probe at bonnet height, where it meets low machines
    // (the dumper, the roller) and not only tall ones.
    constexpr float kRide = 1.5f;
    std::vector<Vec3> lowered = path;
    for (Vec3& p : lowered) p.y -= kRide;
    for (int i = 0; i < cars; ++i) {
        GameObject* car = node(engine, group, "TrafficCar_" + std::to_string(i), lowered.front());
        const Color paint = kPaints[i % 5];
        scenekit::box(engine, car, {1.8f, 0.7f, 4.2f}, {0, kRide + 0.75f, 0}, paint);
        GameObject* cabin = node(engine, car, "Cabin", {0, kRide + 1.35f, -0.2f});
        scenekit::box(engine, cabin, {1.6f, 0.55f, 2.2f}, {}, glass);
        // Solid up to the roof and on the car's own object, so the probe of the car behind meets
        // the car itself.
        car->addComponent<BoxCollider>(Vec3{1.8f, 1.6f, 4.2f}, Vec3{0, kRide + 0.8f, 0});
        car->addComponent<Rigidbody>(1200.0f, true);
        auto* follower = car->addComponent<PathFollower>();
        follower->waypoints = lowered;
        follower->closed = true;
        follower->speed = speed;
        auto* ai = car->addComponent<TrafficAI>();
        int w = 0;
        for (float z : {1.35f, -1.35f})
            for (float x : {-0.85f, 0.85f}) {
                GameObject* wheel = node(engine, car, "wheels_" + std::to_string(w++), {x, kRide + 0.38f, z});
                GameObject* tyreObj = node(engine, wheel, "Tyre", {}, {0, 0, 90});
                scenekit::cylinder(engine, tyreObj, 0.38f, 0.3f, {}, tyre);
                // A hub cap off centre, so the turn shows.
                scenekit::box(engine, tyreObj, {0.12f, 0.32f, 0.12f}, {0.2f, 0, 0}, Color::gray(0.75f));
                ai->wheels.emplace_back(wheel);
            }
        out.push_back(car);
    }
    // Spread along the loop once its length is known.
    for (int i = 0; i < cars; ++i) {
        auto* f = out[static_cast<size_t>(i)]->getComponent<PathFollower>();
        f->startDistance = f->length() * static_cast<float>(i) / static_cast<float>(cars);
    }
    return out;
}

}  // namespace sw::game
