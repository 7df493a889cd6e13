// Sections: reading the scene; the player's hands; planning.
#include "game/autoplay/autoplay_player.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "game/autoplay/level_plans.h"
#include "game/play/game_play_controller.h"
#include "game/play/player_controls.h"
#include "platform/driving/car_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

// ---- reading the scene --------------------------------------------------------------------------

// A component by class name, so the player reads the work-site components without depending on
// their headers (it only ever reads their described fields).
Component* componentNamed(const GameObject& o, std::string_view type) {
    for (auto& c : o.components())
        if (!c->removalPending() && c->enabled() && type == c->typeName()) return c.get();
    return nullptr;
}

// A described boolean field, read as the driver's `get` would show it (the last one of that name
// at the top level), without writing the whole description out.
bool describedBool(Component& c, std::string_view field) {
    struct Finder : FieldVisitor {
        std::string_view want;
        int depth = 0;
        bool found = false, got = false;
        void other(const char* name) {
            if (depth == 0 && name && want == name) found = false;
        }
        void value(const char* name, bool& v) override {
            if (depth == 0 && name && want == name) {
                found = true;
                got = v;
            }
        }
        void value(const char* name, int&) override { other(name); }
        void value(const char* name, int64_t&) override { other(name); }
        void value(const char* name, float&) override { other(name); }
        void value(const char* name, double&) override { other(name); }
        void value(const char* name, std::string&) override { other(name); }
        void value(const char* name, Vec3&) override { other(name); }
        void value(const char* name, RefBase&) override { other(name); }
        void beginList(const char* name) override {
            other(name);
            ++depth;
        }
        void endList() override { --depth; }
    } f;
    f.want = field;
    c.fields(f);
    return f.found && f.got;
}

// Depth first over the objects active in the hierarchy below (and including) `root`.
template <class Fn>
void forEachActive(GameObject* root, const Fn& fn) {
    if (!root || !root->activeInHierarchy()) return;
    fn(*root);
    for (int i = 0; i < root->childCount(); ++i) forEachActive(root->child(i), fn);
}

// A box collider's volume in world space (object scale is not applied: the game's boxes are
// built at unit scale).
struct Volume {
    Vec3 centre;
    Quat rotation;
    Vec3 half;

    // Whether p lies inside the footprint (height ignored), grown by `margin` on each side.
    bool coversFlat(const Vec3& p, float margin = 0) const {
        const Vec3 l = rotation.conjugate().rotate(p - centre);
        return std::fabs(l.x) <= half.x + margin && std::fabs(l.z) <= half.z + margin;
    }
    float top() const { return centre.y + half.y; }
    float bottom() const { return centre.y - half.y; }
};

Volume volumeOf(const BoxCollider& b) {
    const GameObject& o = b.gameObject();
    return {o.position() + o.rotation().rotate(b.center()), o.rotation(), b.size() * 0.5f};
}

// The point of a tool object: the centre of its box collider, else its position.
Vec3 toolPoint(const GameObject& o) {
    if (auto* b = o.getComponent<BoxCollider>()) return volumeOf(*b).centre;
    return o.position();
}

GameObject* findActive(GameObject* root, const std::function<bool(GameObject&)>& pred) {
    GameObject* found = nullptr;
    forEachActive(root, [&](GameObject& o) {
        if (!found && pred(o)) found = &o;
    });
    return found;
}

Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }

// ---- the player's hands -------------------------------------------------------------------------

// The controls held down, one finger each, and the taps in flight.
class Hands {
public:
    explicit Hands(Ui& ui) : ui_(ui) {}

