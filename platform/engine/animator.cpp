/*
 * Samples keyframed tracks and writes the values onto objects below a component's own object. The
 * module's run() steps the enabled members; a step settles which clip is current, advances its
 * time, and hands clip and time to a ClipBinding, which finds the target of each track and writes
 * the sampled value. The binding also keeps the value each target had when first bound, which
 * Animator::rebind() writes back. Starting a clip only sets state; the pose changes at the next
 * step. Pose writes can run other code that changes the members or the playing clip, so the
 * stepping code works on copies and checks its references again afterwards.
 */
#include "platform/engine/animator.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/engine/log.h"

namespace sw {

// ---- clips -------------------------------------------------------------------------------------

Vec3 AnimTrack::sample(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t. The two returns above guarantee a key on both sides: with
    // keys at 0, 1 and 3 and t = 2, b is the key at 3 and a the one at 1, so u = 0.5 and the
    // result lies halfway between their values.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
    const AnimKey& b = *it;
    const AnimKey& a = *(it - 1);
    // A flag has no in-between, so the earlier key's value holds until the next key's time is
    // reached.
    if (property == AnimProperty::Active) return a.value;
    float span = b.time - a.time;
    float u = span > 1e-9f ? (t - a.time) / span : 1.0f;
    return lerp(a.value, b.value, u);
}

AnimationClip& AnimationClip::key(std::string_view path, AnimProperty p, float time, const Vec3& value) {
    AnimTrack* track = nullptr;
    for (auto& tr : tracks)
        if (tr.path == path && tr.property == p) track = &tr;
    if (!track) {
        tracks.push_back({std::string(path), p, {}});
        // Taken after push_back, because growing the vector can move the tracks.
        track = &tracks.back();
    }
    // A key goes behind those of equal time, so two keys at 1.0 make a jump: the motion runs up to
    // the first one's value and leaves from the second one's.
    auto it = std::upper_bound(track->keys.begin(), track->keys.end(), time,
                               [](float v, const AnimKey& k) { return v < k.time; });
    track->keys.insert(it, {time, value});
    return *this;
}

float AnimationClip::length() const {
    float len = 0;
    for (auto& tr : tracks)
        if (!tr.keys.empty()) len = std::max(len, tr.keys.back().time);
    return len;
}

// ---- binding -----------------------------------------------------------------------------------

namespace detail {

// Walks down one path segment per pass. Empty segments are skipped, so "" gives the root itself
// and "a//b" equals "a/b"; a child that is not found ends the walk with nullptr.
GameObject* resolveRelative(GameObject& root, std::string_view path) {
    GameObject* cur = &root;
    while (!path.empty() && cur) {
        size_t cut = path.find('/');
        std::string_view seg = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
        if (seg.empty()) continue;
        if (seg[0] == '#') {
            int idx = -1;
            auto r = std::from_chars(seg.data() + 1, seg.data() + seg.size(), idx);
            // The number must fill the whole segment: "#2" is child 2, while "#2x" or a bare "#"
            // resolves to nothing.
            if (r.ec != std::errc() || r.ptr != seg.data() + seg.size()) return nullptr;
            cur = cur->child(idx);
        } else {
            cur = cur->findChild(seg);
        }
    }
    return cur;
}

namespace {
Vec3 readProperty(const GameObject& o, AnimProperty p) {
    switch (p) {
    case AnimProperty::Position: return o.localPosition();
    case AnimProperty::Euler: return o.localEulerAngles();
    case AnimProperty::Scale: return o.localScale();
    case AnimProperty::Active: return o.activeSelf() ? Vec3{1, 0, 0} : Vec3{};
    }
    return {};
}

void writeProperty(GameObject& o, AnimProperty p, const Vec3& v) {
    switch (p) {
    case AnimProperty::Position: o.setLocalPosition(v); break;
    case AnimProperty::Euler: o.setLocalEulerAngles(v); break;
    case AnimProperty::Scale: o.setLocalScale(v); break;
    case AnimProperty::Active: {
        bool on = v.x > 0.5f;
        // The flag is sampled on every step, so setActive is called only when the state really
        // changes.
        if (o.activeSelf() != on) o.setActive(on);
        break;
    }
    }
}
}  // namespace

// The returned pointer is good only until targets_ grows, which is why apply() looks again after
// binding.
ClipBinding::Target* ClipBinding::find(std::string_view path, AnimProperty p) {
    for (auto& t : targets_)
        if (t.property == p && t.path == path) return &t;
    return nullptr;
}

void ClipBinding::bind(GameObject& root, const std::vector<std::shared_ptr<AnimationClip>>& clips, const char* who) {
    // Only targets seen for the first time capture a rest value, so a later bind (clips added
    // after waking) keeps the pose the first one saw.
    for (auto& c : clips) {
        if (!c) continue;
        for (auto& tr : c->tracks) {
            // Skipping known targets lets bind() run on every step: it adds what is new and leaves
            // the captured rest values alone.
            if (find(tr.path, tr.property)) continue;
            Target t{tr.path, tr.property, {}, {}};
            if (GameObject* o = resolveRelative(root, tr.path)) {
                t.object = Ref<GameObject>(o);
                t.rest = readProperty(*o, tr.property);
            } else {
                Log::error(std::string(who) + " on " + root.path() + ": no object at \"" + tr.path + "\" for clip " +
                           c->name);
            }
            // A target without an object is stored too, so its error is logged once and apply()
            // passes over it from then on.
            targets_.push_back(std::move(t));
        }
    }
    bound_ = true;
}

void ClipBinding::apply(GameObject& root, const AnimationClip& clip, float t, const char* who) {
    for (auto& tr : clip.tracks) {
        Target* target = find(tr.path, tr.property);
        if (!target) {
            // A track added to the clip after binding: bind it now.
            bind(root, {std::make_shared<AnimationClip>(clip)}, who);
            target = find(tr.path, tr.property);
        }
        if (!target) continue;
        if (GameObject* o = target->object.get()) writeProperty(*o, tr.property, tr.sample(t));
    }
}

// Puts back every target bound so far, not just those of the clip now playing.
void ClipBinding::restore() {
    // Positions and turns first, the active flags last, so a part switched off by the clip is
    // back in place before it shows again.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& t : targets_) {
            bool activeFlag = t.property == AnimProperty::Active;
            if (activeFlag != (pass == 1)) continue;
            if (GameObject* o = t.object.get()) writeProperty(*o, t.property, t.rest);
        }
}

}  // namespace detail

