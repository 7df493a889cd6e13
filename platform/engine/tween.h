// Tweens: a value moved from a start to an end over a duration, for presentation (panels that
// slide, fade and shake, cameras that glide, numbers that count down).
//
// Ownership: every tween has an owner, the component that made it, and usually a target, the
// object or component whose value it moves (for a plain number the target may be null). It dies
// with either: both handles are checked every update and before every callback, so no callback
// runs once its owner is gone (or asked to be removed) or its target is gone. Deactivating an
// object neither stops nor pauses its tweens. A field passed to `to(owner, field, ...)` must live
// as long as its owner (a field of the owner itself, typically).
//
// Timing: tweens advance in the engine's Animate phase by the frame time (game time: stalls at
// time scale 0) or, after setRealTime(), by the real frame time. A tween made during a frame takes
// its first step in that frame's Animate phase with no time passed (the clock starts when it is
// made); one made inside a tween callback takes its first step next frame. The start value is read
// from the target when the tween starts, after its delay, unless from() gave one. The start
// callback runs once, after the delay, even when looping; a looping-forever tween never completes.
// A duration of 0 sets the end value and completes at its first step. An int tween rounds to
// the nearest integer. Rotations (Quat) turn the shorter way.
//
// Sequences: append() places a tween after everything so far (its own delay is a pause before
// it), join() runs it alongside the previously appended one, insert() at a given time. Children
// follow the sequence's clock and loops (their own real-time flag is not used); a child must be
// appended before it has taken its first step and cannot loop forever. Killing a sequence kills
// its children. Sequences run linearly in time (setEase applies to their children only).
//
// Handles (Tween, Sequence) are ids: every call on a tween that has ended does nothing and reads
// as inactive, so they can be kept freely. Callbacks may create and kill tweens, the running one
// included. Kill by target acts on the exact entity passed (a rect transform component's tweens,
// not those of the image on the same object). Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    InExpo,
    OutExpo,
    InOutExpo,
    InElastic,
    OutElastic,
    InOutElastic,
};
constexpr Ease kDefaultEase = Ease::OutQuad;
// The eased fraction for t in [0, 1]: 0 at 0 and 1 at 1 for every ease; Back and Elastic overshoot.
float evaluateEase(Ease e, float t);

enum class LoopType {
    Restart,      // every loop runs start -> end
    Yoyo,         // odd loops run back, end -> start
    Incremental,  // every loop goes on by (end - start) from where the last ended
};

namespace detail {
using TweenValue = std::variant<float, int, Vec2, Vec3, Quat>;

// Converts a from() value to a tween's own type (float <-> int, Euler degrees -> Quat).
bool tweenConvert(const TweenValue& v, float& out);
bool tweenConvert(const TweenValue& v, int& out);
bool tweenConvert(const TweenValue& v, Vec2& out);
bool tweenConvert(const TweenValue& v, Vec3& out);
bool tweenConvert(const TweenValue& v, Quat& out);

// The value at eased fraction e of loop k: k whole steps of (b - a) on top for incremental loops.
float tweenAt(float a, float b, float e, int k);
int tweenAt(int a, int b, float e, int k);
Vec2 tweenAt(const Vec2& a, const Vec2& b, float e, int k);
Vec3 tweenAt(const Vec3& a, const Vec3& b, float e, int k);
Quat tweenAt(const Quat& a, const Quat& b, float e, int k);

template <class V>
inline constexpr bool kTweenable = std::is_same_v<V, float> || std::is_same_v<V, int> || std::is_same_v<V, Vec2> ||
                                   std::is_same_v<V, Vec3> || std::is_same_v<V, Quat>;

// What a tween moves: reads its start when the tween starts, writes its value every step.
class TweenDriver {
public:
    virtual ~TweenDriver() = default;
    virtual void begin() = 0;
    virtual void apply(float eased, int increments) = 0;
    virtual bool setFrom(const TweenValue& v) = 0;
};

template <class V>
class ValueDriver final : public TweenDriver {
public:
    ValueDriver(std::function<V()> get, std::function<void(V)> set, V end)
        : get_(std::move(get)), set_(std::move(set)), end_(end) {}
    void begin() override {
        if (!hasFrom_ && get_) start_ = get_();
    }
    void apply(float e, int k) override {
        if (set_) set_(tweenAt(start_, end_, e, k));
    }
    bool setFrom(const TweenValue& v) override {
        if (!tweenConvert(v, start_)) return false;
        hasFrom_ = true;
        return true;
    }

private:
    std::function<V()> get_;
    std::function<void(V)> set_;
    V start_{};
    V end_;
    bool hasFrom_ = false;
};
}  // namespace detail

