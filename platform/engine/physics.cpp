// Sections: the Bullet world (placement, sleep, shapes, bodies, colliders, contacts, queries); step
//   trace; Physics; Rigidbody; Collider; internal.
#include "platform/engine/physics.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/engine/log.h"
#include "platform/engine/physics_internal.h"

namespace sw {

namespace {
btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 sv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat sq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform poseOf(const GameObject& o) { return btTransform(bt(o.rotation()), bt(o.position())); }

// Broadphase groups. Bit 0 is Bullet's default group, used by queries (rays, contact tests):
// every mask includes it so queries see everything.
constexpr int kQuery = 1;
constexpr int kStatic = 1 << 6;
constexpr int kBody = 1 << 7;
constexpr int kTrigBody = 1 << 8;
constexpr int kTrigStatic = 1 << 9;
constexpr int kMaskStatic = kQuery | kBody | kTrigBody;  // static never meets static geometry
constexpr int kMaskBody = kQuery | kStatic | kBody | kTrigBody | kTrigStatic;
constexpr int kMaskTrigBody = kMaskBody;
constexpr int kMaskTrigStatic = kQuery | kBody | kTrigBody;  // a lone trigger needs a body to see

// What a btCollisionObject stands for (its user index); its user pointer is the record.
constexpr int kKindStatic = 1;
constexpr int kKindGhost = 2;
constexpr int kKindBody = 3;

// A dynamic body slower than this for two seconds sleeps until something wakes it (see wake()).
// Bullet's defaults (0.8 m/s, 1 rad/s) would put a machine crawling at walking pace to sleep.
constexpr float kSleepLinear = 0.08f;  // m/s
constexpr float kSleepAngular = 0.1f;  // rad/s
constexpr int kSettleSteps = 6;
constexpr float kSettleSpeed = 0.25f;  // m/s, rad/s

bool sameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}
Vec3 absScale(const GameObject& o) {
    Vec3 s = o.lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}
}  // namespace

namespace physics_detail {

struct ColliderRec;

struct BodyRec {
    Rigidbody* comp = nullptr;
    GameObject* obj = nullptr;
    uint64_t id = 0;
    btTransform com;  // centre of mass in the object's frame
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> placeholder;  // keeps a shapeless body's inertia finite
    bool hasPlaceholder = false;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRec*> colliders;  // solid children and triggers, in attach order
    bool inWorld = false;
    int settling = 0;  // steps left in which a body put down at rest may still count as resting
    // The velocity kept per step, linear and angular (see damp()), for the step length `dampedFor`.
    float linearKeep = 1, angularKeep = 1, dampedFor = -1;
    float linearDamping = 0, angularDamping = 0;
    uint64_t seenPose = 0;      // the object's pose version the kinematic body was last put at
    uint64_t teleportedIn = 0;  // the transform write that last put it (see transformWritten)
    bool kinematic() const { return comp->kinematic_; }
};

struct ColliderRec {
    Collider* comp = nullptr;
    GameObject* obj = nullptr;
    uint64_t id = 0;      // order of entry into physics: queries and events are sorted by it
    uint64_t serial = 0;  // events queued for an earlier life of the collider are dropped
    bool trigger = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshIface;
    std::vector<btScalar> verts;
    std::vector<int> tris;
    Vec3 builtScale{1, 1, 1};
    // Pose versions of the object and of its body's object when Bullet last got its placement.
    uint64_t seenPose = 0;
    uint64_t seenBodyPose = 0;
    BodyRec* body = nullptr;
    std::unique_ptr<btRigidBody> staticObj;  // solid with no body
    std::unique_ptr<btGhostObject> ghost;    // trigger: its own ghost that follows it
    btCollisionObject* object() const {
        if (ghost) return ghost.get();
        if (staticObj) return staticObj.get();
        return body ? body->body.get() : nullptr;
    }
};

}  // namespace physics_detail

using physics_detail::BodyRec;
using physics_detail::ColliderRec;

namespace {
std::pair<const void*, const void*> ordered(const void* x, const void* y) {
    return x < y ? std::pair{x, y} : std::pair{y, x};
}
struct PairKey {
    uint64_t a, b;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};
PairKey keyOf(const ColliderRec* x, const ColliderRec* y) {
    return x->id < y->id ? PairKey{x->id, y->id} : PairKey{y->id, x->id};
}
struct Pair {
    ColliderRec* a;
    ColliderRec* b;
};
enum class EventType { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
struct Event {
    EventType type;
    Ref<Collider> a, b;
    uint64_t sa, sb;
};

// Removal lands at the end of the frame, but a collider asked to go (itself, its object or an
// ancestor, which includes its body's object) is out of contacts and queries from that moment,
// as a disabled one is: later steps of the same frame and events already queued drop it.
bool leaving(const Collider& c) {
    if (c.removalPending()) return true;
    for (const GameObject* o = c.ownerObject(); o; o = o->parent())
        if (o->removalPending()) return true;
    return false;
}

ColliderRec* recOfWrapper(const btCollisionObjectWrapper* w) {
    for (; w; w = w->m_parent)
        if (w->m_shape && w->m_shape->getUserPointer()) return static_cast<ColliderRec*>(w->m_shape->getUserPointer());
    return nullptr;
}

// Colliders of the far side of a contact test, touching or overlapping only (near misses out).
struct CollectCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::vector<ColliderRec*> hits;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0) return 0;
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
        ColliderRec* c = recOfWrapper(other);
        if (c && std::find(hits.begin(), hits.end(), c) == hits.end()) hits.push_back(c);
        return 0;
    }
};

// Ghosts find their pairs themselves, and nothing static or kinematic needs solving against
// another such object, so the world skips those pairs' narrow phase.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (a->getUserIndex() == kKindGhost || b->getUserIndex() == kKindGhost) return;
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return;
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
}
}  // namespace

struct Physics::Impl {
    explicit Impl(Engine& e) : engine(e) {
        dispatcher.setNearCallback(nearCallback);
        // A box moved by code is re-inserted into the broadphase tree, and checked against both
        // of its trees, whenever it leaves the bounds the tree holds for it; with no room ahead
        // (Bullet's default) a car driving its lane does that on every frame, at a cost that grows
        // with the depth of the tree. Half its size of room in the direction it moves lets it go
        // some frames between re-insertions.
        broadphase.setVelocityPrediction(0.5f);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getPairCache()->setInternalGhostPairCallback(&ghostCallback);
        // Bullet would refresh the bounds of every static collider and trigger on every step;
        // whatever moves them here refreshes them itself (updateAabb), so only the awake bodies'
        // bounds are Bullet's to refresh.
        world.setForceUpdateAllAabbs(false);
    }
    ~Impl() {
        for (auto& c : colliders) {
            if (c->comp) c->comp->rec_ = nullptr;
            removeFromWorld(*c);
        }
        for (auto& b : bodies) {
            if (b->comp) b->comp->rec_ = nullptr;
            if (b->inWorld) world.removeRigidBody(b->body.get());
        }
    }

    Engine& engine;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btGhostPairCallback ghostCallback;

    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<std::unique_ptr<ColliderRec>> colliders;  // sorted by id
    std::unordered_map<const GameObject*, BodyRec*> bodyByObject;
    std::unordered_map<const GameObject*, int> owners;  // records per object, for quick rejects
    uint64_t nextId = 1;
    uint64_t nextSerial = 1;
    std::map<PairKey, Pair> triggerPairs;
    std::map<PairKey, Pair> solidPairs;
    // Each step's solid contacts, kept between steps so the lists keep their room.
    std::vector<std::pair<PairKey, Pair>> touchingNow;                // sorted by key, one each
    std::vector<std::pair<const void*, const void*>> manifoldsAlive;  // sorted, one each
    uint64_t syncedEpoch = 0;                                         // the engine's pose epoch at the last full sync
    uint64_t boundHierarchy = 0;  // the engine's hierarchy epoch when colliders were last bound
    uint64_t writes = 0;          // transform writes handled
    bool recordsChanged = true;   // a record came or went since then

