/*
 * Drives a simulated car through its controller and checks what the physics makes of it: speed,
 * distance covered, sleeping, and how a camera rig trails it. The fixture drops a car on flat
 * ground, and tests set throttle, steer or brake, step the engine at a fixed 60 frames a second
 * and then read the position back. Inputs persist in the controller until changed, so several
 * tests set the throttle once and then alter the engine, the body or the controls around it. Most
 * checks use tolerances, while exact comparisons mark states in which nothing may move at all.
 */
#include <gtest/gtest.h>

#include "platform/driving/camera_rig.h"
#include "platform/driving/car_controller.h"
#include "platform/driving/driving_controls.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace sw {
namespace {

class DrivingTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{"", 1, false}};
    GameObject* car = nullptr;
    CarController* controller = nullptr;
    Rigidbody* body = nullptr;

    void SetUp() override {
        GameObject* ground = engine.createObject("ground");
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>(Vec3{200, 1, 200});
        car = engine.createObject("car");
        // The yaw of 90 degrees makes the car's forward differ from world z, so a controller
        // pushing along a world axis would fail. The car starts above the ground, so tests that
        // measure driving let it settle first.
        car->setPositionAndRotation({0, 1.0f, 0}, Quat::euler({0, 90, 0}));  // facing +x
        body = car->addComponent<Rigidbody>(800.0f);
        car->addComponent<BoxCollider>(Vec3{1.6f, 0.6f, 3.0f});
        controller = car->addComponent<CarController>();
    }
    void seconds(float s) {
        // Truncates to whole frames, so any fraction of a frame is dropped.
        int n = static_cast<int>(s * 60);
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
    }
};

TEST_F(DrivingTest, ThrottleDrivesAlongTheCarsOwnForward) {
    seconds(1);  // settle on the springs
    Vec3 start = car->position();
    EXPECT_TRUE(controller->vehicleBuilt());
    EXPECT_NEAR(controller->forwardSpeedKmh(), 0, 1.0f);
    controller->setThrottle(1);
    seconds(3);
    Vec3 moved = car->position() - start;
    EXPECT_GT(moved.x, 3.0f);  // its forward is world +x
    EXPECT_LT(std::fabs(moved.z), 0.5f);
    EXPECT_GT(controller->forwardSpeedKmh(), 10.0f);
    EXPECT_GT(car->position().y, 0.2f);  // still on its wheels, not through the ground

    // Reverse reads negative; full brake brings it to rest and reads back.
    controller->setThrottle(-1);
    // Long enough to shed the forward speed gained above before gathering speed backwards.
    seconds(6);
    EXPECT_LT(controller->forwardSpeedKmh(), -1.0f);
    controller->setThrottle(0);
    controller->setBrake(5);
    // The 5 passed in is clamped to the full pedal, 1.
    EXPECT_FLOAT_EQ(controller->brakeInput(), 1.0f);
    seconds(4);
    EXPECT_NEAR(controller->forwardSpeedKmh(), 0, 1.0f);
}

