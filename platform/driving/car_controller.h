// The car physics of a vehicle: a raycast vehicle (four suspension rays, engine force on the rear
// wheels, steering on the front ones, brakes on all) built on the object's Rigidbody.
//
// How it drives: full gas pulls with maxEngineForce and fades out towards maxSpeed (forwards) or
// maxReverseSpeed (throttle < 0); with no pedal the machine slows by coastDecel (rolling
// resistance and engine braking) to a stop and then holds there on its parking brake, slopes
// included. A crawler (spinRate > 0) steers on its tracks and its front wheels stay straight:
// under way it follows the circle of a car with its wheelbase and maxSteerAngle, and as it slows
// to a stand it turns on the spot at up to spinRate degrees a second.
//
// Rules of use:
//  - Put it on an object that carries a Rigidbody and the chassis colliders. Wheel positions are
//    in the object's local space; the car drives along its own +z, +x is its right.
//  - Inputs are clamped: throttle and steer -1..1 (positive steer turns right), brake 0..1. They
//    act on every physics step while the engine is on (brakes act with the engine off too).
//  - While the body is kinematic (a frozen vehicle) the controller does nothing; it picks the body
//    up again when it turns dynamic, is re-enabled or is rebuilt.
//  - forwardSpeedKmh() is signed: negative when rolling backwards.
#pragma once
#include <memory>
#include <vector>

#include "platform/engine/physics.h"

namespace sw {

class CarController : public Component {
    SW_COMPONENT(CarController)
public:
    CarController();
    CarController(const CarController& o);  // set-up fields only
    ~CarController() override;

    // --- Set-up (read when the vehicle is built; call rebuild() after changing them live). ---
    std::vector<Vec3> wheelPositions;  // suspension mounts; entries 0 and 1 are the front wheels
    float wheelRadius = 0.4f;
    float suspensionRestLength = 0.35f;
    float suspensionStiffness = 25.0f;
    float suspensionDamping = 2.3f;  // relaxation; compression uses 0.6 of it
    float frictionSlip = 8.0f;
    float rollInfluence = 0.1f;
    float maxEngineForce = 4000.0f;  // newtons, shared by the driven (rear) wheels
    float maxBrakeForce = 6000.0f;   // newtons over all wheels at full brake (and when parked)
    float maxSteerAngle = 30.0f;     // degrees
    float maxSpeed = 60.0f;          // km/h forwards; the pull fades to nothing there
    float maxReverseSpeed = 15.0f;   // km/h backwards
    float coastDecel = 2.0f;         // m/s² with no pedal held (0: rolls freely)
    float spinRate = 0.0f;           // deg/s on tracks; 0 for wheeled machines
    void rebuild();

    // --- Driving. ------------------------------------------------------------------------------
    void setThrottle(float t);
    void setBrake(float b);
    void setSteer(float s);
    float throttle() const { return throttle_; }
    float brakeInput() const { return brake_; }
    float steer() const { return steer_; }
    void setEngineOn(bool on) { engineOn_ = on; }
    void toggleEngine() { engineOn_ = !engineOn_; }
    bool engineOn() const { return engineOn_; }
    float forwardSpeedKmh() const;
    // Standing still with no pedal: the parking brake holds it. Parked and still on its wheels for
    // two seconds, the chassis is put to sleep; any control pressed wakes it.
    bool parked() const { return parked_; }
    bool vehicleBuilt() const { return vehicle_ != nullptr; }

    void fields(FieldVisitor& f) override {
        f("wheelPositions", wheelPositions);
        f("wheelRadius", wheelRadius);
        f("suspensionRestLength", suspensionRestLength);
        f("maxEngineForce", maxEngineForce);
        f("maxBrakeForce", maxBrakeForce);
        f("maxSteerAngle", maxSteerAngle);
        f("maxSpeed", maxSpeed);
        f("maxReverseSpeed", maxReverseSpeed);
        f("coastDecel", coastDecel);
        f("spinRate", spinRate);
        f("engineOn", engineOn_);
        f("throttle", throttle_);
        f("brake", brake_);
        f("steer", steer_);
    }
    void onDisable() override;
    void fixedUpdate() override;

    struct Vehicle;

private:
    void build();
    void drop();
    float throttle_ = 0;
    float brake_ = 0;
    float steer_ = 0;
    bool engineOn_ = true;
    bool parked_ = false;
    float restingFor_ = 0;  // s parked and still on its wheels
    std::unique_ptr<Vehicle> vehicle_;
};

}  // namespace sw
