// Sections: value kinds; records; stepping; sequences; ready-made targets; queries and kills;
//   handle.
#include "platform/engine/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/log.h"

namespace sw {

namespace {
constexpr double kEps = 1e-9;  // float frame times summed land a hair either side of the end
uint64_t g_nextTweenId = 1;    // shared by every engine so a stale handle never names a new tween

// Four parabolas joined end to end. They touch 1 at t = 1/2.75, 2/2.75 and 2.5/2.75, and dip to
// 0.75, 0.9375 and 0.984375 in between. At t = 1 the last piece gives 7.5625 * 0.04545^2 +
// 0.984375 = 1, so the curve ends exactly on the target.
float easeOutBounce(float t) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}
}  // namespace

// The input is clamped, the result is not: the Back and Elastic curves leave 0..1 on purpose, so a
// setter can see values beyond either end of the tween. InBack at 0.5 gives 2.70158 * 0.125 -
// 1.70158 * 0.25, about -0.088.
float evaluateEase(Ease e, float t) {
    t = clampf(t, 0.0f, 1.0f);
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1, c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5f;
    switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
        float u = 1 - t;
        return 1 - u * u * u;
    }
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: {
        float u = 1 - t;
        return 1 - u * u * u * u;
    }
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: {
        float u = t - 1;
        return 1 + c3 * u * u * u + c1 * u * u;
    }
    case Ease::InOutBack:
        return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                        : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InBounce: return 1 - easeOutBounce(1 - t);
    case Ease::OutBounce: return easeOutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - easeOutBounce(1 - 2 * t)) / 2 : (1 + easeOutBounce(2 * t - 1)) / 2;
    // 2^-10 is about 0.001, not 0, so the ends of the exponential and elastic curves are returned
    // as exact values. Without that a tween would start or stop slightly off its mark.
    case Ease::InExpo: return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        if (t <= 0) return 0;
        if (t >= 1) return 1;
        return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InElastic:
        if (t <= 0) return 0;
        if (t >= 1) return 1;
        return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    case Ease::OutElastic:
        if (t <= 0) return 0;
        if (t >= 1) return 1;
        return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    case Ease::InOutElastic:
        if (t <= 0) return 0;
        if (t >= 1) return 1;
        return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                        : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    }
    // Reached only by an Ease value that matches no case above; it then behaves as Linear.
    return t;
}

// ---- value kinds ----------------------------------------------------------------------------
namespace detail {

// These overloads turn a from() value into the kind the tween moves. On a kind that does not fit
// they return false and leave `out` untouched, so the caller can keep its old start value.
bool tweenConvert(const TweenValue& v, float& out) {
    if (auto* f = std::get_if<float>(&v)) {
        out = *f;
        return true;
    }
    if (auto* i = std::get_if<int>(&v)) {
        out = static_cast<float>(*i);
        return true;
    }
    return false;
}
// A float is rounded to the nearest whole number, halves away from zero (2.5 becomes 3), the same
// rounding tweenAt uses for int.
bool tweenConvert(const TweenValue& v, int& out) {
    if (auto* i = std::get_if<int>(&v)) {
        out = *i;
        return true;
    }
    if (auto* f = std::get_if<float>(&v)) {
        out = static_cast<int>(std::lround(*f));
        return true;
    }
    return false;
}
bool tweenConvert(const TweenValue& v, Vec2& out) {
    if (auto* p = std::get_if<Vec2>(&v)) {
        out = *p;
        return true;
    }
    return false;
}
bool tweenConvert(const TweenValue& v, Vec3& out) {
    if (auto* p = std::get_if<Vec3>(&v)) {
        out = *p;
        return true;
    }
    return false;
}
// A Vec3 is taken as Euler angles. A quaternion is normalized first, because the turns worked out
// from it in tweenAt need unit length.
bool tweenConvert(const TweenValue& v, Quat& out) {
    if (auto* q = std::get_if<Quat>(&v)) {
        out = q->normalized();
        return true;
    }
    if (auto* d = std::get_if<Vec3>(&v)) {
        out = Quat::euler(*d);
        return true;
    }
    return false;
}

// e is the eased position within a loop and k the number of whole a to b steps already made by
// Incremental loops (0 for the other loop types). From 10 to 15 with e = 0.5 and k = 2: 10 + 5 *
// 2.5 = 22.5.
float tweenAt(float a, float b, float e, int k) { return a + (b - a) * (e + static_cast<float>(k)); }
// Worked in double: b - a could overflow as int, and float drops whole numbers above 2^24. The
// result is rounded, not cut, so 0 to 3 at e = 0.5 gives 2.
int tweenAt(int a, int b, float e, int k) {
    double v = a + (static_cast<double>(b) - a) * (static_cast<double>(e) + k);
    return static_cast<int>(std::lround(v));
}
Vec2 tweenAt(const Vec2& a, const Vec2& b, float e, int k) { return a + (b - a) * (e + static_cast<float>(k)); }
Vec3 tweenAt(const Vec3& a, const Vec3& b, float e, int k) { return a + (b - a) * (e + static_cast<float>(k)); }
Quat tweenAt(const Quat& a, const Quat& b, float e, int k) {
    Quat q = slerp(a, b, e);
    if (k <= 0) return q;
    // Incremental loops: the whole turn a -> b again, k times, in front of this loop's turn.
    Quat bb = dot(a, b) < 0 ? Quat{-b.x, -b.y, -b.z, -b.w} : b;
    // The turn that leads from a to b. b and -b are the same orientation; taking the sign on a's
    // side makes this the shorter way round, with delta.w not below 0.
    Quat delta = (bb * a.conjugate()).normalized();
    float half = std::acos(clampf(delta.w, -1.0f, 1.0f));
    float s = std::sin(half);
    // a and b are practically the same orientation: there is no axis to divide out and no turn to
    // repeat.
    if (s < 1e-6f) return q;
    Vec3 axis{delta.x / s, delta.y / s, delta.z / s};
    // The quaternion holds half the angle, hence the 2. For a 90 degree turn with k = 2 this puts
    // 180 degrees in front of q, so at e = 0.5 the object stands 225 degrees from a.
    return (Quat::axisAngle(axis, 2 * half * kRad2Deg * static_cast<float>(k)) * q).normalized();
}

}  // namespace detail

