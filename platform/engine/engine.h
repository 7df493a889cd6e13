// The engine: owns the scene objects, runs frames, and hosts the modules (physics, tweens, UI,
// audio, rendering) and services (store, device, clock, random).
//
// Frame order (docs/frame_order.md keeps the same list):
//   1. input            modules' Input phase (pointers, keys, UI dispatch and click actions)
//   2. main-thread queue work posted from other threads, then device notices
//   3. fixed steps      0..3 steps of the fixed physics step: fixedUpdate walk, then the
//                       Physics phase (simulation and contact callbacks)
//   4. frame steps      start() of components that have not started, then update()
//   5. routines         resumed in start order; then delayed calls that are due
//   6. Animate phase    tweens, animators
//   7. lateUpdate()
//   8. Ui, Render, Audio phases
//   9. end of frame     timed removals that are due, deferred removals, then a pending scene load
// Every walk over game code takes a snapshot: what is added starts on the next walk, what is
// removed or disabled meanwhile is skipped.
//
// Threads: everything here is main-thread only (checked), except post(), which any thread may call.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"

namespace sw {

class Store;
class Device;
class Clock;

struct Time {
    double time = 0;              // game time: sum of frame times
    double realtime = 0;          // real time: sum of unclamped, unscaled frame times
    float deltaTime = 0;          // min(real, 0.333) * timeScale; the fixed step inside fixedUpdate
    float unscaledDeltaTime = 0;  // real frame time
    float timeScale = 1;
    float fixedDeltaTime = 0.0334f;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

enum class Phase { Input, Physics, Animate, Ui, Render, Audio };

// A part of the engine that runs at fixed points of the frame. Modules are created on first use
// through Engine::module<M>() and live as long as the engine.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void run(Phase, const Time&) {}
    // The object is about to be deleted (its components have heard onDestroy already).
    virtual void objectRemoved(GameObject&) {}
    // A transform of this object was written by game code. Announced for objects with children
    // and for those a module counts itself a mirror of (GameObject::addPoseMirror); a write to a
    // lone object nobody mirrors is not announced.
    virtual void transformWritten(GameObject&) {}
};

// A seeded generator: every random choice of the game draws from it.
class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    float range(float lo, float hi);     // [lo, hi]
    int range(int lo, int hiExclusive);  // [lo, hi)
    float value() { return range(0.0f, 1.0f); }
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

// A background scene load in progress.
struct SceneLoadOperation {
    std::string scene;
    int framesLeft = 0;
    bool isDone = false;
    float progress() const { return isDone ? 1.0f : 0.9f * (1.0f - framesLeft / 4.0f); }
};

struct EngineConfig {
    std::string dataDir;  // empty: an in-memory store (unit tests)
    uint64_t seed = 1;
    bool echoLog = true;
};

class Engine {
public:
    explicit Engine(EngineConfig cfg = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* currentOrNull();
    void assertMainThread() const;

    // --- Objects --------------------------------------------------------------------------
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // Copies a template with all children and components; handles inside the template are
    // pointed at the copy's own objects. The copy keeps the template's name.
    GameObject* instantiate(const GameObject& tmpl, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& tmpl, const Vec3& pos, const Quat& rot, GameObject* parent = nullptr);
    void destroy(GameObject* obj, float delay = 0.0f);
    void destroy(Component* c, float delay = 0.0f);
    void dontDestroyOnLoad(GameObject* obj);
    const std::vector<GameObject*>& roots() const { return rootView_; }
    // Depth first, roots in declaration order; inactive objects included unless activeOnly.
    GameObject* find(std::string_view name, bool activeOnly = false) const;
    GameObject* findWithTag(std::string_view tag, bool activeOnly = true) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag, bool activeOnly = true) const;
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (GameObject* r : rootView_)
            if (T* t = r->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Walks every object depth first (roots in order); the callback must not add or remove.
    void forEachObject(const std::function<void(GameObject&)>& fn) const;
    // Resolves a driver path: "Name/child/#2"; the first segment is found anywhere.
    GameObject* resolvePath(std::string_view path) const;

    // Held back creation: objects made inside a build scope get their creation steps when it
    // closes, in hierarchy order, as in a scene load.
    class BuildScope {
    public:
        explicit BuildScope(Engine& e);
        ~BuildScope();

    private:
        Engine& e_;
    };

    // --- Time -----------------------------------------------------------------------------
    const Time& time() const { return time_; }
    void setTimeScale(float s);
    float timeScale() const { return time_.timeScale; }
    void setFixedDeltaTime(float s);
    // Runs one frame of `realDt` seconds of real time.
    void frame(double realDt = 1.0 / 60.0);

    // --- Scenes ---------------------------------------------------------------------------
    using SceneBuilder = std::function<void(Engine&)>;
    void registerScene(const std::string& name, SceneBuilder build);
    bool hasScene(std::string_view name) const;
    const std::string& firstSceneName() const { return firstScene_; }
    const std::string& currentScene() const { return currentScene_; }
    void loadScene(const std::string& name);                                      // at the end of this frame
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);  // a few frames later
    bool sceneLoadPending() const { return !pendingLoad_.empty() || asyncLoad_ != nullptr; }
    int sceneLoadCount() const { return sceneLoads_; }

    // --- Threads --------------------------------------------------------------------------
    void post(std::function<void()> work);  // any thread; runs at the queue's point of the frame

