// Working a machine on the real "Game_Play" levels: on every level with an arm, ▲ raises and ▼
// lowers the working part on screen, the camera then shows the part (in the picture, nothing solid
// in front of it) and the player camera is never inside a collider; the excavator's boom and
// stick follow its bucket.
#include <gtest/gtest.h>

#include <cmath>

#include "game/kit/work_spot.h"
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "platform/driving/camera_rig.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

int levelCount(int mode) { return static_cast<int>(levelsOfMode(mode).size()); }

bool inView(const Camera& cam, const Vec3& p) {
    const GameObject& o = cam.gameObject();
    const Vec3 v = o.rotation().conjugate().rotate(p - o.position());
    const float t = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
    return v.z > cam.nearClipPlane && std::fabs(v.y / v.z) < t && std::fabs(v.x / v.z) < t * 16.0f / 9.0f;
}

bool insideACollider(Engine& e, const Vec3& p) { return !e.module<Physics>().overlapSphere(p, 0.05f, false).empty(); }

// The middle of what is drawn for a part (on it or the first child drawn), in the world.
Vec3 drawnMiddle(GameObject* part) {
    GameObject* o = part;
    if (!o->getComponent<MeshRenderer>())
        for (int i = 0; i < part->childCount(); ++i)
            if (part->child(i)->getComponent<MeshRenderer>()) o = part->child(i);
    auto* r = o->getComponent<MeshRenderer>();
    if (!r || !r->mesh) return part->position();
    const Bounds b = r->mesh->bounds();
    return o->position() + o->rotation().rotate((b.min + b.max) * 0.5f);
}

// In the picture and not behind anything solid (the machine's own body included).
bool shows(Engine& e, const Camera& cam, const Vec3& p) {
    const Vec3 from = cam.gameObject().position();
    const float d = (p - from).length();
    return inView(cam, p) && !e.module<Physics>().raycast(from, p - from, std::max(0.0f, d - 0.3f));
}

TEST(WorkView, ArrowsRaiseAndLowerThePartOnScreenAndTheCameraShowsIt) {
    int levelsWithArms = 0;
    for (int mode = 0; mode < 3; ++mode)
        for (int level = 0; level < levelCount(mode); ++level) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
            PlayFixture f;
            f.load(mode, level);
            f.pastCutscene();
            f.typeOut();
            f.gpc->Ok_Dialogue_Btn();
            f.run(0.5);
            f.gpc->levelcompletecheck = true;  // nothing the arm touches ends the level mid-test
            GameObject* part = f.gpc->workingPart();
            const MachinePads& pads = machineInfo(*f.gpc->currentKind()).pads;
            if (!part || !(pads.arms || pads.bed)) continue;  // a driving-only machine
            ++levelsWithArms;
            // The dumper's bed, unless the level's first machine is another (an excavator
            // loading a dumper takes the excavator's parts).
            const bool bed = part->name == "dumper";
            // The bed tips about its back edge: its front end shows the lift.
            const Vec3 probe = bed ? Vec3{0, 0, 2.9f} : Vec3{};
            auto height = [&] { return part->position().y + part->rotation().rotate(probe).y; };
            auto hold = [&](int value, double seconds) {
                if (bed) f.gpc->MouseYPressed(value);
                else f.gpc->VerticalPressed(value);
                f.run(seconds);
                if (bed) f.gpc->MouseYPressed(0);
                else f.gpc->VerticalPressed(0);
            };
            Camera* cam = f.gpc->playerCamera();
            ASSERT_NE(cam, nullptr);
            const float rest = height();
            hold(-1, 3.0);  // ▼ all the way
            const float low = height();
            EXPECT_TRUE(shows(f.e, *cam, drawnMiddle(part))) << "down: the camera shows the part";
            EXPECT_FALSE(insideACollider(f.e, cam->gameObject().position()));
            hold(1, 4.0);  // ▲ all the way
            const float high = height();
            EXPECT_TRUE(shows(f.e, *cam, drawnMiddle(part))) << "up: the camera shows the part";
            EXPECT_FALSE(insideACollider(f.e, cam->gameObject().position()));
            EXPECT_GT(high, low + 0.5f) << "▲ raises, ▼ lowers";
            EXPECT_GE(high, rest - 0.1f);
            EXPECT_LE(low, rest + 0.1f);
        }
    EXPECT_GE(levelsWithArms, 4);
}

TEST(WorkView, TheExcavatorsBoomAndStickFollowTheBucket) {
    PlayFixture f;
    f.load(0, 0);
    ASSERT_EQ(f.vehicle()->name, "Excavator");
    f.pastCutscene();
    GameObject* hand = f.part("Escavator_Hand");
    GameObject* boom = f.part("Escavator_Arm");
    ASSERT_TRUE(hand && boom);
    struct C {
        float hand;
        float minY, maxY;
    } cases[] = {
        {330, 2.5f, 6.0f},  // the top: the bucket held high
        {0, 2.0f, 5.0f},    // as the machine arrives
        {88, -0.6f, 0.6f},  // the bottom: at the ground, digging
    };
    float lastBoom = -1000;
    for (const C& c : cases) {
        SCOPED_TRACE(c.hand);
        hand->setLocalEulerAngles({c.hand, 0, 0});
        f.run(0.05);
        const float y = hand->position().y - f.vehicle()->position().y;
        EXPECT_GT(y, c.minY);
        EXPECT_LT(y, c.maxY);
        const float b = boom->localEulerAngles().x;
        const float boomPitch = b > 180 ? b - 360 : b;
        EXPECT_GT(boomPitch, lastBoom) << "the boom comes down with the bucket";
        lastBoom = boomPitch;
        EXPECT_NEAR(hand->localEulerAngles().x, c.hand, 1e-3f) << "the bucket's own angle is left as set";
    }
    EXPECT_FLOAT_EQ(ExcavatorArm::raised(330), 1.0f);
    EXPECT_FLOAT_EQ(ExcavatorArm::raised(88), 0.0f);
}