    // ---- placement ---------------------------------------------------------------------
    btTransform colliderWorld(const ColliderRec& c) const {
        return btTransform(bt(c.obj->rotation()), bt(c.obj->transformPoint(c.comp->center())));
    }
    btTransform bodyWorldFromObject(const BodyRec& b) const { return poseOf(*b.obj) * b.com; }
    btTransform childLocal(const ColliderRec& c) const {
        return bodyWorldFromObject(*c.body).inverse() * colliderWorld(c);
    }
    int childIndex(const BodyRec& b, const btCollisionShape* s) const {
        for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
            if (b.compound->getChildShape(i) == s) return i;
        return -1;
    }
    // Returns true when the scale changed.
    bool applyScale(ColliderRec& c) {
        Vec3 s = absScale(*c.obj);
        if (s == c.builtScale) return false;
        c.builtScale = s;
        if (dynamic_cast<SphereCollider*>(c.comp)) {
            float m = std::max(s.x, std::max(s.y, s.z));
            c.shape->setLocalScaling(btVector3(m, m, m));
        } else {
            c.shape->setLocalScaling(bt(s));
        }
        return true;
    }
    void updateAabb(btCollisionObject* o) {
        if (o && o->getBroadphaseHandle()) world.updateSingleAabb(o);
    }

