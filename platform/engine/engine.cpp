// Sections: construction; objects; time and frames; routines; delayed calls; end of frame, scenes.
#include "platform/engine/engine.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <exception>

#include "platform/engine/clock.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/engine/uniform.h"

namespace sw {

namespace {
// The engine constructed last. The destructor clears it only if it still names the engine being
// destroyed.
Engine* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-9;  // sums of 1/60 land a hair either side of whole seconds
}  // namespace

// Owns the coroutine frame through `handle`. While `running` is set the body is on the call stack,
// so its frame must not be destroyed; a stop then only sets `stopRequested`. A finished record has
// a null handle and stays in routines_ until resumeRoutines sweeps it.
struct Engine::RoutineRec {
    uint64_t id = 0;
    Ref<Component> owner;
    const Component* ownerRaw = nullptr;  // identity only, for stopRoutinesOf on a dying component
    Routine::Handle handle;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
};

// `cancelled` also marks a call that has been made. Records are only flagged outside runInvokes,
// which erases them after its walk.
struct Engine::InvokeRec {
    Ref<Component> owner;
    const Component* ownerRaw = nullptr;
    std::string key;
    std::function<void()> fn;
    double due = 0;
    bool cancelled = false;
};

// One of the two handles is set, depending on what is to be removed. endOfFrame writes -1 into
// `due` once it has passed the removal on.
struct Engine::TimedRemoval {
    Ref<GameObject> object;
    Ref<Component> component;
    double due = 0;
};

void Routine::promise_type::unhandled_exception() noexcept {
    // Game logic throws nothing; an escaped exception is a bug we want to see at once.
    Log::error("routine: unhandled exception");
    std::terminate();
}

// A Routine owns its coroutine frame, so the old frame is destroyed before the other one is taken
// over, and the source is left empty.
Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

float Random::range(float lo, float hi) { return uniformFloat(gen_, lo, hi); }

int Random::range(int lo, int hiExclusive) { return uniformInt(gen_, lo, hiExclusive); }

// ---- construction ---------------------------------------------------------------------------
Engine::Engine(EngineConfig cfg) : cfg_(std::move(cfg)), mainThread_(std::this_thread::get_id()), random_(cfg_.seed) {
    Log::setEcho(cfg_.echoLog);
    store_ = cfg_.dataDir.empty() ? Store::inMemory() : Store::open(cfg_.dataDir);
    device_ = std::make_unique<Device>();
    clock_ = std::make_unique<Clock>();
    g_current = this;
}

Engine::~Engine() {
    // Tear the scene down through the normal removal path so components hear onDisable/onDestroy
    // while the modules still exist, then drop the modules.
    for (auto* r : std::vector<GameObject*>(rootView_)) destroy(r);
    // Removals still waiting for their time are brought forward, so what they name goes through
    // the same callbacks in the endOfFrame below.
    for (auto& t : timedRemovals_) {
        if (t->object) destroy(t->object.get());
        if (t->component) destroy(t->component.get());
    }
    timedRemovals_.clear();
    endOfFrame();
    pendingLoad_.clear();
    asyncLoad_.reset();
    // These frames have to go before modules_ is cleared: destroying one runs the destructors of
    // the routine's locals, which may still use a module.
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    invokes_.clear();
    modules_.clear();
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::current() {
    assert(g_current && "no engine");
    return *g_current;
}
Engine* Engine::currentOrNull() { return g_current; }

// Aborts rather than asserts, so the check also holds in builds where assert is compiled out.
void Engine::assertMainThread() const {
    if (std::this_thread::get_id() != mainThread_) {
        Log::error("engine used from a thread other than the main thread");
        std::abort();
    }
}

void Engine::replaceStore(std::unique_ptr<Store> s) { store_ = std::move(s); }

// ---- objects --------------------------------------------------------------------------------
void Engine::addRoot(std::unique_ptr<GameObject> o) {
    o->parent_ = nullptr;
    roots_.push_back(std::move(o));
    rebuildRootView();
}

// Hands ownership to the caller, or returns null when the object is not a root. Dropping the
// result destroys the object.
std::unique_ptr<GameObject> Engine::detachRoot(GameObject* o) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [o](auto& r) { return r.get() == o; });
    if (it == roots_.end()) return nullptr;
    auto out = std::move(*it);
    roots_.erase(it);
    rebuildRootView();
    return out;
}

// rootView_ mirrors roots_ as plain pointers in the same order. Each change to roots_ must be
// followed by this call, or searches and scene loads would walk stale pointers.
void Engine::rebuildRootView() {
    rootView_.clear();
    for (auto& r : roots_) rootView_.push_back(r.get());
}

