// The feel of each kind of machine on its tuning: coasting to rest, parking on a slope, brake
// then reverse, crawlers turning on the spot.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/driving/car_controller.h"
#include "platform/driving/driving_controls.h"
#include "platform/driving/vehicle_tuning.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace sw {
namespace {

struct Rig {
    Engine engine{EngineConfig{"", 1, false}};
    GameObject* car = nullptr;
    CarController* controller = nullptr;

    // A flat ground, or one tilted by `slopeDeg` about x (rising towards +z).
    Rig(const VehicleTuning& t, float slopeDeg = 0) {
        GameObject* ground = engine.createObject("ground");
        ground->setPositionAndRotation({0, -0.5f, 0}, Quat::euler({-slopeDeg, 0, 0}));
        ground->addComponent<BoxCollider>(Vec3{400, 1, 400});
        car = engine.createObject(std::string(t.kind));
        car->setPositionAndRotation({0, 0.6f, 0}, Quat::euler({-slopeDeg, 0, 0}));
        car->addComponent<Rigidbody>(1000.0f);
        GameObject* body = engine.createObject("Body", car);
        body->setLocalPosition({0, 0.8f, 0});
        body->addComponent<BoxCollider>(Vec3{2.2f, 0.7f, 3.6f});
        controller = car->addComponent<CarController>();
        controller->wheelPositions = {{-1.1f, 0.8f, 1.2f},
                                      {1.1f, 0.8f, 1.2f},
                                      {-1.1f, 0.8f, -1.2f},
                                      {1.1f, 0.8f, -1.2f}};
        controller->wheelRadius = 0.45f;
        apply(t, *controller);
        seconds(1.5f);  // settle on the springs
    }
    void seconds(float s) {
        int n = static_cast<int>(std::lround(s * 60));
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
    }
    float heading() const {
        Vec3 f = car->forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    }
};

TEST(VehicleTuning, EveryKindHasBelievableFigures) {
    ASSERT_FALSE(vehicleTunings().empty());
    for (const VehicleTuning& t : vehicleTunings()) {
        SCOPED_TRACE(std::string(t.kind));
        EXPECT_EQ(vehicleTuning(t.kind), &t);
        EXPECT_GT(t.mass, 500);
        EXPECT_GE(t.topSpeedKmh, 5);
        EXPECT_LE(t.topSpeedKmh, 40);
        EXPECT_LT(t.reverseKmh, t.topSpeedKmh + 0.01f);
        EXPECT_GT(t.pull / t.mass, 1.0f);     // m/s², it gets going
        EXPECT_GT(t.braking, t.pull * 0.9f);  // and stops at least as well
    }
    EXPECT_EQ(vehicleTuning("NoSuchMachine"), nullptr);
}

// Full gas to top speed, release: at rest within the kind's coasting time, and then it stays put.
TEST(VehicleTuning, CoastsToRestWithinItsTimeAndStays) {
    for (const VehicleTuning& t : vehicleTunings()) {
        SCOPED_TRACE(std::string(t.kind));
        Rig r(t);
        r.controller->setThrottle(1);
        float reached = 0;
        for (int i = 0; i < 60 * 12 && reached < t.topSpeedKmh * 0.97f; ++i) {
            r.engine.frame(1.0 / 60);
            reached = r.controller->forwardSpeedKmh();
        }
        EXPECT_GT(reached, t.topSpeedKmh * 0.95f);
        r.seconds(1);
        EXPECT_LT(r.controller->forwardSpeedKmh(), t.topSpeedKmh * 1.05f);  // holds its top speed

        r.controller->setThrottle(0);
        float restAt = -1;
        for (int i = 0; i < 60 * 8 && restAt < 0; ++i) {
            r.engine.frame(1.0 / 60);
            if (std::fabs(r.controller->forwardSpeedKmh()) < 0.3f) restAt = static_cast<float>(i + 1) / 60;
        }
        EXPECT_GT(restAt, t.coastSeconds * 0.5f);  // coasts, does not stop dead
        EXPECT_LT(restAt, t.coastSeconds + 0.4f);
        EXPECT_TRUE(r.controller->parked());
        r.seconds(1);
        Vec3 p = r.car->position();
        r.seconds(1);
        EXPECT_LT(distance(r.car->position(), p), 0.05f);
    }
}

TEST(VehicleTuning, ParkedOnASlopeStaysPut) {
    for (const char* kind : {"Excavator", "ForkLifter", "TruckTrailer"}) {
        SCOPED_TRACE(kind);
        Rig r(*vehicleTuning(kind), 12);
        Vec3 p = r.car->position();
        r.seconds(4);
        EXPECT_LT(distance(r.car->position(), p), 0.05f);
        // Driven up and let go, it stops and holds again.
        r.controller->setThrottle(1);
        r.seconds(2);
        r.controller->setThrottle(0);
        r.seconds(3);
        p = r.car->position();
        r.seconds(2);
        EXPECT_LT(distance(r.car->position(), p), 0.05f);
    }
}

// The brake pedal through the on-screen controls: slows to a stop, held on it backs up at the
// kind's reverse speed, let go the machine coasts to a stop again.
TEST(VehicleTuning, BrakeStopsThenReversesAndReleaseCoastsToRest) {
    for (const char* kind : {"Driller", "Crane", "Dumper"}) {
        SCOPED_TRACE(kind);
        const VehicleTuning& t = *vehicleTuning(kind);
        Rig r(t);
        GameObject* controls = r.engine.createObject("driving_controls");
        auto* dc = controls->addComponent<DrivingControls>();
        dc->setCar(Ref<CarController>(r.controller));
        auto& input = r.engine.module<Input>();
        input.keyDown("up");
        r.seconds(8);
        input.keyUp("up");
        input.keyDown("down");
        const float z0 = r.car->position().z;
        float last = r.controller->forwardSpeedKmh();
        float lowest = last;
        bool rising = false;
        for (int i = 0; i < 60 * 4; ++i) {
            r.engine.frame(1.0 / 60);
            float v = r.controller->forwardSpeedKmh();
            if (v > 0.5f && v > last + 0.05f) rising = true;  // never speeds up forwards on the brake
            lowest = std::min(lowest, v);
            last = v;
        }
        EXPECT_FALSE(rising);
        EXPECT_LT(lowest, -t.reverseKmh * 0.8f);
        EXPECT_GT(lowest, -t.reverseKmh * 1.05f);
        EXPECT_LT(r.car->position().z, z0 + t.topSpeedKmh);  // stopped within a sane distance...
        input.keyUp("down");
        r.seconds(3);
        Vec3 p = r.car->position();
        r.seconds(1);
        EXPECT_LT(distance(r.car->position(), p), 0.05f);
        EXPECT_LT(r.controller->forwardSpeedKmh(), 0.3f);
    }
}

TEST(VehicleTuning, ATapOfTheBrakeAtRestDoesNotBackUp) {
    Rig r(*vehicleTuning("ForkLifter"));
    GameObject* controls = r.engine.createObject("driving_controls");
    controls->addComponent<DrivingControls>()->setCar(Ref<CarController>(r.controller));
    auto& input = r.engine.module<Input>();
    Vec3 p = r.car->position();
    input.keyDown("down");
    r.seconds(0.15f);
    input.keyUp("down");
    r.seconds(1);
    EXPECT_LT(distance(r.car->position(), p), 0.05f);
    input.keyDown("s");  // held on, it reverses
    r.seconds(2);
    EXPECT_LT(r.car->position().z, p.z - 0.5f);
}

// Steer alone at a standstill: crawlers turn on the spot (either way), wheeled machines stay.
TEST(VehicleTuning, CrawlersTurnAtAStandstill) {
    for (const VehicleTuning& t : vehicleTunings()) {
        SCOPED_TRACE(std::string(t.kind));
        Rig r(t);
        Vec3 p = r.car->position();
        const float h0 = r.heading();
        r.controller->setSteer(1);
        r.seconds(1);
        const float turned = r.heading() - h0;
        if (t.spinDegPerSec > 0) {
            EXPECT_GT(turned, t.spinDegPerSec * 0.7f);
            EXPECT_LT(turned, t.spinDegPerSec * 1.2f);
            EXPECT_LT(distance(r.car->position(), p), 0.5f);
            r.controller->setSteer(-1);
            r.seconds(1);
            EXPECT_NEAR(r.heading(), h0, t.spinDegPerSec * 0.3f);
            r.controller->setSteer(0);
            const float h1 = r.heading();
            r.seconds(1);
            EXPECT_NEAR(r.heading(), h1, 2.0f);  // stops turning with the steer
        } else {
            EXPECT_NEAR(turned, 0, 1.0f);
        }
    }
}

// A crawler driving with right steer goes round to the right, backing up with it to the left.
TEST(VehicleTuning, CrawlerSteersLikeACarWhenMoving) {
    Rig r(*vehicleTuning("Excavator"));
    float h0 = r.heading();
    r.controller->setThrottle(1);
    r.controller->setSteer(1);
    r.seconds(1);
    EXPECT_GT(r.heading() - h0, 15.0f);
    r.controller->setThrottle(-1);
    r.seconds(1.5f);
    h0 = r.heading();
    r.seconds(0.5f);
    EXPECT_LT(r.heading() - h0, -5.0f);
}

}  // namespace
}  // namespace sw
