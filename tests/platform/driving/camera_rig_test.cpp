// The follow camera: out of geometry in front of a wall, the work view, orbit by drag on free
// screen space or the right mouse button with the ease back, zoom by pinch and wheel.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/driving/camera_rig.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace sw {
namespace {

// Builds a fresh scene for each test: a flat ground, a vehicle with a body box and a bucket, the
// rig with its pivot and camera, and a canvas holding one hold control. The engine is declared
// before the input reference because members initialise in order and the reference is taken from
// it. The raw pointers are only handles to objects created through the engine.
struct RigFixture : ::testing::Test {
    Engine e{EngineConfig{"", 1, false}};
    Input& input = e.module<Input>();
    GameObject* vehicle = nullptr;
    GameObject* arm = nullptr;
    GameObject* rigObj = nullptr;
    CameraRig* rig = nullptr;
    GameObject* cam = nullptr;
    GameObject* pad = nullptr;

    RigFixture() {
        GameObject* ground = e.createObject("ground");
        ground->setPosition({0, -0.5f, 0});
        // The slab is 1 thick and centred at y = -0.5, so its top face is y = 0 and heights in the
        // tests read as height above ground.
        ground->addComponent<BoxCollider>(Vec3{200, 1, 200});
        vehicle = e.createObject("vehicle");
        vehicle->addComponent<Rigidbody>(1000.0f, true);
        GameObject* body = e.createObject("body", vehicle);
        body->setLocalPosition({0, 1, 0});
        // Spans z from -2 to 2 and y from 0 to 2, so the bucket at z = 5.5 sits 3.5 ahead of the
        // body's front face.
        body->addComponent<BoxCollider>(Vec3{2.4f, 2, 4});
        arm = e.createObject("bucket", vehicle);
        arm->setLocalPosition({0.5f, 0.6f, 5.5f});  // low and out in front, as when digging
        rigObj = e.createObject("driving_camera_rig");
        cam = e.createObject("PlayerCamera", e.createObject("Pivot", rigObj));
        cam->addComponent<Camera>();
        rig = rigObj->addComponent<CameraRig>();
        rig->setTarget(Ref<GameObject>(vehicle), true);
        GameObject* canvas = e.createObject("Canvas");
        canvas->addComponent<Canvas>();
        e.createObject("EventSystem")->addComponent<EventSystem>();
        pad = e.createObject("pad", canvas);
        auto* rt = pad->addComponent<RectTransform>();
        // The offset is from the middle of the 1920x1080 reference screen, so the pad centres on
        // pixel (1660, 240) and reaches 100 to each side. Drags meant for the open view have to
        // start outside that square.
        rt->anchoredPosition = {700, -300};
        rt->sizeDelta = {200, 200};
        pad->addComponent<Image>();
        pad->addComponent<HoldControl>();
        // Lets the new objects run for six frames before a test takes its first measurement.
        seconds(0.1f);
    }
    void seconds(float s) {
        // Rounds to whole frames at 60 a second, so 0.05 s is three frames.
        for (int i = 0; i < static_cast<int>(std::lround(s * 60)); ++i) e.frame(1.0 / 60);
    }
    Vec3 camPos() const { return cam->position(); }
    // Whether a world point lies inside the camera's picture (16:9).
    bool inView(const Vec3& p) const {
        // The conjugate of a unit rotation is its inverse, so this brings the offset into camera
        // space, with z pointing along the view.
        const Vec3 v = cam->rotation().conjugate().rotate(p - cam->position());
        const float t = std::tan(cam->getComponent<Camera>()->fieldOfView * 0.5f * kDeg2Rad);
        // Points behind or almost at the lens fail first, which also keeps the divisions away from
        // zero. With a 60 degree field of view t is about 0.577, so at z = 10 a point may be 5.77
        // up or down and 10.26 to either side.
        return v.z > 0.3f && std::fabs(v.y / v.z) < t && std::fabs(v.x / v.z) < t * 16.0f / 9.0f;
    }
    // A finger dragged from `at` (reference pixels) by `d` over `frames` frames, then lifted.
    void drag(Vec2 at, Vec2 d, int frames, int finger = 1) {
        input.pointerDown(finger, at);
        // The press gets a frame of its own, so the first move is measured from a finger that is
        // already down.
        e.frame(1.0 / 60);
        for (int i = 1; i <= frames; ++i) {
            // Positions are worked out from the start point rather than added up, so the last move
            // lands on at + d exactly. A 300 pixel drag over 10 frames moves 30 a frame.
            input.pointerMove(finger, at + d * (static_cast<float>(i) / static_cast<float>(frames)));
            e.frame(1.0 / 60);
        }
        input.pointerUp(finger, at + d);
        e.frame(1.0 / 60);
    }
};

TEST_F(RigFixture, ChaseViewSitsBehindAndAboveLookingAtTheVehicle) {
    const Vec3 p = camPos();
    EXPECT_LT(p.z, -6.0f);
    EXPECT_GT(p.y, 3.0f);
    EXPECT_NEAR(p.x, 0, 0.01f);
    EXPECT_TRUE(inView(vehicle->position() + Vec3{0, 1, 0}));
}

TEST_F(RigFixture, AWallBehindTheVehiclePullsTheCameraInFrontOfItThenItEasesBackOut) {
    const float free = (camPos() - vehicle->position()).length();
    GameObject* wall = e.createObject("wall");
    // The near face is at z = -4.75 and the body ends at z = -2, so the camera has to fit into the
    // gap between them.
    wall->setPosition({0, 3, -5});
    wall->addComponent<BoxCollider>(Vec3{20, 8, 0.5f});
    // Only three frames are allowed: pulling in has to be quick, unlike the way back out.
    seconds(0.05f);
    const Vec3 p = camPos();
    EXPECT_GT(p.z, -4.75f) << "in front of the wall's near face, on the vehicle's side";
    EXPECT_TRUE(e.module<Physics>().overlapSphere(p, 0.2f, false).empty()) << "not inside anything";
    EXPECT_TRUE(inView(vehicle->position() + Vec3{0, 1, 0}));
    wall->destroy();
    seconds(0.1f);
    EXPECT_LT((camPos() - vehicle->position()).length(), free - 0.5f) << "eases out, no jump";
    seconds(3);
    EXPECT_NEAR((camPos() - vehicle->position()).length(), free, 0.1f);
}

TEST_F(RigFixture, AVehiclePutFarAwayTakesTheCameraWithItAtOnceWhileDrivingIsEased) {
    // A wall between the old and the new spot: an eased follow would sweep the camera through it.
    GameObject* wall = e.createObject("wall");
    wall->setPosition({0, 3, 30});
    wall->addComponent<BoxCollider>(Vec3{40, 8, 1});
    const Vec3 offset = camPos() - vehicle->position();
    // One jump of 60 is treated as a relocation, and a single frame later the camera must already
    // have its old offset to within 0.05.
    vehicle->setPosition({0, 0, 60});
    e.frame(1.0 / 60);
    EXPECT_NEAR((camPos() - vehicle->position() - offset).length(), 0, 0.05f);
    EXPECT_TRUE(e.module<Physics>().overlapSphere(camPos(), 0.05f, false).empty());
    vehicle->setPosition({0, 0, 62});  // as far as a fast machine goes in a long frame
    e.frame(1.0 / 60);
    // After a step of 2 the camera must still be more than 1 out, so it covers less than half of
    // the step in that frame.
    EXPECT_GT((camPos() - vehicle->position() - offset).length(), 1.0f) << "an ordinary move is eased";
}

TEST_F(RigFixture, WorkViewFramesThePartWhileShownAndLeavesAfterTheLinger) {
    for (int i = 0; i < 90; ++i) {
        // The request is renewed before every frame, so the linger runs from the last of the 90
        // calls.
        rig->showWork(arm);
        e.frame(1.0 / 60);
    }
    EXPECT_GT(rig->workBlend(), 0.95f);
    EXPECT_TRUE(inView(arm->position()));
    EXPECT_TRUE(inView(vehicle->position() + Vec3{0, 1, 0}));
    EXPECT_GT(camPos().x, 1.0f) << "from the vehicle's right, where the arm works";
    // Stops at 80% of the linger so the blend is tested before the view may start to leave.
    seconds(rig->workLinger * 0.8f);
    EXPECT_GT(rig->workBlend(), 0.9f) << "stays a moment after the control is let go";
    seconds(3);
    EXPECT_LT(rig->workBlend(), 0.05f);
}

TEST_F(RigFixture, DragOnFreeScreenOrbitsAndEasesBackAfterTwoSeconds) {
    // On the control it works the control, the view stays.
    drag({960 + 700, 540 - 300}, {300, 0}, 10);
    EXPECT_EQ(rig->orbitYaw(), 0);
    // Starts left of the pad on open screen. 300 pixels at 0.25 degrees give 75, negative for a
    // drag to the right.
    drag({900, 500}, {300, 0}, 10);
    EXPECT_NEAR(rig->orbitYaw(), -75, 0.5f) << "0.25 degrees a pixel, the world follows the finger";
    const Vec3 swung = camPos();
    EXPECT_LT(swung.x, -4.0f);
    EXPECT_TRUE(inView(vehicle->position() + Vec3{0, 1, 0}));
    seconds(1.5f);
    EXPECT_NEAR(rig->orbitYaw(), -75, 0.5f) << "held where it was left for a while";
    // Together with the 1.5 s above this makes 4 s since the finger lifted, enough for the hold
    // and the ease back.
    seconds(2.5f);
    EXPECT_NEAR(rig->orbitYaw(), 0, 2.0f);
    EXPECT_NEAR(camPos().x, 0, 0.3f);

    // The right mouse button held orbits with the mouse's movement, no press needed.
    input.pointerMove(0, {500, 500});
    // Settles the pointer at x = 500 before the button goes down, so the jump from its earlier
    // place is not taken for orbiting.
    e.frame(1.0 / 60);
    input.keyDown("mouse1");
    e.frame(1.0 / 60);
    input.pointerMove(0, {600, 500});
    e.frame(1.0 / 60);
    input.keyUp("mouse1");
    // Moves on in the same frame as the release. Only the 100 pixels made while the button was
    // held may count, giving -25; counting these 200 too would give -75.
    input.pointerMove(0, {800, 500});
    e.frame(1.0 / 60);
    EXPECT_NEAR(rig->orbitYaw(), -25, 0.5f);
}

TEST_F(RigFixture, PinchAndWheelZoomWithinTheLimits) {
    const float d0 = (camPos() - vehicle->position()).length();
    // Two fingers on the open view spreading apart: closer.
    input.pointerDown(1, {800, 500});
    // The gap starts at 200 pixels. Each of the ten steps below moves both fingers 5 outwards,
    // ending at 750 and 1050, a gap of 300 and so a zoom of 200/300.
    input.pointerDown(2, {1000, 500});
    e.frame(1.0 / 60);
    for (int i = 1; i <= 10; ++i) {
        input.pointerMove(1, {800.0f - 5.0f * static_cast<float>(i), 500});
        input.pointerMove(2, {1000.0f + 5.0f * static_cast<float>(i), 500});
        e.frame(1.0 / 60);
    }
    input.pointerUp(1, {750, 500});
    input.pointerUp(2, {1050, 500});
    e.frame(1.0 / 60);
    EXPECT_NEAR(rig->zoom(), 200.0f / 300.0f, 0.01f) << "the distance shrinks as the fingers spread";
    seconds(0.1f);
    // The limit of 0.8 leaves room above the final 0.667, since only six frames have passed.
    EXPECT_LT((camPos() - vehicle->position()).length(), d0 * 0.8f);
    for (int i = 0; i < 20; ++i) {
        input.wheelTurned(1);
        e.frame(1.0 / 60);
    }
    EXPECT_FLOAT_EQ(rig->zoom(), rig->minZoom);
    // Twice as many notches as on the way in, because this run has to cross the whole range from
    // the nearest limit to the farthest.
    for (int i = 0; i < 40; ++i) {
        input.wheelTurned(-1);
        e.frame(1.0 / 60);
    }
    EXPECT_FLOAT_EQ(rig->zoom(), rig->maxZoom);
    // Compared exactly: neither finger of the pinch may have been read as a one-finger drag.
    EXPECT_EQ(rig->orbitYaw(), 0) << "zooming never turns the view";
}

}  // namespace
}  // namespace sw
