#include "platform/driving/car_controller.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/physics_internal.h"

namespace sw {

namespace {
btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }

// Wheel rays see solid colliders only, never the car's own chassis nor trigger volumes.
struct WheelRaycaster : btVehicleRaycaster {
    Physics* physics = nullptr;
    const btCollisionObject* self = nullptr;
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        btVector3 point, normal;
        btScalar fraction = 1;
        const btRigidBody* hit = physics_internal::rayTestSolid(*physics, from, to, self, point, normal, fraction);
        if (!hit) return nullptr;
        result.m_hitPointInWorld = point;
        result.m_hitNormalInWorld = normal;
        result.m_distFraction = fraction;
        return const_cast<btRigidBody*>(hit);
    }
};
}  // namespace

// The raycast vehicle runs as a world action; it re-checks its chassis each step because the
// Rigidbody can be switched kinematic, disabled or removed by game code at any time.
struct CarController::Vehicle : btActionInterface {
    Ref<Rigidbody> rigidbody;
    btRigidBody* chassis = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    WheelRaycaster raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btRaycastVehicle> car;

    bool drivable() const {
        Rigidbody* rb = rigidbody.get();
        return rb && rb->isActiveAndEnabled() && physics_internal::body(*rb) == chassis && !rb->isKinematic();
    }
    void updateAction(btCollisionWorld* w, btScalar dt) override {
        if (drivable()) car->updateAction(w, dt);
    }
    void debugDraw(btIDebugDraw*) override {}
};

CarController::CarController()
    : wheelPositions{{-0.8f, 0.0f, 1.2f}, {0.8f, 0.0f, 1.2f}, {-0.8f, 0.0f, -1.2f}, {0.8f, 0.0f, -1.2f}} {}

CarController::CarController(const CarController& o)
    : Component(o), wheelPositions(o.wheelPositions), wheelRadius(o.wheelRadius),
      suspensionRestLength(o.suspensionRestLength), suspensionStiffness(o.suspensionStiffness),
      suspensionDamping(o.suspensionDamping), frictionSlip(o.frictionSlip), rollInfluence(o.rollInfluence),
      maxEngineForce(o.maxEngineForce), maxBrakeForce(o.maxBrakeForce), maxSteerAngle(o.maxSteerAngle),
      maxSpeed(o.maxSpeed), engineOn_(o.engineOn_) {}

CarController::~CarController() { drop(); }

void CarController::setThrottle(float t) { throttle_ = clampf(std::isfinite(t) ? t : 0, -1, 1); }
void CarController::setBrake(float b) { brake_ = clampf(std::isfinite(b) ? b : 0, 0, 1); }
void CarController::setSteer(float s) { steer_ = clampf(std::isfinite(s) ? s : 0, -1, 1); }

float CarController::forwardSpeedKmh() const {
    auto* rb = getComponent<Rigidbody>();
    if (!rb || !rb->simulated()) return 0;
    return dot(rb->velocity(), gameObject().forward()) * 3.6f;
}

void CarController::drop() {
    if (!vehicle_) return;
    if (vehicle_->world) vehicle_->world->removeAction(vehicle_.get());
    vehicle_.reset();
}

void CarController::rebuild() {
    drop();
    build();
}

void CarController::build() {
    auto* rb = getComponent<Rigidbody>();
    btRigidBody* body = rb ? physics_internal::body(*rb) : nullptr;
    if (!body) return;
    Physics& physics = engine().module<Physics>();
    auto v = std::make_unique<Vehicle>();
    v->rigidbody = Ref<Rigidbody>(rb);
    v->chassis = body;
    v->world = physics_internal::world(physics);
    v->raycaster.physics = &physics;
    v->raycaster.self = body;
    v->tuning.m_suspensionStiffness = suspensionStiffness;
    v->tuning.m_suspensionDamping = suspensionDamping;
    v->tuning.m_suspensionCompression = suspensionDamping * 0.6f;
    v->tuning.m_frictionSlip = frictionSlip;
    v->tuning.m_maxSuspensionForce = 1e7f;  // heavy machines must not sink through their springs
    v->car = std::make_unique<btRaycastVehicle>(v->tuning, body, &v->raycaster);
    v->car->setCoordinateSystem(0, 1, 2);
    // The chassis frame is the object's frame shifted to the centre of mass.
    Vec3 com = rb->centerOfMass();
    for (size_t i = 0; i < wheelPositions.size(); ++i) {
        btWheelInfo& w = v->car->addWheel(bt(wheelPositions[i] - com), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                          suspensionRestLength, wheelRadius, v->tuning, i < 2);
        w.m_rollInfluence = rollInfluence;
    }
    if (wheelPositions.size() < 3) Log::error("car controller: fewer than 3 wheels on " + gameObject().name);
    v->world->addAction(v.get());
    vehicle_ = std::move(v);
}

void CarController::onDisable() { drop(); }

void CarController::fixedUpdate() {
    auto* rb = getComponent<Rigidbody>();
    btRigidBody* body = rb ? physics_internal::body(*rb) : nullptr;
    if (!body) {
        drop();
        return;
    }
    if (!vehicle_ || vehicle_->chassis != body) rebuild();
    if (!vehicle_ || rb->isKinematic()) return;
    btRaycastVehicle& car = *vehicle_->car;
    float speed = forwardSpeedKmh();
    float force = 0;
    if (engineOn_ && throttle_ != 0) {
        // Past maxSpeed the engine only helps to slow down.
        bool pastLimit = std::fabs(speed) >= maxSpeed && (speed > 0) == (throttle_ > 0);
        if (!pastLimit) force = throttle_ * maxEngineForce;
    }
    int n = car.getNumWheels();
    float steerRad = steer_ * maxSteerAngle * kDeg2Rad;
    for (int i = 0; i < n; ++i) {
        bool front = i < 2;
        car.applyEngineForce(front ? 0.0f : force, i);
        car.setBrake(brake_ * maxBrakeForce, i);
        car.setSteeringValue(front ? steerRad : 0.0f, i);
    }
}

}  // namespace sw
