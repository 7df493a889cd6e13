// Rigid bodies, colliders, contact events and queries (the world itself lives in physics.cpp).
//
// Rules of use:
//  - A Rigidbody makes its object simulated. Every Collider on that object or on a descendant
//    (down to the next Rigidbody) belongs to it and follows its own object's pose relative to the
//    body every step, so moving arm parts move their colliders. A Collider with no body is static.
//  - Writing the transform of a body's object (or of an object whose collider belongs to a body)
//    moves it at once; velocities are kept. Dynamic bodies write their pose back after each step.
//  - Contact events go to the components of each collider's own object and, when it is another
//    object, of its body's object; each is told the other collider. Trigger enter, then stay on
//    every step of the overlap (the first included), then exit; solid collision enter once per
//    touching pair. A trigger pair needs a body on at least one side (kinematic counts), a solid
//    pair a dynamic body. Pairs inside one body are never reported.
//  - Disabling or removing a collider (or deactivating its object) takes it out at once and drops
//    its pending events, with no exit; enabled again while overlapping, it hears enter next step.
//  - A MeshCollider that belongs to a body is simulated as the convex hull of its vertices;
//    static ones may be triangle meshes.
// Main thread only; Physics is engine.module<Physics>().
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {

namespace physics_detail {
struct BodyRec;
struct ColliderRec;
struct Access;
}  // namespace physics_detail

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody : public Component {
    SW_COMPONENT(Rigidbody)
public:
    Rigidbody() = default;
    explicit Rigidbody(float mass, bool kinematic = false) : mass_(mass), kinematic_(kinematic) {}
    Rigidbody(const Rigidbody& o);  // set-up fields only
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void setMass(float m);
    bool isKinematic() const { return kinematic_; }
    // Takes effect at once; the contact state of its colliders is kept.
    void setKinematic(bool on);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    float drag() const { return drag_; }
    float angularDrag() const { return angularDrag_; }
    void setDrag(float linear, float angular = 0.05f);
    // Offset of the centre of mass in the object's local space (default: its origin).
    Vec3 centerOfMass() const { return centerOfMass_; }
    void setCenterOfMass(const Vec3& local);

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(const Vec3& w);
    void resetVelocities();
    // Force (default): applied over the next physics step; Acceleration: the same, mass ignored;
    // Impulse: momentum now; VelocityChange: velocity now, mass ignored. Ignored while kinematic.
    void addForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
    bool simulated() const { return rec_ != nullptr; }
    // A dynamic body that has rested for two seconds sleeps (one put down at rest, after its first
    // steps): it is not simulated until something moves against it, code moves, adds or removes
    // what it touches, or a force or velocity is set.
    bool isSleeping() const;

    void fields(FieldVisitor& f) override {
        f("mass", mass_);
        f("isKinematic", kinematic_);
        f("useGravity", useGravity_);
        f("drag", drag_);
        f("angularDrag", angularDrag_);
        f("centerOfMass", centerOfMass_);
    }
    void onEnable() override;
    void onDisable() override;

private:
    friend class Physics;
    friend struct physics_detail::BodyRec;
    friend struct physics_detail::Access;
    float mass_ = 1.0f;
    bool kinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    Vec3 centerOfMass_;
    Vec3 heldVelocity_;  // kept while not simulated
    Vec3 heldAngularVelocity_;
    physics_detail::BodyRec* rec_ = nullptr;
};

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o);
    ~Collider() override;

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool on);
    Vec3 center() const { return center_; }
    void setCenter(const Vec3& c);
    const std::string& tag() const { return gameObject().tag; }
    // The body this collider belongs to; nullptr when static or not in physics.
    Rigidbody* attachedRigidbody() const;
    bool inPhysics() const { return rec_ != nullptr; }

    void onEnable() override;
    void onDisable() override;

protected:
    void shapeChanged();  // rebuilds the shape of a collider already in physics
    void colliderFields(FieldVisitor& f) {
        f("isTrigger", trigger_);
        f("center", center_);
    }