    // --- Modules and services ---------------------------------------------------------------
    template <class M>
    M& module() {
        auto key = std::type_index(typeid(M));
        auto it = moduleIndex_.find(key);
        if (it != moduleIndex_.end()) return static_cast<M&>(*modules_[it->second]);
        modules_.push_back(std::make_unique<M>(*this));
        moduleIndex_.emplace(key, modules_.size() - 1);
        return static_cast<M&>(*modules_.back());
    }
    template <class M>
    M* moduleIfPresent() const {
        auto it = moduleIndex_.find(std::type_index(typeid(M)));
        return it == moduleIndex_.end() ? nullptr : static_cast<M*>(modules_[it->second].get());
    }
    Store& store() { return *store_; }
    void replaceStore(std::unique_ptr<Store> s);
    Device& device() { return *device_; }
    Clock& clock() { return *clock_; }
    Random& random() { return random_; }
    const EngineConfig& config() const { return cfg_; }

    // Every live component of a type or its subtypes (awake order), for the driver and the modules.
    // Each type asked for gets a registry filled as components awake, so no call casts them all.
    // Moves on whenever any object's world pose may have changed: a mirror that has caught up
    // with this value has nothing to look at until it moves again.
    uint64_t poseEpoch() const { return poseEpoch_; }
    // Moves on whenever an object changes parent: what depends on who is under whom (which body a
    // collider belongs to) has nothing to redo while it stands still.
    uint64_t hierarchyEpoch() const { return hierarchyEpoch_; }
    // Moves on whenever an object is made or removed, changes parent or place among its siblings,
    // or a component is attached or removed: a list of what a scene holds, kept by a caller, is
    // still the list while it stands still (whether each item is active is another matter).
    uint64_t structureEpoch() const { return structureEpoch_; }

    template <class T>
    std::vector<T*> componentsOfType() {
        TypeRegistry& reg = registry(std::type_index(typeid(T)),
                                     [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
        std::vector<T*> out;
        out.reserve(reg.items.size());
        for (auto& r : reg.items)
            if (Component* c = r.get(); c && !c->removalPending()) out.push_back(static_cast<T*>(c));
        return out;
    }

private:
    friend class GameObject;
    friend class Component;
    struct RoutineRec;
    struct InvokeRec;
    struct TimedRemoval;
    struct TypeRegistry {
        bool (*matches)(Component*) = nullptr;
        std::vector<Ref<Component>> items;
    };

    void addRoot(std::unique_ptr<GameObject> o);
    std::unique_ptr<GameObject> detachRoot(GameObject* o);
    void rebuildRootView();
    void runCreation(GameObject* o);      // awake + onEnable, parents first
    void runDeactivation(GameObject* o);  // onDisable + routines end, subtree
    void awakeComponent(Component* c);
    void enableComponent(Component* c);
    void disableComponent(Component* c);
    void componentAttached(Component* c);
    template <class Step>
    void walk(std::vector<Ref<Component>>& list, Step step);
    static void dropDead(std::vector<Ref<Component>>& list);
    void runStarts();
    TypeRegistry& registry(std::type_index type, bool (*matches)(Component*));
    void resumeRoutines();
    void runInvokes();
    void endOfFrame();
    void flushRemovals();
    void removeNow(GameObject* o);
    void removeComponentNow(Component* c);
    void destroyTree(GameObject* o);
    void performSceneLoad(const std::string& name);
    void stopRoutinesOf(const Component* c);
    bool routineAlive(uint64_t id) const;
    RoutineHandle startRoutineFor(Component* c, Routine r);
    void stopRoutineId(uint64_t id);
    RoutineRec* findRoutine(uint64_t id) const;
    bool waitSatisfied(RoutineRec& r);
    void armWait(RoutineRec& r);
    void notifyTransformWritten(GameObject& o);
    void runPhase(Phase p);

    EngineConfig cfg_;
    std::thread::id mainThread_;
    Time time_;
    double fixedAccumulator_ = 0;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<GameObject*> rootView_;
    std::vector<Ref<Component>> componentOrder_;  // every awoken component, awake order
    // Per step, only the components that have it (awake order); started ones leave startPending_.
    std::vector<Ref<Component>> startPending_, updateList_, lateList_, fixedList_;
    std::unordered_map<std::type_index, TypeRegistry> registries_;
    int buildDepth_ = 0;
    std::vector<Ref<GameObject>> heldCreation_;
    std::vector<Ref<GameObject>> pendingRemovals_;
    std::vector<Ref<Component>> pendingComponentRemovals_;
    std::vector<std::unique_ptr<TimedRemoval>> timedRemovals_;
    std::vector<std::unique_ptr<RoutineRec>> routines_;
    uint64_t nextRoutineId_ = 1;
    uint64_t poseEpoch_ = 1;
    uint64_t hierarchyEpoch_ = 1;
    uint64_t structureEpoch_ = 1;
    std::vector<std::unique_ptr<InvokeRec>> invokes_;
    std::unordered_map<std::string, SceneBuilder> scenes_;
    std::string firstScene_;
    std::string currentScene_;
    std::string pendingLoad_;
    std::shared_ptr<SceneLoadOperation> asyncLoad_;
    int sceneLoads_ = 0;
    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::unique_ptr<EngineModule>> modules_;
    std::unordered_map<std::type_index, size_t> moduleIndex_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<Clock> clock_;
    Random random_;
    bool inEndOfFrame_ = false;
};

}  // namespace sw