    // ---- sleep -------------------------------------------------------------------------
    // Bullet wakes a sleeping body when an awake dynamic body's bounds meet it (islands) and when
    // an awake kinematic body has a contact with it. Nothing else wakes it: what code does to the
    // world (moving, adding or removing a static collider, reshaping a body, turning an arm part)
    // wakes every dynamic body within the bounds touched, before and after.
    struct WakeCallback : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kKindBody && !o->isStaticOrKinematicObject() && !o->isActive()) o->activate(true);
            return true;
        }
    };
    int sleepers = 0;  // dynamic bodies asleep after the last step: no search while there are none
    void wakeWithin(const btVector3& mn, const btVector3& mx) {
        if (sleepers == 0) return;
        WakeCallback cb;
        // A margin so that a body resting exactly on a face is met.
        const btVector3 pad(0.05f, 0.05f, 0.05f);
        broadphase.aabbTest(mn - pad, mx + pad, cb);
    }
    // The bounds the broadphase holds for `o` now (where it was, before a move is applied).
    void wakeAround(const btCollisionObject* o) {
        if (const btBroadphaseProxy* p = o ? o->getBroadphaseHandle() : nullptr) wakeWithin(p->m_aabbMin, p->m_aabbMax);
    }
    static void wakeBody(BodyRec& b) { b.body->activate(true); }
    // Wakes a dynamic body that code has just put somewhere (or made, or changed). Put down at
    // rest, it counts as having rested already: set where it belongs (a level's cones at its
    // start) it sleeps after its next step, instead of two seconds of solving in every level's
    // opening; one put in the air is faster than the limit after that step and falls as usual.
    static void settle(BodyRec& b) {
        btRigidBody& rb = *b.body;
        rb.activate(true);
        const bool still = rb.getLinearVelocity().isZero() && rb.getAngularVelocity().isZero();
        rb.setDeactivationTime(still ? gDeactivationTime : 0);
        b.settling = still ? kSettleSteps : 0;
    }
    // Set down a little into what holds it (a few centimetres: collision margins), a body is
    // pushed out over a few steps at up to about 0.1 m/s; that still counts as coming to rest.
    static void keepSettling(BodyRec& b) {
        if (b.settling <= 0 || b.kinematic() || !b.body->isActive()) return;
        --b.settling;
        const btRigidBody& rb = *b.body;
        if (rb.getLinearVelocity().length2() < kSettleSpeed * kSettleSpeed &&
            rb.getAngularVelocity().length2() < kSettleSpeed * kSettleSpeed)
            b.body->setDeactivationTime(gDeactivationTime);
        else b.settling = 0;
    }
    // Bullet's damping, as it does it at the start of a step (the velocity times the kept
    // fraction to the power of the step), for the awake only; a sleeping body has no velocity.
    static void damp(BodyRec& b, float dt) {
        if (b.kinematic() || !b.inWorld || !b.body->isActive()) return;
        if (b.dampedFor != dt) {
            b.linearKeep = std::pow(1.0f - b.linearDamping, dt);
            b.angularKeep = std::pow(1.0f - b.angularDamping, dt);
            b.dampedFor = dt;
        }
        btRigidBody& rb = *b.body;
        rb.setLinearVelocity(rb.getLinearVelocity() * b.linearKeep);
        rb.setAngularVelocity(rb.getAngularVelocity() * b.angularKeep);
    }
    // Puts one collider where its object is now.
    void place(ColliderRec& c) {
        // What the next sync would do for this pose is done here.
        c.seenPose = c.obj->worldPoseVersion();
        c.seenBodyPose = c.body ? c.body->obj->worldPoseVersion() : 0;
        bool scaled = applyScale(c);
        if (c.ghost || c.staticObj) {
            btCollisionObject* o = c.object();
            if (c.staticObj) wakeAround(o);
            o->setWorldTransform(colliderWorld(c));
            updateAabb(o);
            if (c.staticObj) wakeAround(o);
        } else if (c.body) {
            int i = childIndex(*c.body, c.shape.get());
            if (i >= 0) {
                btTransform t = childLocal(c);
                if (scaled || !sameTransform(t, c.body->compound->getChildTransform(i))) {
                    wakeAround(c.body->body.get());
                    c.body->compound->updateChildTransform(i, t, true);
                    updateAabb(c.body->body.get());
                    wakeAround(c.body->body.get());
                    wakeBody(*c.body);
                }
            }
        }
    }
    void teleport(BodyRec& b) {
        btTransform t = bodyWorldFromObject(b);
        b.seenPose = b.obj->worldPoseVersion();
        b.motion->setWorldTransform(t);
        b.body->setWorldTransform(t);
        // A kinematic body keeps its previous interpolation pose so the step derives its velocity.
        if (!b.kinematic()) {
            b.body->setInterpolationWorldTransform(t);
            settle(b);
        } else {
            b.body->activate(true);
        }
        updateAabb(b.body.get());
        for (ColliderRec* c : b.colliders) place(*c);
    }
    // Before a step and before queries: what code moved without telling us (children of moved
    // parents, arm parts) follows; dynamic bodies are left to the simulation.
    void syncFromObjects() {
        // Queries come in bursts (every traffic car's probe in one frame): with no pose moved on
        // anywhere since the last pass, there is nothing to compare.
        if (engine.poseEpoch() == syncedEpoch && !recordsChanged) return;
        syncedEpoch = engine.poseEpoch();
        recordsChanged = false;
        for (auto& bp : bodies) {
            BodyRec& b = *bp;
            const uint64_t bodyPose = b.obj->worldPoseVersion();
            if (b.kinematic() && bodyPose != b.seenPose) {
                btTransform t = bodyWorldFromObject(b);
                b.motion->setWorldTransform(t);
                b.body->setWorldTransform(t);
                b.body->activate(true);
                b.seenPose = bodyPose;
            }
            bool changed = false;
            for (ColliderRec* c : b.colliders) {
                if (c->trigger) continue;
                const uint64_t pose = c->obj->worldPoseVersion();
                if (pose == c->seenPose && bodyPose == c->seenBodyPose) continue;
                c->seenPose = pose;
                c->seenBodyPose = bodyPose;
                bool scaled = applyScale(*c);
                int i = childIndex(b, c->shape.get());
                if (i < 0) continue;
                btTransform t = childLocal(*c);
                if (scaled || !sameTransform(t, b.compound->getChildTransform(i))) {
                    b.compound->updateChildTransform(i, t, false);
                    changed = true;
                }
            }
            if (changed) {
                // A turned arm part moves what rests on it, even on a body standing still.
                wakeAround(b.body.get());
                b.compound->recalculateLocalAabb();
                updateAabb(b.body.get());
                wakeAround(b.body.get());
                wakeBody(b);
            }
        }
        for (auto& c : colliders) {
            if (!c->ghost && !c->staticObj) continue;
            const uint64_t pose = c->obj->worldPoseVersion();
            if (pose == c->seenPose) continue;
            c->seenPose = pose;
            btCollisionObject* o = c->object();
            bool scaled = applyScale(*c);
            btTransform t = colliderWorld(*c);
            if (scaled || !sameTransform(t, o->getWorldTransform())) {
                // Ground moved by code carries or drops what sleeps on it.
                if (c->staticObj) wakeAround(o);
                o->setWorldTransform(t);
                updateAabb(o);
                if (c->staticObj) wakeAround(o);
            }
        }
    }

    // ---- shapes ------------------------------------------------------------------------
    // A mesh's vertices as Bullet reads them, and its triangles with those out of range dropped.
    static void meshArrays(const MeshCollider& mesh, std::vector<btScalar>& verts, std::vector<int>& tris) {
        const auto& v = mesh.vertices();
        const auto& idx = mesh.indices();
        verts.clear();
        tris.clear();
        for (const Vec3& p : v) {
            verts.push_back(p.x);
            verts.push_back(p.y);
            verts.push_back(p.z);
        }
        const int n = static_cast<int>(v.size());
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            if (idx[i] < 0 || idx[i] >= n || idx[i + 1] < 0 || idx[i + 1] >= n || idx[i + 2] < 0 || idx[i + 2] >= n)
                continue;
            tris.insert(tris.end(), {idx[i], idx[i + 1], idx[i + 2]});
        }
    }
    static std::unique_ptr<btTriangleIndexVertexArray> triangleArray(std::vector<btScalar>& verts,
                                                                     std::vector<int>& tris) {
        return std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(tris.size() / 3), tris.data(),
                                                            static_cast<int>(3 * sizeof(int)),
                                                            static_cast<int>(verts.size() / 3), verts.data(),
                                                            static_cast<int>(3 * sizeof(btScalar)));
    }
    // Triangle meshes built ahead (Physics::prepareMeshes), by collider. A collider is only ever
    // handed a tree built from the very arrays it would build now, so an entry left by a collider
    // since destroyed can do no harm; the next prepareMeshes drops it.
    // The tree is built once, at the scale it will be used at: one built unscaled is built again
    // by Bullet when the scale is set.
    static std::unique_ptr<btBvhTriangleMeshShape> triangleMesh(btTriangleIndexVertexArray* iface, const Vec3& scale) {
        iface->setScaling(bt(scale));
        return std::make_unique<btBvhTriangleMeshShape>(iface, true);
    }
    struct PreparedMesh {
        std::vector<btScalar> verts;
        std::vector<int> tris;
        std::unique_ptr<btTriangleIndexVertexArray> iface;
        std::unique_ptr<btBvhTriangleMeshShape> shape;
    };
    std::unordered_map<const Collider*, PreparedMesh> prepared;

    void buildShape(ColliderRec& c, bool forBody) {
        c.meshIface.reset();
        c.shape.reset();
        if (auto* box = dynamic_cast<BoxCollider*>(c.comp)) {
            Vec3 s = box->size();
            btVector3 half(std::max(std::fabs(s.x) * 0.5f, 1e-3f), std::max(std::fabs(s.y) * 0.5f, 1e-3f),
                           std::max(std::fabs(s.z) * 0.5f, 1e-3f));
            auto shape = std::make_unique<btBoxShape>(half);
            // The default margin would eat thin boxes.
            float minHalf = std::min({half.x(), half.y(), half.z()});
            shape->setMargin(std::min(0.04f, 0.25f * minHalf));
            c.shape = std::move(shape);
        } else if (auto* sph = dynamic_cast<SphereCollider*>(c.comp)) {
            c.shape = std::make_unique<btSphereShape>(std::max(std::fabs(sph->radius()), 1e-3f));
        } else if (auto* mesh = dynamic_cast<MeshCollider*>(c.comp)) {
            const auto& v = mesh->vertices();
            meshArrays(*mesh, c.verts, c.tris);
            const int n = static_cast<int>(v.size());
            if (forBody || mesh->convex()) {
                if (v.empty()) {
                    Log::error("physics: mesh collider without vertices on " + c.obj->name);
                    c.shape = std::make_unique<btEmptyShape>();
                } else {
                    auto hull = std::make_unique<btConvexHullShape>(c.verts.data(), n,
                                                                    static_cast<int>(3 * sizeof(btScalar)));
                    hull->optimizeConvexHull();
                    c.shape = std::move(hull);
                }
            } else if (c.tris.empty()) {
                Log::error("physics: mesh collider without triangles on " + c.obj->name);
                c.shape = std::make_unique<btEmptyShape>();
            } else if (auto it = prepared.find(c.comp);
                       it != prepared.end() && it->second.verts == c.verts && it->second.tris == c.tris) {
                // The interface points into the prepared arrays: they move along with it.
                c.verts.swap(it->second.verts);
                c.tris.swap(it->second.tris);
                c.meshIface = std::move(it->second.iface);
                c.shape = std::move(it->second.shape);
                prepared.erase(it);
            } else {
                c.meshIface = triangleArray(c.verts, c.tris);
                c.shape = triangleMesh(c.meshIface.get(), absScale(*c.obj));
            }
        } else {
            c.shape = std::make_unique<btEmptyShape>();
        }
        c.shape->setUserPointer(&c);
        c.builtScale = {1, 1, 1};
        applyScale(c);
    }

    // ---- bodies ------------------------------------------------------------------------
    void refreshBody(BodyRec& b) {
        recordsChanged = true;
        btRigidBody* rb = b.body.get();
        if (b.inWorld) {
            wakeAround(rb);
            world.removeRigidBody(rb);
        }
        b.inWorld = false;
        int solids = b.compound->getNumChildShapes() - (b.hasPlaceholder ? 1 : 0);
        if (solids == 0 && !b.hasPlaceholder) {
            b.compound->addChildShape(btTransform::getIdentity(), b.placeholder.get());
            b.hasPlaceholder = true;
        } else if (solids > 0 && b.hasPlaceholder) {
            b.compound->removeChildShape(b.placeholder.get());
            b.hasPlaceholder = false;
        }
        b.compound->recalculateLocalAabb();
        const Rigidbody& comp = *b.comp;
        if (comp.kinematic_) {
            rb->setMassProps(0, btVector3(0, 0, 0));
            rb->setCollisionFlags((rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        } else {
            float m = std::max(comp.mass_, 1e-4f);
            btVector3 inertia(0, 0, 0);
            if (!b.hasPlaceholder) b.compound->calculateLocalInertia(m, inertia);
            if (b.hasPlaceholder || !std::isfinite(inertia.x()) || !std::isfinite(inertia.y()) ||
                !std::isfinite(inertia.z()) || inertia.length2() <= 0)
                inertia = btVector3(m * 0.1f, m * 0.1f, m * 0.1f);
            rb->setCollisionFlags(rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            rb->setMassProps(m, inertia);
            rb->updateInertiaTensor();
        }
        if (comp.useGravity_) {
            rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        } else {
            rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(btVector3(0, 0, 0));
        }
        // Our drag is a per-second rate; Bullet's damping is the fraction lost per second. Bullet
        // damps every dynamic body on every step, asleep or not, with a power of that fraction
        // each time: the body gets none from Bullet and damp() does the same sum for the awake.
        b.linearDamping = 1.0f - std::exp(-std::max(0.0f, comp.drag_));
        b.angularDamping = 1.0f - std::exp(-std::max(0.0f, comp.angularDrag_));
        b.dampedFor = -1;
        rb->setDamping(0, 0);
        // A kinematic body sleeps too once code has left it standing for two seconds: awake, it
        // would keep waking whatever lies within its bounds. Every move wakes it (teleport,
        // syncFromObjects), since Bullet derives its speed from its moves only while it is awake.
        rb->forceActivationState(ACTIVE_TAG);
        rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
        if (comp.kinematic_) rb->setDeactivationTime(0);
        else settle(b);
        world.addRigidBody(rb, kBody, kMaskBody);
        b.inWorld = true;
        wakeAround(rb);
    }

    BodyRec* nearestBody(const GameObject* o) const {
        for (; o; o = o->parent()) {
            auto it = bodyByObject.find(o);
            if (it != bodyByObject.end()) return it->second;
        }
        return nullptr;
    }

    // ---- colliders ---------------------------------------------------------------------
    void removeFromWorld(ColliderRec& c) {
        if (c.ghost) {
            if (c.ghost->getBroadphaseHandle()) world.removeCollisionObject(c.ghost.get());
            c.ghost.reset();
        }
        if (c.staticObj) {
            wakeAround(c.staticObj.get());
            world.removeRigidBody(c.staticObj.get());
            c.staticObj.reset();
        }
    }
    void detach(ColliderRec& c) {
        removeFromWorld(c);
        if (BodyRec* b = c.body) {
            if (!c.trigger && c.shape) b->compound->removeChildShape(c.shape.get());
            b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), &c), b->colliders.end());
            c.body = nullptr;
            if (!c.trigger) refreshBody(*b);
        }
    }
    void attach(ColliderRec& c, BodyRec* b) {
        recordsChanged = true;
        c.body = b;
        c.trigger = c.comp->isTrigger();
        buildShape(c, b != nullptr);
        if (c.trigger) {
            c.ghost = std::make_unique<btGhostObject>();
            c.ghost->setCollisionShape(c.shape.get());
            c.ghost->setCollisionFlags(c.ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            c.ghost->setUserIndex(kKindGhost);
            c.ghost->setUserPointer(&c);
            c.ghost->setWorldTransform(colliderWorld(c));
            world.addCollisionObject(c.ghost.get(), b ? kTrigBody : kTrigStatic, b ? kMaskTrigBody : kMaskTrigStatic);
            if (b) b->colliders.push_back(&c);
        } else if (b) {
            b->compound->addChildShape(childLocal(c), c.shape.get());
            b->colliders.push_back(&c);
            refreshBody(*b);
        } else {
            btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, c.shape.get());
            ci.m_startWorldTransform = colliderWorld(c);
            c.staticObj = std::make_unique<btRigidBody>(ci);
            c.staticObj->setUserIndex(kKindStatic);
            c.staticObj->setUserPointer(&c);
            world.addRigidBody(c.staticObj.get(), kStatic, kMaskStatic);
            wakeAround(c.staticObj.get());
        }
    }
    // Points every collider at its nearest enabled body (after bodies come, go or objects move
    // under other parents).
    void rebindAll() {
        for (auto& c : colliders) rebind(*c);
    }
    void rebind(ColliderRec& c) {
        BodyRec* want = nearestBody(c.obj);
        if (want == c.body && c.object()) return;
        detach(c);
        attach(c, want);
    }
    // The same for the colliders given, in the order rebindAll would meet them (entry order: a
    // body's child shapes, and so the simulation, come out the same).
    void rebind(std::vector<ColliderRec*> some) {
        std::sort(some.begin(), some.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->id < b->id; });
        for (ColliderRec* c : some) rebind(*c);
    }
    // A body that comes or goes at `root` can only change the colliders under it: building a
    // scene body by body stays linear instead of walking every collider for each body.
    void rebindUnder(GameObject& root) {
        std::vector<ColliderRec*> under;
        std::vector<GameObject*> todo{&root};
        while (!todo.empty()) {
            GameObject* x = todo.back();
            todo.pop_back();
            if (owners.count(x))
                for (auto& comp : x->components())
                    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->rec_) under.push_back(c->rec_);
            for (int i = 0; i < x->childCount(); ++i) todo.push_back(x->child(i));
        }
        rebind(std::move(under));
    }
    void dropPairsOf(const ColliderRec* c) {
        for (auto* m : {&triggerPairs, &solidPairs})
            for (auto it = m->begin(); it != m->end();)
                it = (it->second.a == c || it->second.b == c) ? m->erase(it) : std::next(it);
    }
    void addOwner(GameObject* o) {
        ++owners[o];
        o->addPoseMirror();
    }
    void dropOwner(GameObject* o) {
        auto it = owners.find(o);
        if (it == owners.end()) return;
        o->removePoseMirror();
        if (--it->second <= 0) owners.erase(it);
    }

    // ---- contacts ----------------------------------------------------------------------
    ColliderRec* resolve(const btCollisionObject* o, int part, int index) const {
        if (o->getUserIndex() == kKindStatic) return static_cast<ColliderRec*>(o->getUserPointer());
        if (o->getUserIndex() != kKindBody) return nullptr;
        auto* b = static_cast<BodyRec*>(o->getUserPointer());
        if (part == -1 && index >= 0 && index < b->compound->getNumChildShapes())
            return static_cast<ColliderRec*>(b->compound->getChildShape(index)->getUserPointer());
        for (ColliderRec* c : b->colliders)
            if (!c->trigger) return c;
        return nullptr;
    }
    // True when `o`'s bounds lie inside the box trigger `g`, which stands unturned: a crate resting
    // in a zone then needs no exact contact test every step. The bounds of a box shape are the box.
    static bool insideUnturnedBox(const btCollisionObject& g, const btCollisionObject& o) {
        if (g.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
        const btMatrix3x3& r = g.getWorldTransform().getBasis();
        const btMatrix3x3 identity = btMatrix3x3::getIdentity();
        for (int i = 0; i < 3; ++i)
            if (r[i] != identity[i]) return false;
        btVector3 gMin, gMax, oMin, oMax;
        g.getCollisionShape()->getAabb(g.getWorldTransform(), gMin, gMax);
        o.getCollisionShape()->getAabb(o.getWorldTransform(), oMin, oMax);
        return gMin.x() <= oMin.x() && gMin.y() <= oMin.y() && gMin.z() <= oMin.z() && oMax.x() <= gMax.x() &&
               oMax.y() <= gMax.y() && oMax.z() <= gMax.z();
    }
    bool touching(btCollisionObject* a, btCollisionObject* b) {
        CollectCallback cb;
        cb.self = a;
        world.contactPairTest(a, b, cb);
        return !cb.hits.empty();
    }
    std::map<PairKey, Pair> findTriggerPairs() {
        std::map<PairKey, Pair> now;
        for (auto& gp : colliders) {
            ColliderRec* g = gp.get();
            if (!g->ghost) continue;
            int n = g->ghost->getNumOverlappingObjects();
            for (int i = 0; i < n; ++i) {
                btCollisionObject* o = g->ghost->getOverlappingObject(i);
                int kind = o->getUserIndex();
                if (kind == kKindGhost) {
                    auto* oc = static_cast<ColliderRec*>(o->getUserPointer());
                    if (oc->id < g->id) continue;  // the pair is seen from both ghosts
                    if (!g->body && !oc->body) continue;
                    if (g->body && g->body == oc->body) continue;
                    if (touching(g->ghost.get(), o)) now[keyOf(g, oc)] = {g, oc};
                } else if (kind == kKindStatic) {
                    if (!g->body) continue;
                    auto* oc = static_cast<ColliderRec*>(o->getUserPointer());
                    if (touching(g->ghost.get(), o)) now[keyOf(g, oc)] = {g, oc};
                } else if (kind == kKindBody) {
                    auto* b = static_cast<BodyRec*>(o->getUserPointer());
                    if (b == g->body) continue;
                    if (insideUnturnedBox(*g->ghost, *o)) {
                        // Wholly inside: every solid part touches, as the exact test would find.
                        for (ColliderRec* oc : b->colliders)
                            if (oc != g && !oc->trigger) now[keyOf(g, oc)] = {g, oc};
                        continue;
                    }
                    CollectCallback cb;
                    cb.self = g->ghost.get();
                    world.contactPairTest(g->ghost.get(), o, cb);
                    for (ColliderRec* oc : cb.hits)
                        if (oc != g && !oc->trigger && oc->body == b) now[keyOf(g, oc)] = {g, oc};
                }
            }
        }
        return now;
    }
    void findSolidPairs() {
        touchingNow.clear();
        manifoldsAlive.clear();
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            int ka = a->getUserIndex(), kb = b->getUserIndex();
            if ((ka != kKindStatic && ka != kKindBody) || (kb != kKindStatic && kb != kKindBody)) continue;
            bool dynA = ka == kKindBody && !static_cast<BodyRec*>(a->getUserPointer())->kinematic();
            bool dynB = kb == kKindBody && !static_cast<BodyRec*>(b->getUserPointer())->kinematic();
            if (!dynA && !dynB) continue;
            if (m->getNumContacts() > 0) manifoldsAlive.push_back(ordered(a, b));
            for (int p = 0; p < m->getNumContacts(); ++p) {
                const btManifoldPoint& pt = m->getContactPoint(p);
                if (pt.getDistance() > 0) continue;
                ColliderRec* ca = resolve(a, pt.m_partId0, pt.m_index0);
                ColliderRec* cb = resolve(b, pt.m_partId1, pt.m_index1);
                if (!ca || !cb || ca == cb || (ca->body && ca->body == cb->body)) continue;
                touchingNow.push_back({keyOf(ca, cb), {ca, cb}});
            }
        }
        // One entry a pair, the last one met (as assigning into a map would keep).
        std::stable_sort(touchingNow.begin(), touchingNow.end(), [](auto& x, auto& y) { return x.first < y.first; });
        size_t kept = 0;
        for (size_t i = 0; i < touchingNow.size(); ++i) {
            if (i + 1 < touchingNow.size() && !(touchingNow[i].first < touchingNow[i + 1].first)) continue;
            touchingNow[kept++] = touchingNow[i];
        }
        touchingNow.resize(kept);
        std::sort(manifoldsAlive.begin(), manifoldsAlive.end());
        manifoldsAlive.erase(std::unique(manifoldsAlive.begin(), manifoldsAlive.end()), manifoldsAlive.end());
    }
    std::vector<Event> detect() {
        std::vector<Event> events;
        auto mk = [](EventType t, const Pair& p) {
            return Event{t, Ref<Collider>(p.a->comp), Ref<Collider>(p.b->comp), p.a->serial, p.b->serial};
        };
        auto now = findTriggerPairs();
        for (auto& [k, p] : triggerPairs)
            if (!now.count(k)) events.push_back(mk(EventType::TriggerExit, p));
        for (auto& [k, p] : now) {
            if (!triggerPairs.count(k)) events.push_back(mk(EventType::TriggerEnter, p));
            events.push_back(mk(EventType::TriggerStay, p));
        }
        triggerPairs = std::move(now);

        findSolidPairs();
        for (auto& [k, p] : touchingNow)
            if (!solidPairs.count(k)) events.push_back(mk(EventType::CollisionEnter, p));
        auto touching = [&](const PairKey& k) {
            auto it = std::lower_bound(touchingNow.begin(), touchingNow.end(), k,
                                       [](const auto& e, const PairKey& key) { return e.first < key; });
            return it != touchingNow.end() && !(k < it->first);
        };
        for (auto it = solidPairs.begin(); it != solidPairs.end();) {
            const void* oa = it->second.a->object();
            const void* ob = it->second.b->object();
            bool keep = touching(it->first) ||
                        std::binary_search(manifoldsAlive.begin(), manifoldsAlive.end(), ordered(oa, ob));
            it = keep ? std::next(it) : solidPairs.erase(it);
        }
        for (auto& [k, p] : touchingNow) solidPairs[k] = p;
        return events;
    }

    static bool live(const Ref<Collider>& r, uint64_t serial) {
        Collider* c = r.get();
        return c && c->rec_ && c->rec_->serial == serial && !leaving(*c);
    }
    // Whether a component on the collider's object, or on its body's, takes stays at all.
    static bool hearsStay(const Collider& self) {
        auto any = [](const GameObject* o) {
            for (auto& c : o->components())
                if (c->stepsPresent() & Component::kTriggerStay) return true;
            return false;
        };
        const BodyRec* b = self.rec_->body;
        return any(self.ownerObject()) || (b && b->obj != self.ownerObject() && any(b->obj));
    }
    void deliver(const Event& ev, bool aHears) {
        const Ref<Collider>& self = aHears ? ev.a : ev.b;
        const Ref<Collider>& other = aHears ? ev.b : ev.a;
        auto valid = [&] { return live(ev.a, ev.sa) && live(ev.b, ev.sb); };
        if (!valid()) return;
        if (ev.type == EventType::TriggerStay && !hearsStay(*self.get())) return;
        std::vector<Ref<GameObject>> listeners{Ref<GameObject>(self->ownerObject())};
        if (BodyRec* b = self->rec_->body; b && b->obj != self->ownerObject()) listeners.emplace_back(b->obj);
        for (auto& lo : listeners) {
            GameObject* o = lo.get();
            if (!o) continue;
            std::vector<Ref<Component>> comps;
            for (auto& c : o->components()) comps.emplace_back(c.get());
            for (auto& rc : comps) {
                if (!valid()) return;
                Component* c = rc.get();
                if (!c || !c->isActiveAndEnabled()) continue;
                Collider& oc = *other.get();
                switch (ev.type) {
                case EventType::TriggerEnter: c->onTriggerEnter(oc); break;
                case EventType::TriggerStay: c->onTriggerStay(oc); break;
                case EventType::TriggerExit: c->onTriggerExit(oc); break;
                case EventType::CollisionEnter: c->onCollisionEnter(oc); break;
                }
            }
        }
    }

    // ---- queries -----------------------------------------------------------------------
    struct RayCallback : btCollisionWorld::RayResultCallback {
        const Impl* impl = nullptr;
        btVector3 from, to, point, normal;
        const btCollisionObject* ignore = nullptr;
        bool triggers = false;
        ColliderRec* hit = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!RayResultCallback::needsCollision(proxy)) return false;
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == ignore) return false;
            return triggers || o->getUserIndex() != kKindGhost;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            const btCollisionObject* o = r.m_collisionObject;
            ColliderRec* c = nullptr;
            if (o->getUserIndex() == kKindGhost) c = static_cast<ColliderRec*>(o->getUserPointer());
            else {
                // Compound children report their child index as the "triangle" of the shape info.
                int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : 0;
                int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                c = impl->resolve(o, part, idx);
            }
            if (!c || leaving(*c->comp)) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = o;
            hit = c;
            normal = normalInWorld ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            point.setInterpolate3(from, to, r.m_hitFraction);
            return r.m_hitFraction;
        }
    };
    void ray(RayCallback& cb) {
        cb.impl = this;
        cb.m_collisionFilterGroup = kQuery;
        world.rayTest(cb.from, cb.to, cb);
    }
};

