/*
 * Keeps the scene tree: numbered slots behind handles, components' enabled state, parent links,
 * and cached world poses and activity. Only local transforms are stored as truth; a write marks
 * the cached world pose of the object and its subtree stale, and the next read recomputes it from
 * the top down. Writes then tell the engine, so modules such as physics can follow. Changes of
 * activity compare the in-hierarchy state before and after, and call the engine only when it
 * differs. Parents own their children and the engine owns the roots, so moving an object between
 * parents hands over its ownership.
 */
#include "platform/engine/object.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sw {

// ---- handle slots ---------------------------------------------------------------------------
detail::SlotTable detail::g_slots;

namespace {
using detail::Slot;
// One table for the process: handles are plain numbers, so a handle kept past its engine still
// reads empty instead of pointing at freed memory.
std::vector<Slot>& slots() {
    static std::vector<Slot> s;
    return s;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
}  // namespace

// Takes the most recently freed slot, or grows the table by one. The slot's generation is kept
// across reuse: if slot 5 was freed at generation 3, its next entity gets slot 5 at generation 4,
// so old handles do not match it.
Entity::Entity() {
    auto& s = slots();
    auto& f = freeSlots();
    if (!f.empty()) {
        slot_ = f.back();
        f.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(s.size());
        s.push_back({});
        // push_back may move the storage, so the published pointer and count are renewed after
        // each growth.
        detail::g_slots = {s.data(), static_cast<uint32_t>(s.size())};
    }
    s[slot_].entity = this;
    generation_ = s[slot_].generation;
}

// A copy is a new entity with its own slot, and assignment leaves the target's identity alone;
// sharing a slot would make both destructors free it.
Entity::Entity(const Entity&) : Entity() {}
Entity& Entity::operator=(const Entity&) { return *this; }

Entity::~Entity() {
    auto& s = slots();
    s[slot_].entity = nullptr;
    ++s[slot_].generation;  // every handle to this entity now reads empty
    freeSlots().push_back(slot_);
}

// ---- Component ------------------------------------------------------------------------------
Component::Component(const Component& o) : Entity(o), enabled_(o.enabled_) {}

int Component::newTypeSlot() {
    static std::atomic<int> next{0};
    return next++;
}

Engine& Component::engine() const { return owner_->engine(); }

const std::string& Component::name() const { return owner_->name; }

bool Component::isActiveAndEnabled() const {
    return owner_ && enabled_ && !removalPending_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before awake, or without an owner, only the flag is stored.
    if (!owner_ || !awoken_) return;
    Engine& e = engine();
    if (on && owner_->activeInHierarchy()) e.enableComponent(this);
    if (!on) e.disableComponent(this);
}

RoutineHandle Component::startRoutine(Routine r) { return engine().startRoutineFor(this, std::move(r)); }
// Id 0 means no routine, so stopping an empty or already cleared handle does nothing.
void Component::stopRoutine(RoutineHandle& h) {
    if (h.id) engine().stopRoutineId(h.id);
    h = {};
}
void Component::stopAllRoutines() { engine().stopRoutinesOf(this); }
bool Component::routineRunning(RoutineHandle h) const { return h.id && engine().routineAlive(h.id); }

// ---- GameObject -----------------------------------------------------------------------------
GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
    // Children first, then components; lifecycle callbacks ran before we got here.
    children_.clear();
    // components_ is declared after children_, so default destruction would take the components
    // first; the explicit clears reverse that.
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    // An inactive object answers 0 without asking its parent, so it may hold a fresh 0 below a
    // stale one. That stays right, because no ancestor can make it active.
    if (activeCache_ < 0) activeCache_ = active_ && (!parent_ || parent_->activeInHierarchy()) ? 1 : 0;
    return activeCache_ == 1;
}

void GameObject::markActiveStale() {
    if (activeCache_ < 0) return;
    activeCache_ = -1;
    for (auto& c : children_) c->markActiveStale();
}

// Stopping at a stale object is sound because refreshWorld() freshens the ancestors first: a fresh
// object has no stale ancestor, so everything below a stale one is already stale.
void GameObject::markWorldStale() {
    if (worldStale_) return;
    worldStale_ = true;
    ++poseVersion_;  // an already stale pose has not been read since its version moved on
    if (engine_) ++engine_->poseEpoch_;
    for (auto& c : children_) c->markWorldStale();
}