namespace {
// Swings about the value at the start; points[0] and points.back() are that value itself.
class ShakeDriver final : public detail::TweenDriver {
public:
    ShakeDriver(std::function<Vec3()> get, std::function<void(Vec3)> set, bool flat, float duration, float strength,
                int vibrato, float randomness, bool fadeOut, Random& rng)
        : get_(std::move(get)),
          set_(std::move(set)),
          flat_(flat),
          duration_(duration),
          strength_(strength),
          vibrato_(vibrato),
          randomness_(randomness),
          fadeOut_(fadeOut),
          rng_(rng) {}

    // Runs once, when the tween starts after its delay, and lays out the whole path in advance. A
    // value given through from() wins over the getter. With vibrato 10 and duration 0.5 there are
    // n = 5 segments and 6 points: zero, four swings, zero. At least 2 segments are made, so even
    // a very short shake has one swing.
    void begin() override {
        if (!hasFrom_ && get_) origin_ = get_();
        int n = std::max(2, static_cast<int>(std::lround(static_cast<double>(vibrato_) * duration_)));
        points_.assign(1, Vec3{});
        float spread = clampf(randomness_, 0.0f, 180.0f);
        Vec3 dir;
        if (flat_) {
            float a = rng_.range(0.0f, 360.0f) * kDeg2Rad;
            dir = {std::cos(a), std::sin(a), 0};
        } else {
            dir = randomUnit();
        }
        for (int i = 1; i < n; ++i) {
            // With fadeOut the swings shrink evenly: for n = 5 they measure 1, 0.75, 0.5 and 0.25
            // of strength_. The closing zero point makes the last step back to rest.
            float mag = strength_ * (fadeOut_ ? 1.0f - static_cast<float>(i - 1) / static_cast<float>(n - 1) : 1.0f);
            points_.push_back(dir * mag);
            // Next swing: back the other way, turned by up to `spread` degrees.
            float turn = rng_.range(-spread, spread);
            if (flat_) {
                // Adding pi points the swing the opposite way; `turn` then tilts it within the
                // plane.
                float a = std::atan2(dir.y, dir.x) + kPi + turn * kDeg2Rad;
                dir = {std::cos(a), std::sin(a), 0};
            } else {
                // The axis must be at right angles to dir for the swing to tilt by the full
                // `turn`. A random vector nearly parallel to dir gives a cross product near zero,
                // so an axis is then built from up or right, whichever is clearly not parallel to
                // dir.
                Vec3 axis = cross(dir, randomUnit());
                if (axis.length() < 1e-4f) axis = cross(dir, std::fabs(dir.y) < 0.9f ? Vec3::up() : Vec3::right());
                dir = Quat::axisAngle(axis, turn).rotate(-dir).normalized();
            }
        }
        points_.push_back(Vec3{});
    }
    // e is spread over the segments: with 6 points e = 0.5 gives x = 2.5, halfway between points 2
    // and 3. The index stops at the last but one point, so e = 1 lands on the end of the last
    // segment instead of reading past it. e is clamped because Back and Elastic eases leave 0..1.
    // The loop number is ignored, so Incremental loops repeat the same path.
    void apply(float e, int) override {
        if (!set_ || points_.size() < 2) return;
        float x = clampf(e, 0.0f, 1.0f) * static_cast<float>(points_.size() - 1);
        size_t i = std::min(static_cast<size_t>(x), points_.size() - 2);
        float f = x - static_cast<float>(i);
        set_(origin_ + lerp(points_[i], points_[i + 1], f));
    }
    // Takes a Vec3 or a Vec2 (z becomes 0) and refuses other kinds. hasFrom_ keeps begin() from
    // overwriting the value with what the getter returns.
    bool setFrom(const detail::TweenValue& v) override {
        if (auto* p3 = std::get_if<Vec3>(&v)) origin_ = *p3;
        else if (auto* p2 = std::get_if<Vec2>(&v)) origin_ = {p2->x, p2->y, 0};
        else return false;
        hasFrom_ = true;
        return true;
    }

private:
    // Picks points in a cube and keeps those inside the unit ball, because normalizing the corners
    // too would favour the diagonals. About 52 in 100 picks pass; after eight misses it settles
    // for up, so the loop has a fixed bound. Very short vectors are refused because dividing by
    // their length is unreliable.
    Vec3 randomUnit() {
        for (int tries = 0; tries < 8; ++tries) {
            Vec3 v{rng_.range(-1.0f, 1.0f), rng_.range(-1.0f, 1.0f), rng_.range(-1.0f, 1.0f)};
            float l = v.length();
            if (l > 1e-3f && l <= 1.0f) return v / l;
        }
        return Vec3::up();
    }