GameObject* Engine::createObject(std::string name, GameObject* parent) {
    assertMainThread();
    auto o = std::make_unique<GameObject>(std::move(name));
    o->engine_ = this;
    ++structureEpoch_;
    GameObject* raw = o.get();
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(o));
    } else {
        addRoot(std::move(o));
    }
    // Inside a build scope the object waits here, and its components are awoken when the scope
    // closes.
    if (buildDepth_ > 0) heldCreation_.push_back(Ref<GameObject>(raw));
    return raw;
}

namespace {
// Points handles that name something inside the template at the copy's counterpart.
class RemapVisitor : public FieldVisitor {
public:
    explicit RemapVisitor(const std::unordered_map<uint32_t, Entity*>& m) : map_(m) {}
    void value(const char*, bool&) override {}
    void value(const char*, int&) override {}
    void value(const char*, int64_t&) override {}
    void value(const char*, float&) override {}
    void value(const char*, double&) override {}
    void value(const char*, std::string&) override {}
    void value(const char*, Vec3&) override {}
    // Handles are matched by slot. One that is unset, dead or aimed at something outside the
    // template is left alone, so a copy goes on sharing outside targets with its template.
    void value(const char*, RefBase& r) override {
        if (!r.isSet()) return;
        Entity* target = r.entity();
        if (!target) return;
        auto it = map_.find(target->slot());
        if (it != map_.end()) r.assign(it->second);
    }
    void beginList(const char*) override {}
    void endList() override {}

private:
    const std::unordered_map<uint32_t, Entity*>& map_;
};
}  // namespace

GameObject* Engine::instantiate(const GameObject& tmpl, GameObject* parent) {
    return instantiate(tmpl, tmpl.position(), tmpl.rotation(), parent);
}

// Copies the tree first, then remaps handles, places the root and only then runs creation, so the
// first awake sees a complete copy at its final pose. Nested inside another build scope, the copy
// waits for that scope instead.
GameObject* Engine::instantiate(const GameObject& tmpl, const Vec3& pos, const Quat& rot, GameObject* parent) {
    assertMainThread();
    std::unordered_map<uint32_t, Entity*> map;
    std::vector<Component*> copies;
    ++buildDepth_;  // hold creation until the whole copy exists and its handles are remapped
    std::function<GameObject*(const GameObject&, GameObject*)> copyTree = [&](const GameObject& src,
                                                                              GameObject* dstParent) {
        GameObject* dst = createObject(src.name, dstParent);
        dst->tag = src.tag;
        dst->active_ = src.active_;
        dst->markActiveStale();
        dst->localPos_ = src.localPos_;
        dst->localRot_ = src.localRot_;
        dst->localScale_ = src.localScale_;
        dst->eulerHint_ = src.eulerHint_;
        dst->eulerHintValid_ = src.eulerHintValid_;
        // Objects and components share one map from template slot to copy, so either kind of
        // handle can be redirected.
        map[src.slot()] = dst;
        for (auto& c : src.components_) {
            if (c->removalPending_) continue;
            auto cc = c->clone();
            map[c->slot()] = cc.get();
            copies.push_back(cc.get());
            dst->attach(std::move(cc));
        }
        for (auto& ch : src.children_)
            if (!ch->removalPending_) copyTree(*ch, dst);
        return dst;
    };
    GameObject* root = copyTree(tmpl, parent);
    // The copy's root is the one held back; its subtree is created with it.
    heldCreation_.erase(std::remove_if(heldCreation_.begin(), heldCreation_.end(),
                                       [&](const Ref<GameObject>& r) {
                                           GameObject* g = r.get();
                                           return g && (g == root || g->isDescendantOf(root));
                                       }),
                        heldCreation_.end());
    RemapVisitor remap(map);
    // Runs after the whole tree is copied because a handle may point forward: a component on the
    // root can name a child that did not exist yet when the component was cloned.
    for (Component* c : copies) c->fields(remap);
    root->setPositionAndRotation(pos, rot);
    // Placing the copy goes through a world pose, which drops its written Euler angles; a copy
    // that ends up with the template's own local rotation keeps the angles written for it.
    if (tmpl.eulerHintValid_ && std::fabs(dot(root->localRot_, tmpl.localRot_)) > 1.0f - 1e-6f) {
        root->eulerHint_ = tmpl.eulerHint_;
        root->eulerHintValid_ = true;
    }
    // Lowered before runCreation, so that objects made by an awake are created at once instead of
    // being held with no scope left to release them.
    --buildDepth_;
    if (buildDepth_ > 0) heldCreation_.push_back(Ref<GameObject>(root));
    else if (root->activeInHierarchy()) runCreation(root);
    return root;
}