TEST_F(DrivingTest, AParkedCarFallsAsleepAndWakesWhenAControlIsPressed) {
    struct Case {
        const char* control;
        float throttle, steer, brake;
        float alongX;  // how far it must get along its forward (+x), signed; 0: only wake
    };
    const Case cases[] = {{"gas", 1, 0, 0, 2}, {"reverse", -1, 0, 0, -1}, {"steer", 0, 1, 0, 0}, {"brake", 0, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Each case clears the inputs and puts the car back in its starting pose at rest, so the
        // throttle or motion of the case before cannot keep it awake or shift the start.
        controller->setThrottle(0);
        controller->setSteer(0);
        controller->setBrake(0);
        car->setPositionAndRotation({0, 1.0f, 0}, Quat::euler({0, 90, 0}));
        body->resetVelocities();
        seconds(5);
        // Asserted rather than expected, because the waking checks below mean nothing if the car
        // never slept.
        ASSERT_TRUE(body->isSleeping()) << "a parked car rests";
        EXPECT_LT(car->position().y, 0.7f) << "on its springs, not where it was put in the air";
        const Vec3 start = car->position();
        seconds(1);
        // Exact equality is intended: a sleeping body is not integrated, so not even a tiny drift
        // is allowed.
        EXPECT_EQ(car->position(), start) << "and stays where it rests while asleep";
        controller->setThrottle(c.throttle);
        controller->setSteer(c.steer);
        controller->setBrake(c.brake);
        // Steer and brake move the car nowhere, yet the body must still be awake after two seconds
        // of holding them.
        seconds(2);
        EXPECT_FALSE(body->isSleeping());
        const float moved = car->position().x - start.x;
        if (c.alongX > 0) {
            EXPECT_GT(moved, c.alongX);
        } else if (c.alongX < 0) {
            EXPECT_LT(moved, c.alongX);
        }
        EXPECT_GT(car->position().y, 0.2f);
    }
}

TEST_F(DrivingTest, EngineOffDoesNotAccelerate) {
    seconds(1);
    controller->toggleEngine();
    EXPECT_FALSE(controller->engineOn());
    controller->setThrottle(1);
    Vec3 start = car->position();
    seconds(2);
    EXPECT_LT(distance(car->position(), start), 0.2f);
    EXPECT_NEAR(controller->forwardSpeedKmh(), 0, 1.0f);
    // The throttle was set while the engine was off and is not set again, so switching on must
    // pick up the held value.
    controller->setEngineOn(true);
    seconds(2);
    EXPECT_GT(controller->forwardSpeedKmh(), 5.0f);
}

TEST_F(DrivingTest, KinematicCarDoesNotMoveAndDrivesAgainWhenDynamic) {
    seconds(1);
    body->setKinematic(true);
    controller->setThrottle(1);
    Vec3 start = car->position();
    seconds(2);
    // Exact, since a kinematic body is not moved by forces even with the throttle fully open.
    EXPECT_EQ(car->position(), start);
    body->setKinematic(false);
    seconds(2);
    EXPECT_GT(car->position().x - start.x, 1.0f);
    // A disabled and re-enabled body is a new Bullet body: the controller picks it up.
    body->setEnabled(false);
    seconds(0.1f);
    // The vehicle is tied to the body, so it has to be gone within these six frames instead of
    // keeping hold of a body that is no longer there.
    EXPECT_FALSE(controller->vehicleBuilt());
    body->setEnabled(true);
    seconds(0.5f);
    EXPECT_TRUE(controller->vehicleBuilt());
    float x = car->position().x;
    seconds(1);
    // The throttle from the start of the test still applies to the rebuilt vehicle.
    EXPECT_GT(car->position().x, x + 0.5f);
}

TEST_F(DrivingTest, ControlsDriveOnlyWhileActive) {
    GameObject* controls = engine.createObject("driving_controls");
    // The four named children are in place before the component is added to their parent.
    for (const char* n : {"gas", "brake", "left", "right"}) engine.createObject(n, controls);
    auto* dc = controls->addComponent<DrivingControls>();
    auto& input = engine.module<Input>();
    seconds(1);
    // No car was assigned: the controls found the controller by themselves.
    EXPECT_EQ(dc->car(), controller);
    input.keyDown("up");
    seconds(2);
    EXPECT_FLOAT_EQ(dc->gasInput, 1);
    EXPECT_FLOAT_EQ(controller->throttle(), 1);
    EXPECT_GT(controller->forwardSpeedKmh(), 5);
    controls->setActive(false);
    // Read without a frame in between, so deactivating must itself release the throttle and apply
    // the full brake. The up key stays down throughout.
    EXPECT_FLOAT_EQ(controller->throttle(), 0);
    EXPECT_FLOAT_EQ(controller->brakeInput(), 1);
    seconds(3);
    EXPECT_NEAR(controller->forwardSpeedKmh(), 0, 1.0f);
    float x = car->position().x;
    seconds(1);
    EXPECT_NEAR(car->position().x, x, 0.05f);  // keys held, controls inactive: no motion
}

TEST_F(DrivingTest, CameraRigFollowsItsTarget) {
    GameObject* rig = engine.createObject("driving_camera_rig");
    GameObject* pivot = engine.createObject("pivot", rig);
    GameObject* cam = engine.createObject("player_camera", pivot);
    auto* cr = rig->addComponent<CameraRig>();
    // Holds before any frame has run, so the pivot and camera must already hang below the rig when
    // the component is added.
    EXPECT_EQ(cr->playerCamera(), cam);
    cr->setTarget(Ref<GameObject>(car), true);
    seconds(0.1f);
    EXPECT_LT(distance(rig->position(), car->position()), 0.05f);
    // The rig takes over the car's heading as well as its position.
    EXPECT_NEAR(rig->eulerAngles().y, 90, 0.5f);
    controller->setThrottle(1);
    seconds(3);
    float lag = distance(rig->position(), car->position());
    EXPECT_GT(lag, 0.01f);  // eases, does not jump
    EXPECT_LT(lag, 3.0f);
    cr->setTarget(nullptr);
    Vec3 p = rig->position();
    // The throttle is still open, so the car drives on while the rig, without a target, must not
    // move at all.
    seconds(0.5f);
    EXPECT_EQ(rig->position(), p);
}

}  // namespace
}  // namespace sw