// ---- step trace ------------------------------------------------------------------------------
namespace {
std::FILE* gTrace = nullptr;
int gTraceDetail = 1;

uint64_t fnv(uint64_t h, const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

void traceBodies(const char* when, int64_t step, const std::vector<std::unique_ptr<BodyRec>>& bodies) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const auto& b : bodies) {
        if (!b->inWorld) continue;
        const btRigidBody& r = *b->body;
        const btTransform& t = r.getWorldTransform();
        const btMatrix3x3& m = t.getBasis();
        float v[18] = {t.getOrigin().x(),
                       t.getOrigin().y(),
                       t.getOrigin().z(),
                       m[0].x(),
                       m[0].y(),
                       m[0].z(),
                       m[1].x(),
                       m[1].y(),
                       m[1].z(),
                       m[2].x(),
                       m[2].y(),
                       m[2].z(),
                       r.getLinearVelocity().x(),
                       r.getLinearVelocity().y(),
                       r.getLinearVelocity().z(),
                       r.getAngularVelocity().x(),
                       r.getAngularVelocity().y(),
                       r.getAngularVelocity().z()};
        h = fnv(h, &b->id, sizeof b->id);
        h = fnv(h, v, sizeof v);
        if (gTraceDetail >= 2) {
            std::fprintf(gTrace, "  %s %lld body %llu", when, static_cast<long long>(step),
                         static_cast<unsigned long long>(b->id));
            for (float x : v) std::fprintf(gTrace, " %a", x);
            std::fputc('\n', gTrace);
        }
    }
    std::fprintf(gTrace, "%s %lld %016llx\n", when, static_cast<long long>(step), static_cast<unsigned long long>(h));
}
}  // namespace