TEST(WorkView, ZoneArrowsFadeWhileBetweenTheCameraAndTheMachine) {
    PlayFixture f;
    f.load(0, 0);
    f.pastCutscene();
    f.typeOut();
    f.gpc->Ok_Dialogue_Btn();
    f.gpc->levelcompletecheck = true;
    GameObject* zone = f.gpc->lh->garbage_collider->ownerObject();
    ASSERT_NE(zone, nullptr);
    GameObject* arrow = zone->findChild("marker")->findChild("beacon");
    auto* fade = arrow->getComponent<scenery::MarkerFade>();
    ASSERT_NE(fade, nullptr);
    auto* renderer = arrow->getComponent<MeshRenderer>();
    // The chase view is the one that looks through the arrow: the work view near the zone is off.
    for (WorkSpot* s : f.e.componentsOfType<WorkSpot>()) s->setEnabled(false);
    auto place = [&](const Vec3& at) {
        GameObject* v = f.vehicle();
        v->setPositionAndRotation(at, Quat());
        v->getComponent<Rigidbody>()->resetVelocities();
        f.gpc->driving_camera_rig->getComponent<CameraRig>()->setTarget(Ref<GameObject>(v), true);
        f.run(1.0);
    };
    // Just past the arrow, facing away: the camera behind looks through it at the machine.
    const Vec3 a = arrow->position();
    place({a.x, 0.1f, a.z + 3.5f});
    EXPECT_LT(fade->alpha(), 0.3f);
    EXPECT_LT(renderer->sharedMaterial()->color().a, 0.3f) << "drawn see-through";
    place({a.x + 20, 0.1f, a.z + 3.5f});
    EXPECT_GT(fade->alpha(), 0.99f);
    EXPECT_GT(renderer->sharedMaterial()->color().a, 0.99f);
}

TEST(WorkView, ADragOnTheOpenViewTurnsTheCameraButNotOneOnAPad) {
    PlayFixture f;
    f.load(0, 0);
    f.pastCutscene();
    f.typeOut();
    f.gpc->Ok_Dialogue_Btn();
    f.run(0.5);
    auto* rig = f.gpc->driving_camera_rig->getComponent<CameraRig>();
    Input& in = f.e.module<Input>();
    auto drag = [&](Vec2 from) {
        in.pointerDown(7, from);
        f.e.frame();
        for (int i = 1; i <= 10; ++i) {
            in.pointerMove(7, from + Vec2{20.0f * static_cast<float>(i), 0});
            f.e.frame();
        }
        in.pointerUp(7, from + Vec2{200, 0});
        f.e.frame();
    };
    Ui& ui = f.e.module<Ui>();
    GameObject* gas = f.gpc->driving_controls->findChild("gas");
    const Rect box = ui.layoutOf(*gas).bounds();
    drag({box.x + box.w * 0.5f, box.y + box.h * 0.5f});
    EXPECT_EQ(rig->orbitYaw(), 0) << "the gas pedal is no place to turn the view";
    drag({900, 600});
    EXPECT_NEAR(rig->orbitYaw(), -50, 1.0f) << "the middle of the screen is open view";
}

// The hook variant: the hook drives the arm in the bucket's place, and its look hangs straight.
TEST(WorkView, TheHookDrivesTheArmAndHangsStraightDown) {
    Engine e{EngineConfig{"", 1, false}};
    GameObject* templates = e.createObject("templates");
    templates->setActive(false);
    GameObject* tmpl = buildVehicleTemplates(e, templates)[VehicleIndex::ExcavatorHook];
    GameObject* v = e.instantiate(*tmpl, {0, 0.2f, 0}, Quat());
    v->setActive(true);
    GameObject* hand = PlayFixture::find(v, "Escavator_Hand");
    GameObject* hook = PlayFixture::find(v, "escavator_hook");
    GameObject* boom = PlayFixture::find(v, "Escavator_Arm");
    ASSERT_TRUE(hand && hook && boom);
    hand->setActive(false);
    hook->setActive(true);
    float last = -1000;
    for (float a : {330.0f, 30.0f, 88.0f}) {
        SCOPED_TRACE(a);
        hook->setLocalEulerAngles({a, 0, 0});
        e.frame(1.0 / 60);
        const float b = boom->localEulerAngles().x;
        const float pitch = b > 180 ? b - 360 : b;
        EXPECT_GT(pitch, last);
        last = pitch;
        EXPECT_GT(dot(hook->findChild("Hanging")->up(), Vec3{0, 1, 0}), 0.999f);
    }
}

}  // namespace
}  // namespace sw::game