Engine::BuildScope::BuildScope(Engine& e) : e_(e) { ++e_.buildDepth_; }
// Only the outermost scope releases the held objects. The list is moved out first, since an awake
// may open a scope of its own and fill heldCreation_ again. Handles to objects that died meanwhile
// come back null and are skipped.
Engine::BuildScope::~BuildScope() {
    if (--e_.buildDepth_ > 0) return;
    auto held = std::move(e_.heldCreation_);
    e_.heldCreation_.clear();
    // Roots and subtrees in the order they were made: parents come before their children.
    for (auto& r : held)
        if (GameObject* g = r.get(); g && g->activeInHierarchy()) e_.runCreation(g);
}

void Engine::componentAttached(Component* c) {
    GameObject* o = c->owner_;
    ++structureEpoch_;
    if (buildDepth_ > 0) {
        // Created with the rest of the scene when the build scope closes; make sure a component
        // added to an object made before the scope still gets its turn.
        bool covered = false;
        // An object is covered when it or one of its ancestors is already held, because
        // runCreation descends into children. Without this test it would be listed again for each
        // component.
        for (auto& r : heldCreation_)
            if (GameObject* g = r.get(); g && (g == o || o->isDescendantOf(g))) {
                covered = true;
                break;
            }
        if (!covered) heldCreation_.push_back(Ref<GameObject>(o));
        return;
    }
    if (o->activeInHierarchy()) {
        awakeComponent(c);
        // Awake may have disabled or removed the component or switched its object off, so all
        // three are tested again before onEnable.
        if (c->enabled_ && o->activeInHierarchy() && !c->removalPending_) enableComponent(c);
    }
}

// Runs once in a component's life. All lists are filled before awake() is called, so a lookup made
// from inside awake already finds the component.
void Engine::awakeComponent(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
    Ref<Component> ref(c);
    componentOrder_.push_back(ref);
    const unsigned steps = c->stepsPresent();
    // A component with only an update or a late update is listed here too: those walks skip
    // whatever has no started_ flag, and runStarts is what sets it.
    if (steps & (Component::kStart | Component::kUpdate | Component::kLateUpdate)) startPending_.push_back(ref);
    if (steps & Component::kUpdate) updateList_.push_back(ref);
    if (steps & Component::kLateUpdate) lateList_.push_back(ref);
    if (steps & Component::kFixedUpdate) fixedList_.push_back(ref);
    for (auto& [type, reg] : registries_)
        if (reg.matches(c)) reg.items.push_back(ref);
    c->awake();
}

// enableCalled_ pairs the callbacks: no second onEnable without an onDisable between them, and no
// onDisable without an earlier onEnable. Both functions change the flag before calling out, so a
// nested call finds it already up to date.
void Engine::enableComponent(Component* c) {
    if (c->enableCalled_ || c->removalPending_) return;
    c->enableCalled_ = true;
    c->onEnable();
}

void Engine::disableComponent(Component* c) {
    if (!c->enableCalled_) return;
    c->enableCalled_ = false;
    c->onDisable();
}

// Parent before children, depth first. The component and child lists are copied as handles because
// an awake may add to the real ones and invalidate an iteration over them.
void Engine::runCreation(GameObject* o) {
    Ref<GameObject> self(o);
    // Components in order; each one's awake may change the object, so re-check as we go.
    std::vector<Ref<Component>> comps;
    for (auto& c : o->components_) comps.emplace_back(c.get());
    for (auto& rc : comps) {
        Component* c = rc.get();
        if (!c || c->removalPending_ || !self || !o->activeInHierarchy()) continue;
        awakeComponent(c);
        if (c->enabled_ && o->activeInHierarchy()) enableComponent(c);
    }
    if (!self || !o->activeInHierarchy()) return;
    std::vector<Ref<GameObject>> kids;
    for (auto& ch : o->children_) kids.emplace_back(ch.get());
    // A child that an earlier callback moved to another parent is skipped here.
    for (auto& rk : kids)
        if (GameObject* k = rk.get(); k && k->parent_ == o && k->activeInHierarchy()) runCreation(k);
}

// Tests the children by their own active_ flag, since the state inherited from this object may
// already be off. A child switched off by itself is left out with its whole subtree.
void Engine::runDeactivation(GameObject* o) {
    std::vector<Ref<Component>> comps;
    for (auto& c : o->components_) comps.emplace_back(c.get());
    for (auto& rc : comps)
        if (Component* c = rc.get()) {
            disableComponent(c);
            stopRoutinesOf(c);
        }
    std::vector<Ref<GameObject>> kids;
    for (auto& ch : o->children_) kids.emplace_back(ch.get());
    for (auto& rk : kids)
        if (GameObject* k = rk.get(); k && k->active_) runDeactivation(k);
}