    std::function<Vec3()> get_;
    std::function<void(Vec3)> set_;
    bool flat_;
    float duration_, strength_;
    int vibrato_;
    float randomness_;
    bool fadeOut_;
    // Borrowed from the engine by Tweens::shake; it has to outlive the driver.
    Random& rng_;
    Vec3 origin_;
    bool hasFrom_ = false;
    std::vector<Vec3> points_;
};
}  // namespace

// ---- records --------------------------------------------------------------------------------
struct Tweens::Rec {
    uint64_t id = 0;
    bool isSequence = false;
    // The tween lives only as long as this component: alive() fails once the owner, its object or
    // an ancestor of that object is leaving.
    Ref<Component> owner;
    Ref<Entity> target;
    // Null for a sequence; add() derives isSequence from that, and advance() relies on it being
    // set for everything else.
    std::unique_ptr<detail::TweenDriver> driver;
    float duration = 0;
    float delay = 0;
    Ease ease = kDefaultEase;
    int loops = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    bool realTime = false;
    bool paused = false;
    std::function<void()> onStart, onUpdate, onComplete;
    int64_t bornFrame = 0;
    double clock = 0;   // own time since it was made, delay included (not used inside a sequence)
    double active = 0;  // time played after the delay, for elapsed()
    // Real positions are clamped to 0 or more, so -1 never equals one and the first move is not
    // skipped.
    double lastT = -1;  // inside a sequence: the time it was last moved to
    // started: begin() has run or is running. done: the end was reached; cleared again when a
    // sequence moves the tween back. dead: out of byId_ and waiting for compact() to free it.
    // completing: kill() is jumping it to its end.
    bool started = false, done = false, dead = false, completing = false;
    // Id of the sequence that holds this one, or 0. run() passes over records with a parent, so a
    // child moves by its sequence's time and its own clock, paused and realTime play no part in
    // stepping it.
    uint64_t parent = 0;

    // Sequences.
    struct Item {
        double at = 0;
        uint64_t child = 0;  // 0: a callback
        double span = 0;     // the child's length when last seen (kept if the child is killed)
        std::function<void()> call;
        // The callback has run in the current loop; cleared between loops so that it can run
        // again.
        bool fired = false;
    };
    std::vector<Item> items;
    double minLength = 0;  // grown by intervals
    double lastAt = 0;     // where join() places the next child
    // The loop the children currently stand in. It may lag behind the loop that the time asks for;
    // advanceSequence plays the ones between.
    int seqLoop = 0;
};

Tweens::Tweens(Engine& e) : engine_(e) {}
// Defined here because destroying the records needs the full Rec, which the header only declares.
Tweens::~Tweens() = default;

// Null without an engine, or when the engine has no Tweens module yet. The handle methods all go
// through this, so they then do nothing.
Tweens* Tweens::current() {
    Engine* e = Engine::currentOrNull();
    return e ? e->moduleIfPresent<Tweens>() : nullptr;
}