void Physics::traceTo(std::FILE* out, int detail) {
    gTrace = out;
    gTraceDetail = detail;
}

// ---- Physics ----------------------------------------------------------------------------------
Physics::Physics(Engine& e) : engine_(e), impl_(std::make_unique<Impl>(e)) {}
Physics::~Physics() = default;

void Physics::run(Phase p, const Time& t) {
    if (p != Phase::Physics) return;
    Impl& I = *impl_;
    float dt = t.fixedDeltaTime;
    // Which body a collider belongs to changes only with the hierarchy; adding or removing a
    // body or collider binds at once.
    if (I.boundHierarchy != engine_.hierarchyEpoch()) {
        I.rebindAll();
        I.boundHierarchy = engine_.hierarchyEpoch();
    }
    I.syncFromObjects();
    for (auto& b : I.bodies) Impl::damp(*b, dt);
    if (gTrace) traceBodies("in", steps_, I.bodies);
    I.world.stepSimulation(dt, 1, dt);
    if (gTrace) traceBodies("out", steps_, I.bodies);
    ++steps_;
    // A sleeping body has not moved: its object keeps the pose it was last given.
    I.sleepers = 0;
    for (auto& b : I.bodies) {
        if (b->kinematic() || !b->inWorld) continue;
        if (!b->body->isActive()) {
            ++I.sleepers;
            continue;
        }
        Impl::keepSettling(*b);
        btTransform obj = b->body->getWorldTransform() * b->com.inverse();
        b->obj->setWorldPoseFromPhysics(sv(obj.getOrigin()), sq(obj.getRotation()));
    }
    // Triggers are judged where everything stands after the step.
    // Only the simulated bodies moved in the step; the sync puts what they carry. The broadphase
    // pairs a moved proxy at once, so a full pass (which would refresh every resting object's
    // bounds and churn its tree) is not needed; pairs that came apart are dropped at the next
    // step's pass, and trigger contact is judged exactly below.
    I.syncFromObjects();
    for (auto& b : I.bodies)
        if (!b->kinematic() && b->inWorld && b->body->isActive()) I.updateAabb(b->body.get());
    std::vector<Event> events = I.detect();
    for (const Event& ev : events) {
        I.deliver(ev, true);
        I.deliver(ev, false);
    }
}