namespace {
// Objects and components go the same way: a later due time, or onto this frame's list.
template <class T, class Timed>
void scheduleRemoval(T* target, float delay, double now, std::vector<std::unique_ptr<Timed>>& timed,
                     std::vector<Ref<T>>& pending, Ref<T> Timed::*slot) {
    // A delayed removal does not mark the target, so it stays alive and can be found until its
    // time comes. At game time 10 a delay of 2 is due at 12, and the first endOfFrame at or after
    // that time passes it on.
    if (delay > 0) {
        auto t = std::make_unique<Timed>();
        (*t).*slot = Ref<T>(target);
        t->due = now + delay;
        timed.push_back(std::move(t));
        return;
    }
    // A second request for the same target ends here, so it is listed once.
    if (target->removalPending()) return;
    pending.emplace_back(target);
}
}  // namespace

// The mark is set after scheduleRemoval, which returns early for a target already marked; set
// before, the object would never reach the list. The object itself stays in memory until
// flushRemovals.
void Engine::destroy(GameObject* obj, float delay) {
    if (!obj) return;
    bool already = obj->removalPending_;
    scheduleRemoval<GameObject, TimedRemoval>(obj, delay, time_.time, timedRemovals_, pendingRemovals_,
                                              &TimedRemoval::object);
    if (delay <= 0 && !already) obj->removalPending_ = true;
}

void Engine::destroy(Component* c, float delay) {
    if (!c) return;
    bool already = c->removalPending_;
    scheduleRemoval<Component, TimedRemoval>(c, delay, time_.time, timedRemovals_, pendingComponentRemovals_,
                                             &TimedRemoval::component);
    if (delay <= 0 && !already) c->removalPending_ = true;
}

// Marks the root, whichever object was passed, because a scene load tests this flag on roots only.
// The whole tree survives with it.
void Engine::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* r = obj->root();
    r->survivor_ = true;
}

void Engine::destroyTree(GameObject* o) {
    // Children first so a parent's onDestroy still finds a consistent (empty) subtree of callbacks.
    for (auto& ch : o->children_) destroyTree(ch.get());
    for (auto& c : o->components_) {
        disableComponent(c.get());
        stopRoutinesOf(c.get());
        // Delayed calls are cancelled before onDestroy, so none that was queued earlier can reach
        // a component that has been torn down.
        for (auto& inv : invokes_)
            if (inv->ownerRaw == c.get()) inv->cancelled = true;
        c->removalPending_ = true;
        // A component that was never awoken, such as one on an object that was never active, gets
        // no onDestroy.
        if (c->awoken_) c->onDestroy();
    }
    o->removalPending_ = true;
    // Told while the object still exists, so a module can look it up and drop what it keeps for
    // it.
    for (auto& m : modules_) m->objectRemoved(*o);
}

void Engine::removeNow(GameObject* o) {
    ++structureEpoch_;
    Ref<GameObject> self(o);
    destroyTree(o);
    // The callbacks above may already have removed the object, in which case `o` is dangling and
    // must not be read.
    if (!self) return;
    // The object is moved out of its list before it is destroyed, so its destructor runs when the
    // parent or the root list no longer holds it.
    std::unique_ptr<GameObject> owned;
    if (o->parent_) {
        auto& v = o->parent_->children_;
        auto it = std::find_if(v.begin(), v.end(), [o](auto& c) { return c.get() == o; });
        if (it != v.end()) {
            owned = std::move(*it);
            v.erase(it);
        }
    } else {
        owned = detachRoot(o);
    }
    owned.reset();
}

void Engine::removeComponentNow(Component* c) {
    GameObject* o = c->owner_;
    ++structureEpoch_;
    disableComponent(c);
    stopRoutinesOf(c);
    for (auto& inv : invokes_)
        if (inv->ownerRaw == c) inv->cancelled = true;
    if (c->awoken_) c->onDestroy();
    auto& v = o->components_;
    // Searched only after the callbacks, since they may have added components and moved the
    // entries.
    auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
    if (it != v.end()) v.erase(it);
}

// Depth first, an object before its children, first match wins. With activeOnly an inactive object
// hides its whole subtree.
GameObject* Engine::find(std::string_view name, bool activeOnly) const {
    std::function<GameObject*(GameObject*)> rec = [&](GameObject* o) -> GameObject* {
        if (activeOnly && !o->active_) return nullptr;
        if (o->name == name && !o->removalPending_) return o;
        for (auto& ch : o->children_)
            if (GameObject* f = rec(ch.get())) return f;
        return nullptr;
    };
    for (GameObject* r : rootView_)
        if (GameObject* f = rec(r)) return f;
    return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag, bool activeOnly) const {
    auto all = findAllWithTag(tag, activeOnly);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag, bool activeOnly) const {
    std::vector<GameObject*> out;
    std::function<void(GameObject*)> rec = [&](GameObject* o) {
        if (activeOnly && !o->active_) return;
        if (o->tag == tag && !o->removalPending_) out.push_back(o);
        for (auto& ch : o->children_) rec(ch.get());
    };
    for (GameObject* r : rootView_) rec(r);
    return out;
}