// ---- Animator ----------------------------------------------------------------------------------

Animator::Animator(const Animator& o)
    : Component(o),
      clips(o.clips),
      defaultClip(o.defaultClip),
      triggers(o.triggers),
      speed(o.speed),
      unscaledTime(o.unscaledTime) {}

std::shared_ptr<AnimationClip> Animator::findClip(std::string_view name) const {
    for (auto& c : clips)
        if (c && c->name == name) return c;
    return nullptr;
}

void Animator::setTrigger(std::string_view name) {
    bool known = std::any_of(triggers.begin(), triggers.end(),
                             [&](const AnimTriggerLink& l) { return l.trigger == name; });
    if (!known) {
        Log::error("Animator on " + gameObject().path() + ": no trigger named " + std::string(name));
        return;
    }
    // A trigger already waiting is not queued again, so setting it twice before a step starts its
    // clip once.
    if (!triggerSet(name)) pending_.emplace_back(name);
}

void Animator::resetTrigger(std::string_view name) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), name), pending_.end());
}

bool Animator::triggerSet(std::string_view name) const {
    return std::find(pending_.begin(), pending_.end(), name) != pending_.end();
}

void Animator::ensureBound() { binding_.bind(gameObject(), clips, "Animator"); }

// Binding comes first, so that clips added since the last step have their rest values captured
// too. With current_ empty and needDefault_ set, the next step starts the default clip from 0.
void Animator::rebind() {
    ensureBound();
    binding_.restore();
    pending_.clear();
    current_.clear();
    needDefault_ = true;
}

