// Keyframed animation of an object's subtree: clips, the Animator (a default clip, triggers that
// start other clips, a reset to the starting pose) and the ClipPlayer (plays one named clip once).
//
// Rules of use:
//  - A clip holds tracks; each track moves one property (local position, local Euler angles,
//    local scale, or the active flag) of the object at a path relative to the component's own
//    object: "" is the object itself, "arm/hand" children by name, "#2" child 2. Keys are
//    sampled linearly (the active flag steps: on from a key whose value is above 0.5); before
//    the first key the first value holds, after the last the last one.
//  - Both components play in the Animate phase (after routines, before lateUpdate), in game time
//    scaled by `speed` (or real time with unscaledTime). Writing a pose goes through the normal
//    transform setters, so bodies follow; keep animators off parts that game code turns itself.
//  - Animator: while enabled it plays `defaultClip` (looping when the clip loops), restarting it
//    from 0 every time it is enabled. setTrigger(name) is kept until a link of that name starts its
//    clip at the animator's next step (the next Animate phase it is enabled in); resetTrigger
//    clears it. A clip started by a
//    trigger plays to its end, then holds its last pose or goes on to the link's `then` clip.
//    rebind() puts back the pose captured when the animator first woke, clears the triggers and
//    rewinds the default clip.
//  - Missing targets and unknown clip or trigger names log one error line and are skipped.
//  - Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {

enum class AnimProperty { Position, Euler, Scale, Active };

struct AnimKey {
    float time = 0;
    Vec3 value;
};

struct AnimTrack {
    std::string path;  // relative to the animated object
    AnimProperty property = AnimProperty::Position;
    std::vector<AnimKey> keys;  // by increasing time
    Vec3 sample(float t) const;
};

class AnimationClip {
public:
    explicit AnimationClip(std::string clipName = "", bool looping = false)
        : name(std::move(clipName)), loop(looping) {}
    std::string name;
    bool loop = false;
    std::vector<AnimTrack> tracks;

    // Adds a key, keeping the track's keys in time order; makes the track on first use.
    AnimationClip& key(std::string_view path, AnimProperty p, float time, const Vec3& value);
    AnimationClip& activeKey(std::string_view path, float time, bool on) {
        return key(path, AnimProperty::Active, time, on ? Vec3{1, 0, 0} : Vec3{});
    }
    float length() const;  // the last key's time
};

namespace detail {
// Shared by both components: resolved targets of a clip and the pose they started from.
class ClipBinding {
public:
    struct Target {
        std::string path;
        AnimProperty property;
        Ref<GameObject> object;
        Vec3 rest;  // the value when first bound
    };
    // Binds every track of the clips below `root`, capturing rest values of new targets.
    void bind(GameObject& root, const std::vector<std::shared_ptr<AnimationClip>>& clips, const char* who);
    void apply(GameObject& root, const AnimationClip& clip, float t, const char* who);
    void restore();
    bool bound() const { return bound_; }

private:
    Target* find(std::string_view path, AnimProperty p);
    std::vector<Target> targets_;
    bool bound_ = false;
};
GameObject* resolveRelative(GameObject& root, std::string_view path);
}  // namespace detail

struct AnimTriggerLink {
    std::string trigger;
    std::string clip;
    std::string then;  // empty: hold the clip's last pose
};

class Animator : public Component {
    SW_COMPONENT(Animator)
    Animator() = default;
    Animator(const Animator& o);

    std::vector<std::shared_ptr<AnimationClip>> clips;
    std::string defaultClip;
    std::vector<AnimTriggerLink> triggers;
    float speed = 1.0f;
    bool unscaledTime = false;

    void addClip(std::shared_ptr<AnimationClip> c) { clips.push_back(std::move(c)); }
    void addTrigger(std::string trigger, std::string clip, std::string then = "") {
        triggers.push_back({std::move(trigger), std::move(clip), std::move(then)});
    }
    std::shared_ptr<AnimationClip> findClip(std::string_view name) const;

    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool triggerSet(std::string_view name) const;
    // Back to the starting pose, triggers cleared, the default clip rewound.
    void rebind();
    // Starts a clip by name from `time` (the state a trigger would give).
    bool play(std::string_view clip, float time = 0.0f);

    const std::string& currentClip() const { return current_; }
    float clipTime() const { return time_; }
    bool clipFinished() const;  // a non-looping clip has reached its end

    void fields(FieldVisitor& f) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;

    void step(const Time& t);  // the Animation module's call

private:
    void consumeTriggers();
    void ensureBound();
    void startClip(const std::string& name, const std::string& then, float time);

    std::vector<std::string> pending_;
    std::string current_;
    std::string then_;
    float time_ = 0;
    bool fresh_ = true;  // sample at time 0 before advancing
    bool needDefault_ = true;
    detail::ClipBinding binding_;
};

// Plays one named clip once when asked (`playOnEnable` starts `clip` whenever it is enabled).
class ClipPlayer : public Component {
    SW_COMPONENT(ClipPlayer)
    ClipPlayer() = default;
    ClipPlayer(const ClipPlayer& o);

    std::vector<std::shared_ptr<AnimationClip>> clips;
    std::string clip;  // the clip play() starts
    bool playOnEnable = false;
    float speed = 1.0f;
    bool unscaledTime = false;

    void addClip(std::shared_ptr<AnimationClip> c) { clips.push_back(std::move(c)); }
    bool play();                       // restarts `clip`; false (one error line) when unknown
    bool play(std::string_view name);  // sets `clip` and plays it
    void stop();                       // leaves the pose where it is
    bool isPlaying() const { return playing_; }
    bool isPlaying(std::string_view name) const { return playing_ && clip == name; }
    float clipTime() const { return time_; }

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void onDisable() override;

    void step(const Time& t);

private:
    std::shared_ptr<AnimationClip> find(std::string_view name) const;
    bool playing_ = false;
    bool fresh_ = false;
    bool autoPlay_ = false;
    float time_ = 0;
    std::shared_ptr<AnimationClip> active_;
    detail::ClipBinding binding_;
};

// Steps every enabled Animator and ClipPlayer in the Animate phase, in the order they were enabled.
class Animation : public EngineModule {
public:
    explicit Animation(Engine&) {}
    void run(Phase p, const Time& t) override;
    int activeCount() const { return static_cast<int>(members_.size()); }

private:
    friend class Animator;
    friend class ClipPlayer;
    struct Member {
        Ref<Component> ref;
        bool isAnimator;
    };
    void add(Component* c, bool isAnimator);
    void remove(Component* c);
    std::vector<Member> members_;
};

}  // namespace sw