class Tweens;

// Handle to one tween. Builder calls return the handle so they chain:
//   tweens.move(this, obj, p, 1).setEase(Ease::Linear).setDelay(0.5f).onComplete([this] { ... });
class Tween {
public:
    Tween() = default;
    uint64_t id() const { return id_; }

    Tween setEase(Ease e) const;
    Tween setDelay(float seconds) const;
    // count: 1 plays once, -1 loops forever (0 counts as once).
    Tween setLoops(int count, LoopType type = LoopType::Restart) const;
    Tween setRealTime(bool on = true) const;
    // Start value instead of the target's value when the tween starts.
    Tween from(float v) const;
    Tween from(double v) const { return from(static_cast<float>(v)); }
    Tween from(int v) const;
    Tween from(const Vec2& v) const;
    Tween from(const Vec3& v) const;  // Euler degrees for a rotation tween
    Tween from(const Quat& v) const;
    Tween onStart(std::function<void()> fn) const;
    Tween onUpdate(std::function<void()> fn) const;
    Tween onComplete(std::function<void()> fn) const;
    Tween pause() const;
    Tween play() const;

    // Ends the tween now; with complete, it first jumps to its end (value, update, completion).
    void kill(bool complete = false) const;
    bool isActive() const;
    bool isPlaying() const;  // active and not paused (also while waiting out its delay)
    float elapsed() const;   // seconds played since its delay ended, all loops
    float duration() const;  // one loop (a sequence: its whole length)
    explicit operator bool() const { return isActive(); }

protected:
    friend class Tweens;
    explicit Tween(uint64_t id) : id_(id) {}
    Tween fromValue(const detail::TweenValue& v) const;
    uint64_t id_ = 0;
};

// Handle to a sequence of tweens, callbacks and pauses.
class Sequence : public Tween {
public:
    Sequence() = default;
    Sequence append(Tween t) const;
    Sequence join(Tween t) const;
    Sequence insert(float at, Tween t) const;
    Sequence appendInterval(float seconds) const;
    Sequence appendCallback(std::function<void()> fn) const;

    Sequence setDelay(float seconds) const {
        Tween::setDelay(seconds);
        return *this;
    }
    Sequence setLoops(int count, LoopType type = LoopType::Restart) const {
        Tween::setLoops(count, type);
        return *this;
    }
    Sequence setRealTime(bool on = true) const {
        Tween::setRealTime(on);
        return *this;
    }
    Sequence onStart(std::function<void()> fn) const {
        Tween::onStart(std::move(fn));
        return *this;
    }
    Sequence onUpdate(std::function<void()> fn) const {
        Tween::onUpdate(std::move(fn));
        return *this;
    }
    Sequence onComplete(std::function<void()> fn) const {
        Tween::onComplete(std::move(fn));
        return *this;
    }

private:
    friend class Tweens;
    explicit Sequence(uint64_t id) : Tween(id) {}
};

class Tweens : public EngineModule {
public:
    explicit Tweens(Engine& e);
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    void run(Phase p, const Time& t) override;