void Animator::startClip(const std::string& name, const std::string& then, float time) {
    // This assignment must come before the one to then_: step() passes then_ itself as name, and
    // overwriting it first would lose the clip to start.
    current_ = name;
    then_ = then;
    time_ = std::max(0.0f, time);
    fresh_ = true;
}

bool Animator::play(std::string_view clip, float time) {
    if (!findClip(clip)) {
        Log::error("Animator on " + gameObject().path() + ": no clip named " + std::string(clip));
        return false;
    }
    startClip(std::string(clip), "", time);
    // Without this, a default clip still due would replace the requested one at the next step.
    // onEnable sets the flag again, so enabling the animator afterwards brings the default clip
    // back.
    needDefault_ = false;
    return true;
}

// A looping clip never counts as finished, while a current_ that matches no clip does.
bool Animator::clipFinished() const {
    auto c = findClip(current_);
    return !c || (!c->loop && time_ >= c->length());
}

// Takes every linked trigger in the order set, each start replacing the one before. With "open"
// and then "close" waiting, both are used up and the clip of "close" plays.
void Animator::consumeTriggers() {
    for (size_t i = 0; i < pending_.size();) {
        auto link = std::find_if(triggers.begin(), triggers.end(),
                                 [&](const AnimTriggerLink& l) { return l.trigger == pending_[i]; });
        if (link == triggers.end()) {
            // A name whose link has gone since setTrigger() stays waiting. After an erase, i stays
            // put because the next entry has moved into its place.
            ++i;
            continue;
        }
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        startClip(link->clip, link->then, 0);
    }
}

void Animator::awake() { ensureBound(); }

void Animator::onEnable() {
    // The default clip starts at the first step, so set-up written after adding the component counts.
    needDefault_ = true;
    engine().module<Animation>().add(this, true);
}

void Animator::onDisable() {
    if (auto* a = engine().moduleIfPresent<Animation>()) a->remove(this);
}

void Animator::step(const Time& t) {
    ensureBound();
    if (needDefault_) {
        needDefault_ = false;
        startClip(defaultClip, "", 0);
    }
    // Runs after the default clip's start, so a trigger set before the first step wins over it in
    // that same step.
    consumeTriggers();
    if (current_.empty()) return;
    auto clip = findClip(current_);
    if (!clip) {
        Log::error("Animator on " + gameObject().path() + ": no clip named " + current_);
        // Clearing the name keeps the error from being logged again on every step.
        current_.clear();
        return;
    }
    // The first step shows the start time itself. At speed 2 and 0.1 s a step, a clip started at 0
    // is sampled at 0, 0.2, 0.4.
    if (fresh_) fresh_ = false;
    else time_ += (unscaledTime ? t.unscaledDeltaTime : t.deltaTime) * speed;
    float len = clip->length();
    // time_ itself keeps growing in a loop and only the sample time wraps: length 2 and time_ 5
    // sample at 1. A looping clip of length 0 takes the clamp branch, as fmod by zero gives NaN.
    float at = clip->loop && len > 0 ? std::fmod(std::max(0.0f, time_), len) : std::clamp(time_, 0.0f, len);
    Ref<Animator> self(this);
    binding_.apply(gameObject(), *clip, at, "Animator");
    if (!self) return;
    // Checked after the write, so the end pose is shown for one step before the next clip starts
    // from 0. With then_ empty, the last pose is written again on each step.
    if (!clip->loop && time_ >= len && !then_.empty()) startClip(then_, "", 0);
}

void Animator::fields(FieldVisitor& f) {
    f("defaultClip", defaultClip);
    f("speed", speed);
    // A copy is visited, so nothing done to it can change the running clip; time_ and pending_ are
    // passed directly.
    std::string cur = current_;
    f("clip", cur);
    f("time", time_);
    f("pending", pending_);
}

// ---- ClipPlayer --------------------------------------------------------------------------------