    // Holds exactly `controls` (presses the new ones, lifts the others).
    void hold(const std::vector<GameObject*>& controls) {
        for (size_t i = 0; i < held_.size();) {
            GameObject* o = held_[i].control.get();
            const bool keep = o && o->activeInHierarchy() &&
                              std::find(controls.begin(), controls.end(), o) != controls.end();
            if (keep) {
                ++i;
                continue;
            }
            ui_.release(held_[i].finger);
            held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        for (GameObject* c : controls) {
            if (!c || isHeld(c)) continue;
            int finger = 0;
            std::string why;
            if (ui_.press(c, &finger, &why)) {
                held_.push_back({Ref<GameObject>(c), finger});
            } else if (why != lastRefusal_) {
                lastRefusal_ = why;
                Log::info("autoplay: cannot press " + c->name + ": " + why);
            }
        }
    }
    void releaseAll() { hold({}); }

    bool tap(GameObject* control) {
        if (!control || ui_.busy()) return false;
        std::string why;
        if (ui_.click(control, &why)) return true;
        if (why != lastRefusal_) {
            lastRefusal_ = why;
            Log::info("autoplay: cannot tap " + control->name + ": " + why);
        }
        return false;
    }
    bool busy() const { return ui_.busy(); }

private:
    struct Held {
        Ref<GameObject> control;
        int finger = 0;
    };
    bool isHeld(GameObject* c) const {
        return std::any_of(held_.begin(), held_.end(), [c](const Held& h) { return h.control.get() == c; });
    }
    Ui& ui_;
    std::vector<Held> held_;
    std::string lastRefusal_;
};

// ---- planning -----------------------------------------------------------------------------------

// Where the tool has to go: a target volume and the tool that must reach it.
struct Goal {
    GameObject* target = nullptr;
    Volume volume;
    GameObject* tool = nullptr;
};

// An object of the open level with a live box collider, in walk order, and its zone component
// when it has one. Gathered once per decision: nothing moves while the player thinks.
struct LiveBox {
    GameObject* object;
    BoxCollider* box;
    Component* zone;
    int handTrigger = -1;  // the zone's described "handTrigger", read when first asked
    bool isLiveZone() const { return zone && box->isTrigger(); }  // a zone's solid collider is not one
    bool hand() {
        if (handTrigger < 0) handTrigger = describedBool(*zone, "handTrigger") ? 1 : 0;
        return handTrigger == 1;
    }
};

// The level's objects that have a box collider, in walk order, with their boxes and zone
// components: walked again only when the scene's make-up changed (the engine's structure epoch),
// since a level holds thousands of objects and few boxes. Which are live is judged each time.
class BoxIndex {
public:
    std::vector<LiveBox> live(Engine& engine, GameObject* level) {
        if (level != level_.get() || engine.structureEpoch() != epoch_) rebuild(engine, level);
        std::vector<LiveBox> out;
        for (const Entry& e : entries_) {
            GameObject* o = e.object.get();
            if (!o || !o->activeInHierarchy()) continue;
            // As getComponent and componentNamed would answer: the first one not being removed
            // (and for the zone, enabled).
            BoxCollider* box = nullptr;
            for (const Ref<BoxCollider>& r : e.boxes)
                if (BoxCollider* b = r.get(); b && !b->removalPending()) {
                    box = b;
                    break;
                }
            if (!box || !box->isActiveAndEnabled()) continue;
            Component* zone = nullptr;
            for (const Ref<Component>& r : e.zones)
                if (Component* z = r.get(); z && !z->removalPending() && z->enabled()) {
                    zone = z;
                    break;
                }
            out.push_back({o, box, zone});
        }
        return out;
    }

private:
    struct Entry {
        Ref<GameObject> object;
        std::vector<Ref<BoxCollider>> boxes;
        std::vector<Ref<Component>> zones;
    };
    void rebuild(Engine& engine, GameObject* level) {
        entries_.clear();
        level_ = Ref<GameObject>(level);
        epoch_ = engine.structureEpoch();
        std::vector<GameObject*> todo;
        if (level) todo.push_back(level);
        while (!todo.empty()) {
            GameObject* o = todo.back();
            todo.pop_back();
            Entry e;
            for (auto& c : o->components()) {
                if (auto* b = componentAs<BoxCollider>(c.get())) e.boxes.emplace_back(b);
                if (std::string_view(c->typeName()) == "CollisionDetector") e.zones.emplace_back(c.get());
            }
            if (!e.boxes.empty()) {
                e.object = Ref<GameObject>(o);
                entries_.push_back(std::move(e));
            }
            for (int i = o->childCount() - 1; i >= 0; --i) todo.push_back(o->child(i));
        }
    }
    Ref<GameObject> level_;
    uint64_t epoch_ = 0;
    std::vector<Entry> entries_;
};

class Player {
public:
    Player(Engine& e, PlayStyle style) : engine_(e), hands_(e.module<Ui>()), style_(style) {}

