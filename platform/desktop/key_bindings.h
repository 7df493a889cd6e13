// Inside the desktop backend: which keys (and gamepad inputs, named "pad:...") press which
// on-screen controls. A table, so a renamed control is a one-line change here.
//
// Holds press the control while any of their inputs is held; clicks click it once per press.
// `scope` names an object that must be active for the control to count (empty: any active object
// of that name anywhere, e.g. the vehicle's part-control panel in use).
#pragma once
#include <initializer_list>
#include <string_view>
#include <vector>

namespace sw::desktop {

struct Binding {
    enum class Kind { Hold, Click };
    Kind kind;
    std::string_view scope;
    std::string_view control;
    std::vector<std::string_view> inputs;
    std::string_view label;  // for the help overlay
};

inline const std::vector<Binding>& keyBindings() {
    using K = Binding::Kind;
    static const std::vector<Binding> table = {
        {K::Hold, "driving_controls", "gas", {"up", "w", "pad:lefty-", "pad:righttrigger"}, "drive forward"},
        {K::Hold, "driving_controls", "brake", {"down", "s", "pad:lefty+", "pad:lefttrigger"}, "brake / reverse"},
        {K::Hold, "driving_controls", "left", {"left", "a", "pad:leftx-"}, "steer left"},
        {K::Hold, "driving_controls", "right", {"right", "d", "pad:leftx+"}, "steer right"},
        {K::Hold, "", "VerticalPressed_1", {"i", "pad:righty-"}, "\xE2\x96\xB2 raise the bucket, forks, hook or drill"},
        {K::Hold, "", "VerticalPressed_-1", {"k", "pad:righty+"}, "\xE2\x96\xBC lower the bucket, forks, hook or drill"},
        {K::Hold, "", "HorizontalPressed_-1", {"j", "pad:rightx-"}, "\xE2\x97\x80 turn the turret left"},
        {K::Hold, "", "HorizontalPressed_1", {"l", "pad:rightx+"}, "\xE2\x96\xB6 turn the turret right"},
        {K::Hold, "", "MouseYPressed_1", {"u", "pad:y"}, "\xE2\x96\xB2 tip the dumper's bed up"},
        {K::Hold, "", "MouseYPressed_-1", {"o", "pad:a"}, "\xE2\x96\xBC lower the dumper's bed"},
        {K::Click, "", "drill_button", {"f", "pad:x"}, "drill on / off"},
        {K::Click, "", "Game_Pause", {"escape", "pad:start"}, "pause"},
        {K::Click, "pause_panel", "Game_Resume", {"escape", "pad:start"}, "resume (when paused)"},
    };
    return table;
}

}  // namespace sw::desktop