// markDead() takes the id out of the map at once, so a record found here is never dead, though its
// owner may already be leaving.
Tweens::Rec* Tweens::find(uint64_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

namespace {
// Removal lands at the end of the frame, but a tween must stop as soon as it is asked for: on the
// owner itself, on its object, or on any ancestor of that object (destroy(gameObject) flags only
// the object it was called on).
bool ownerLeaving(const Component& c) {
    if (c.removalPending()) return true;
    for (const GameObject* o = c.ownerObject(); o; o = o->parent())
        if (o->removalPending()) return true;
    return false;
}
}  // namespace

// Only asks and changes nothing, so the const queries can use it. A tween made without a target
// passes; one whose target was set and no longer resolves does not.
bool Tweens::alive(const Rec& r) const {
    if (r.dead) return false;
    Component* o = r.owner.get();
    if (!o || ownerLeaving(*o)) return false;
    if (r.target.isSet() && !r.target.get()) return false;
    return true;
}

// Asked before a step and again after each call into user code, since a getter, setter or callback
// may kill the tween or destroy its owner. Unlike alive() it also marks the record dead. When it
// returns false the caller must stop, but may still touch the record while busy_ is above 0.
bool Tweens::callbackOk(Rec& r) {
    if (r.dead) return false;
    if (!alive(r)) {
        markDead(r);
        return false;
    }
    return true;
}

// Ends the tween without onComplete and leaves the value where it is. The record is only flagged,
// because walks further up the stack may hold pointers to it; compact() frees it. A sequence takes
// its children with it, nested sequences included.
void Tweens::markDead(Rec& r) {
    if (r.dead) return;
    r.dead = true;
    byId_.erase(r.id);
    needSweep_ = true;
    for (auto& it : r.items)
        if (it.child)
            if (Rec* c = find(it.child)) markDead(*c);
}

void Tweens::compact() {
    // run(), kill() and killMatching() hold indices or Rec pointers while busy_ is above 0.
    // Freeing waits for the outermost of them, which calls this again.
    if (busy_ > 0 || !needSweep_) return;
    needSweep_ = false;
    // Moved out first: a closure's destructor must not see the list half erased.
    std::vector<std::unique_ptr<Rec>> gone;
    // Stable, so the survivors keep the order they were made in, which is also the order run()
    // steps them in.
    auto keep = std::stable_partition(recs_.begin(), recs_.end(),
                                      [](const std::unique_ptr<Rec>& r) { return !r->dead; });
    for (auto it = keep; it != recs_.end(); ++it) gone.push_back(std::move(*it));
    recs_.erase(keep, recs_.end());
}

// The one place where records are made. A null driver makes a sequence. Without an owner nothing
// could ever end the tween, so an empty handle comes back.
Tween Tweens::add(Component* owner, Entity* target, std::unique_ptr<detail::TweenDriver> d, float duration) {
    engine_.assertMainThread();
    if (!owner) {
        Log::error("tween: no owner component given; the tween is not made");
        return {};
    }
    auto r = std::make_unique<Rec>();
    r->id = g_nextTweenId++;
    r->owner = Ref<Component>(owner);
    if (target) r->target = Ref<Entity>(target);
    r->driver = std::move(d);
    // Infinite, NaN, zero and negative durations all become 0, which advance() treats as a jump to
    // the end value on the first step.
    r->duration = std::isfinite(duration) && duration > 0 ? duration : 0.0f;
    r->bornFrame = engine_.time().frameCount;
    r->isSequence = r->driver == nullptr;
    uint64_t id = r->id;
    // A plain pointer is enough: each Rec has its own allocation, so it stays put when recs_ grows
    // or is partitioned.
    byId_[id] = r.get();
    recs_.push_back(std::move(r));
    return Tween(id);
}

// ---- stepping -------------------------------------------------------------------------------
void Tweens::run(Phase p, const Time& t) {
    if (p != Phase::Animate) return;
    ++busy_;
    // Snapshot: tweens made by callbacks of this walk take their first step next frame.
    size_t n = recs_.size();
    // By index, since callbacks may add tweens and make recs_ reallocate; the Rec pointers
    // themselves stay valid, as busy_ holds off compact().
    for (size_t i = 0; i < n; ++i) {
        Rec* r = recs_[i].get();
        if (r->dead || r->parent || r->paused) continue;
        if (!callbackOk(*r)) continue;
        // No time is counted in the frame a tween was made in, so it starts at its first value
        // instead of skipping ahead by a frame.
        double dt = r->bornFrame == t.frameCount ? 0.0 : (r->realTime ? t.unscaledDeltaTime : t.deltaTime);
        // With no time passing (a time scale of 0, say) a running tween is left alone and its
        // setter is not called. One that has not started goes on, so that it can begin in the
        // frame it was made.
        if (dt <= 0 && r->started) continue;
        r->clock += dt;
        advance(*r, r->clock, false);
        // Only after advance() returns, so the handle still works inside onComplete.
        if (!r->dead && r->done) markDead(*r);
    }
    --busy_;
    compact();
}

// Takes one tween to time t, its delay included: start if due, apply the value, onUpdate, then
// onComplete when the end is reached. run() calls it for free tweens and seqGoto() for children.
// With toEnd, t does not matter and the tween goes straight to its end, through any delay.
void Tweens::advance(Rec& r, double t, bool toEnd) {
    if (!callbackOk(r)) return;
    if (!toEnd && !r.started && t + kEps < r.delay) return;
    if (!r.started) {
        // Set before begin() and onStart, so a kill(true) from inside them, which comes back into
        // advance(), does not start the tween twice.
        r.started = true;
        if (r.driver) {
            r.driver->begin();
            if (!callbackOk(r)) return;
        }
        if (r.onStart) {
            auto fn = r.onStart;  // a copy: the callback may replace its own slot
            fn();
            if (!callbackOk(r)) return;
        }
    }
    // Stays at 0 or more: a sequence running backwards can put t inside the delay, and kill()
    // passes 0.
    double active = std::max(0.0, t - r.delay);
    bool finished;
    if (r.isSequence) {
        finished = advanceSequence(r, active, toEnd);
        if (!callbackOk(r)) return;
        r.active = active;
    } else {
        // Index of the last loop. A tween looping forever has none, so when jumped to its end it
        // stops at the end of loop 0.
        int last = r.loops > 0 ? r.loops - 1 : 0;
        int loop;
        double local;
        if (r.duration <= 0) {
            // No time to spend: the end value, whatever the loops.
            finished = true;
            loop = 0;
            local = 1;
        } else if (toEnd) {
            finished = true;
            loop = last;
            local = 1;
        } else {
            // Infinity keeps a forever tween from ever finishing here.
            double total = r.loops < 0 ? std::numeric_limits<double>::infinity() : double(r.duration) * r.loops;
            if (active + kEps >= total) {
                finished = true;
                loop = last;
                local = 1;
            } else {
                finished = false;
                // With duration 0.5 and active 1.25, q is 2.5: loop 2, halfway through. The cap
                // keeps the cast within the range of int.
                double q = active / r.duration;
                loop = static_cast<int>(std::min(std::floor(q), 2.0e9));
                local = q - loop;
            }
        }
        float e;
        int k = 0;
        // Odd Yoyo loops run the same curve backwards, so the way back retraces the way out. A
        // Yoyo tween with 2 loops finishes in loop 1 with local = 1, which is ease(0): it ends on
        // its start value.
        if (r.loopType == LoopType::Yoyo && (loop % 2) == 1) e = evaluateEase(r.ease, static_cast<float>(1 - local));
        else e = evaluateEase(r.ease, static_cast<float>(local));
        if (r.loopType == LoopType::Incremental) k = loop;
        r.driver->apply(e, k);
        if (!callbackOk(r)) return;
        r.active = toEnd ? double(r.duration) * std::max(1, r.loops) : active;
    }
    if (r.onUpdate) {
        auto fn = r.onUpdate;
        fn();
        if (!callbackOk(r)) return;
    }
    if (!finished) {
        // Moved back from its end by a sequence: it may complete again on the next pass.
        r.done = false;
        return;
    }
    if (r.done) return;
    // Set before the callback, so kill(true) from inside onComplete does not complete it a second
    // time.
    r.done = true;
    if (r.onComplete) {
        auto fn = r.onComplete;
        fn();
    }
}

// The time a tween takes up in a sequence, delay and all loops: delay 0.5, duration 1 and 3 loops
// give 3.5. Forever counts as one loop.
double Tweens::span(Rec& r) {
    double one = r.isSequence ? sequenceLength(r) : r.duration;
    return r.delay + one * std::max(1, r.loops);
}

// Length of one loop: the latest end among the items, or minLength if that is later. It is worked
// out anew on each call because a child's delay and loops can change after it was added. A killed
// child keeps its last known span, so its end does not pull the length in.
double Tweens::sequenceLength(Rec& s) {
    double len = s.minLength;
    for (auto& it : s.items) {
        if (it.child)
            if (Rec* c = find(it.child)) it.span = span(*c);
        len = std::max(len, it.at + it.span);
    }
    return len;
}

bool Tweens::advanceSequence(Rec& s, double active, bool toEnd) {
    double len = sequenceLength(s);
    // Nothing takes time: play everything once, whatever the loop count, and avoid dividing by a
    // zero length below.
    if (len <= kEps) {
        seqGoto(s, len, true);
        return true;
    }
    int target;
    double pos;
    bool finished;
    if (toEnd) {
        // A sequence looping forever has no last loop, so it completes the one it is in.
        target = s.loops > 0 ? s.loops - 1 : std::max(s.seqLoop, 0);
        pos = len;
        finished = true;
    } else {
        double total = s.loops < 0 ? std::numeric_limits<double>::infinity() : len * s.loops;
        if (active + kEps >= total) {
            target = s.loops - 1;
            pos = len;
            finished = true;
        } else {
            // q stays a double for the position, so pos is right even where the loop index is
            // capped.
            double q = std::floor(active / len);
            target = static_cast<int>(std::min(q, 2.0e9));
            pos = active - q * len;
            finished = false;
        }
    }
    if (target < s.seqLoop) s.seqLoop = target;  // an outer yoyo runs this one back
    // A long hitch over many short loops replays only the last few of them.
    if (target - s.seqLoop > 64) s.seqLoop = target - 64;
    // Loops that ended since the last step are played to their end one by one, so their callbacks
    // and the children's end values are not skipped. With length 2, 3 loops and active 5, loops 0
    // and 1 are played out and loop 2 then stands at 1.
    while (s.seqLoop < target) {
        playLoop(s, s.seqLoop, len, len);
        // A callback ended the sequence. The result does not matter then, as advance() checks
        // callbackOk() before using it.
        if (s.dead) return false;
        ++s.seqLoop;
        // A Yoyo sequence leaves its children at the end it has reached, where the next loop sets
        // out. Restart and Incremental both put them back to the start, so for a sequence these
        // two act alike.
        if (s.loopType != LoopType::Yoyo) rewind(s);
        for (auto& it : s.items) it.fired = false;
    }
    playLoop(s, target, pos, len);
    return finished;
}

// Turns time within a loop into a position on the sequence: an odd Yoyo loop of length 3 at time 1
// stands at 2, moving backwards.
void Tweens::playLoop(Rec& s, int loop, double pos, double length) {
    bool back = s.loopType == LoopType::Yoyo && (loop % 2) == 1;
    seqGoto(s, back ? length - pos : pos, !back);
}

void Tweens::seqGoto(Rec& s, double p, bool forward) {
    // In time order (items may have been inserted out of it), by index: callbacks may append to
    // this very sequence.
    size_t n = s.items.size();
    // n was taken before any callback runs, so items appended on the way wait for the next call.
    // The order is sorted by index because references into items would not survive an append.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&s](size_t x, size_t y) { return s.items[x].at < s.items[y].at; });
    for (size_t step = 0; step < n; ++step) {
        // Backwards the latest item goes first. Where two children move the same value, the
        // earlier one writes last and its value stands.
        size_t i = order[forward ? step : n - 1 - step];
        double at = s.items[i].at;
        uint64_t childId = s.items[i].child;
        if (!childId) {
            // Callbacks run only on the way forward, once per loop.
            if (forward && !s.items[i].fired && p + kEps >= at) {
                s.items[i].fired = true;
                // Copied out, because the callback may append to this sequence and move the items
                // in memory.
                auto fn = s.items[i].call;
                if (!callbackOk(s)) return;
                if (fn) fn();
                if (!callbackOk(s)) return;
            }
            continue;
        }
        Rec* c = find(childId);
        // Killed on its own. The item stays in the list, so the others keep their places.
        if (!c) continue;
        double lt = p - at;
        // Forwards, a child whose time has not come is left alone; backwards, one that never
        // started has nothing to undo.
        if (forward && lt + kEps < 0) continue;
        if (!forward && !c->started) continue;
        // Past its end a child is held at its end, and before its place at 0. Reaching its full
        // span is what makes advance() finish it, so no jump to the end is needed.
        lt = std::clamp(lt, 0.0, span(*c));
        if (c->started && lt == c->lastT) continue;  // nothing moved: leave the value to others
        c->lastT = lt;
        advance(*c, lt, false);
        if (!callbackOk(s)) return;
    }
}

// Puts the started children back to their first values between loops, without onStart, onUpdate or
// onComplete. `started` stays set, so begin() is not run again and each loop plays from the start
// value taken the first time.
void Tweens::rewind(Rec& s) {
    size_t n = s.items.size();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&s](size_t x, size_t y) { return s.items[x].at < s.items[y].at; });
    for (size_t step = 0; step < n; ++step) {
        size_t i = order[n - 1 - step];
        if (!s.items[i].child) continue;
        Rec* c = find(s.items[i].child);
        if (!c || !c->started) continue;
        // Backwards, so the earliest child's start value is the one left standing.
        if (c->isSequence) {
            rewind(*c);
            // A nested sequence also begins again at its first loop, with its callbacks ready to
            // run.
            c->seqLoop = 0;
            for (auto& it : c->items) it.fired = false;
        } else if (callbackOk(*c)) {
            c->driver->apply(evaluateEase(c->ease, 0), 0);
        }
        if (!callbackOk(s)) return;
        // Lets onComplete run again in the next loop. lastT = 0 matches the value just applied, so
        // the child is not written again until it moves.
        c->done = false;
        c->lastT = 0;
        c->active = 0;
    }
}