void Physics::objectRemoved(GameObject& o) {
    // Components heard onDisable already; this only catches records that outlived them.
    Impl& I = *impl_;
    if (!I.owners.count(&o)) return;
    std::vector<Collider*> cs;
    for (auto& c : I.colliders)
        if (c->obj == &o) cs.push_back(c->comp);
    for (Collider* c : cs) removeCollider(*c);
    std::vector<Rigidbody*> bs;
    for (auto& b : I.bodies)
        if (b->obj == &o) bs.push_back(b->comp);
    for (Rigidbody* b : bs) removeBody(*b);
}

void Physics::transformWritten(GameObject& o) {
    Impl& I = *impl_;
    if (o.childCount() == 0 && !I.owners.count(&o)) return;
    // Only the written object's own subtree can have moved: walk it, not every record, so a
    // thousand cars each moving themselves stay a thousand small updates. An object that holds a
    // record is mirrored by this module; the others are passed over without a look-up.
    const uint64_t write = ++I.writes;
    std::vector<GameObject*> owning;
    std::vector<GameObject*> todo{&o};
    while (!todo.empty()) {
        GameObject* x = todo.back();
        todo.pop_back();
        if (x->poseMirrored() && I.owners.count(x)) owning.push_back(x);
        for (int i = x->childCount() - 1; i >= 0; --i) todo.push_back(x->child(i));
    }
    // Bodies first, then the colliders, which are placed relative to their bodies; a teleported
    // body has placed its own.
    for (GameObject* x : owning)
        for (auto& comp : x->components())
            if (auto* rb = componentAs<Rigidbody>(comp.get()); rb && rb->rec_ && rb->rec_->obj == x) {
                I.teleport(*rb->rec_);
                rb->rec_->teleportedIn = write;
            }
    for (GameObject* x : owning)
        for (auto& comp : x->components())
            if (auto* c = componentAs<Collider>(comp.get());
                c && c->rec_ && !(c->rec_->body && c->rec_->body->teleportedIn == write))
                I.place(*c->rec_);
}

void Physics::addBody(Rigidbody& rb) {
    Impl& I = *impl_;
    if (rb.rec_) return;
    auto r = std::make_unique<BodyRec>();
    r->comp = &rb;
    r->obj = &rb.gameObject();
    r->id = I.nextId++;
    r->com = btTransform(btQuaternion::getIdentity(), bt(rb.centerOfMass_));
    r->compound = std::make_unique<btCompoundShape>(true, 0);
    r->placeholder = std::make_unique<btEmptyShape>();
    r->motion = std::make_unique<btDefaultMotionState>(I.bodyWorldFromObject(*r));
    btRigidBody::btRigidBodyConstructionInfo ci(0, r->motion.get(), r->compound.get());
    r->body = std::make_unique<btRigidBody>(ci);
    r->body->setUserIndex(kKindBody);
    r->body->setUserPointer(r.get());
    BodyRec* raw = r.get();
    rb.rec_ = raw;
    I.bodyByObject[raw->obj] = raw;
    I.addOwner(raw->obj);
    I.bodies.push_back(std::move(r));
    I.refreshBody(*raw);
    if (!rb.kinematic_) {
        raw->body->setLinearVelocity(bt(rb.heldVelocity_));
        raw->body->setAngularVelocity(bt(rb.heldAngularVelocity_));
        Impl::settle(*raw);
    }
    I.rebindUnder(*raw->obj);
}

void Physics::removeBody(Rigidbody& rb) {
    Impl& I = *impl_;
    BodyRec* r = rb.rec_;
    if (!r) return;
    rb.heldVelocity_ = sv(r->body->getLinearVelocity());
    rb.heldAngularVelocity_ = sv(r->body->getAngularVelocity());
    if (r->inWorld) {
        I.wakeAround(r->body.get());
        I.world.removeRigidBody(r->body.get());
    }
    r->inWorld = false;
    I.bodyByObject.erase(r->obj);
    I.dropOwner(r->obj);
    std::vector<ColliderRec*> carried = r->colliders;
    for (ColliderRec* c : carried) {
        I.removeFromWorld(*c);
        c->body = nullptr;  // the compound goes with the record; they are attached anew below
    }
    r->colliders.clear();
    rb.rec_ = nullptr;
    I.bodies.erase(std::remove_if(I.bodies.begin(), I.bodies.end(), [r](auto& b) { return b.get() == r; }),
                   I.bodies.end());
    I.rebind(std::move(carried));  // only what the body carried has lost its body
}

void Physics::addCollider(Collider& c) {
    Impl& I = *impl_;
    if (c.rec_) return;
    auto r = std::make_unique<ColliderRec>();
    r->comp = &c;
    r->obj = &c.gameObject();
    r->id = I.nextId++;
    r->serial = I.nextSerial++;
    ColliderRec* raw = r.get();
    c.rec_ = raw;
    I.addOwner(raw->obj);
    I.colliders.push_back(std::move(r));
    I.attach(*raw, I.nearestBody(raw->obj));
}

void Physics::removeCollider(Collider& c) {
    Impl& I = *impl_;
    ColliderRec* r = c.rec_;
    if (!r) return;
    I.detach(*r);
    I.dropPairsOf(r);
    I.dropOwner(r->obj);
    c.rec_ = nullptr;
    I.colliders.erase(std::remove_if(I.colliders.begin(), I.colliders.end(), [r](auto& x) { return x.get() == r; }),
                      I.colliders.end());
}

void Physics::rebuildCollider(Collider& c) {
    Impl& I = *impl_;
    ColliderRec* r = c.rec_;
    if (!r) return;
    bool kindChanged = r->trigger != c.isTrigger();
    BodyRec* b = r->body;
    I.detach(*r);
    if (kindChanged) I.dropPairsOf(r);  // a trigger turned solid is a new thing to meet
    I.attach(*r, b ? b : I.nearestBody(r->obj));
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, bool includeTriggers) {
    Impl& I = *impl_;
    I.syncFromObjects();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
    CollectCallback cb;
    cb.self = &probe;
    cb.m_collisionFilterGroup = kQuery;
    I.world.contactTest(&probe, cb);
    std::sort(cb.hits.begin(), cb.hits.end(), [](ColliderRec* a, ColliderRec* b) { return a->id < b->id; });
    std::vector<Collider*> out;
    for (ColliderRec* c : cb.hits)
        if ((includeTriggers || !c->trigger) && !leaving(*c->comp)) out.push_back(c->comp);
    return out;
}