// Visits inactive objects too. `fn` must not add, remove or reparent objects, because the walk
// iterates the live lists.
void Engine::forEachObject(const std::function<void(GameObject&)>& fn) const {
    std::function<void(GameObject&)> rec = [&](GameObject& o) {
        fn(o);
        for (auto& ch : o.children_) rec(*ch);
    };
    for (GameObject* r : rootView_) rec(*r);
}

// The first segment is searched in the whole scene, each later one only among the children of the
// object reached so far. "Shop/#2/Button" finds "Shop", takes its child at index 2, then that
// child's "Button". A lone "#" is treated as a name.
GameObject* Engine::resolvePath(std::string_view path) const {
    if (path.empty()) return nullptr;
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    GameObject* cur = find(first);
    while (cur && slash != std::string_view::npos) {
        path = path.substr(slash + 1);
        slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        if (seg.size() > 1 && seg[0] == '#') {
            int idx = 0;
            for (char ch : seg.substr(1)) {
                // The bound is tested before multiplying, so idx stays at or below 10,000,009 and
                // cannot overflow an int.
                if (ch < '0' || ch > '9' || idx > 1000000) return nullptr;
                idx = idx * 10 + (ch - '0');
            }
            cur = cur->child(idx);
        } else {
            cur = cur->findChild(seg);
        }
    }
    return cur;
}

// ---- time and frames ------------------------------------------------------------------------
void Engine::setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
void Engine::setFixedDeltaTime(float s) {
    // Smaller and negative steps are ignored and the old one is kept. The loop in frame()
    // subtracts this value and its remainder step divides by it, so it must stay above zero.
    if (s > 1e-4f) time_.fixedDeltaTime = s;
}

void Engine::runPhase(Phase p) {
    // Indexed with the size read each time, so a module added during the phase does not break the
    // loop.
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->run(p, time_);
}

template <class Step>
void Engine::walk(std::vector<Ref<Component>>& list, Step step) {
    // Snapshot: components awoken during the walk wait for the next one.
    size_t n = list.size();
    // Entries are read by index because a step may append to the list. Dead ones are only noted
    // and erased after the loop, which keeps the indices valid.
    bool sawDead = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i].get();
        if (!c) {
            sawDead = true;
            continue;
        }
        if (!c->isActiveAndEnabled()) continue;
        step(*c);
    }
    if (sawDead) dropDead(list);
}

void Engine::dropDead(std::vector<Ref<Component>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Component>& r) { return !r; }), list.end());
}

void Engine::runStarts() {
    // Started components leave the list; those disabled or inactive wait for a later frame.
    size_t n = startPending_.size();
    bool sawDone = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = startPending_[i].get();
        if (!c || c->started_) {
            sawDone = true;
            continue;
        }
        if (!c->isActiveAndEnabled()) continue;
        // Set before the call, so the component counts as started while its start() runs. Its
        // first update follows in the same frame if it is still active.
        c->started_ = true;
        sawDone = true;
        c->start();
    }
    if (sawDone)
        startPending_.erase(std::remove_if(startPending_.begin(), startPending_.end(),
                                           [](const Ref<Component>& r) { return !r || r->started_; }),
                            startPending_.end());
}

// Keeps one list per type, in awake order. The first request scans all awoken components; later
// requests only drop dead handles, since awakeComponent adds new matches itself.
Engine::TypeRegistry& Engine::registry(std::type_index type, bool (*matches)(Component*)) {
    auto [it, made] = registries_.try_emplace(type);
    if (made) {
        // Registered on first ask; from then on each awake files its component here.
        it->second.matches = matches;
        for (auto& r : componentOrder_)
            if (Component* c = r.get(); c && matches(c)) it->second.items.push_back(r);
    } else {
        dropDead(it->second.items);
    }
    return it->second;
}

