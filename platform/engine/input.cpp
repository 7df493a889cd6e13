/*
 * Events from the backend wait in batches_, a queue holding one batch for each coming frame. In
 * the Input phase, run() first ends the previous frame's one-frame flags, then takes the front
 * batch and goes through it in order. Each event changes the pointer or key state before Ui gets
 * it, so a control that asks Input while handling an event already sees its effect. The getters
 * only look up that state, and their answers stay the same until the next Input phase.
 */
#include "platform/engine/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/ui.h"

namespace sw {

namespace {
std::string lowerName(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

Input::Input(Engine& engine) : engine_(engine) {}

// Callers pass at most one index past the end, so the queue never gains an empty batch that would
// cost a frame.
std::vector<InputEvent>& Input::batch(size_t index) {
    while (batches_.size() <= index) batches_.emplace_back();
    return batches_[index];
}

void Input::pointerDown(int id, Vec2 refPos) { batch(0).push_back({InputEvent::Kind::PointerDown, id, refPos, {}}); }
void Input::pointerMove(int id, Vec2 refPos) { batch(0).push_back({InputEvent::Kind::PointerMove, id, refPos, {}}); }
void Input::pointerUp(int id, Vec2 refPos) { batch(0).push_back({InputEvent::Kind::PointerUp, id, refPos, {}}); }
// Names are lowered both here and in the getters, so "Escape" fed and "escape" asked for meet in
// the same set entry.
void Input::keyDown(std::string_view name) { batch(0).push_back({InputEvent::Kind::KeyDown, 0, {}, lowerName(name)}); }
void Input::keyUp(std::string_view name) { batch(0).push_back({InputEvent::Kind::KeyUp, 0, {}, lowerName(name)}); }
void Input::textInput(std::string_view utf8) { batch(0).push_back({InputEvent::Kind::Text, 0, {}, std::string(utf8)}); }
void Input::wheelTurned(float notches) {
    // A NaN or infinity would spoil the whole frame's sum in wheel_, so it is dropped here.
    if (std::isfinite(notches)) batch(0).push_back({InputEvent::Kind::Wheel, 0, {}, {}, notches});
}

// Queues ordinary up events instead of clearing the state, so the releases show as went-up flags
// and reach Ui. The loops are unaffected by this, since queueing touches only batches_.
void Input::releaseAll() {
    for (const PointerState& p : pointers_)
        if (p.held) pointerUp(p.id, p.position);
    for (const std::string& k : keysHeld_) keyUp(k);
}

void Input::queueForPointer(InputEvent e) {
    size_t at = 0;
    // Searches from the last batch back. With an empty queue, a down for pointer 1 goes into batch
    // 0; its up finds that down and goes into batch 1, which batch() creates.
    for (size_t i = batches_.size(); i-- > 0;) {
        bool mine = std::any_of(batches_[i].begin(), batches_[i].end(), [&](const InputEvent& q) {
            // Relies on the three pointer kinds coming first in the enum. Key, text and wheel
            // events also carry pointer 0 and must not count as that pointer's.
            return q.pointer == e.pointer && q.kind <= InputEvent::Kind::PointerUp;
        });
        if (mine) {
            at = i + 1;
            break;
        }
    }
    batch(at).push_back(std::move(e));
}

void Input::beginFrame() {
    // Pointers lifted last frame are gone now; hover-only pointers (a mouse) keep their place.
    pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(), [](const PointerState& p) { return p.wentUp; }),
                    pointers_.end());
    for (auto& p : pointers_) {
        p.wentDown = false;
        p.framePosition = p.position;
    }
    // The primary pointer outlives its release by one frame, so that getMouseButtonUp(0) can still
    // find it; here it is let go.
    if (primary_ >= 0 && !pointerHeld(primary_)) primary_ = -1;
    keysDown_.clear();
    keysUp_.clear();
    wheel_ = 0;
}

// The result is good only until pointers_ gains or loses an entry.
PointerState* Input::find(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

const PointerState* Input::pointer(int id) const {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

void Input::apply(const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::Kind::PointerDown: {
        PointerState* p = find(e.pointer);
        if (p && p->held) return;  // a second down without an up: keep the first
        if (!p) {
            pointers_.push_back({});
            p = &pointers_.back();
            p->id = e.pointer;
        }
        p->position = e.position;
        p->framePosition = e.position;  // movement counts from where it touched
        p->held = true;
        p->wentDown = true;
        // When a lift and a new press share a batch, a flag left set would make beginFrame() erase
        // the pointer while it is held.
        p->wentUp = false;
        // A second finger doesn't take over while the first is held, but it does if the first has
        // lifted earlier in the same batch.
        if (primary_ < 0 || !pointerHeld(primary_)) primary_ = e.pointer;
        break;
    }
    case InputEvent::Kind::PointerMove: {
        PointerState* p = find(e.pointer);
        if (!p) {
            pointers_.push_back({});
            p = &pointers_.back();
            p->id = e.pointer;
            // A pointer first seen by a move starts with no movement; otherwise the axes would
            // report a jump from the origin.
            p->framePosition = e.position;
        }
        p->position = e.position;
        break;
    }
    case InputEvent::Kind::PointerUp: {
        PointerState* p = find(e.pointer);
        if (!p || !p->held) return;
        p->position = e.position;
        p->held = false;
        // wentDown is left alone, so a tap within one batch reads as both down and up, and not
        // held.
        p->wentUp = true;
        break;
    }
    case InputEvent::Kind::KeyDown:
        // A repeated down for a held key inserts nothing and so gives no new went-down flag.
        if (keysHeld_.insert(e.text).second) keysDown_.insert(e.text);
        // After an up and a down in one batch, the key reads as held and newly down, not as
        // released.
        keysUp_.erase(e.text);
        break;
    case InputEvent::Kind::KeyUp:
        if (keysHeld_.erase(e.text)) keysUp_.insert(e.text);
        break;
    case InputEvent::Kind::Text: break;
    case InputEvent::Kind::Wheel: wheel_ += e.amount; break;
    }
}

void Input::run(Phase phase, const Time& time) {
    if (phase != Phase::Input) return;
    beginFrame();
    if (batches_.empty()) return;
    // The batch leaves the queue before any event is handled, so input fed during handleEvent()
    // waits for the next frame instead of growing the vector being looped over.
    std::vector<InputEvent> events = std::move(batches_.front());
    batches_.pop_front();
    Ui* ui = engine_.moduleIfPresent<Ui>();
    for (const InputEvent& e : events) {
        apply(e);
        if (ui) ui->handleEvent(e, time);
    }
}

bool Input::pointerHeld(int id) const {
    const PointerState* p = pointer(id);
    return p && p->held;
}
bool Input::pointerWentDown(int id) const {
    const PointerState* p = pointer(id);
    return p && p->wentDown;
}
bool Input::pointerWentUp(int id) const {
    const PointerState* p = pointer(id);
    return p && p->wentUp;
}
int Input::heldCount() const {
    return static_cast<int>(
        std::count_if(pointers_.begin(), pointers_.end(), [](const PointerState& p) { return p.held; }));
}

namespace {
const char* otherButton(int button) { return button == 1 ? "mouse1" : button == 2 ? "mouse2" : nullptr; }
}  // namespace

bool Input::getMouseButton(int button) const {
    if (const char* k = otherButton(button)) return getKey(k);
    return button == 0 && primary_ >= 0 && pointerHeld(primary_);
}
bool Input::getMouseButtonDown(int button) const {
    if (const char* k = otherButton(button)) return getKeyDown(k);
    return button == 0 && primary_ >= 0 && pointerWentDown(primary_);
}
bool Input::getMouseButtonUp(int button) const {
    if (const char* k = otherButton(button)) return getKeyUp(k);
    return button == 0 && primary_ >= 0 && pointerWentUp(primary_);
}

Vec2 Input::mousePosition() const {
    if (const PointerState* p = primary_ >= 0 ? pointer(primary_) : nullptr) return p->position;
    if (const PointerState* p = pointer(0)) return p->position;
    return {};
}

float Input::axis(std::string_view name) const {
    const bool x = name == "Mouse X";
    if (x || name == "Mouse Y") {
        const PointerState* p = primary_ >= 0 ? pointer(primary_) : nullptr;
        if (!p) p = pointer(0);
        if (!p) return 0.0f;
        Vec2 d = p->position - p->framePosition;
        // A move from x = 100 to x = 130 within the frame gives 30 × 0.1 = 3.
        return (x ? d.x : d.y) * kAxisScale;
    }
    if (name == "Horizontal")
        return (getKey("right") || getKey("d") ? 1.0f : 0.0f) - (getKey("left") || getKey("a") ? 1.0f : 0.0f);
    if (name == "Vertical")
        return (getKey("up") || getKey("w") ? 1.0f : 0.0f) - (getKey("down") || getKey("s") ? 1.0f : 0.0f);
    if (unknownAxes_.insert(std::string(name)).second) Log::error("Input: unknown axis " + std::string(name));
    return 0.0f;
}

bool Input::getKey(std::string_view name) const { return keysHeld_.find(lowerName(name)) != keysHeld_.end(); }
bool Input::getKeyDown(std::string_view name) const { return keysDown_.find(lowerName(name)) != keysDown_.end(); }
bool Input::getKeyUp(std::string_view name) const { return keysUp_.find(lowerName(name)) != keysUp_.end(); }

}  // namespace sw