// Without `complete` the value stays where it is and onComplete is not called. With it, a tween
// not yet done first jumps to its end, running onStart if it had not started. r may be freed on
// return when no walk is under way, so callers must not use it afterwards.
void Tweens::kill(Rec& r, bool complete) {
    if (r.dead) return;
    if (r.completing) {
        // Already jumping to its end: a second complete-kill is the same request.
        if (!complete) markDead(r);
        return;
    }
    if (complete && !r.done) {
        r.completing = true;
        // Keeps r in memory while its callbacks run, even if they kill it or other tweens.
        ++busy_;
        advance(r, 0, true);
        --busy_;
        r.completing = false;
    }
    markDead(r);
    compact();
}

// ---- sequences ------------------------------------------------------------------------------
Sequence Tweens::sequence(Component* owner, Entity* target) {
    // The null driver is what marks the record as a sequence. The duration is unused; its length
    // comes from the items.
    Tween t = add(owner, target, nullptr, 0);
    return Sequence(t.id());
}

void Tweens::seqAdd(uint64_t seqId, uint64_t childId, Place where, double at) {
    Rec* s = find(seqId);
    if (!s || !s->isSequence) return;
    Rec* c = find(childId);
    if (!c) {
        Log::error("tween sequence: the tween to add has already ended");
        return;
    }
    // Only a fresh tween may be added: once it has a clock or has started, its time no longer
    // begins at 0 with its place in the sequence. A second parent would move it twice per frame.
    if (c->parent || c->started || c->clock > 0 || c == s) {
        Log::error("tween sequence: a tween that is running or already in a sequence cannot be added");
        return;
    }
    // Goes up from this sequence through its parents. If a already holds s, adding a to s would
    // make a ring, and span() and sequenceLength() would call each other without end.
    for (Rec* a = s; a; a = a->parent ? find(a->parent) : nullptr)
        if (a == c) {
            Log::error("tween sequence: a sequence cannot contain itself");
            return;
        }
    if (c->loops < 0) {
        Log::error("tween sequence: a tween looping forever plays once inside a sequence");
        c->loops = 1;
    }
    // Append goes to the current end, Join beside the item placed last, Insert to a given time,
    // with negatives taken as 0. Append A (1 s) at 0, append B at 1, join C at 1; the next append
    // waits for the longer of B and C.
    double pos = where == Place::Append ? sequenceLength(*s) : where == Place::Join ? s->lastAt : std::max(0.0, at);
    // Join leaves lastAt alone, so several joins in a row share one start.
    if (where != Place::Join) s->lastAt = pos;
    c->parent = s->id;
    Rec::Item it;
    it.at = pos;
    it.child = c->id;
    it.span = span(*c);
    s->items.push_back(std::move(it));
}