void Engine::frame(double realDt) {
    assertMainThread();
    if (realDt < 0) realDt = 0;
    time_.unscaledDeltaTime = static_cast<float>(realDt);
    // Game time is capped per frame while real time is not. After a 2 s stall at scale 1 the game
    // moves 0.333 s and realtime moves 2 s; at scale 2 the game moves 0.666 s.
    const double gameDt = std::min(realDt, 0.333) * time_.timeScale;
    time_.deltaTime = static_cast<float>(gameDt);
    time_.time += gameDt;  // summed in double, so long runs keep whole frames exact
    time_.realtime += realDt;
    ++time_.frameCount;
    clock_->advanceReal(realDt);

    // 1. input
    runPhase(Phase::Input);

    // 2. work handed over from other threads, then device notices
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(queueMutex_);
        // Swapped out so the work runs without the lock. Anything it posts lands in the fresh
        // queue and runs next frame.
        work.swap(queue_);
    }
    for (auto& w : work) w();
    device_->deliverPending();

    // 3. fixed steps
    fixedAccumulator_ += gameDt;
    int steps = 0;
    float frameDt = time_.deltaTime;
    // With a step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over. A frame of 0.11
    // runs the maximum of three, leaving 0.05, which the remainder below cuts to 0.01.
    while (fixedAccumulator_ + kTimeEpsilon >= time_.fixedDeltaTime && steps < 3) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        ++steps;
        time_.inFixedStep = true;
        // Code called from a fixed step reads the fixed length as deltaTime; the frame's own value
        // is put back after each step.
        time_.deltaTime = time_.fixedDeltaTime;
        walk(fixedList_, [](Component& c) { c.fixedUpdate(); });
        runPhase(Phase::Physics);
        time_.inFixedStep = false;
        time_.deltaTime = frameDt;
    }
    // Time that three steps could not cover is dropped rather than owed to later frames.
    if (fixedAccumulator_ >= time_.fixedDeltaTime)
        fixedAccumulator_ = std::fmod(fixedAccumulator_, time_.fixedDeltaTime);
    // The epsilon lets a step run a hair early, which can leave the accumulator just below zero.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    // 4. frame steps
    runStarts();
    walk(updateList_, [](Component& c) {
        // A component enabled after runStarts in this frame is active but not started, so it waits
        // for the next frame.
        if (c.started_) c.update();
    });

    // 5. routines, delayed calls
    resumeRoutines();
    runInvokes();

    // 6.-8.
    runPhase(Phase::Animate);
    walk(lateList_, [](Component& c) {
        if (c.started_) c.lateUpdate();
    });
    runPhase(Phase::Ui);
    runPhase(Phase::Render);
    runPhase(Phase::Audio);

    // 9.
    endOfFrame();
}

// ---- routines -------------------------------------------------------------------------------
RoutineHandle Engine::startRoutineFor(Component* c, Routine r) {
    assertMainThread();
    // From here the engine owns the frame: each early return must destroy it, and otherwise the
    // record does.
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!c || c->removalPending_ || !c->owner_ || !c->owner_->activeInHierarchy()) {
        h.destroy();
        return {};
    }
    auto rec = std::make_unique<RoutineRec>();
    rec->id = nextRoutineId_++;
    rec->owner = Ref<Component>(c);
    rec->ownerRaw = c;
    rec->handle = h;
    RoutineRec* raw = rec.get();
    routines_.push_back(std::move(rec));
    uint64_t id = raw->id;
    // Run the body up to its first wait.
    raw->running = true;
    // The body may start or stop routines, itself included. Stopping itself only sets
    // stopRequested, so the record is still there afterwards.
    h.resume();
    // routines_ may have grown; find our record again by id.
    raw = findRoutine(id);
    raw->running = false;
    if (h.done() || raw->stopRequested) {
        // Ended (or was stopped) before its first wait: nothing left to resume.
        h.destroy();
        raw->handle = nullptr;
        raw->finished = true;
        return {};
    }
    armWait(*raw);
    return RoutineHandle{id};
}

// Turns a relative wait into an absolute target once the body has suspended: 0.5 game seconds
// armed at time 10 gives a target of 10.5. The `armed` flag keeps a wait from being pushed back by
// a second call.
void Engine::armWait(RoutineRec& r) {
    WaitState& w = r.handle.promise().wait;
    if (w.armed) return;
    w.armed = true;
    w.armedFrame = time_.frameCount;
    if (w.kind == WaitKind::GameSeconds) w.target = time_.time + w.amount;
    else if (w.kind == WaitKind::RealSeconds) w.target = time_.realtime + w.amount;
    else if (w.kind == WaitKind::Frame) w.target = static_cast<double>(time_.frameCount);
}

bool Engine::waitSatisfied(RoutineRec& r) {
    WaitState& w = r.handle.promise().wait;
    // No wait ends in the frame it was armed. A routine started during update of frame 7 is looked
    // at by resumeRoutines in that same frame but resumes in frame 8 at the earliest, even with a
    // wait of 0 seconds.
    if (time_.frameCount <= w.armedFrame) return false;
    switch (w.kind) {
    case WaitKind::None: return true;
    case WaitKind::Frame: return static_cast<double>(time_.frameCount) > w.target;
    case WaitKind::GameSeconds: return time_.time + kTimeEpsilon >= w.target;
    case WaitKind::RealSeconds: return time_.realtime + kTimeEpsilon >= w.target;
    // The condition is polled once per frame; an empty one counts as met.
    case WaitKind::Until: return !w.condition || w.condition();
    // Routines are visited in id order. If the awaited one has a lower id and ends in this pass,
    // the waiter can resume in the same frame; with a higher id, the waiter sees the end one frame
    // later.
    case WaitKind::Routine: return !routineAlive(w.routineId);
    }
    return true;
}

