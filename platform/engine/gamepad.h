// The gamepad in use: its sticks, triggers and buttons, frame by frame, named as SDL's game
// controller names them ("leftx", "righttrigger", "a", "start", "dpup", ...).
//
// A backend feeds it (the desktop from SDL's controller events, which also come from a virtual
// pad the driver attaches; headless, the driver feeds it straight), and the Input phase at the
// start of the next frame turns what was fed into this frame's state, as Input does for keys.
//
// Rules of use:
//  - One pad is in use: the last one connected. Removing it clears its state and counts a
//    removal (removedThisFrame() reads true for that one frame), so play can pause.
//  - Digital inputs, as the key bindings name them: "pad:NAME" for each button held, "pad:AXIS-"
//    and "pad:AXIS+" for a stick axis past kStickDead, "pad:lefttrigger"/"pad:righttrigger" for a
//    trigger past kTriggerDown.
//  - The driver's virtual pad goes through the backend when one is installed (the desktop makes
//    it an SDL virtual joystick, whose events then arrive like a real pad's); without one the
//    calls feed this module directly, so one script drives both.
//  - A buzz of the pad goes through Device::vibrate(), whose vibrator the desktop installs.
//  - Main thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {

class GamepadBackend {
public:
    virtual ~GamepadBackend() = default;
    // The driver's virtual pad. Each returns false with the reason when it could not act.
    virtual bool attachVirtual(std::string* why) = 0;
    virtual bool detachVirtual(std::string* why) = 0;
    virtual bool setVirtualAxis(std::string_view axis, float value, std::string* why) = 0;
    virtual bool setVirtualButton(std::string_view button, bool down, std::string* why) = 0;
};

class Gamepad : public EngineModule {
public:
    static constexpr float kStickDead = 0.45f;
    static constexpr float kTriggerDown = 0.3f;

    explicit Gamepad(Engine& engine);
    ~Gamepad() override;
    void run(Phase phase, const Time& time) override;

    // --- Backend feed: takes effect in the next Input phase, in the order given. ------------
    void connected(int id, std::string name);
    void disconnected(int id);
    void axisMoved(int id, std::string_view axis, float value);  // -1..1 (triggers 0..1)
    void buttonChanged(int id, std::string_view button, bool down);

    void setBackend(GamepadBackend* b) { backend_ = b; }  // not owned; nullptr: feed directly
    GamepadBackend* backend() const { return backend_; }

    // --- The driver's virtual pad. -----------------------------------------------------------
    bool attachVirtual(std::string* why);
    bool detachVirtual(std::string* why);
    bool setVirtualAxis(std::string_view axis, float value, std::string* why);
    bool setVirtualButton(std::string_view button, bool down, std::string* why);
    static bool isAxisName(std::string_view n);
    static bool isButtonName(std::string_view n);
    static const std::vector<std::string_view>& axisNames();
    static const std::vector<std::string_view>& buttonNames();

    // --- This frame's state. ---------------------------------------------------------------
    bool isConnected() const { return inUse_ >= 0; }
    const std::string& name() const { return name_; }
    bool removedThisFrame() const { return removedNow_; }
    int removals() const { return removals_; }
    float axis(std::string_view name) const;
    bool button(std::string_view name) const;
    // A digital input ("pad:a", "pad:leftx-", ...) held now / newly held this frame (a button
    // pressed and let go between two frames counts as gone down too).
    bool held(std::string_view input) const;
    bool wentDown(std::string_view input) const;
    std::vector<std::string> wentDownInputs() const;
    const std::vector<std::string>& heldInputs() const { return held_; }

    // While a focus ring works the menus (no machine is being driven), A belongs to the ring: the
    // key bindings leave it alone, so one press never taps both the focused control and a
    // machine's switch that shows beside it. The ring says so every frame.
    void setRingHasA(bool on) { ringHasA_ = on; }
    bool ringHasA() const { return ringHasA_; }

private:
    struct Event {
        enum class Kind { Connected, Disconnected, Axis, Button } kind;
        int id = 0;
        std::string name;
        float value = 0;
    };
    void apply(const Event& e);
    void recomputeHeld();

    Engine& engine_;
    GamepadBackend* backend_ = nullptr;
    std::vector<Event> queue_;
    std::vector<std::pair<int, std::string>> pads_;  // connected, in order
    int inUse_ = -1;
    std::string name_;
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, bool, std::less<>> buttons_;
    std::vector<std::string> held_, heldBefore_, pressedNow_;
    bool removedNow_ = false;
    int removals_ = 0;
    bool virtualAttached_ = false;  // headless virtual pad
    bool ringHasA_ = false;
};

}  // namespace sw