// Placed at the current end and taking no time itself; a join() after it starts at the same
// moment.
void Tweens::seqAddCallback(uint64_t seqId, std::function<void()> fn) {
    Rec* s = find(seqId);
    if (!s || !s->isSequence) return;
    Rec::Item it;
    it.at = sequenceLength(*s);
    it.call = std::move(fn);
    s->lastAt = it.at;
    s->items.push_back(std::move(it));
}

void Tweens::seqAddInterval(uint64_t seqId, double seconds) {
    Rec* s = find(seqId);
    // Written as !(seconds > 0) so that NaN is refused along with zero and negatives.
    if (!s || !s->isSequence || !(seconds > 0)) return;
    // The gap is kept as a minimum length, so the next append lands after it and a gap at the very
    // end still holds the sequence open. lastAt does not move: a join() after an interval goes
    // beside the item before the gap.
    s->minLength = sequenceLength(*s) + seconds;
}

Sequence Sequence::append(Tween t) const {
    if (Tweens* m = Tweens::current()) m->seqAdd(id_, t.id(), Tweens::Place::Append, 0);
    return *this;
}
Sequence Sequence::join(Tween t) const {
    if (Tweens* m = Tweens::current()) m->seqAdd(id_, t.id(), Tweens::Place::Join, 0);
    return *this;
}
Sequence Sequence::insert(float at, Tween t) const {
    if (Tweens* m = Tweens::current()) m->seqAdd(id_, t.id(), Tweens::Place::Insert, at);
    return *this;
}
Sequence Sequence::appendInterval(float seconds) const {
    if (Tweens* m = Tweens::current()) m->seqAddInterval(id_, seconds);
    return *this;
}
Sequence Sequence::appendCallback(std::function<void()> fn) const {
    if (Tweens* m = Tweens::current()) m->seqAddCallback(id_, std::move(fn));
    return *this;
}