ClipPlayer::ClipPlayer(const ClipPlayer& o)
    : Component(o),
      clips(o.clips),
      clip(o.clip),
      playOnEnable(o.playOnEnable),
      speed(o.speed),
      unscaledTime(o.unscaledTime) {}

std::shared_ptr<AnimationClip> ClipPlayer::find(std::string_view name) const {
    for (auto& c : clips)
        if (c && c->name == name) return c;
    return nullptr;
}

bool ClipPlayer::play() {
    auto c = find(clip);
    // An unknown name returns before the playback state is touched, so a clip already running goes
    // on.
    if (!c) {
        Log::error("ClipPlayer on " + gameObject().path() + ": no clip named " + clip);
        return false;
    }
    binding_.bind(gameObject(), clips, "ClipPlayer");
    active_ = c;
    time_ = 0;
    fresh_ = true;
    playing_ = true;
    // Plays only while enabled; an inactive player starts when it is next stepped.
    if (isActiveAndEnabled()) engine().module<Animation>().add(this, false);
    return true;
}

bool ClipPlayer::play(std::string_view name) {
    clip = std::string(name);
    return play();
}

// The player stays registered with the module; its steps return early until play() is called
// again.
void ClipPlayer::stop() {
    playing_ = false;
    active_.reset();
}

void ClipPlayer::onEnable() {
    engine().module<Animation>().add(this, false);
    autoPlay_ = true;
}

void ClipPlayer::onDisable() {
    if (auto* a = engine().moduleIfPresent<Animation>()) a->remove(this);
}

void ClipPlayer::step(const Time& t) {
    if (autoPlay_) {
        autoPlay_ = false;
        // Deferred from onEnable to the first step, so fields set after adding the component
        // count. A clip still playing, such as one cut off by a disable, carries on from its time_
        // instead of restarting.
        if (playOnEnable && !playing_ && !clip.empty()) play();
    }
    if (!playing_ || !active_) return;
    if (fresh_) fresh_ = false;
    else time_ += (unscaledTime ? t.unscaledDeltaTime : t.deltaTime) * speed;
    float len = active_->length();
    float at = std::clamp(time_, 0.0f, len);
    auto keep = active_;  // a write may re-enter play() or stop()
    Ref<ClipPlayer> self(this);
    binding_.apply(gameObject(), *keep, at, "ClipPlayer");
    if (!self) return;
    // Ends playback only if the writes left this clip active. If one of them started another clip,
    // that one must keep running; if one restarted this clip, time_ is back at 0.
    if (active_ == keep && time_ >= len) {
        playing_ = false;
        active_.reset();
    }
}

void ClipPlayer::fields(FieldVisitor& f) {
    f("clip", clip);
    bool p = playing_;
    f("playing", p);
    f("time", time_);
}

// ---- module ------------------------------------------------------------------------------------

void Animation::add(Component* c, bool isAnimator) {
    // onEnable and play() both register a player; the second call changes nothing, so the member
    // keeps its place in the order.
    for (auto& m : members_)
        if (m.ref.get() == c) return;
    members_.push_back({Ref<Component>(c), isAnimator});
}

// Entries whose component no longer exists are swept out along the way.
void Animation::remove(Component* c) {
    members_.erase(std::remove_if(members_.begin(), members_.end(),
                                  [c](const Member& m) { return !m.ref || m.ref.get() == c; }),
                   members_.end());
}

void Animation::run(Phase p, const Time& t) {
    if (p != Phase::Animate) return;
    // A pose write can enable or disable other members: walk a snapshot.
    std::vector<Member> snap = members_;
    for (auto& m : snap) {
        Component* c = m.ref.get();
        // Asked right before each step, because an earlier member's pose write may have disabled
        // or destroyed this one. A member added during the walk waits for the next run.
        if (!c || !c->isActiveAndEnabled()) continue;
        // The casts are unchecked, so the flag given to add() must match the component's real
        // type.
        if (m.isAnimator) static_cast<Animator*>(c)->step(t);
        else static_cast<ClipPlayer*>(c)->step(t);
    }
}

}  // namespace sw
