#include "platform/driving/car_controller.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/physics_internal.h"

namespace sw {

namespace {
btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }

// Below this the machine counts as standing and the parking brake takes over from the coasting drag.
constexpr float kParkBelowKmh = 0.8f;
// The pull fades out over this share of the top speed, so the speed settles instead of hunting.
constexpr float kPullFade = 0.1f;
constexpr float kGravity = 9.81f;
constexpr float kSpinFadeSpeed = 1.0f;  // m/s: crawlers turn on the spot below this
// The springs leave a standing chassis bobbing by about one step of gravity (0.3 m/s) at the end
// of each step, more than a resting body may move to fall asleep by itself: a parked machine is
// put to sleep when it has stood this long with this little sideways and turning speed.
constexpr float kRestBeforeSleep = 2.0f;  // s
constexpr float kRestSpeed = 0.1f;        // m/s along the ground
constexpr float kRestTurn = 0.1f;         // rad/s

// Wheel rays see solid colliders only, never the car's own chassis nor trigger volumes.
// A wheel cannot stand on a face steeper than this against its ray: a ray that grazes a wall
// (the machine tilted against a bank) would otherwise push the chassis up the wall with the
// whole suspension force and throw it over.
constexpr float kSteepestStand = 0.5f;  // cosine of 60 degrees
struct WheelRaycaster : btVehicleRaycaster {
    Physics* physics = nullptr;
    const btCollisionObject* self = nullptr;
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        btVector3 point, normal;
        btScalar fraction = 1;
        const btRigidBody* hit = physics_internal::rayTestSolid(*physics, from, to, self, point, normal, fraction);
        if (!hit) return nullptr;
        const btVector3 back = from - to;
        if (normal.dot(back) < kSteepestStand * back.length()) return nullptr;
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
    float spin = 0;  // rad/s about the chassis' up axis wanted from the tracks
    bool spinning = false;

    int wheelsOnGround() const {
        int on = 0;
        for (int i = 0; i < car->getNumWheels(); ++i) on += car->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
        return on;
    }
    bool drivable() const {
        Rigidbody* rb = rigidbody.get();
        return rb && rb->isActiveAndEnabled() && physics_internal::body(*rb) == chassis && !rb->isKinematic();
    }
    void updateAction(btCollisionWorld* w, btScalar dt) override {
        // A sleeping chassis stands where it settled: its wheels have nothing to do until a control
        // or a touch wakes it.
        if (!drivable() || !chassis->isActive()) return;
        car->updateAction(w, dt);
        // Tracks skid: the wheels' side grip would hold the chassis straight, so the turn is set
        // on the body after the wheels have had their say. Only with wheels on the ground.
        if (!spinning) return;
        if (wheelsOnGround() < 2) return;
        btVector3 up = chassis->getWorldTransform().getBasis().getColumn(1);
        btVector3 av = chassis->getAngularVelocity();
        chassis->setAngularVelocity(av - up * up.dot(av) + up * spin);
    }
    void debugDraw(btIDebugDraw*) override {}
};

CarController::CarController()
    : wheelPositions{{-0.8f, 0.0f, 1.2f}, {0.8f, 0.0f, 1.2f}, {-0.8f, 0.0f, -1.2f}, {0.8f, 0.0f, -1.2f}} {}

CarController::CarController(const CarController& o)
    : Component(o),
      wheelPositions(o.wheelPositions),
      wheelRadius(o.wheelRadius),
      suspensionRestLength(o.suspensionRestLength),
      suspensionStiffness(o.suspensionStiffness),
      suspensionDamping(o.suspensionDamping),
      frictionSlip(o.frictionSlip),
      rollInfluence(o.rollInfluence),
      maxEngineForce(o.maxEngineForce),
      maxBrakeForce(o.maxBrakeForce),
      maxSteerAngle(o.maxSteerAngle),
      maxSpeed(o.maxSpeed),
      maxReverseSpeed(o.maxReverseSpeed),
      coastDecel(o.coastDecel),
      spinRate(o.spinRate),
      engineOn_(o.engineOn_) {}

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
    const float speed = forwardSpeedKmh();
    const float dt = engine().time().deltaTime;
    const int n = std::max(1, car.getNumWheels());
    const int driven = std::max(1, n - 2);