// ---- ready-made targets ---------------------------------------------------------------------
Tween Tweens::move(Component* owner, GameObject* obj, const Vec3& end, float duration) {
    // The closures hold a Ref, not the pointer, and resolve it on each call, so an object
    // destroyed while the tween exists is not touched.
    Ref<GameObject> o(obj);
    return value<Vec3>(
        owner, obj,
        [o] {
            GameObject* g = o.get();
            return g ? g->position() : Vec3{};
        },
        [o](Vec3 v) {
            if (GameObject* g = o.get()) g->setPosition(v);
        },
        end, duration);
}
Tween Tweens::moveLocal(Component* owner, GameObject* obj, const Vec3& end, float duration) {
    Ref<GameObject> o(obj);
    return value<Vec3>(
        owner, obj,
        [o] {
            GameObject* g = o.get();
            return g ? g->localPosition() : Vec3{};
        },
        [o](Vec3 v) {
            if (GameObject* g = o.get()) g->setLocalPosition(v);
        },
        end, duration);
}
Tween Tweens::rotate(Component* owner, GameObject* obj, const Quat& end, float duration) {
    Ref<GameObject> o(obj);
    return value<Quat>(
        owner, obj,
        [o] {
            GameObject* g = o.get();
            return g ? g->rotation() : Quat{};
        },
        [o](Quat q) {
            if (GameObject* g = o.get()) g->setRotation(q);
        },
        end.normalized(), duration);
}
// The angles become one orientation up front, and the tween turns towards that; the three angles
// are not moved one by one.
Tween Tweens::rotate(Component* owner, GameObject* obj, const Vec3& eulerEnd, float duration) {
    return rotate(owner, obj, Quat::euler(eulerEnd), duration);
}
Tween Tweens::rotateLocal(Component* owner, GameObject* obj, const Quat& end, float duration) {
    Ref<GameObject> o(obj);
    return value<Quat>(
        owner, obj,
        [o] {
            GameObject* g = o.get();
            return g ? g->localRotation() : Quat{};
        },
        [o](Quat q) {
            if (GameObject* g = o.get()) g->setLocalRotation(q);
        },
        end.normalized(), duration);
}
Tween Tweens::rotateLocal(Component* owner, GameObject* obj, const Vec3& eulerEnd, float duration) {
    return rotateLocal(owner, obj, Quat::euler(eulerEnd), duration);
}
Tween Tweens::scale(Component* owner, GameObject* obj, const Vec3& end, float duration) {
    Ref<GameObject> o(obj);
    return value<Vec3>(
        owner, obj,
        [o] {
            GameObject* g = o.get();
            return g ? g->localScale() : Vec3::one();
        },
        [o](Vec3 v) {
            if (GameObject* g = o.get()) g->setLocalScale(v);
        },
        end, duration);
}
Tween Tweens::scale(Component* owner, GameObject* obj, float uniformEnd, float duration) {
    return scale(owner, obj, Vec3{uniformEnd, uniformEnd, uniformEnd}, duration);
}

Tween Tweens::shake(Component* owner, Entity* target, std::function<Vec2()> get, std::function<void(Vec2)> set,
                    float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    // The 2D getter and setter are wrapped so that one driver serves both kinds; `true` below
    // keeps the swings in the plane. An empty function stays empty: wrapped, it would look usable
    // to the driver's checks and throw when called.
    std::function<Vec3()> g3;
    if (get)
        g3 = [get = std::move(get)] {
            Vec2 v = get();
            return Vec3{v.x, v.y, 0};
        };
    std::function<void(Vec3)> s3;
    if (set) s3 = [set = std::move(set)](Vec3 v) { set(Vec2{v.x, v.y}); };
    return add(owner, target,
               std::make_unique<ShakeDriver>(std::move(g3), std::move(s3), true, duration, strength, vibrato,
                                             randomness, fadeOut, engine_.random()),
               duration);
}
Tween Tweens::shake(Component* owner, Entity* target, std::function<Vec3()> get, std::function<void(Vec3)> set,
                    float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    return add(owner, target,
               std::make_unique<ShakeDriver>(std::move(get), std::move(set), false, duration, strength, vibrato,
                                             randomness, fadeOut, engine_.random()),
               duration);
}
Tween Tweens::shakeLocalPosition(Component* owner, GameObject* obj, float duration, float strength, int vibrato,
                                 float randomness, bool fadeOut) {
    Ref<GameObject> o(obj);
    return shake(owner, obj, std::function<Vec3()>([o] {
                     GameObject* g = o.get();
                     return g ? g->localPosition() : Vec3{};
                 }),
                 std::function<void(Vec3)>([o](Vec3 v) {
                     if (GameObject* g = o.get()) g->setLocalPosition(v);
                 }),
                 duration, strength, vibrato, randomness, fadeOut);
}