private:
    friend class Physics;
    friend struct physics_detail::Access;
    bool trigger_ = false;
    Vec3 center_;
    physics_detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
    SW_COMPONENT(BoxCollider)
public:
    BoxCollider() = default;
    explicit BoxCollider(const Vec3& size, const Vec3& centre = {}, bool trigger = false) : size_(size) {
        setCenter(centre);
        setTrigger(trigger);
    }
    Vec3 size() const { return size_; }
    void setSize(const Vec3& s);
    void fields(FieldVisitor& f) override {
        colliderFields(f);
        f("size", size_);
    }

private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
    SW_COMPONENT(SphereCollider)
public:
    SphereCollider() = default;
    explicit SphereCollider(float radius, const Vec3& centre = {}, bool trigger = false) : radius_(radius) {
        setCenter(centre);
        setTrigger(trigger);
    }
    float radius() const { return radius_; }
    void setRadius(float r);
    void fields(FieldVisitor& f) override {
        colliderFields(f);
        f("radius", radius_);
    }

private:
    float radius_ = 0.5f;
};

class MeshCollider : public Collider {
    SW_COMPONENT(MeshCollider)
public:
    MeshCollider() = default;
    MeshCollider(std::vector<Vec3> vertices, std::vector<int> indices, bool convex = false)
        : vertices_(std::move(vertices)), indices_(std::move(indices)), convex_(convex) {}
    // Triangles as index triples into `vertices`; indices out of range drop their triangle.
    void setMesh(std::vector<Vec3> vertices, std::vector<int> indices);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    bool convex() const { return convex_; }
    void setConvex(bool on);
    void fields(FieldVisitor& f) override {
        colliderFields(f);
        f("convex", convex_);
    }

private:
    std::vector<Vec3> vertices_;
    std::vector<int> indices_;
    bool convex_ = false;
};

struct RaycastHit {
    Collider* collider = nullptr;  // valid for the calling step only
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics : public EngineModule {
public:
    explicit Physics(Engine& e);
    ~Physics() override;

    void run(Phase p, const Time& t) override;
    void objectRemoved(GameObject& o) override;
    void transformWritten(GameObject& o) override;

    // Every enabled collider touching the sphere, each once, in the order they entered physics.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, bool includeTriggers = true);
    // Nearest collider along the ray within maxDist; `dir` need not be normalised.
    RaycastHit raycast(const Vec3& origin, const Vec3& dir, float maxDist, bool hitTriggers = false);
    // A sphere of `radius` swept from `origin` along `dir`: the first solid collider it touches
    // within maxDist, `distance` being how far its centre travelled until then (so a sphere there
    // just touches and is outside). Triggers are never hit; colliders of `ignore`'s body are
    // skipped. A sphere that starts inside something reports it at distance 0.
    RaycastHit sphereCast(const Vec3& origin, float radius, const Vec3& dir, float maxDist,
                          const Rigidbody* ignore = nullptr);

    Vec3 gravity() const;
    void setGravity(const Vec3& g);
    // Builds ahead the search trees of the static triangle meshes under `roots` (inactive objects
    // included; null roots are skipped), so that enabling them later costs what a box does: a scene prepares, while it
    // loads, what its first frame of play will enable. A mesh changed in between is built again
    // when enabled. What the previous call prepared and nothing used is dropped.
    void prepareMeshes(const std::vector<GameObject*>& roots);
    int64_t stepCount() const { return steps_; }
    // A line per step to `out` (null: off) with a hash of every simulated body's pose and
    // velocities going into the step and coming out of it; detail 2 adds each body's values in
    // hex. For finding the first step at which two builds of the game part.
    static void traceTo(std::FILE* out, int detail = 1);
    int colliderCount() const;
    int bodyCount() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class Rigidbody;
    friend class Collider;
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void rebuildCollider(Collider& c);

    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    int64_t steps_ = 0;
};

}  // namespace sw
