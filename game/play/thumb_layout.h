// Where the on-screen driving and part controls sit: a layout for two thumbs. Steering (◀ ▶)
// under the left thumb in the bottom-left corner; the pedals (BRAKE, GAS) under the right thumb
// in the bottom-right corner, GAS outermost; the part pads (arms, turret, bed) in a cross above
// and beside the pedals, clear of the minimap; the drill button (or a part's on/off switch) left
// of the pedals with its hint above it. Mirrored, the two hands swap sides (a left-handed
// player's pedals sit on the left).
//
// Rules of use:
//  - layOutThumbControls places the children it knows by name ("left", "right", "brake", "gas",
//    the steering glows "leftanimator"/"rightanimator" under "steer_hints", and in each part
//    panel "VerticalPressed_±1", "HorizontalPressed_±1", "MouseYPressed_±1", "Caption_*",
//    "drill_button", "part_switch") and leaves everything else alone. Absent ones are skipped.
//  - Every call lays out from the same table, so calls in any order never compound; it may run
//    at any time, also while a control is held (the press stays with its control).
//  - `size` scales every control and its distance from its corner; it is clamped to
//    kMinSize..kMaxSize (one error line when it was out of range). Text sizes stay as they are.
//  - Main thread only.
#pragma once
#include <vector>

#include "platform/engine/engine.h"

namespace sw::game {

class GamePlayController;

struct ThumbLayout {
    static constexpr float kMinSize = 0.7f;
    static constexpr float kMaxSize = 1.4f;
    bool mirrored = false;  // pedals and pads under the left thumb, steering under the right
    float size = 1.0f;      // the settings' control size: 0.85, 1 or 1.2
};

// `drivingControls` holds the steering pads and pedals; `partPanels` the part panels by vehicle
// kind; `drillHint` (may be null) is the callout over the drill button.
void layOutThumbControls(GameObject* drivingControls, const std::vector<Ref<GameObject>>& partPanels,
                         GameObject* drillHint, const ThumbLayout& layout);
// The same for the level's controller (its driving_controls, vehicle_Controls and tutorial_img).
void layOutThumbControls(GamePlayController& controller, const ThumbLayout& layout);

}  // namespace sw::game