RaycastHit Physics::raycast(const Vec3& origin, const Vec3& dir, float maxDist, bool hitTriggers) {
    Impl& I = *impl_;
    RaycastHit out;
    Vec3 d = dir.normalized();
    if (d == Vec3{} || !(maxDist > 0)) return out;
    I.syncFromObjects();
    Impl::RayCallback cb;
    cb.from = bt(origin);
    cb.to = bt(origin + d * maxDist);
    cb.triggers = hitTriggers;
    I.ray(cb);
    if (!cb.hit) return out;
    out.collider = cb.hit->comp;
    out.point = sv(cb.point);
    out.normal = sv(cb.normal.normalized());
    out.distance = cb.m_closestHitFraction * maxDist;
    return out;
}

namespace {
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* ignore = nullptr;
    int part = 0, index = -1;  // of the closest hit, to find a compound's child collider
    SweepCallback(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : 0;
        index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != ignore && o->getUserIndex() != kKindGhost && !isTriangleMesh(*o);
    }
    static bool isTriangleMesh(const btCollisionObject& o) {
        return o.getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
    }
};

// Where a sphere of radius r whose centre moves from a to a + d first touches a triangle, as a
// share of the move, with the touching point and the normal pointing back at the sphere; false
// when it does not touch within the move or already touches at its start. Exact: the centre's
// path against the triangle grown by r (two faces, three edge cylinders, three corner spheres).
// Bullet sweeps a sphere against a mesh with a general convex cast per triangle, which costs
// tens of microseconds for a camera probe along a wall.
struct SphereHit {
    float t = 2;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
};
bool rayHitsSphere(const btVector3& a, const btVector3& d, const btVector3& c, float r, float& t) {
    const btVector3 m = a - c;
    const float b = m.dot(d), cc = m.length2() - r * r, dd = d.length2();
    if (cc <= 0 || b >= 0 || dd <= 0) return false;
    const float disc = b * b - dd * cc;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / dd;
    return true;
}
bool rayHitsCylinder(const btVector3& a, const btVector3& d, const btVector3& e0, const btVector3& e1, float r,
                     float& t, float& along) {
    const btVector3 ab = e1 - e0;
    const float ab2 = ab.length2();
    if (ab2 <= 1e-12f) return false;
    const btVector3 ao = a - e0;
    const btVector3 dp = d - ab * (d.dot(ab) / ab2);
    const btVector3 op = ao - ab * (ao.dot(ab) / ab2);
    const float A = dp.length2(), B = 2 * dp.dot(op), C = op.length2() - r * r;
    if (A <= 1e-12f || C <= 0) return false;  // moving along it (the corners decide) or touching already
    const float disc = B * B - 4 * A * C;
    if (disc < 0) return false;
    t = (-B - std::sqrt(disc)) / (2 * A);
    if (t < 0) return false;
    along = (ao + d * t).dot(ab) / ab2;
    return along >= 0 && along <= 1;
}
void sweepSphereTriangle(const btVector3& a, const btVector3& d, float r, const btVector3* v, SphereHit& best) {
    auto consider = [&](float t, const btVector3& point, const btVector3& normal) {
        if (t >= 0 && t <= 1 && t < best.t) {
            best.t = t;
            best.point = point;
            best.normal = normal;
        }
    };
    btVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
    const float area2 = n.length();
    if (area2 > 1e-12f) {
        n /= area2;
        float dist = (a - v[0]).dot(n);
        if (dist < 0) {
            n = -n;
            dist = -dist;
        }
        const float closing = d.dot(n);
        if (dist > r && closing < 0) {
            const float t = (r - dist) / closing;
            const btVector3 q = a + d * t - n * r;  // where the sphere meets the plane
            // Inside the triangle: the same side of each edge as the normal.
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) inside = (v[(i + 1) % 3] - v[i]).cross(q - v[i]).dot(n) >= 0;
            if (inside) consider(t, q, n);
        }
    }
    for (int i = 0; i < 3; ++i) {
        float t, along;
        const btVector3& e0 = v[i];
        const btVector3& e1 = v[(i + 1) % 3];
        if (rayHitsCylinder(a, d, e0, e1, r, t, along)) {
            const btVector3 q = e0 + (e1 - e0) * along;
            consider(t, q, (a + d * t - q) / r);
        }
        if (rayHitsSphere(a, d, e0, r, t)) consider(t, e0, (a + d * t - e0) / r);
    }
}
struct MeshSweep : btTriangleCallback {
    btVector3 from, move;
    float radius = 0;
    SphereHit hit;
    void processTriangle(btVector3* triangle, int, int) override {
        sweepSphereTriangle(from, move, radius, triangle, hit);
    }
};
struct Gather : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*> meshes;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == kKindStatic && SweepCallback::isTriangleMesh(*o)) meshes.push_back(o);
        return true;
    }
};
}  // namespace

RaycastHit Physics::sphereCast(const Vec3& origin, float radius, const Vec3& dir, float maxDist,
                               const Rigidbody* ignore) {
    Impl& I = *impl_;
    RaycastHit out;
    Vec3 d = dir.normalized();
    if (d == Vec3{} || !(maxDist > 0) || !(radius > 0)) return out;
    I.syncFromObjects();
    const btRigidBody* skip = ignore ? physics_internal::body(*ignore) : nullptr;
    btSphereShape sphere(radius);
    // Starting inside something: a sweep never reports that, an overlap test does.
    {
        btCollisionObject probe;
        probe.setCollisionShape(&sphere);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(origin)));
        CollectCallback cb;
        cb.self = &probe;
        cb.m_collisionFilterGroup = kQuery;
        I.world.contactTest(&probe, cb);
        std::sort(cb.hits.begin(), cb.hits.end(), [](ColliderRec* a, ColliderRec* b) { return a->id < b->id; });
        for (ColliderRec* c : cb.hits) {
            if (c->trigger || leaving(*c->comp)) continue;
            const Rigidbody* owner = c->comp->attachedRigidbody();
            if (ignore && owner == ignore) continue;
            out.collider = c->comp;
            out.point = origin;
            out.normal = -d;
            out.distance = 0;
            return out;
        }
    }
    const btVector3 from = bt(origin), to = bt(origin + d * maxDist);
    SweepCallback cb(from, to);
    cb.ignore = skip;
    cb.m_collisionFilterGroup = kQuery;
    I.world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                            btTransform(btQuaternion::getIdentity(), to), cb);
    // Static triangle meshes, which the sweep above leaves out.
    Gather near;
    const btVector3 pad(radius, radius, radius);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    I.broadphase.aabbTest(lo - pad, hi + pad, near);
    const btCollisionObject* meshHit = nullptr;
    SphereHit best;
    for (const btCollisionObject* o : near.meshes) {
        const btTransform toLocal = o->getWorldTransform().inverse();
        MeshSweep m;
        m.from = toLocal(from);
        m.move = toLocal(to) - m.from;
        m.radius = radius;
        m.hit.t = std::min(best.t, cb.hasHit() ? cb.m_closestHitFraction : 2.0f);
        const float before = m.hit.t;
        auto* rec = static_cast<ColliderRec*>(o->getUserPointer());
        static_cast<btBvhTriangleMeshShape*>(rec->shape.get())->performConvexcast(&m, m.from, toLocal(to), -pad, pad);
        if (m.hit.t < before) {
            best.t = m.hit.t;
            best.point = o->getWorldTransform()(m.hit.point);
            best.normal = o->getWorldTransform().getBasis() * m.hit.normal;
            meshHit = o;
        }
    }
    const auto hit = [&](ColliderRec* c, const btVector3& point, const btVector3& normal, btScalar fraction) {
        if (!c) return out;
        out.collider = c->comp;
        out.point = sv(point);
        out.normal = sv(normal.normalized());
        out.distance = fraction * maxDist;
        return out;
    };
    if (meshHit) return hit(I.resolve(meshHit, 0, -1), best.point, best.normal, best.t);
    if (!cb.hasHit()) return out;
    return hit(I.resolve(cb.m_hitCollisionObject, cb.part, cb.index), cb.m_hitPointWorld, cb.m_hitNormalWorld,
               cb.m_closestHitFraction);
}