    float force = 0;  // on each driven wheel
    if (engineOn_ && throttle_ != 0) {
        const float limit = throttle_ > 0 ? maxSpeed : maxReverseSpeed;
        const float along = throttle_ > 0 ? speed : -speed;  // speed in the direction asked for
        const float fade = clampf((limit - along) / std::max(0.5f, limit * kPullFade), 0, 1);
        force = throttle_ * fade * maxEngineForce / static_cast<float>(driven);
    }
    // The brake of a raycast wheel is the most impulse it may spend per step to stop its contact.
    const float pedal = brake_ * maxBrakeForce;
    const bool idle = force == 0 && brake_ == 0;
    // The wheels push the chassis without waking it, so a parked machine that fell asleep is woken
    // by the driver's hand on any control.
    const bool handsOn = !idle || steer_ != 0;
    if (handsOn) body->activate(true);
    // Once standing with no pedal it stays parked until a pedal is pressed, whatever nudges it.
    parked_ = idle && (parked_ || std::fabs(speed) < kParkBelowKmh);
    float total = pedal;
    if (idle) {
        // A machine's drive holds it against the slope as well as slowing it, so a coasting
        // machine comes to rest on a hill too instead of running away down it.
        const float downhill = std::fabs(dot(gameObject().forward(), Vec3{0, 1, 0})) * kGravity;
        total = parked_ ? maxBrakeForce : (coastDecel + downhill) * rb->mass();
    }
    const float perWheel = total * dt / static_cast<float>(n);
    // The wheels' grip acts after each step has moved the body, so by itself a parked machine
    // would creep downhill by one step of gravity per step; the parking brake's static grip takes
    // the slope's pull off it before the step instead.
    // Applied straight to the chassis: holding a parked machine must not keep it from sleeping.
    const bool standing = parked_ && vehicle_->wheelsOnGround() >= 3;
    if (!standing || handsOn) {
        restingFor_ = 0;
    } else if (body->isActive()) {
        const Vec3 up = gameObject().up();
        const Vec3 g{0, -kGravity, 0};
        body->applyCentralForce(bt((up * dot(g, up) - g) * rb->mass()));
        const Vec3 v = rb->velocity();
        const Vec3 along = v - up * dot(v, up);
        const bool still = along.length() < kRestSpeed && rb->angularVelocity().length() < kRestTurn;
        restingFor_ = still ? restingFor_ + dt : 0;
        // Woken by anything (a touch, a teleport, a neighbour still moving), it settles for the
        // whole time again before it sleeps.
        if (restingFor_ >= kRestBeforeSleep) {
            body->setActivationState(ISLAND_SLEEPING);
            restingFor_ = 0;
        }
    }

    const float steerRad = spinRate > 0 ? 0.0f : steer_ * maxSteerAngle * kDeg2Rad;
    for (int i = 0; i < n; ++i) {
        bool front = i < 2;
        car.applyEngineForce(front ? 0.0f : force, i);
        car.setBrake(perWheel, i);
        car.setSteeringValue(front ? steerRad : 0.0f, i);
    }
    // On tracks the turn follows the steer like a car's would: backing up with right steer swings
    // the nose left.
    // Under way it turns on the circle a car of its wheelbase and lock would, so its paths read the
    // same as any machine's; the turn on the spot fades in as it slows to a stand.
    vehicle_->spinning = spinRate > 0 && steer_ != 0;
    if (vehicle_->spinning) {
        const bool backing = throttle_ < 0 || (throttle_ == 0 && speed < -kParkBelowKmh);
        const float v = speed / 3.6f;
        float wheelbase = 2.5f;
        if (wheelPositions.size() >= 3)
            wheelbase = std::max(0.5f, std::fabs(wheelPositions[0].z - wheelPositions[2].z));
        const float circle = v * std::tan(clampf(maxSteerAngle, 5, 60) * kDeg2Rad) / wheelbase;
        const float onTheSpot = spinRate * kDeg2Rad * std::max(0.0f, 1.0f - std::fabs(v) / kSpinFadeSpeed);
        vehicle_->spin = steer_ * (circle + (backing ? -onTheSpot : onTheSpot));
    }
}

}  // namespace sw
