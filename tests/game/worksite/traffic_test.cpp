// Traffic cars on a straight road through a small work site (the SiteFixture's level, with its
// frozen vehicle at the origin), crawler tracks on a driven car, and the camera glide.
#include <gtest/gtest.h>

#include <cmath>

#include "game/worksite/traffic.h"
#include "platform/engine/log.h"
#include "tests/game/worksite/worksite_fixture.h"

namespace sw::game {
namespace {

using testing::SiteFixture;

struct Traffic : ::testing::Test {
    SiteFixture f;

    // A kinematic car on the road x = `x`, driving +z from `z` at 5 m/s, with four wheels and a
    // roof collider on a child.
    TrafficAI* car(const std::string& name, float x, float z, float speed = 5.0f) {
        Engine& e = f.e;
        GameObject* c = e.createObject(name);
        c->setPosition({x, 0.6f, z});
        c->addComponent<Rigidbody>(500.0f, true);
        c->addComponent<BoxCollider>(Vec3{1.8f, 1.6f, 4.0f}, Vec3{0, 0.6f, 0});
        GameObject* roof = e.createObject("Roof", c);
        roof->setLocalPosition({0, 1.7f, 0});
        roof->addComponent<BoxCollider>(Vec3{1.6f, 0.4f, 2.0f});
        auto* follower = c->addComponent<PathFollower>();
        follower->waypoints = {{x, 0.6f, z}, {x, 0.6f, z + 200}};
        follower->endMode = PathEnd::Once;
        follower->speed = speed;
        auto* ai = c->addComponent<TrafficAI>();
        for (int i = 0; i < 4; ++i) ai->wheels.emplace_back(e.createObject("wheel_" + std::to_string(i), c));
        return ai;
    }
    static float z(TrafficAI* a) { return a->gameObject().position().z; }
    static bool paused(TrafficAI* a) { return a->spline->isPaused(); }
    static Quat wheel(TrafficAI* a) { return a->wheels[0]->localRotation(); }
};

TEST_F(Traffic, StopsForThePlayersVehicleWithStillWheelsAndGoesWithinTheWaitWhenItLeaves) {
    ASSERT_TRUE(f.vehicle());
    TrafficAI* a = car("car_a", 0, -30);
    f.run(10);
    EXPECT_TRUE(a->isInTrigger);
    EXPECT_TRUE(paused(a));
    const float heldAt = z(a);
    EXPECT_LT(heldAt, -3.0f);  // in front of the vehicle, not through it
    EXPECT_GT(heldAt, -12.0f);
    const Quat w = wheel(a);
    f.run(1);
    EXPECT_FLOAT_EQ(z(a), heldAt);
    EXPECT_EQ(wheel(a), w);
    EXPECT_GT(Log::count("Pause "), 0);

    f.vehicle()->setPosition({40, 0.5f, 0});
    int frames = 0;
    while (paused(a) && frames < 120) {
        f.e.frame();
        ++frames;
    }
    EXPECT_LE(frames, 37);  // at most 0.6 s of real time and the frame it ends in
    f.run(1);
    EXPECT_GT(z(a), heldAt + 3.0f);
    // Passes that meet nothing foreign resume it but leave the flag: it rolls with still wheels
    // until it meets something that is no vehicle (a sign over the road here).
    EXPECT_TRUE(a->isInTrigger);
    EXPECT_EQ(wheel(a), w);
    GameObject* sign = f.e.createObject("Sign");
    sign->setPosition({0, 3.5f, z(a) + 8});
    sign->addComponent<BoxCollider>(Vec3{4, 0.5f, 0.5f});
    f.run(2);
    EXPECT_FALSE(a->isInTrigger);
    EXPECT_FALSE(paused(a));
    EXPECT_NE(wheel(a), w);
}

TEST_F(Traffic, StopsForTheTrafficCarInFrontButNotForItsChildColliderAndTheFrontCarIgnoresIt) {
    // The front car is held by the vehicle; the one behind stops for it.
    TrafficAI* front = car("front", 0, -14);
    TrafficAI* behind = car("behind", 0, -30);
    f.run(8);
    EXPECT_TRUE(paused(front));
    EXPECT_TRUE(paused(behind));
    EXPECT_LT(z(behind), z(front) - 4.0f);

    // A parked car whose only collider in reach is on a child object (the roof): no obstruction.
    TrafficAI* parked = car("parked", 20, 0, 0);
    parked->gameObject().getComponent<BoxCollider>()->setEnabled(false);
    TrafficAI* passer = car("passer", 20, -20);
    f.run(8);
    EXPECT_FALSE(paused(passer));
    EXPECT_GT(z(passer), 10.0f);  // drove on through
    EXPECT_TRUE(paused(front));   // the car behind never holds the one in front of it
}

TEST_F(Traffic, DisablingEndsTheWatchAndEnablingStartsOneAfresh) {
    TrafficAI* a = car("car_a", 0, -30);
    f.run(10);
    ASSERT_TRUE(paused(a));
    a->setEnabled(false);
    f.vehicle()->setPosition({40, 0.5f, 0});
    f.run(2);
    EXPECT_TRUE(paused(a));  // nobody watches: it stays where it was held
    a->setEnabled(true);
    f.run(1);
    EXPECT_FALSE(paused(a));
}

// ---- tracks --------------------------------------------------------------------------------

struct Tracks : ::testing::Test {
    Engine e{EngineConfig{"", 1, false}};
    CarController* controller = nullptr;
    MeshRenderer* track = nullptr;
    std::shared_ptr<Material> shared = std::make_shared<Material>();

