/*
 * Gamepad input is queued as events and applied in one batch at the Input phase, so what game code
 * reads stays the same from one batch to the next. Connect, disconnect, axis and button calls only
 * append to the queue; run() replays it in arrival order, then rebuilds the list of held inputs
 * and keeps the previous list to find new presses. One pad is in use at a time and the state
 * belongs to it alone. The virtual pad goes to the backend when there is one, otherwise through
 * the same queue under its own id.
 */
#include "platform/engine/gamepad.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace sw {

namespace {
constexpr int kVirtualId = 1'000'000;  // the headless virtual pad's id, clear of real ones
}

Gamepad::Gamepad(Engine& engine) : engine_(engine) {}
Gamepad::~Gamepad() = default;

// The names the virtual pad accepts; events from axisMoved() and buttonChanged() are not checked
// against these lists.
const std::vector<std::string_view>& Gamepad::axisNames() {
    static const std::vector<std::string_view> n = {"leftx",  "lefty",       "rightx",
                                                    "righty", "lefttrigger", "righttrigger"};
    return n;
}
const std::vector<std::string_view>& Gamepad::buttonNames() {
    static const std::vector<std::string_view> n = {"a",
                                                    "b",
                                                    "x",
                                                    "y",
                                                    "back",
                                                    "guide",
                                                    "start",
                                                    "leftstick",
                                                    "rightstick",
                                                    "leftshoulder",
                                                    "rightshoulder",
                                                    "dpup",
                                                    "dpdown",
                                                    "dpleft",
                                                    "dpright"};
    return n;
}
bool Gamepad::isAxisName(std::string_view n) {
    const auto& a = axisNames();
    return std::find(a.begin(), a.end(), n) != a.end();
}
bool Gamepad::isButtonName(std::string_view n) {
    const auto& b = buttonNames();
    return std::find(b.begin(), b.end(), n) != b.end();
}

void Gamepad::connected(int id, std::string n) { queue_.push_back({Event::Kind::Connected, id, std::move(n)}); }
void Gamepad::disconnected(int id) { queue_.push_back({Event::Kind::Disconnected, id, {}}); }
void Gamepad::axisMoved(int id, std::string_view a, float v) {
    // NaN and infinities are dropped here, since a clamp would let NaN through; 1.7 is stored as
    // 1.0.
    if (std::isfinite(v)) queue_.push_back({Event::Kind::Axis, id, std::string(a), std::clamp(v, -1.0f, 1.0f)});
}
void Gamepad::buttonChanged(int id, std::string_view b, bool down) {
    queue_.push_back({Event::Kind::Button, id, std::string(b), down ? 1.0f : 0.0f});
}

void Gamepad::apply(const Event& e) {
    switch (e.kind) {
    case Event::Kind::Connected:
        // A repeated connect of the same id must not add a second entry, or the pad could be
        // picked again after its removal.
        if (std::none_of(pads_.begin(), pads_.end(), [&](const auto& p) { return p.first == e.id; }))
            pads_.emplace_back(e.id, e.name);
        // The newest pad takes over. Values of the previous one are dropped, as no release for
        // them would be accepted once its id is out of use.
        if (inUse_ != e.id) {
            axes_.clear();
            buttons_.clear();
        }
        inUse_ = e.id;
        name_ = e.name;
        Log::info("gamepad: " + e.name + " connected");
        break;
    case Event::Kind::Disconnected: {
        pads_.erase(std::remove_if(pads_.begin(), pads_.end(), [&](const auto& p) { return p.first == e.id; }),
                    pads_.end());
        // Losing a pad that is not in use changes neither the state nor the removal count.
        if (e.id != inUse_) break;
        axes_.clear();
        buttons_.clear();
        removedNow_ = true;
        ++removals_;
        Log::info("gamepad: " + name_ + " removed");
        // Another pad still plugged in takes over.
        inUse_ = pads_.empty() ? -1 : pads_.back().first;
        // The most recently added remaining pad is chosen, or id -1 and an empty name when none is
        // left. It starts with no values, so its axes read 0 until its next event.
        name_ = pads_.empty() ? std::string() : pads_.back().second;
        break;
    }
    case Event::Kind::Axis:
        if (e.id == inUse_) axes_[e.name] = e.value;
        break;
    case Event::Kind::Button:
        if (e.id == inUse_) {
            buttons_[e.name] = e.value != 0;
            // Recorded at the event itself, so a press and release within one batch is still seen
            // by wentDown().
            if (e.value != 0) pressedNow_.push_back("pad:" + e.name);
        }
        break;
    }
}