// ---- queries and kills ----------------------------------------------------------------------
// Kills every live tween whose owner (byOwner) or target names `entity`.
int Tweens::killMatching(const Entity* entity, bool byOwner, bool complete) {
    if (!entity) return 0;
    RefBase key(entity);
    // Ids are gathered first because completing a tween runs callbacks that may add or kill
    // others. Each is looked up again before its kill, so one that ended meanwhile, such as a
    // child of a sequence killed just before, is neither touched nor counted.
    std::vector<uint64_t> ids;
    for (auto& r : recs_)
        if (!r->dead && (byOwner ? r->owner.sameTarget(key) : r->target.sameTarget(key))) ids.push_back(r->id);
    int n = 0;
    ++busy_;
    for (uint64_t id : ids)
        if (Rec* r = find(id)) {
            kill(*r, complete);
            ++n;
        }
    --busy_;
    compact();
    return n;
}

int Tweens::killTweensOf(Entity* target, bool complete) { return killMatching(target, false, complete); }

int Tweens::killTweensOwnedBy(Component* owner, bool complete) { return killMatching(owner, true, complete); }

// Paused and delayed tweens count as well, and so do children of a sequence; those whose owner is
// leaving do not.
bool Tweens::isTweening(Entity* target) const {
    if (!target) return false;
    RefBase key(target);
    for (auto& r : recs_)
        if (alive(*r) && r->target.sameTarget(key)) return true;
    return false;
}

// A sequence and its children are counted separately: one holding three live tweens adds 4.
int Tweens::activeCount() const {
    int n = 0;
    for (auto& r : recs_)
        if (alive(*r)) ++n;
    return n;
}

// ---- handle -----------------------------------------------------------------------------------
Tweens::Rec* Tweens::recOf(uint64_t id) {
    // A handle holds only an id and looks it up on each call, so using it after its tween has
    // ended does nothing.
    Tweens* m = current();
    return m ? m->find(id) : nullptr;
}

Tween Tween::setEase(Ease e) const {
    if (auto* r = Tweens::recOf(id_)) r->ease = e;
    return *this;
}
Tween Tween::setDelay(float s) const {
    // The delay is subtracted from the clock at every step, so changing it on a running tween
    // shifts its position: at clock 1, a new delay of 0.5 puts it back to 0.5.
    if (auto* r = Tweens::recOf(id_)) r->delay = std::isfinite(s) && s > 0 ? s : 0.0f;
    return *this;
}
Tween Tween::setLoops(int count, LoopType type) const {
    if (auto* r = Tweens::recOf(id_)) {
        if (count < 0 && r->parent) {
            Log::error("tween sequence: a tween looping forever plays once inside a sequence");
            count = 1;
        }
        // Every negative count means forever, and 0 is taken as 1.
        r->loops = count < 0 ? -1 : std::max(1, count);
        r->loopType = type;
    }
    return *this;
}
Tween Tween::setRealTime(bool on) const {
    if (auto* r = Tweens::recOf(id_)) r->realTime = on;
    return *this;
}
// The value goes to the driver, which converts it or refuses it. A sequence has no driver, so
// from() on one is ignored without a message.
Tween Tween::fromValue(const detail::TweenValue& v) const {
    if (auto* r = Tweens::recOf(id_); r && r->driver && !r->driver->setFrom(v))
        Log::error("tween: from() value of a kind this tween does not move");
    return *this;
}
Tween Tween::from(float v) const { return fromValue(v); }
Tween Tween::from(int v) const { return fromValue(v); }
Tween Tween::from(const Vec2& v) const { return fromValue(v); }
Tween Tween::from(const Vec3& v) const { return fromValue(v); }
Tween Tween::from(const Quat& v) const { return fromValue(v); }
Tween Tween::onStart(std::function<void()> fn) const {
    // There is one slot per event: setting a callback again replaces the earlier one.
    if (auto* r = Tweens::recOf(id_)) r->onStart = std::move(fn);
    return *this;
}
Tween Tween::onUpdate(std::function<void()> fn) const {
    if (auto* r = Tweens::recOf(id_)) r->onUpdate = std::move(fn);
    return *this;
}
Tween Tween::onComplete(std::function<void()> fn) const {
    if (auto* r = Tweens::recOf(id_)) r->onComplete = std::move(fn);
    return *this;
}
Tween Tween::pause() const {
    if (auto* r = Tweens::recOf(id_)) r->paused = true;
    return *this;
}
Tween Tween::play() const {
    if (auto* r = Tweens::recOf(id_)) r->paused = false;
    return *this;
}
void Tween::kill(bool complete) const {
    Tweens* m = Tweens::current();
    if (Tweens::Rec* r = m ? m->find(id_) : nullptr) m->kill(*r, complete);
}
bool Tween::isActive() const {
    Tweens* m = Tweens::current();
    Tweens::Rec* r = m ? m->find(id_) : nullptr;
    return r && m->alive(*r);
}
bool Tween::isPlaying() const {
    Tweens::Rec* r = Tweens::recOf(id_);
    // isActive() looks up the same id, so r is not null whenever it returns true; the order of the
    // two tests matters.
    return isActive() && !r->paused;
}
// Time played over all loops with the delay left out, or 0 once the tween has ended.
float Tween::elapsed() const {
    Tweens::Rec* r = Tweens::recOf(id_);
    return r ? static_cast<float>(r->active) : 0.0f;
}
// Length of a single loop, without delay or loop count, for tweens and sequences alike.
float Tween::duration() const {
    Tweens* m = Tweens::current();
    Tweens::Rec* r = m ? m->find(id_) : nullptr;
    if (!r) return 0.0f;
    return r->isSequence ? static_cast<float>(m->sequenceLength(*r)) : r->duration;
}

}  // namespace sw