    // Any value through a getter and a setter (float, int, Vec2, Vec3, Quat). `target` is what the
    // value belongs to (kill by target, dies with it); null for a value of the owner itself.
    template <class V>
    Tween value(Component* owner, Entity* target, std::type_identity_t<std::function<V()>> get,
                std::type_identity_t<std::function<void(V)>> set, V end, float duration) {
        static_assert(detail::kTweenable<V>, "tweens move float, int, Vec2, Vec3 or Quat");
        return add(owner, target, std::make_unique<detail::ValueDriver<V>>(std::move(get), std::move(set), end),
                   duration);
    }
    // A field of the owner.
    template <class V>
    Tween to(Component* owner, V& field, std::type_identity_t<V> end, float duration) {
        V* p = &field;
        return value<V>(
            owner, nullptr, [p] { return *p; }, [p](V v) { *p = v; }, end, duration);
    }
    // A number from `from` to `to` handed to `onValue` every step (nothing is read).
    template <class V>
    Tween animate(Component* owner, V from, std::type_identity_t<V> to, float duration,
                  std::type_identity_t<std::function<void(V)>> onValue) {
        return value<V>(owner, nullptr, nullptr, std::move(onValue), to, duration).from(from);
    }

    // Transforms of a scene object (the object is the target).
    Tween move(Component* owner, GameObject* obj, const Vec3& end, float duration);  // world
    Tween moveLocal(Component* owner, GameObject* obj, const Vec3& end, float duration);
    Tween rotate(Component* owner, GameObject* obj, const Quat& end, float duration);  // world
    Tween rotate(Component* owner, GameObject* obj, const Vec3& eulerEnd, float duration);
    Tween rotateLocal(Component* owner, GameObject* obj, const Quat& end, float duration);
    Tween rotateLocal(Component* owner, GameObject* obj, const Vec3& eulerEnd, float duration);
    Tween scale(Component* owner, GameObject* obj, const Vec3& end, float duration);  // local scale
    Tween scale(Component* owner, GameObject* obj, float uniformEnd, float duration);

    // Shakes a value about the value it has when the shake starts and ends on it: about
    // vibrato * duration swings of up to `strength`, each direction turned from the reverse of the
    // last by up to `randomness` degrees (drawn from engine.random()), shrinking to 0 with fadeOut.
    // The ease runs along the swings.
    Tween shake(Component* owner, Entity* target, std::function<Vec2()> get, std::function<void(Vec2)> set,
                float duration, float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
    Tween shake(Component* owner, Entity* target, std::function<Vec3()> get, std::function<void(Vec3)> set,
                float duration, float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
    Tween shakeLocalPosition(Component* owner, GameObject* obj, float duration, float strength, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);

    Sequence sequence(Component* owner, Entity* target = nullptr);

    // Kills every tween whose target is exactly `target` (sequence children included); returns
    // how many. Without complete no completion callback runs.
    int killTweensOf(Entity* target, bool complete = false);
    int killTweensOwnedBy(Component* owner, bool complete = false);
    bool isTweening(Entity* target) const;
    int activeCount() const;

private:
    friend class Tween;
    friend class Sequence;
    struct Rec;
    enum class Place { Append, Join, Insert };

    static Tweens* current();
    static Rec* recOf(uint64_t id);
    Tween add(Component* owner, Entity* target, std::unique_ptr<detail::TweenDriver> d, float duration);
    Rec* find(uint64_t id) const;
    bool alive(const Rec& r) const;
    bool callbackOk(Rec& r);
    void markDead(Rec& r);
    void compact();
    void kill(Rec& r, bool complete);
    int killMatching(const Entity* entity, bool byOwner, bool complete);
    void advance(Rec& r, double t, bool toEnd);
    bool advanceSequence(Rec& s, double active, bool toEnd);
    void playLoop(Rec& s, int loop, double pos, double length);
    void seqGoto(Rec& s, double p, bool forward);
    void rewind(Rec& s);
    double span(Rec& r);
    double sequenceLength(Rec& s);
    void seqAdd(uint64_t seq, uint64_t child, Place where, double at);
    void seqAddCallback(uint64_t seq, std::function<void()> fn);
    void seqAddInterval(uint64_t seq, double seconds);

    Engine& engine_;
    std::vector<std::unique_ptr<Rec>> recs_;
    std::unordered_map<uint64_t, Rec*> byId_;
    int busy_ = 0;  // inside a walk or a callback: dead records are swept afterwards
    bool needSweep_ = false;
};

}  // namespace sw