void Gamepad::recomputeHeld() {
    // The swap has to come before the clear: it saves the last frame's list for comparison.
    heldBefore_.swap(held_);
    held_.clear();
    for (const auto& [b, down] : buttons_)
        if (down) held_.push_back("pad:" + b);
    for (const auto& [a, v] : axes_) {
        // Triggers count in one direction and get no sign. Sticks become two inputs: leftx at -1
        // is held as "pad:leftx-", at 1 as "pad:leftx+", and inside the dead zone as neither.
        if (a == "lefttrigger" || a == "righttrigger") {
            if (v > kTriggerDown) held_.push_back("pad:" + a);
        } else if (v < -kStickDead) {
            held_.push_back("pad:" + a + "-");
        } else if (v > kStickDead) {
            held_.push_back("pad:" + a + "+");
        }
    }
}

void Gamepad::run(Phase phase, const Time&) {
    if (phase != Phase::Input) return;
    removedNow_ = false;
    pressedNow_.clear();
    std::vector<Event> q;
    // Applying from a swapped-out copy leaves the member queue empty, so an event added meanwhile
    // waits for the next Input phase.
    q.swap(queue_);
    for (const Event& e : q) apply(e);
    recomputeHeld();
}

float Gamepad::axis(std::string_view n) const {
    auto it = axes_.find(n);
    return it == axes_.end() ? 0.0f : it->second;
}
bool Gamepad::button(std::string_view n) const {
    auto it = buttons_.find(n);
    return it != buttons_.end() && it->second;
}
bool Gamepad::held(std::string_view input) const { return std::find(held_.begin(), held_.end(), input) != held_.end(); }
bool Gamepad::wentDown(std::string_view input) const {
    if (std::find(pressedNow_.begin(), pressedNow_.end(), input) != pressedNow_.end()) return true;
    // Catches sticks and triggers, which have no press event: held now but not in the previous
    // list. A stick kept over counts once, on the frame it crosses the threshold.
    return held(input) && std::find(heldBefore_.begin(), heldBefore_.end(), input) == heldBefore_.end();
}

std::vector<std::string> Gamepad::wentDownInputs() const {
    std::vector<std::string> out = pressedNow_;
    // Adds the axis inputs that crossed their threshold, skipping buttons already listed from
    // their press events.
    for (const std::string& h : held_)
        if (std::find(out.begin(), out.end(), h) == out.end() && wentDown(h)) out.push_back(h);
    return out;
}

// ---- the driver's virtual pad --------------------------------------------------------------------

bool Gamepad::attachVirtual(std::string* why) {
    if (backend_) return backend_->attachVirtual(why);
    if (virtualAttached_) {
        if (why) *why = "a virtual pad is attached already";
        return false;
    }
    // The flag changes at once while the connect waits in the queue, so axes and buttons set right
    // after attaching are accepted and applied after it, in order.
    virtualAttached_ = true;
    connected(kVirtualId, "Virtual pad");
    return true;
}

bool Gamepad::detachVirtual(std::string* why) {
    if (backend_) return backend_->detachVirtual(why);
    if (!virtualAttached_) {
        if (why) *why = "no virtual pad is attached";
        return false;
    }
    virtualAttached_ = false;
    // No releases need queueing for held buttons: applying the disconnect clears the state if this
    // pad is in use.
    disconnected(kVirtualId);
    return true;
}

bool Gamepad::setVirtualAxis(std::string_view a, float v, std::string* why) {
    // Names are checked before the backend is asked, so both routes refuse an unknown one alike;
    // the message quotes at most 32 characters of it.
    if (!isAxisName(a)) {
        if (why) *why = "unknown axis: " + std::string(a.substr(0, 32));
        return false;
    }
    if (backend_) return backend_->setVirtualAxis(a, v, why);
    if (!virtualAttached_) {
        if (why) *why = "no virtual pad is attached";
        return false;
    }
    axisMoved(kVirtualId, a, v);
    return true;
}

bool Gamepad::setVirtualButton(std::string_view b, bool down, std::string* why) {
    if (!isButtonName(b)) {
        if (why) *why = "unknown button: " + std::string(b.substr(0, 32));
        return false;
    }
    if (backend_) return backend_->setVirtualButton(b, down, why);
    if (!virtualAttached_) {
        if (why) *why = "no virtual pad is attached";
        return false;
    }
    buttonChanged(kVirtualId, b, down);
    return true;
}

}  // namespace sw