Vec3 Physics::gravity() const { return sv(impl_->world.getGravity()); }
void Physics::prepareMeshes(const std::vector<GameObject*>& roots) {
    auto& prepared = impl_->prepared;
    prepared.clear();
    for (GameObject* root : roots) {
        if (!root) continue;
        for (MeshCollider* m : root->getComponentsInChildren<MeshCollider>(true)) {
            if (m->convex() || m->inPhysics() || m->gameObject().getComponentInParent<Rigidbody>()) continue;
            Impl::PreparedMesh p;
            Impl::meshArrays(*m, p.verts, p.tris);
            if (p.tris.empty()) continue;
            p.iface = Impl::triangleArray(p.verts, p.tris);
            p.shape = Impl::triangleMesh(p.iface.get(), absScale(m->gameObject()));
            prepared[m] = std::move(p);
        }
    }
}

void Physics::setGravity(const Vec3& g) {
    impl_->world.setGravity(bt(g));
    for (auto& b : impl_->bodies)
        if (b->comp->useGravity_ && !b->kinematic()) {
            b->body->setGravity(bt(g));
            b->body->activate(true);
        }
}
int Physics::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int Physics::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }

// ---- Rigidbody --------------------------------------------------------------------------------
namespace {
Physics* physicsOf(const Component& c) {
    Engine* e = c.ownerObject() ? &c.engine() : nullptr;
    return e ? e->moduleIfPresent<Physics>() : nullptr;
}
}  // namespace

Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass_(o.mass_),
      kinematic_(o.kinematic_),
      useGravity_(o.useGravity_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      centerOfMass_(o.centerOfMass_) {}

Rigidbody::~Rigidbody() {
    if (rec_)
        if (Physics* p = physicsOf(*this)) p->removeBody(*this);
}

void Rigidbody::onEnable() { engine().module<Physics>().addBody(*this); }
void Rigidbody::onDisable() {
    if (Physics* p = physicsOf(*this)) p->removeBody(*this);
}

void Rigidbody::setMass(float m) {
    mass_ = m;
    if (rec_) physicsOf(*this)->impl().refreshBody(*rec_);
}

void Rigidbody::setKinematic(bool on) {
    if (kinematic_ == on) return;
    kinematic_ = on;
    if (!rec_) return;
    Physics::Impl& I = physicsOf(*this)->impl();
    btRigidBody* b = rec_->body.get();
    // Both ways the body starts at rest where its object stands: a frozen vehicle moved by code
    // must not fly off with the speed of that move.
    btTransform t = I.bodyWorldFromObject(*rec_);
    rec_->motion->setWorldTransform(t);
    b->setWorldTransform(t);
    b->setInterpolationWorldTransform(t);
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    b->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    b->clearForces();
    I.refreshBody(*rec_);
    b->activate(true);
}

void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    if (rec_) physicsOf(*this)->impl().refreshBody(*rec_);
}

void Rigidbody::setDrag(float linear, float angular) {
    drag_ = linear;
    angularDrag_ = angular;
    if (rec_) physicsOf(*this)->impl().refreshBody(*rec_);
}

void Rigidbody::setCenterOfMass(const Vec3& local) {
    centerOfMass_ = local;
    if (!rec_) return;
    Physics::Impl& I = physicsOf(*this)->impl();
    rec_->com = btTransform(btQuaternion::getIdentity(), bt(local));
    I.teleport(*rec_);
    for (ColliderRec* c : rec_->colliders) I.place(*c);
    rec_->compound->recalculateLocalAabb();
    I.refreshBody(*rec_);
}

bool Rigidbody::isSleeping() const { return rec_ && !kinematic_ && rec_->inWorld && !rec_->body->isActive(); }

Vec3 Rigidbody::velocity() const { return rec_ ? sv(rec_->body->getLinearVelocity()) : heldVelocity_; }
void Rigidbody::setVelocity(const Vec3& v) {
    if (!rec_) {
        heldVelocity_ = v;
        return;
    }
    if (kinematic_) return;
    rec_->body->setLinearVelocity(bt(v));
    rec_->body->activate(true);
}
Vec3 Rigidbody::angularVelocity() const { return rec_ ? sv(rec_->body->getAngularVelocity()) : heldAngularVelocity_; }
void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (!rec_) {
        heldAngularVelocity_ = w;
        return;
    }
    if (kinematic_) return;
    rec_->body->setAngularVelocity(bt(w));
    rec_->body->activate(true);
}
void Rigidbody::resetVelocities() {
    heldVelocity_ = {};
    heldAngularVelocity_ = {};
    if (!rec_) return;
    rec_->body->setLinearVelocity(btVector3(0, 0, 0));
    rec_->body->setAngularVelocity(btVector3(0, 0, 0));
}

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
    if (!rec_ || kinematic_) return;
    btRigidBody* b = rec_->body.get();
    switch (mode) {
    case ForceMode::Force: b->applyCentralForce(bt(f)); break;
    case ForceMode::Acceleration: b->applyCentralForce(bt(f) * std::max(mass_, 1e-4f)); break;
    case ForceMode::Impulse: b->applyCentralImpulse(bt(f)); break;
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + bt(f)); break;
    }
    b->activate(true);
}

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
    if (!rec_ || kinematic_) return;
    btRigidBody* b = rec_->body.get();
    btVector3 v = bt(t);
    switch (mode) {
    case ForceMode::Force: b->applyTorque(v); break;
    case ForceMode::Acceleration: {
        btVector3 inv = b->getInvInertiaDiagLocal();
        btVector3 inertia(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0, inv.z() > 0 ? 1 / inv.z() : 0);
        const btMatrix3x3& r = b->getWorldTransform().getBasis();
        b->applyTorque(r * (inertia * (r.transpose() * v)));
        break;
    }
    case ForceMode::Impulse: b->applyTorqueImpulse(v); break;
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + v); break;
    }
    b->activate(true);
}

// ---- Collider ---------------------------------------------------------------------------------
Collider::Collider(const Collider& o) : Component(o), trigger_(o.trigger_), center_(o.center_) {}

Collider::~Collider() {
    if (rec_)
        if (Physics* p = physicsOf(*this)) p->removeCollider(*this);
}

void Collider::onEnable() { engine().module<Physics>().addCollider(*this); }
void Collider::onDisable() {
    if (Physics* p = physicsOf(*this)) p->removeCollider(*this);
}

void Collider::shapeChanged() {
    if (rec_)
        if (Physics* p = physicsOf(*this)) p->rebuildCollider(*this);
}

void Collider::setTrigger(bool on) {
    if (trigger_ == on) return;
    trigger_ = on;
    shapeChanged();
}

void Collider::setCenter(const Vec3& c) {
    center_ = c;
    if (rec_)
        if (Physics* p = physicsOf(*this)) p->impl().place(*rec_);
}

Rigidbody* Collider::attachedRigidbody() const { return rec_ && rec_->body ? rec_->body->comp : nullptr; }

void BoxCollider::setSize(const Vec3& s) {
    size_ = s;
    shapeChanged();
}
void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    shapeChanged();
}
void MeshCollider::setConvex(bool on) {
    convex_ = on;
    shapeChanged();
}

// ---- internal ---------------------------------------------------------------------------------
namespace physics_detail {
struct Access {
    static BodyRec* rec(const Rigidbody& rb) { return rb.rec_; }
};
}  // namespace physics_detail

namespace physics_internal {
btDiscreteDynamicsWorld* world(Physics& p) { return &p.impl().world; }
btRigidBody* body(const Rigidbody& rb) {
    BodyRec* r = physics_detail::Access::rec(rb);
    return r ? r->body.get() : nullptr;
}
const btRigidBody* rayTestSolid(Physics& p, const btVector3& from, const btVector3& to, const btCollisionObject* ignore,
                                btVector3& hitPoint, btVector3& hitNormal, btScalar& fraction) {
    Physics::Impl::RayCallback cb;
    cb.from = from;
    cb.to = to;
    cb.ignore = ignore;
    p.impl().ray(cb);
    if (!cb.hit) return nullptr;
    hitPoint = cb.point;
    hitNormal = cb.normal.normalized();
    fraction = cb.m_closestHitFraction;
    return btRigidBody::upcast(cb.m_collisionObject);
}
}  // namespace physics_internal

}  // namespace sw