void Engine::resumeRoutines() {
    // Works from a copy of the ids, so routines started by a resumed body are first considered
    // next frame.
    std::vector<uint64_t> ids;
    ids.reserve(routines_.size());
    for (auto& r : routines_)
        if (!r->finished) ids.push_back(r->id);
    for (uint64_t id : ids) {
        RoutineRec* rec = findRoutine(id);
        if (!rec || rec->finished || !rec->handle) continue;
        if (!rec->owner) {
            stopRoutineId(id);
            continue;
        }
        if (!waitSatisfied(*rec)) continue;
        rec->running = true;
        rec->handle.resume();
        // Looked up again because the body may have added records while it ran.
        rec = findRoutine(id);
        rec->running = false;
        if (rec->handle.done() || rec->stopRequested) {
            rec->handle.destroy();
            rec->handle = nullptr;
            rec->finished = true;
        } else {
            armWait(*rec);
        }
    }
    // The only sweep during normal running. It comes after the loop and keeps the order, which
    // findRoutine's binary search depends on.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->finished; }),
                    routines_.end());
}

// Records are appended with rising ids and only ever removed keeping their order, so the list is
// sorted by id: a frame with a thousand routines must not search it once per routine.
Engine::RoutineRec* Engine::findRoutine(uint64_t id) const {
    auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                               [](const std::unique_ptr<RoutineRec>& r, uint64_t v) { return r->id < v; });
    return it != routines_.end() && (*it)->id == id ? it->get() : nullptr;
}

void Engine::stopRoutineId(uint64_t id) {
    RoutineRec* r = findRoutine(id);
    if (!r || r->finished) return;
    if (r->running) {
        r->stopRequested = true;  // destroyed once it suspends
    } else {
        if (r->handle) r->handle.destroy();
        r->handle = nullptr;
        r->finished = true;
    }
}

void Engine::stopRoutinesOf(const Component* c) {
    // Ids are collected first: destroying a coroutine frame runs the destructors of its locals,
    // and those may touch routines_ while it would be iterated.
    std::vector<uint64_t> ids;
    for (auto& r : routines_)
        if (r->ownerRaw == c && !r->finished) ids.push_back(r->id);
    for (uint64_t id : ids) stopRoutineId(id);
}

// A routine asked to stop counts as ended at once, even while its body is still running to its
// next wait.
bool Engine::routineAlive(uint64_t id) const {
    const RoutineRec* r = findRoutine(id);
    return r && !r->finished && !r->stopRequested;
}

// ---- delayed calls --------------------------------------------------------------------------
void Component::invoke(std::string key, std::function<void()> fn, float delay) {
    Engine& e = engine();
    auto rec = std::make_unique<Engine::InvokeRec>();
    rec->owner = Ref<Component>(this);
    rec->ownerRaw = this;
    rec->key = std::move(key);
    rec->fn = std::move(fn);
    // Negative delays count as 0. Such a call made from an update runs in the same frame, since
    // runInvokes comes after the updates.
    rec->due = e.time_.time + std::max(0.0f, delay);
    e.invokes_.push_back(std::move(rec));
}

// Cancels all pending calls of this component with that key, as invoke() allows several. They are
// only flagged, because this may be called from a function that runInvokes is executing.
void Component::cancelInvoke(std::string_view key) {
    for (auto& r : engine().invokes_)
        if (r->ownerRaw == this && r->key == key) r->cancelled = true;
}

void Component::cancelAllInvokes() {
    for (auto& r : engine().invokes_)
        if (r->ownerRaw == this) r->cancelled = true;
}

bool Component::isInvoking(std::string_view key) const {
    for (auto& r : engine().invokes_)
        if (r->ownerRaw == this && r->key == key && !r->cancelled) return true;
    return false;
}

void Engine::runInvokes() {
    // Fixed before the loop, so calls queued by the functions below wait a frame. A function that
    // queues itself again with no delay therefore runs once per frame and does not loop here.
    size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        InvokeRec* r = invokes_[i].get();
        if (r->cancelled) continue;
        if (!r->owner) {
            r->cancelled = true;
            continue;
        }
        if (time_.time + kTimeEpsilon < r->due) continue;
        // Flagged before the call, so isInvoking is already false inside the function unless it
        // queues the same key again.
        r->cancelled = true;
        auto fn = std::move(r->fn);
        fn();
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& r) { return r->cancelled; }),
                   invokes_.end());
}