// The same arithmetic as walking the chain on every read, so cached and fresh poses agree bit for bit.
void GameObject::refreshWorld() const {
    if (!worldStale_) return;
    if (!parent_) {
        worldPos_ = localPos_;
        worldRot_ = localRot_;
        worldScale_ = localScale_;
    } else {
        parent_->refreshWorld();
        // Scale, then rotate, then move: under an unturned parent at x = 10 with scale 2, local x
        // = 1 lands at 12.
        worldPos_ = parent_->worldPos_ + parent_->worldRot_.rotate(scaleMul(parent_->worldScale_, localPos_));
        worldRot_ = (parent_->worldRot_ * localRot_).normalized();
        worldScale_ = scaleMul(parent_->worldScale_, localScale_);
    }
    worldStale_ = false;
}

// Switching on a child of an inactive parent stores the flag and runs nothing, since its
// in-hierarchy state stays off.
void GameObject::setActive(bool on) {
    if (active_ == on) return;
    bool wasActive = activeInHierarchy();
    active_ = on;
    markActiveStale();
    bool nowActive = activeInHierarchy();
    if (!engine_ || wasActive == nowActive) return;
    if (nowActive) engine_->runCreation(this);
    else engine_->runDeactivation(this);
}

GameObject* GameObject::child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

GameObject* GameObject::findChild(std::string_view childName) const {
    for (auto& c : children_)
        if (c->name == childName) return c.get();
    return nullptr;
}

int GameObject::siblingIndex() const {
    if (!parent_) {
        // A root is looked up through the engine, so an object with neither parent nor engine must
        // not call this.
        auto& r = engine_->roots();
        auto it = std::find(r.begin(), r.end(), this);
        return it == r.end() ? 0 : static_cast<int>(it - r.begin());
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return 0;
}

// The index is the final position, counted with this object taken out: in A B C D, moving A to 2
// leaves B C D, then gives B C A D. Roots are left where they are.
void GameObject::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    int cur = siblingIndex();
    index = std::clamp(index, 0, static_cast<int>(v.size()) - 1);
    // Ownership is taken out before the erase, which would otherwise destroy this object.
    auto mine = std::move(v[static_cast<size_t>(cur)]);
    v.erase(v.begin() + cur);
    v.insert(v.begin() + index, std::move(mine));
    if (engine_) ++engine_->structureEpoch_;
}

bool GameObject::isDescendantOf(const GameObject* ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

std::string GameObject::path() const {
    std::string p = name;
    for (const GameObject* o = parent_; o; o = o->parent_) p = o->name + "/" + p;
    return p;
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    if (newParent == this || (newParent && newParent->isDescendantOf(this))) {
        Log::error("setParent: an object cannot become its own descendant: " + name);
        return;
    }
    // World pose and activity are read while the old parent is still linked. The reads also
    // freshen both caches, so the stale marks below are not cut short at this object.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    bool wasActive = activeInHierarchy();
    // Owns the object while it is in neither list.
    std::unique_ptr<GameObject> self;
    if (parent_) {
        auto& v = parent_->children_;
        auto it = std::find_if(v.begin(), v.end(), [this](auto& c) { return c.get() == this; });
        self = std::move(*it);
        v.erase(it);
    } else {
        self = engine_->detachRoot(this);
    }
    parent_ = newParent;
    if (engine_) {
        ++engine_->hierarchyEpoch_;
        ++engine_->structureEpoch_;
    }
    if (newParent) newParent->children_.push_back(std::move(self));
    else engine_->addRoot(std::move(self));
    markActiveStale();
    markWorldStale();
    if (keepWorld) {
        Vec3 ps = newParent ? newParent->lossyScale() : Vec3::one();
        // Under a parent scale of about zero the world scale is used as it is; otherwise world 6
        // under parent 2 becomes local 3.
        auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
        // Written before the pose, because setPositionAndRotation() notifies the modules, which
        // may read the scale.
        localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
        setPositionAndRotation(wp, wr);
    } else {
        transformWritten();
    }
    // Checked last, so callbacks run with the new parent and pose in place.
    bool nowActive = activeInHierarchy();
    if (wasActive != nowActive) {
        if (nowActive) engine_->runCreation(this);
        else engine_->runDeactivation(this);
    }
}

// The owner is set and the component listed before the engine hears of it. The raw pointer stays
// good because moving the unique_ptr does not move the component.
void GameObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (engine_) engine_->componentAttached(raw);
}