    void act(GamePlayController& gpc);
    void letGo() { hands_.releaseAll(); }
    bool busy() const { return hands_.busy(); }

private:
    struct Intent {
        bool gas = false, brake = false;
        int steer = 0;  // -1 left, 1 right
        std::vector<std::string> arrows;
    };

    bool answerPanels(GamePlayController& gpc);
    LevelPlan planNow(GameObject& vehicle);
    Goal chooseGoal(const LevelPlan& plan, GameObject& vehicle);
    void swing(const GameObject& vehicle, const Goal& goal, Intent& out) const;
    void drive(const GameObject& vehicle, const Goal& goal, Intent& out);
    void stop(const GameObject& vehicle, Intent& out) const;
    void fitHeight(const LevelPlan& plan, const Goal& goal, Intent& out) const;
    void apply(GamePlayController& gpc, const Intent& in);
    void actWrongWay(GamePlayController& gpc);
    void jog(GamePlayController& gpc, const LevelPlan& plan, Intent& out);
    double now() const { return engine_.time().time; }

    Engine& engine_;
    Hands hands_;
    PlayStyle style_;
    // The wrong ways: the target driven to since when, and the heading being driven off in.
    Ref<GameObject> wrongTarget_;
    double wrongSince_ = -1;
    int heading_ = -1;
    double headingSince_ = -1;
    // The jog about the rest pose: the pose at first sight, whether the up tap runs, which way it went.
    bool jogStarted_ = false, jogUp_ = false, jogSwapped_ = false;
    float restPose_ = 0, upSign_ = 1;
    // Pieces the tool has already been over: each is worked once, then the next one is taken.
    std::vector<Ref<GameObject>> visited_;
    // Reversing out of a spot the car cannot turn into, or after getting stuck, until this time.
    double reverseUntil_ = -1;
    double stuckSince_ = -1;
    double lastDrillTap_ = -10;
    int partSwitchTaps_ = 0;  // the rest-pose run's taps of a part switch: on, then off
    // The zone worked last and the bar's value then: a tip spot is done once the bar rises.
    Ref<GameObject> working_;
    Ref<GameObject> overPiece_;  // the drill's piece the bit stands over, and since when
    double overSince_ = -1;
    Ref<GameObject> approaching_;  // the last target driven to, for a bar that rises on the way in
    float lastBar_ = 0;
    BoxIndex boxes_;
    std::vector<LiveBox> live_;  // of this decision (act)
};

// The controls named `name` on the active part panel (the first active panel that has it).
GameObject* panelControl(GamePlayController& gpc, const std::string& name) {
    for (auto& p : gpc.vehicle_Controls) {
        GameObject* panel = p.get();
        if (!panel || !panel->activeInHierarchy()) continue;
        if (GameObject* c = panel->findChild(name); c && c->activeInHierarchy()) return c;
    }
    return nullptr;
}

// The objective's OK, and the pause panel's resume, are answered as a player would.
bool Player::answerPanels(GamePlayController& gpc) {
    if (GameObject* ok = gpc.ok_dialogue_btn.get(); ok && ok->activeInHierarchy()) {
        hands_.hold({});
        hands_.tap(ok);
        return true;
    }
    if (GameObject* pause = gpc.pause_panel.get(); pause && pause->activeInHierarchy()) {
        hands_.hold({});
        if (GameObject* resume = findActive(pause, [](GameObject& o) { return o.name == "Game_Resume"; }))
            hands_.tap(resume);
        return true;
    }
    return false;
}

LevelPlan Player::planNow(GameObject& vehicle) {
    bool tipSpots = false;
    for (LiveBox& l : live_)
        if (l.isLiveZone() && !l.hand() && volumeOf(*l.box).bottom() >= kTipZoneBottom) tipSpots = true;
    return planFor(vehicle, tipSpots);
}

Goal Player::chooseGoal(const LevelPlan& plan, GameObject& vehicle) {
    Goal g;
    // The tool's component first, wherever it sits; then the tagged part.
    if (!plan.toolComponent.empty())
        g.tool = findActive(&vehicle, [&](GameObject& o) { return componentNamed(o, plan.toolComponent) != nullptr; });
    if (!g.tool && !plan.toolTag.empty())
        g.tool = findActive(&vehicle,
                            [&](GameObject& o) { return o.tag == plan.toolTag && o.getComponent<Collider>(); });
    if (!g.tool) g.tool = findActive(&vehicle, [](GameObject& o) { return o.tag == "body"; });
    if (!g.tool) g.tool = &vehicle;
    const Vec3 from = toolPoint(*g.tool);

    auto visited = [&](GameObject& o) {
        return std::any_of(visited_.begin(), visited_.end(), [&](const Ref<GameObject>& r) { return r.get() == &o; });
    };
    float best = 1e30f;
    for (LiveBox& l : live_) {
        GameObject& o = *l.object;
        if (visited(o)) continue;
        bool wanted = false;
        if (plan.target == TargetKind::Zones) {
            const float bottom = volumeOf(*l.box).bottom();
            wanted = l.isLiveZone() && l.hand() == plan.handZones && bottom >= plan.zoneBottomMin &&
                     bottom < plan.zoneBottomMax;
        } else {
            wanted = std::find(plan.pieceTags.begin(), plan.pieceTags.end(), o.tag) != plan.pieceTags.end();
        }
        if (!wanted) continue;
        const Volume v = volumeOf(*l.box);
        const float d = distance(flat(v.centre), flat(from));
        if (d < best) {
            best = d;
            g.target = &o;
            g.volume = v;
        }
    }
    // A piece the tool stands over now counts as worked once it is left behind; a drill's piece
    // only once the bit has stood over it a while (the bit passing over it still raised breaks
    // nothing, and a broken piece leaves the live boxes by itself).
    if (g.target && plan.target == TargetKind::Pieces && g.volume.coversFlat(from, -0.2f)) {
        if (!plan.drill) {
            visited_.emplace_back(g.target);
        } else {
            if (overPiece_.get() != g.target) {
                overPiece_ = Ref<GameObject>(g.target);
                overSince_ = now();
            }
            if (now() - overSince_ > 3.0) visited_.emplace_back(g.target);
        }
    }
    return g;
}

// Pure pursuit on a flat ground: aim the heading at the target, throttle by the distance the
// tool still has to go, reverse out when the target lies inside the turning circle or behind.
void Player::drive(const GameObject& vehicle, const Goal& goal, Intent& out) {
    auto* car = vehicle.getComponent<CarController>();
    if (!car) return;
    const Vec3 p = flat(vehicle.position());
    Vec3 fwd = flat(vehicle.forward()).normalized();
    if (fwd.length() < 0.5f) return;  // standing on its nose: nothing a player can do
    const Vec3 right{fwd.z, 0, -fwd.x};
    const Vec3 t = flat(goal.volume.centre);
    const Vec3 q = flat(toolPoint(*goal.tool));
    const Vec3 toT = t - p;
    const float along = dot(toT, fwd), lat = dot(toT, right);
    const float lead = dot(q - p, fwd);
    const float heading = std::atan2(lat, along) * kRad2Deg;  // + right
    const float speed = car->forwardSpeedKmh();

    float wheelbase = 2.5f;
    if (car->wheelPositions.size() >= 3)
        wheelbase = std::max(1.0f, std::fabs(car->wheelPositions[0].z - car->wheelPositions[2].z));
    const float turnRadius = wheelbase / std::tan(std::max(5.0f, car->maxSteerAngle) * kDeg2Rad);
    const Vec3 centre = p + right * (lat >= 0 ? turnRadius : -turnRadius);
    const bool insideCircle = distance(centre, t) < turnRadius * 0.9f;
    const float togo = along - lead;  // how far the tool is from the target along the heading

    const double time = now();
    // A crawler turns on its tracks where it stands: facing away, it turns before it drives.
    if (car->spinRate > 0 && std::fabs(heading) > 50.0f) {
        out.steer = heading > 0 ? 1 : -1;
        if (std::fabs(speed) > 1.0f) out.brake = speed > 0;
        return;
    }
    // Stuck: gas held but hardly moving.
    if (std::fabs(speed) < 0.5f && reverseUntil_ < time) {
        if (stuckSince_ < 0) stuckSince_ = time;
        if (time - stuckSince_ > 2.5) {
            reverseUntil_ = time + 1.5;
            stuckSince_ = -1;
        }
    } else {
        stuckSince_ = -1;
    }
    // Backed up far enough to come at it again: a tool far ahead of the body (a crane's hook)
    // that has passed its target needs that much room.
    if (reverseUntil_ < time && (insideCircle || (togo < -0.5f && std::fabs(heading) > 60.0f)))
        reverseUntil_ = time + 1.0;
    else if (reverseUntil_ < time && togo < -0.5f && lead > 2.0f)
        reverseUntil_ = time + std::min(4.0, 1.0 + static_cast<double>(-togo));

    if (reverseUntil_ >= time) {
        // Backing up with the wheels turned away swings the nose towards the target.
        out.steer = std::fabs(heading) < 5 ? 0 : (heading > 0 ? -1 : 1);
        if (speed > 0.5f) out.brake = true;     // stop first
        else if (speed > -6) out.brake = true;  // brake turns into reverse once standing
        return;
    }
    out.steer = std::fabs(heading) < 3 ? 0 : (heading > 0 ? 1 : -1);
    const float dist = std::max(0.0f, togo);
    const float wantKmh = clampf(dist * 2.0f, 3.0f, 14.0f);
    if (speed < wantKmh - 1) out.gas = true;
    else if (speed > wantKmh + 2 && speed > 1.5f) out.brake = true;
}

// A machine that stands (an excavator loading from where it is) swings its turret until the
// tool is over the target.
void Player::swing(const GameObject& vehicle, const Goal& goal, Intent& out) const {
    const Vec3 c = flat(vehicle.position());
    const Vec3 a = flat(toolPoint(*goal.tool)) - c, b = flat(goal.volume.centre) - c;
    float turn = (std::atan2(b.x, b.z) - std::atan2(a.x, a.z)) * kRad2Deg;
    while (turn > 180) turn -= 360;
    while (turn < -180) turn += 360;
    if (std::fabs(turn) > 1.0f) out.arrows.push_back(turn > 0 ? "HorizontalPressed_1" : "HorizontalPressed_-1");
}

void Player::stop(const GameObject& vehicle, Intent& out) const {
    auto* car = vehicle.getComponent<CarController>();
    const float speed = car ? car->forwardSpeedKmh() : 0;
    if (speed > 0.8f) out.brake = true;  // lifted before it turns into reverse
    else if (speed < -0.8f) out.gas = true;
}

// Holds the arrow that brings the tool into the target's height band.
void Player::fitHeight(const LevelPlan& plan, const Goal& goal, Intent& out) const {
    if (plan.raise.empty() || !goal.tool || !goal.target) return;
    const float y = toolPoint(*goal.tool).y;
    const float lo = goal.volume.bottom() + plan.heightMargin, hi = goal.volume.top() - plan.heightMargin;
    if (lo > hi) return;
    if (y > hi) out.arrows.push_back(plan.lower);
    else if (y < lo) out.arrows.push_back(plan.raise);
}

void Player::apply(GamePlayController& gpc, const Intent& in) {
    std::vector<GameObject*> controls;
    if (GameObject* dc = gpc.driving_controls.get(); dc && dc->activeInHierarchy()) {
        auto pedal = [&](const char* name) {
            if (GameObject* c = dc->findChild(name)) controls.push_back(c);
        };
        if (in.gas) pedal("gas");
        if (in.brake) pedal("brake");
        if (in.steer < 0) pedal("left");
        if (in.steer > 0) pedal("right");
    }
    for (const std::string& a : in.arrows)
        if (GameObject* c = panelControl(gpc, a)) controls.push_back(c);
    hands_.hold(controls);
}

// Short taps about the rest pose, the tool back where it was after each pair, and a turret
// swung round where there is one; and a drill switched on.
void Player::jog(GamePlayController& gpc, const LevelPlan& plan, Intent& out) {
    const int phase = static_cast<int>(std::floor(now() * 60.0)) % 60;  // a second's cycle of frames
    std::string up = plan.raise, down = plan.lower;
    if (up.empty() && plan.drill) {
        up = "VerticalPressed_1";
        down = "VerticalPressed_-1";
    }
    // Where the moving part stands: its angle (a hand, hook, bed or drill arm) or its height (forks,
    // a crane's hook), as one number.
    float pose = 0;
    bool found = false;
    if (PlayerControls* pc = gpc.currentPlayerControl.get()) {
        for (GameObject* o : {pc->Escavator_Hand.get(), pc->escavator_hook.get(), pc->lifter.get(), pc->dumper.get(),
                              pc->CraneLifter.get(), pc->driller_Escavator_ForeArm.get()}) {
            if (!o || !o->activeInHierarchy()) continue;
            const float a = o->localEulerAngles().x;
            pose = (a > 180 ? a - 360 : a) + o->localPosition().y * 100;
            found = true;
            break;
        }
    }
    if (!up.empty() && found) {
        // Up for six frames from the rest pose, then down until it is back: never further off
        // than six frames take it, however the taps land.
        if (!jogStarted_) {
            restPose_ = pose;
            jogStarted_ = true;
        }
        // A part resting at the end of its travel (a crane's hook at the top) is jogged the other way.
        const std::string& out1 = jogSwapped_ ? down : up;
        const std::string& back = jogSwapped_ ? up : down;
        const float off = pose - restPose_;
        if (phase < 6) {
            if (phase == 0 && off * upSign_ <= 0.5f) jogUp_ = true;  // at rest, or just past it on the way back
            if (jogUp_) out.arrows.push_back(out1);
        } else {
            if (jogUp_) {
                if (std::fabs(off) < 0.5f) jogSwapped_ = !jogSwapped_;
                upSign_ = off >= 0 ? 1.0f : -1.0f;
            }
            jogUp_ = false;
            if (off * upSign_ > 0.5f) out.arrows.push_back(back);
        }
    }
    if (panelControl(gpc, "HorizontalPressed_1")) out.arrows.push_back("HorizontalPressed_1");
}

void Player::actWrongWay(GamePlayController& gpc) {
    if (answerPanels(gpc)) return;
    GameObject* vehicle = gpc.current_vehicle.get();
    LevelHandler* lh = gpc.lh.get();
    GameObject* dc = gpc.driving_controls.get();
    if (!vehicle || !lh || !dc) {
        hands_.hold({});
        return;
    }
    live_ = boxes_.live(engine_, &lh->gameObject());
    const LevelPlan plan = planNow(*vehicle);
    Intent in;
    if (style_ == PlayStyle::RestPose) {
        if (plan.drill && !gpc.drill_on) {
            GameObject* button = gpc.drill_button.get();
            if (button && button->activeInHierarchy() && now() - lastDrillTap_ > 1.0) {
                lastDrillTap_ = now();
                hands_.hold({});
                hands_.tap(button);
                return;
            }
        }
        // A part that is only on or off: switched on and straight off again, then driven as it is.
        if (GameObject* sw = panelControl(gpc, "part_switch");
            sw && partSwitchTaps_ < 2 && now() - lastDrillTap_ > 1.0) {
            lastDrillTap_ = now();
            ++partSwitchTaps_;
            hands_.hold({});
            hands_.tap(sw);
            return;
        }
        jog(gpc, plan, in);
    }
    if (!dc->activeInHierarchy()) {
        apply(gpc, in);  // a standing machine: only its part moves, or nothing
        return;
    }
    // The tool as the work would use it, over every live zone and piece of the level.
    Goal goal;
    {
        LevelPlan any = plan;
        any.target = TargetKind::Zones;
        Goal g = chooseGoal(any, *vehicle);
        goal.tool = g.tool;
    }
    static const char* const kPieceTags[] = {"stones", "plainroad", "tutorial", "plainer", "wetsand"};
    auto visited = [&](GameObject& o) {
        return std::any_of(visited_.begin(), visited_.end(), [&](const Ref<GameObject>& r) { return r.get() == &o; });
    };
    const Vec3 from = flat(toolPoint(*goal.tool));
    float best = 1e30f;
    for (LiveBox& l : live_) {
        GameObject& o = *l.object;
        const bool piece = std::any_of(std::begin(kPieceTags), std::end(kPieceTags),
                                       [&](const char* t) { return o.tag == t; });
        if ((!l.isLiveZone() && !piece) || visited(o)) continue;
        const Volume v = volumeOf(*l.box);
        const float d = distance(flat(v.centre), from);
        if (d < best) {
            best = d;
            goal.target = &o;
            goal.volume = v;
        }
    }
    if (goal.target) {
        heading_ = -1;
        if (wrongTarget_.get() != goal.target) {
            wrongTarget_ = Ref<GameObject>(goal.target);
            wrongSince_ = now();
        }
        // Over it with the tool for a moment, or long enough trying: the next one.
        const bool over = goal.volume.coversFlat(toolPoint(*goal.tool), -0.3f);
        if (over) stop(*vehicle, in);
        else drive(*vehicle, goal, in);
        if ((over && now() - wrongSince_ > 1.0) || now() - wrongSince_ > 15.0) visited_.emplace_back(goal.target);
        apply(gpc, in);
        return;
    }
    // Every target visited: off in the eight directions, four seconds each, then round again.
    if (heading_ < 0 || now() - headingSince_ > 4.0) {
        heading_ = heading_ + 1;
        headingSince_ = now();
        if (heading_ >= 8) {
            heading_ = -1;
            visited_.clear();
            apply(gpc, in);
            return;
        }
    }
    const Vec3 fwd = flat(vehicle->forward()).normalized();
    const float want = static_cast<float>(heading_) * 45.0f;
    float turn = want - std::atan2(fwd.x, fwd.z) * kRad2Deg;
    while (turn > 180) turn -= 360;
    while (turn < -180) turn += 360;
    in.steer = std::fabs(turn) < 5 ? 0 : (turn > 0 ? 1 : -1);
    in.gas = true;
    apply(gpc, in);
}

void Player::act(GamePlayController& gpc) {
    if (hands_.busy()) return;  // a tap is in flight
    if (style_ != PlayStyle::Work) {
        actWrongWay(gpc);
        return;
    }
    if (answerPanels(gpc)) return;
    GameObject* vehicle = gpc.current_vehicle.get();
    LevelHandler* lh = gpc.lh.get();
    GameObject* dc = gpc.driving_controls.get();
    if (!vehicle || !lh || !dc) {
        hands_.hold({});
        return;
    }
    live_ = boxes_.live(engine_, &lh->gameObject());
    LevelPlan plan = planNow(*vehicle);
    if (!dc->activeInHierarchy()) {
        // Standing at the pile with the arm's panel up: the excavator loads from where it is.
        // Anything else is watching: a cutscene, the objective, a parked machine.
        Intent in;
        if (plan.handZones && panelControl(gpc, "HorizontalPressed_1")) {
            Goal goal = chooseGoal(plan, *vehicle);
            if (goal.target) {
                if (goal.volume.coversFlat(toolPoint(*goal.tool), plan.arriveMargin)) fitHeight(plan, goal, in);
                else swing(*vehicle, goal, in);
            }
        }
        apply(gpc, in);
        return;
    }
    Intent in;
    // A machine whose part is switched on to work (vibration, screed, paint, spray, unloading)
    // works with it on all the way.
    if (GameObject* sw = panelControl(gpc, "part_switch"); sw && !gpc.part_on && now() - lastDrillTap_ > 1.0) {
        lastDrillTap_ = now();
        hands_.hold({});
        hands_.tap(sw);
        return;
    }
    if (plan.drill) {
        GameObject* button = gpc.drill_button.get();
        if (!gpc.drill_on && button && button->activeInHierarchy() && now() - lastDrillTap_ > 1.0) {
            lastDrillTap_ = now();
            hands_.hold({});
            hands_.tap(button);
            return;
        }
    }
    // A tip spot is done once the bar rose while the tool worked it.
    const float bar = gpc.progress_bar ? gpc.progress_bar->value() : 0;
    // The game judges a spot by its own overlap, which can count the tip a frame before the tool
    // is over the spot by our margin: then the spot it was driving to is the one done.
    if (plan.doneOnProgress && bar > lastBar_ + 1e-4f) {
        if (working_) visited_.push_back(working_);
        else if (approaching_) visited_.push_back(approaching_);
    }
    lastBar_ = bar;
    working_ = Ref<GameObject>();
    approaching_ = Ref<GameObject>();
    Goal goal = chooseGoal(plan, *vehicle);
    if (!goal.target && plan.target == TargetKind::Pieces) {
        // The pieces are done: the stage ends in a bay.
        plan = LevelPlan{};
        plan.zoneBottomMax = kTipZoneBottom;
        goal = chooseGoal(plan, *vehicle);
    }
    // An excavator's arm reaches round: a target at the bucket's reach is swung to, not driven to.
    if (goal.target && plan.handZones && !plan.carryHigh && panelControl(gpc, "HorizontalPressed_1")) {
        const Vec3 c = flat(vehicle->position());
        const float reach = distance(flat(toolPoint(*goal.tool)), c);
        const float want = distance(flat(goal.volume.centre), c);
        if (std::fabs(reach - want) < std::min(goal.volume.half.x, goal.volume.half.z) * 0.7f &&
            !goal.volume.coversFlat(toolPoint(*goal.tool), plan.arriveMargin)) {
            stop(*vehicle, in);
            swing(*vehicle, goal, in);
            apply(gpc, in);
            return;
        }
    }
    if (!goal.target) {
        stop(*vehicle, in);
        if (!plan.lower.empty() && plan.doneOnProgress) in.arrows.push_back(plan.lower);
    } else if (goal.volume.coversFlat(toolPoint(*goal.tool), plan.arriveMargin)) {
        stop(*vehicle, in);
        if (plan.carryHigh) in.arrows.push_back(plan.lower);  // the hook goes all the way down
        else fitHeight(plan, goal, in);
        working_ = Ref<GameObject>(goal.target);
    } else {
        drive(*vehicle, goal, in);
        approaching_ = Ref<GameObject>(goal.target);
        if (plan.carryHigh || plan.doneOnProgress) {
            // Carried clear of what stands in the way (a crane's stone), or the bed let down.
            in.arrows.push_back(plan.carryHigh ? plan.raise : plan.lower);
        } else {
            fitHeight(plan, goal, in);
        }
    }
    apply(gpc, in);
}

}  // namespace

AutoplayLevelResult playLevel(Engine& engine, double limitSeconds, const FrameRunner& runFrame, PlayStyle style) {
    AutoplayLevelResult r;
    r.ok = true;
    GamePlayController* gpc = GamePlayController::instance.get();
    if (!gpc || !gpc->lh) {
        r.result = "no level";
        return r;
    }
    const double start = engine.time().time;
    const double startReal = engine.time().realtime;
    Player player(engine, style);
    for (;;) {
        gpc = GamePlayController::instance.get();
        const Time& t = engine.time();
        if (!gpc) {
            r.result = "no level";
            break;
        }
        if (gpc->levelcompletecheck) {
            gpc->waitCompletionSaved();  // reported only once it is stored
            r.result = "completed";
            break;
        }
        // Game time stands still while paused; real time bounds the wait then.
        if (t.time - start >= limitSeconds || t.realtime - startReal >= limitSeconds + 60) {
            r.result = "timeout";
            break;
        }
        player.act(*gpc);
        runFrame();
    }
    r.gameSeconds = engine.time().time - start;
    player.letGo();
    for (int i = 0; i < 10 && player.busy(); ++i) runFrame();
    if (player.busy()) runFrame();
    return r;
}

}  // namespace sw::game
