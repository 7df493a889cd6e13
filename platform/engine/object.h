// Scene objects, transforms and components.
//
// A GameObject has a name, a tag, an active flag, a parent, ordered children (by index), a
// transform and components. Children and components are owned by their object; roots by the Engine.
//
// Component lifecycle (the order every component relies on):
//  1. awake()      once, when the object is first active in the hierarchy (at spawn or scene
//                  load, or at its first activation if it starts inactive). Parents before
//                  children, components in the order they were added.
//  2. onEnable()   every time the component becomes enabled while its object is active in the
//                  hierarchy, right after awake() included. onDisable() is the reverse.
//  3. start()      once, before the component's first update().
//  4. update() / lateUpdate() every frame, fixedUpdate() every physics step, and the contact
//                  callbacks, while enabled and active in the hierarchy.
//  5. onDestroy()  when the object or component is removed (after onDisable()).
// During a scene load (or a BuildScope) awake/onEnable are held back until the whole scene is
// built, then run for every active object (roots in declaration order, depth first) before any
// start(). Deactivating an object disables every component below it and ends their routines;
// disabling only a component does not end its routines. Removal is deferred to the end of frame.
//
// Transforms: Euler angles are degrees, applied roll (z), then pitch (x), then yaw (y). Reading
// local Euler angles returns the angles last written (each wrapped into [0, 360)); a rotation
// written any other way is read back by decomposition into that range. Writing an object that
// carries a rigid body (or whose collider belongs to a body) moves the body at once.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace sw {

class Engine;
class Component;
class Collider;
class GameObject;

// Visits a component's described fields: the driver's `get` writes them as JSON, spawning uses it
// to point handles at the copy's own objects. Components list their set-up and main working fields.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void value(const char* name, bool& v) = 0;
    virtual void value(const char* name, int& v) = 0;
    virtual void value(const char* name, int64_t& v) = 0;
    virtual void value(const char* name, float& v) = 0;
    virtual void value(const char* name, double& v) = 0;
    virtual void value(const char* name, std::string& v) = 0;
    virtual void value(const char* name, Vec3& v) = 0;
    virtual void value(const char* name, RefBase& v) = 0;
    virtual void beginList(const char* name) = 0;
    virtual void endList() = 0;

    template <class T>
    void operator()(const char* name, T& v) {
        if constexpr (std::is_enum_v<T>) {
            int i = static_cast<int>(v);
            value(name, i);
            v = static_cast<T>(i);
        } else if constexpr (std::is_base_of_v<RefBase, T>) {
            value(name, static_cast<RefBase&>(v));
        } else {
            value(name, v);
        }
    }
    template <class T>
    void operator()(const char* name, std::vector<T>& v) {
        beginList(name);
        for (auto& e : v) (*this)(nullptr, e);
        endList();
    }
    void operator()(const char* name, std::vector<bool>& v) {
        beginList(name);
        for (size_t i = 0; i < v.size(); ++i) {
            bool b = v[i];
            value(nullptr, b);
            v[i] = b;
        }
        endList();
    }
};

class Component : public Entity {
public:
    Component() = default;
    Component(const Component& o);  // copies set-up fields; lifecycle state starts fresh
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    GameObject* ownerObject() const { return owner_; }
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool removalPending() const { return removalPending_; }

    virtual const char* typeName() const = 0;
    // A small number per component class (SW_COMPONENT), so that look-ups by type remember what
    // each class is instead of casting every component they pass (see componentAs).
    virtual int typeSlot() const { return -1; }
    static int newTypeSlot();
    virtual std::unique_ptr<Component> clone() const = 0;
    // Which of the walked steps this component has (SW_COMPONENT fills it in from the overrides),
    // so each frame walks only the components with work in that step; and whether it hears a
    // trigger's stay, which physics would otherwise hand out for every touching pair every step.
    enum StepBits : unsigned {
        kStart = 1,
        kUpdate = 2,
        kLateUpdate = 4,
        kFixedUpdate = 8,
        kTriggerStay = 16,
        kAllSteps = 31
    };
    virtual unsigned stepsPresent() const { return kAllSteps; }
    virtual void fields(FieldVisitor&) {}
    // True for a component that reads drags anywhere on the screen rather than on a control (the
    // driver may drag such an object from the screen centre).
    virtual bool readsScreenDrags() const { return false; }

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(Collider&) {}

    // Timed routines and delayed calls owned by this component (see routine.h).
    RoutineHandle startRoutine(Routine r);
    void stopRoutine(RoutineHandle& h);  // and clears the handle
    void stopAllRoutines();
    bool routineRunning(RoutineHandle h) const;
    // Calls `fn` after `delay` seconds of game time, under `key` for cancelInvoke/isInvoking.
    void invoke(std::string key, std::function<void()> fn, float delay);
    void cancelInvoke(std::string_view key);
    void cancelAllInvokes();
    bool isInvoking(std::string_view key) const;

    // Shortcuts onto the owning object.
    template <class T>
    T* getComponent() const;
    const std::string& name() const;

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool removalPending_ = false;
};