Vec3 GameObject::localEulerAngles() const {
    if (eulerHintValid_) return eulerHint_;
    return localRot_.toEuler();
}

void GameObject::setLocalPosition(const Vec3& p) {
    localPos_ = p;
    transformWritten();
}

void GameObject::setLocalRotation(const Quat& q) {
    localRot_ = q.normalized();
    eulerHintValid_ = false;
    transformWritten();
}

// Keeps the written angles beside the rotation, as decomposition may return a different triple for
// the same turn. Writing a yaw of 370 reads back as 10.
void GameObject::setLocalEulerAngles(const Vec3& d) {
    eulerHint_ = {wrap360(d.x), wrap360(d.y), wrap360(d.z)};
    eulerHintValid_ = true;
    localRot_ = Quat::euler(d);
    transformWritten();
}

void GameObject::setLocalScale(const Vec3& s) {
    localScale_ = s;
    transformWritten();
}

Vec3 GameObject::position() const {
    refreshWorld();
    return worldPos_;
}

Quat GameObject::rotation() const {
    refreshWorld();
    return worldRot_;
}

Vec3 GameObject::lossyScale() const {
    refreshWorld();
    return worldScale_;
}

Vec3 GameObject::transformPoint(const Vec3& local) const {
    refreshWorld();
    return worldPos_ + worldRot_.rotate(scaleMul(worldScale_, local));
}

// Undoes transformPoint() in reverse order: move, rotation, scale. With the origin at x = 10 and
// scale 2, world 12 gives local 1. An axis scaled to about zero cannot be undone and yields 0.
Vec3 GameObject::inverseTransformPoint(const Vec3& world) const {
    Vec3 d = rotation().conjugate().rotate(world - position());
    Vec3 s = lossyScale();
    auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : 0.0f; };
    return {safeDiv(d.x, s.x), safeDiv(d.y, s.y), safeDiv(d.z, s.z)};
}

void GameObject::setPosition(const Vec3& p) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    transformWritten();
}

void GameObject::setRotation(const Quat& q) {
    // Solves parent * local = q for local. The conjugate serves as the inverse only because world
    // rotations are kept at unit length.
    localRot_ = parent_ ? (parent_->rotation().conjugate() * q).normalized() : q.normalized();
    eulerHintValid_ = false;
    transformWritten();
}

// Writes both parts before one notification; separate setters would make physics move the body
// twice, the first time to a half-written pose.
void GameObject::setPositionAndRotation(const Vec3& p, const Quat& q) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    localRot_ = parent_ ? (parent_->rotation().conjugate() * q).normalized() : q.normalized();
    eulerHintValid_ = false;
    transformWritten();
}

// Skips transformWritten(): physics would answer it by teleporting the body it has just simulated,
// resetting its sleep timer. The pose version still moves on, so colliders carried by child
// objects are found by the next sync.
void GameObject::setWorldPoseFromPhysics(const Vec3& p, const Quat& q) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    localRot_ = parent_ ? (parent_->rotation().conjugate() * q).normalized() : q.normalized();
    eulerHintValid_ = false;
    markWorldStale();
}

void GameObject::setLocalPoseFromPhysics(const Vec3& p, const Quat& q) {
    localPos_ = p;
    localRot_ = q.normalized();
    eulerHintValid_ = false;
    markWorldStale();
}

void GameObject::transformWritten() {
    // Marked stale first, so that modules reading the pose during the notification get the new
    // one.
    markWorldStale();
    // Only a mirrored object or one whose children may be mirrored needs the modules told.
    if (engine_ && (poseMirrors_ > 0 || !children_.empty())) engine_->notifyTransformWritten(*this);
}

void GameObject::destroy(float delay) {
    // An object that belongs to no engine is left untouched.
    if (engine_) engine_->destroy(this, delay);
}

}  // namespace sw
