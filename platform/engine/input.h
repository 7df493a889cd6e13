// Pointers, keys and movement axes, frame by frame.
//
// A backend (the headless driver, the desktop window) feeds events as they happen; the Input
// phase at the start of the next frame turns them into this frame's state and hands each one to
// the UI dispatcher (Ui), which calls the controls. Between two Input phases the state reads the
// same, so every component of a frame sees one consistent picture.
//
// Rules of use:
//  - Positions are reference pixels of the UI canvas: origin bottom-left, y up (Ui converts
//    window pixels). Every pointer has an id: the mouse and each touch finger are separate
//    pointers, and several can be held at once.
//  - The primary pointer is the one that went down while no other was held; it stands for
//    "mouse button 0" (getMouseButton*), as a first finger does on a phone.
//  - Axes "Mouse X" / "Mouse Y" are the primary pointer's movement this frame × 0.1 (the mouse's
//    hover movement when nothing is held). "Horizontal" / "Vertical" are -1, 0 or 1 from the
//    arrow keys and a/d, w/s.
//  - Key names are lower case: "left", "a", "space", "escape", "return", "backspace". The
//    mouse's other buttons read as keys too: "mouse1" is the right button ("mouse2" the middle
//    one), so getMouseButton(1) is getKey("mouse1").
//  - The mouse wheel's notches of this frame are wheel() (positive: turned away from the player).
//  - Events can also be queued for a later frame (queueForPointer): the driver's click is a down
//    in one frame and an up in the next. pendingFrames() says how many frames still hold events.
//  - Main thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace sw {

struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text, Wheel };
    Kind kind = Kind::PointerMove;
    int pointer = 0;   // pointer events
    Vec2 position;     // pointer events, reference pixels
    std::string text;  // key name (key events) or UTF-8 text (Text)
    float amount = 0;  // Wheel: notches, positive away from the player
};

struct PointerState {
    int id = 0;
    Vec2 position;       // now
    Vec2 framePosition;  // at the start of this frame (or where it went down this frame)
    bool held = false;
    bool wentDown = false;  // this frame
    bool wentUp = false;    // this frame
};

class Input : public EngineModule {
public:
    static constexpr float kAxisScale = 0.1f;

    explicit Input(Engine& engine);
    void run(Phase phase, const Time& time) override;

    // --- Backend feed: takes effect in the next Input phase, in the order given. -------------
    void pointerDown(int id, Vec2 refPos);
    void pointerMove(int id, Vec2 refPos);
    void pointerUp(int id, Vec2 refPos);
    void keyDown(std::string_view name);
    void keyUp(std::string_view name);
    void textInput(std::string_view utf8);
    void wheelTurned(float notches);
    // Lets go of every held pointer (where it last was) and key, in the next frame: the player
    // left the screen and the fingers' own releases may never come.
    void releaseAll();
    // Puts a pointer event one frame after the last event already queued for that pointer (or
    // into the next frame when none is), so a down and its up never share a frame.
    void queueForPointer(InputEvent e);
    // Frames that still hold queued events; 0 once everything queued has been consumed.
    int pendingFrames() const { return static_cast<int>(batches_.size()); }
    bool idle() const { return batches_.empty(); }

    // --- This frame's state. ---------------------------------------------------------------
    const std::vector<PointerState>& pointers() const { return pointers_; }
    const PointerState* pointer(int id) const;  // nullptr when unknown
    bool pointerHeld(int id) const;
    bool pointerWentDown(int id) const;
    bool pointerWentUp(int id) const;
    int heldCount() const;
    int primaryPointer() const { return primary_; }  // -1 when none
    // Button 0 is the primary pointer; buttons 1 and 2 are the keys "mouse1" and "mouse2".
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    Vec2 mousePosition() const;
    float wheel() const { return wheel_; }
    float axis(std::string_view name) const;
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    const std::set<std::string, std::less<>>& keysHeld() const { return keysHeld_; }
    const std::set<std::string, std::less<>>& keysWentDown() const { return keysDown_; }

private:
    void beginFrame();
    void apply(const InputEvent& e);
    PointerState* find(int id);
    std::vector<InputEvent>& batch(size_t index);

    Engine& engine_;
    std::deque<std::vector<InputEvent>> batches_;  // [0] is the next frame
    std::vector<PointerState> pointers_;
    int primary_ = -1;
    float wheel_ = 0;
    std::set<std::string, std::less<>> keysHeld_;
    std::set<std::string, std::less<>> keysDown_;
    std::set<std::string, std::less<>> keysUp_;
    mutable std::set<std::string, std::less<>> unknownAxes_;  // each logged once
};

}  // namespace sw