// Declares the boilerplate of a concrete component: its class name and its copy for spawning.
// A step counts as present when T or a base between it and Component declares it.
#define SW_COMPONENT(T)                                                                                 \
public:                                                                                                 \
    const char* typeName() const override { return #T; }                                                \
    int typeSlot() const override {                                                                     \
        static const int slot = ::sw::Component::newTypeSlot();                                         \
        return slot;                                                                                    \
    }                                                                                                   \
    std::unique_ptr<::sw::Component> clone() const override { return std::make_unique<T>(*this); }      \
    unsigned stepsPresent() const override {                                                            \
        using Base_ = void (::sw::Component::*)();                                                      \
        return (std::is_same_v<decltype(&T::start), Base_> ? 0u : kStart) |                             \
               (std::is_same_v<decltype(&T::update), Base_> ? 0u : kUpdate) |                           \
               (std::is_same_v<decltype(&T::lateUpdate), Base_> ? 0u : kLateUpdate) |                   \
               (std::is_same_v<decltype(&T::fixedUpdate), Base_> ? 0u : kFixedUpdate) |                 \
               (std::is_same_v<decltype(&T::onTriggerStay), void (::sw::Component::*)(::sw::Collider&)> \
                    ? 0u                                                                                \
                    : kTriggerStay);                                                                    \
    }

// `c` as a T, or nullptr: dynamic_cast's answer, remembered per component class (a look-up walks
// many components of a few classes; the cast compares type names). A class that derives from a
// component class without its own SW_COMPONENT shares its base's slot: the recorded type tells
// them apart, and such a class is simply cast every time.
template <class T>
T* componentAs(Component* c) {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        struct Known {
            const std::type_info* type = nullptr;
            bool is = false;
        };
        static std::vector<Known> known;  // by slot; main thread only, as components are
        const int slot = c->typeSlot();
        const std::type_info* type = &typeid(*c);
        if (slot >= 0 && static_cast<size_t>(slot) < known.size() && known[static_cast<size_t>(slot)].type == type)
            return known[static_cast<size_t>(slot)].is ? static_cast<T*>(c) : nullptr;
        T* t = dynamic_cast<T*>(c);
        if (slot >= 0) {
            if (known.size() <= static_cast<size_t>(slot)) known.resize(static_cast<size_t>(slot) + 1);
            known[static_cast<size_t>(slot)] = {type, t != nullptr};
        }
        return t;
    }
}

class GameObject : public Entity {
public:
    explicit GameObject(std::string name = "GameObject");
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";

    Engine& engine() const { return *engine_; }

    // Activation.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool on);
    bool removalPending() const { return removalPending_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* child(int index) const;  // nullptr when out of range
    GameObject* findChild(std::string_view childName) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Moves this object under another parent (nullptr: a root). Keeps the world pose when asked.
    void setParent(GameObject* newParent, bool keepWorld = true);
    bool isDescendantOf(const GameObject* ancestor) const;
    GameObject* root();
    std::string path() const;  // names from the root, joined by '/'

    // Components.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && !c->removalPending_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && !c->removalPending_) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (includeInactive || ch->active_)
                if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Transform, local.
    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const;
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalEulerAngles(const Vec3& degrees);
    void setLocalScale(const Vec3& s);
    // Transform, world.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    Vec3 lossyScale() const;
    // Moves on whenever the world pose (position, rotation or scale, own or inherited) may have
    // changed: whoever mirrors the pose elsewhere compares it instead of the pose itself.
    uint64_t worldPoseVersion() const { return poseVersion_; }
    // A module that keeps a copy of this object's pose counts itself here, once per copy, and
    // hears every write to it (see EngineModule::transformWritten).
    void addPoseMirror() { ++poseMirrors_; }
    bool poseMirrored() const { return poseMirrors_ > 0; }
    void removePoseMirror() { --poseMirrors_; }
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setEulerAngles(const Vec3& degrees) { setRotation(Quat::euler(degrees)); }
    void setPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation().rotate(local); }
    Vec3 forward() const { return transformDirection({0, 0, 1}); }
    Vec3 right() const { return transformDirection({1, 0, 0}); }
    Vec3 up() const { return transformDirection({0, 1, 0}); }
    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
    // Physics writes poses back without re-notifying itself.
    void setWorldPoseFromPhysics(const Vec3& p, const Quat& q);
    void setLocalPoseFromPhysics(const Vec3& p, const Quat& q);

    // Removal of this object or a component of it (deferred to the end of the frame).
    void destroy(float delay = 0.0f);

private:
    friend class Engine;
    friend class Component;
    void attach(std::unique_ptr<Component> c);
    void transformWritten();
    // Active-in-hierarchy and the world pose are cached and marked stale on every write that can
    // change them (own flag or transform, a parent's, a new parent). A stale object's subtree is
    // stale too, so marking stops at the first object already stale.
    void markActiveStale();
    void markWorldStale();
    void refreshWorld() const;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !active_) return;
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && !c->removalPending_) out.push_back(t);
        for (auto& ch : children_) ch->collectInChildren<T>(out, includeInactive);
    }

    Engine* engine_ = nullptr;
    GameObject* parent_ = nullptr;
    int poseMirrors_ = 0;  // before the components, which may still drop theirs as they go
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool removalPending_ = false;
    bool survivor_ = false;
    Vec3 localPos_;
    Quat localRot_;
    Vec3 localScale_{1, 1, 1};
    Vec3 eulerHint_;
    bool eulerHintValid_ = true;
    mutable signed char activeCache_ = -1;  // -1 stale, else 0/1
    mutable bool worldStale_ = true;
    uint64_t poseVersion_ = 1;
    mutable Vec3 worldPos_;
    mutable Quat worldRot_;
    mutable Vec3 worldScale_{1, 1, 1};
};

template <class T>
T* Component::getComponent() const {
    return owner_ ? owner_->getComponent<T>() : nullptr;
}

}  // namespace sw
