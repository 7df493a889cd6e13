// The game's key and gamepad bindings: which key or pad input works which control of the HUD and
// the menus, the player's own keys on top of the defaults, and rebinding.
//
// Rules of use:
//  - installKeyMap() gives the engine's ControlBindings the table with the player's stored keys;
//    call it once at start and after every change (rebindKey and restoreDefaultKeys do).
//  - Only the keyboard keys of the actions in rebindableActions() can be changed; the pad's
//    inputs and the back key (escape, the pad's B) stay as they are.
//  - rebindKey(action, key): a key that another action uses is swapped (that action gets the
//    key the first one gave up) and the message says so. A key already the action's own is kept.
//    escape (the back key), h, F1 and F11 (the window's), the mouse buttons and keys with no name
//    are refused.
//  - Main thread only.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bindings.h"
#include "platform/engine/engine.h"

namespace sw::game {

struct RebindableAction {
    const char* action;
    const char* label;
};
const std::vector<RebindableAction>& rebindableActions();

// The defaults, before the player's keys.
std::vector<ControlBinding> defaultBindings();
void installKeyMap(Engine& e);

// The action's keyboard keys now ("w", "up").
std::vector<std::string> keysOf(Engine& e, std::string_view action);

struct RebindResult {
    bool ok = false;
    std::string message;  // for the player: what changed, or why not
};
RebindResult rebindKey(Engine& e, std::string_view action, std::string_view key);
void restoreDefaultKeys(Engine& e);

}  // namespace sw::game