// ---- end of frame, scenes -------------------------------------------------------------------
void Engine::endOfFrame() {
    // A callback that leads back here returns at once, so removals and scene loads do not nest.
    if (inEndOfFrame_) return;
    inEndOfFrame_ = true;
    for (auto& t : timedRemovals_) {
        if (time_.time + kTimeEpsilon < t->due) continue;
        if (t->object) destroy(t->object.get());
        if (t->component) destroy(t->component.get());
        t->due = -1;
    }
    timedRemovals_.erase(std::remove_if(timedRemovals_.begin(), timedRemovals_.end(),
                                        [](auto& t) { return t->due < 0 || (!t->object && !t->component); }),
                         timedRemovals_.end());
    flushRemovals();
    // Settings a write could not store are tried again (at most once a second, inside the store).
    store_->retryKept(time_.realtime);
    // The count starts at 4 and drops once per endOfFrame. A load requested during frame 10 brings
    // it to 3, 2, 1 and 0 at the ends of frames 10 to 13, and the scene is built at the end of
    // frame 13.
    if (asyncLoad_ && --asyncLoad_->framesLeft <= 0 && pendingLoad_.empty()) {
        // Released before the load, so a builder may request another asynchronous load without it
        // being wiped afterwards. The local copy keeps the operation alive until isDone is set.
        auto op = asyncLoad_;
        asyncLoad_.reset();
        performSceneLoad(op->scene);
        op->isDone = true;
    }
    if (!pendingLoad_.empty()) {
        // Taken out before the load, so that a builder's own loadScene request stays in
        // pendingLoad_ and is served at the end of the next frame.
        std::string name = std::move(pendingLoad_);
        pendingLoad_.clear();
        performSceneLoad(name);
    }
    inEndOfFrame_ = false;
}

void Engine::flushRemovals() {
    // onDestroy may ask for more removals: keep going until nothing is left (bounded, so two
    // components that keep removing each other's spawn cannot hang the frame).
    if (pendingRemovals_.empty() && pendingComponentRemovals_.empty()) return;
    for (int guard = 0; guard < 64 && (!pendingRemovals_.empty() || !pendingComponentRemovals_.empty()); ++guard) {
        // Each round takes both lists away, components before objects, and requests made by the
        // callbacks fill the emptied lists for the next round. Whatever is left after 64 rounds
        // stays listed for a later flush. Handles already dead, such as a child removed with its
        // parent, are skipped.
        auto comps = std::move(pendingComponentRemovals_);
        pendingComponentRemovals_.clear();
        for (auto& rc : comps)
            if (Component* c = rc.get()) removeComponentNow(c);
        auto objs = std::move(pendingRemovals_);
        pendingRemovals_.clear();
        for (auto& ro : objs)
            if (GameObject* o = ro.get()) removeNow(o);
    }
    dropDead(componentOrder_);
}

void Engine::registerScene(const std::string& name, SceneBuilder build) {
    // The first scene registered becomes firstScene_. Registering an existing name replaces its
    // builder.
    if (scenes_.empty()) firstScene_ = name;
    scenes_[name] = std::move(build);
}

bool Engine::hasScene(std::string_view name) const { return scenes_.count(std::string(name)) > 0; }

void Engine::loadScene(const std::string& name) {
    if (!hasScene(name)) {
        Log::error("scene load: no scene named '" + name + "'");
        return;
    }
    pendingLoad_ = name;  // the latest request wins
    if (asyncLoad_) {
        // A superseded operation is also marked done, so a routine waiting for it does not wait
        // forever; isDone therefore does not prove that its scene was built.
        asyncLoad_->isDone = true;
        asyncLoad_.reset();
    }
}

std::shared_ptr<SceneLoadOperation> Engine::loadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->scene = name;
    // An unknown name still returns an operation, already done, so the caller need not test for
    // null. Loads requested earlier stay in force.
    if (!hasScene(name)) {
        Log::error("scene load: no scene named '" + name + "'");
        op->isDone = true;
        return op;
    }
    pendingLoad_.clear();
    if (asyncLoad_) asyncLoad_->isDone = true;
    op->framesLeft = 4;
    asyncLoad_ = op;
    return op;
}

void Engine::performSceneLoad(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    // Everything that does not survive goes first, callbacks and all.
    for (GameObject* r : std::vector<GameObject*>(rootView_))
        if (!r->survivor_) destroy(r);
    for (auto& t : timedRemovals_) {
        // timed removals of survivors stay; the rest are moot
        if (t->object && !t->object->root()->survivor_) t->object.reset();
    }
    // The old objects are gone before the builder runs, so its searches by name or tag cannot find
    // them.
    flushRemovals();
    currentScene_ = name;
    ++sceneLoads_;
    {
        // Holds back creation until the builder returns, so every awake sees the whole scene. The
        // block ends the scope before the function returns, and by then currentScene_ already
        // names the new scene.
        BuildScope scope(*this);
        SceneBuilder build = it->second;  // a builder may register scenes; keep our own copy
        build(*this);
    }
}

// Callable from other threads: it touches only the queue, under its lock. The work itself runs on
// the main thread, after the input phase of a later frame() or of the one in progress if that has
// not yet emptied the queue.
void Engine::post(std::function<void()> work) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(work));
}

void Engine::notifyTransformWritten(GameObject& o) {
    for (auto& m : modules_) m->transformWritten(o);
}

}  // namespace sw
