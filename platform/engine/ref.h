// Handles to scene objects and components.
// Rules: game code keeps other objects and components only as Ref<T> (slot + generation); a Ref
// reads empty once its target has been removed (at the end of the frame a removal was asked for),
// so a static `instance` kept as a Ref is cleared exactly when its own object goes. No raw pointer
// to a scene object outlives the call that produced it. Main thread only.
#pragma once
#include <cstdint>
#include <type_traits>

namespace sw {

class Entity;

namespace detail {
// The process's table of handle slots (object.cpp keeps it): every handle read goes through it,
// so the look-up is inline.
struct Slot {
    Entity* entity = nullptr;
    uint32_t generation = 1;
};
struct SlotTable {
    Slot* data = nullptr;
    uint32_t size = 0;
};
extern SlotTable g_slots;
inline Entity* resolveSlot(uint32_t slot, uint32_t generation) {
    if (slot >= g_slots.size) return nullptr;
    const Slot& e = g_slots.data[slot];
    return e.generation == generation ? e.entity : nullptr;
}
}  // namespace detail

// Base of everything a handle can point at: GameObject and Component.
class Entity {
public:
    Entity();
    Entity(const Entity&);             // a copy is a new entity with a slot of its own
    Entity& operator=(const Entity&);  // keeps this entity's own slot
    virtual ~Entity();
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

private:
    uint32_t slot_;
    uint32_t generation_;
};

class RefBase {
public:
    static constexpr uint32_t kNone = 0xffffffffu;
    RefBase() = default;
    explicit RefBase(const Entity* e) {
        if (e) {
            slot_ = e->slot();
            generation_ = e->generation();
        }
    }
    Entity* entity() const { return slot_ == kNone ? nullptr : detail::resolveSlot(slot_, generation_); }
    explicit operator bool() const { return entity() != nullptr; }
    void reset() {
        slot_ = kNone;
        generation_ = 0;
    }
    void assign(const Entity* e) {
        if (e) {
            slot_ = e->slot();
            generation_ = e->generation();
        } else reset();
    }
    bool isSet() const { return slot_ != kNone; }  // set once, whether or not its target still lives
    uint32_t slot() const { return slot_; }
    bool sameTarget(const RefBase& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }

protected:
    uint32_t slot_ = kNone;
    uint32_t generation_ = 0;
};

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* p) : RefBase(p) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : RefBase(o.get()) {}

    T* get() const {
        Entity* e = entity();
        if constexpr (std::is_same_v<T, Entity>) return e;
        else return static_cast<T*>(e);  // a Ref<T> is only ever made from a T
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const Ref& o) const { return sameTarget(o); }
    bool operator==(const T* p) const { return get() == p; }
    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }
};

}  // namespace sw