    void SetUp() override {
        Log::setEcho(false);
        GameObject* ground = e.createObject("ground");
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>(Vec3{400, 1, 400});
        GameObject* carObj = e.createObject("car");
        carObj->setPosition({0, 1, 0});
        carObj->addComponent<Rigidbody>(800.0f);
        carObj->addComponent<BoxCollider>(Vec3{1.6f, 0.6f, 3.0f});
        controller = carObj->addComponent<CarController>();
        GameObject* side = e.createObject("Side", carObj);
        GameObject* t = e.createObject("track_L", side);
        track = t->addComponent<MeshRenderer>(std::make_shared<Mesh>(Mesh::box()), shared);
        t->addComponent<RotateTrack>();
        seconds(1);
    }
    void seconds(float s) {
        for (int i = 0, n = static_cast<int>(s * 60); i < n; ++i) e.frame();
    }
    float offset() const { return track->sharedMaterial()->mainTextureOffset().y; }
    float t() const { return static_cast<float>(e.time().time); }
};

// The belt runs by the machine's measured speed: back while it drives forward, forward while it
// reverses on the throttle alone (brake off), and it stands with the machine.
TEST_F(Tracks, TheBeltRunsWithTheMeasuredSpeedBothWaysAndStandsWithTheMachine) {
    controller->setThrottle(1);
    seconds(2);
    ASSERT_GT(controller->forwardSpeedKmh(), 0.1f);
    float last = offset();
    seconds(0.1f);
    EXPECT_LT(std::remainder(offset() - last, 1.0f), -1e-4f) << "forward: the tread runs back";
    EXPECT_TRUE(track->hasOwnMaterial());
    EXPECT_EQ(shared->mainTextureOffset().y, 0.0f);  // the shared material is not scrolled

    controller->setThrottle(-1);
    controller->setBrake(0);
    seconds(5);
    ASSERT_LT(controller->forwardSpeedKmh(), -0.1f);
    last = offset();
    const float speed = controller->forwardSpeedKmh() / 3.6f;
    seconds(0.1f);
    const float moved = std::remainder(offset() - last, 1.0f);
    EXPECT_GT(moved, 1e-4f) << "reversing with the brake off: the tread runs forward";
    EXPECT_NEAR(moved, -speed * 0.1f * RotateTrack::kScrollPerMetre, 0.02f) << "by the distance travelled";

    // Rolling to rest under part brake, then still: the offset stays where it was left.
    controller->setThrottle(0);
    controller->setBrake(0.9f);
    seconds(6);
    ASSERT_LE(std::fabs(controller->forwardSpeedKmh()), 0.1f);
    const float left = offset();
    seconds(1);
    EXPECT_EQ(offset(), left);
}

TEST(TrackSetUp, NoControllerAboveIsOneErrorLineAndNoScroll) {
    const Log::Expected provoked("RotateTrack on track: no CarController on the track or above it");
    Engine e{EngineConfig{"", 1, false}};
    Log::setEcho(false);
    Log::clear();
    GameObject* t = e.createObject("track");
    auto* r = t->addComponent<MeshRenderer>(std::make_shared<Mesh>(Mesh::box()), std::make_shared<Material>());
    t->addComponent<RotateTrack>();
    for (int i = 0; i < 10; ++i) e.frame();
    EXPECT_EQ(Log::count("RotateTrack", true), 1);
    EXPECT_FALSE(r->hasOwnMaterial());
}

// ---- camera glide --------------------------------------------------------------------------

TEST(CameraGlide, GlidesPoseAndFovInOneSecondOfRealTimeAndAnEmptyCameraDoesNothing) {
    Engine e{EngineConfig{"", 1, false}};
    Log::setEcho(false);
    GameObject* rigObj = e.createObject("rig");
    GameObject* camObj = e.createObject("cam", rigObj);
    auto* cam = camObj->addComponent<Camera>();
    cam->fieldOfView = 70;
    camObj->setLocalEulerAngles({0, 350, 0});
    GameObject* poser = e.createObject("pose");
    poser->setActive(false);
    auto* g = poser->addComponent<rotatingyaxis>();
    g->camera = Ref<Camera>(cam);
    g->localPosition = {0, 2, -6};
    g->localEulerAngles = {10, 20, 0};  // 30 degrees the shorter way, not 330
    e.setTimeScale(0);                  // real time: glides behind a pause too
    poser->setActive(true);
    e.frame();
    for (int i = 0; i < 30; ++i) e.frame();
    const Vec3 half = camObj->localEulerAngles();
    EXPECT_TRUE((half.y > 0 && half.y < 20) || half.y > 350) << half.y;
    for (int i = 0; i < 40; ++i) e.frame();
    EXPECT_NEAR(camObj->localPosition().z, -6, 1e-3f);
    EXPECT_NEAR(camObj->localEulerAngles().y, 20, 0.05f);
    EXPECT_NEAR(camObj->localEulerAngles().x, 10, 0.05f);
    EXPECT_NEAR(cam->fieldOfView, 55, 1e-3f);

    GameObject* none = e.createObject("nothing");
    none->addComponent<rotatingyaxis>();
    e.frame();
    EXPECT_EQ(e.module<Tweens>().activeCount(), 0);
}

}  // namespace
}  // namespace sw::game
