// Which keys and gamepad inputs work which on-screen controls: the one input layer the desktop
// window, the browser and the headless driver share, so a key or a pad button does exactly what
// a finger on that control does.
//
// The game gives the table (setTable). Each frame, after Input and Gamepad have read this frame's
// events, every Hold binding presses its control while any of its inputs is held (a finger of its
// own, through the UI dispatcher, so it takes effect from the next frame) and lets go when the
// inputs are released or the control goes away; every Click binding clicks its control once each
// time one of its inputs goes down (a key pressed and let go between two frames included).
//
// Rules of use:
//  - Inputs are Input's key names ("w", "up", "escape") and Gamepad's digital inputs ("pad:a",
//    "pad:leftx-", "pad:righttrigger").
//  - `scope` names an object that must be active for the control to count (the control is looked
//    for below it); empty: any active object of that name. A control covered by another one
//    (a dialog over it) is not pressed: the dispatcher refuses, as it does for a finger.
//  - Nothing acts while an input field is being typed into, nor while suspended (a key is being
//    chosen in the settings).
//  - Main thread only.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {

class Ui;

struct ControlBinding {
    enum class Kind { Hold, Click };
    Kind kind = Kind::Hold;
    std::string action;  // what a player calls it in the key list; rows may share one
    std::string scope;
    std::string control;
    std::vector<std::string> inputs;
    std::string label;  // for the help overlay and the key list
};

class ControlBindings : public EngineModule {
public:
    explicit ControlBindings(Engine& engine);
    void run(Phase phase, const Time& time) override;

    void setTable(std::vector<ControlBinding> table);
    const std::vector<ControlBinding>& table() const { return table_; }

    void setSuspended(bool on);
    bool suspended() const { return suspended_; }

    // The inputs held this frame (keys and pad inputs).
    const std::set<std::string, std::less<>>& held() const { return held_; }

private:
    GameObject* locate(const ControlBinding& b) const;
    bool typing() const;
    void releaseAll();

    struct HoldState {
        int finger = -1;
        Ref<GameObject> target;
    };
    Engine& engine_;
    std::vector<ControlBinding> table_;
    std::vector<HoldState> holds_;
    std::set<std::string, std::less<>> held_;
    bool suspended_ = false;
};

}  // namespace sw
