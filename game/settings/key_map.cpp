/*
 * Turns the table of controls, the default keys and the player's stored keys into the one binding
 * table that the engine's ControlBindings works from. Each table row carries fixed pad inputs and
 * borrows its keyboard keys from its action, so rows that share an action change together. A
 * rebind first writes the affected actions' key strings through PlayerSettings, then calls
 * installKeyMap, which reads them back and replaces the whole table. Changing stored keys without
 * that last call leaves the old bindings working.
 */
#include "game/settings/key_map.h"

#include <algorithm>
#include <cctype>

#include "game/settings/player_settings.h"

namespace sw::game {

namespace {

using K = ControlBinding::Kind;

// One row per control a key works. Rows of one action share its keys; the pad's inputs are the
// row's own and never change.
struct Row {
    K kind;
    const char* action;
    const char* scope;
    const char* control;
    std::vector<std::string> pad;
    const char* label;
};

// Fifteen rows serve thirteen actions: "drill" and "pause" have two rows each, for controls that
// share a key. The action string ties a row to defaults() and rebindableActions(), so a new action
// needs the same spelling in all three.
const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {K::Hold, "gas", "driving_controls", "gas", {"pad:righttrigger", "pad:lefty-", "pad:dpup"}, "drive forward"},
        {K::Hold,
         "brake",
         "driving_controls",
         "brake",
         {"pad:lefttrigger", "pad:lefty+", "pad:dpdown"},
         "brake / reverse"},
        {K::Hold, "steer_left", "driving_controls", "left", {"pad:leftx-", "pad:dpleft"}, "steer left"},
        {K::Hold, "steer_right", "driving_controls", "right", {"pad:leftx+", "pad:dpright"}, "steer right"},
        {K::Hold,
         "arm_up",
         "",
         "VerticalPressed_1",
         {"pad:righty-"},
         "\xE2\x96\xB2 raise the bucket, forks, hook or drill"},
        {K::Hold,
         "arm_down",
         "",
         "VerticalPressed_-1",
         {"pad:righty+"},
         "\xE2\x96\xBC lower the bucket, forks, hook or drill"},
        {K::Hold, "turn_left", "", "HorizontalPressed_-1", {"pad:rightx-"}, "\xE2\x97\x80 turn the turret left"},
        {K::Hold, "turn_right", "", "HorizontalPressed_1", {"pad:rightx+"}, "\xE2\x96\xB6 turn the turret right"},
        {K::Hold, "bed_up", "", "MouseYPressed_1", {"pad:rightshoulder"}, "\xE2\x96\xB2 tip the dumper's bed up"},
        {K::Hold, "bed_down", "", "MouseYPressed_-1", {"pad:leftshoulder"}, "\xE2\x96\xBC lower the dumper's bed"},
        {K::Click, "drill", "", "drill_button", {"pad:a", "pad:x"}, "drill on / off"},
        // The same key works a road machine's or the truck's part switch (a machine has one or the other).
        {K::Click, "drill", "", "part_switch", {"pad:a", "pad:x"}, "part switch on / off"},
        {K::Click, "reset", "", "ResetVehicle", {"pad:back"}, "reset the machine"},
        {K::Click, "pause", "", "Game_Pause", {"pad:start"}, "pause"},
        {K::Click, "pause", "pause_panel", "Game_Resume", {"pad:start"}, "resume (when paused)"},
    };
    return r;
}

// The default keys of each rebindable action.
struct Default {
    const char* action;
    std::vector<std::string> keys;
};
// Having an entry here is also what marks an action as changeable: rebindKey refuses an action
// without one, and installKeyMap leaves its row's inputs alone.
const std::vector<Default>& defaults() {
    static const std::vector<Default> d = {
        {"gas", {"up", "w"}},
        {"brake", {"down", "s"}},
        {"steer_left", {"left", "a"}},
        {"steer_right", {"right", "d"}},
        {"arm_up", {"i"}},
        {"arm_down", {"k"}},
        {"turn_left", {"j"}},
        {"turn_right", {"l"}},
        {"bed_up", {"u"}},
        {"bed_down", {"o"}},
        {"drill", {"f"}},
        {"reset", {"r"}},
        {"pause", {"escape"}},
    };
    return d;
}

// Back on every page and dialog: the platform's back key and the pad's B press the BACK, CLOSE
// or NO of what is on top; a covered one refuses, so only the top-most acts.
const std::vector<const char*>& backControls() {
    static const std::vector<const char*> b = {"SettingsBack",    "LevelbackButton", "VehicleBackButton",
                                               "ModeBackButton",  "UserProfileBack", "CloseBonus",
                                               "no_reward_Close", "Game_Resume"};
    return b;
}

// Leading, trailing and repeated spaces yield no empty names: " up  w " gives "up" and "w", and a
// string of spaces gives an empty list.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}
// The reverse of split(). It works only while no key name holds a space, which rebindKey ensures
// by refusing such names.
std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& k : v) s += (s.empty() ? "" : " ") + k;
    return s;
}
// The pointer is into a static table that is not changed after it is built, so callers may keep
// it. Null means the action has no default keys, as with "back".
const Default* defaultOf(std::string_view action) {
    for (const Default& d : defaults())
        if (action == d.action) return &d;
    return nullptr;
}
// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes outside ASCII.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// An unknown action gives an empty string, not null, so the result can be joined into a message
// without a check.
const char* labelOf(std::string_view action) {
    for (const RebindableAction& a : rebindableActions())
        if (action == a.action) return a.label;
    return "";
}

}  // namespace

// Also the list that rebindKey searches for a key's present user and that restoreDefaultKeys
// clears. An action left out here would keep its stored keys on a restore and would not give up a
// key in a swap.
const std::vector<RebindableAction>& rebindableActions() {
    static const std::vector<RebindableAction> a = {
        {"gas", "Drive forward"},     {"brake", "Brake / reverse"},
        {"steer_left", "Steer left"}, {"steer_right", "Steer right"},
        {"arm_up", "Arm up"},         {"arm_down", "Arm down"},
        {"turn_left", "Turn left"},   {"turn_right", "Turn right"},
        {"bed_up", "Bed up"},         {"bed_down", "Bed down"},
        {"drill", "Drill on / off"},  {"reset", "Reset the machine"},
        {"pause", "Pause"},
    };
    return a;
}

// A stored entry replaces the defaults as a whole and is tested for presence, not content: an
// entry that holds no names means the action has no keys, and the defaults do not come back.
std::vector<std::string> keysOf(Engine& e, std::string_view action) {
    PlayerSettings& s = playerSettings(e);
    if (s.hasStoredKeys(action)) return split(s.storedKeys(action));
    const Default* d = defaultOf(action);
    return d ? d->keys : std::vector<std::string>{};
}

// The inputs are the default keys followed by the row's pad inputs, so "gas" becomes up, w,
// pad:righttrigger, pad:lefty-, pad:dpup.
std::vector<ControlBinding> defaultBindings() {
    std::vector<ControlBinding> t;
    for (const Row& r : rows()) {
        ControlBinding b{r.kind, r.action, r.scope, r.control, {}, r.label};
        if (const Default* d = defaultOf(r.action)) b.inputs = d->keys;
        b.inputs.insert(b.inputs.end(), r.pad.begin(), r.pad.end());
        t.push_back(std::move(b));
    }
    // These rows use the action "back", which has no defaults entry, so their escape and pad:b
    // survive every rebind. Game_Resume is bound here as well as in its "pause" row, so escape
    // still resumes after pause has been moved to another key.
    for (const char* c : backControls()) t.push_back({K::Click, "back", "", c, {"escape", "pad:b"}, ""});
    return t;
}

void installKeyMap(Engine& e) {
    std::vector<ControlBinding> t = defaultBindings();
    for (ControlBinding& b : t) {
        if (!defaultOf(b.action)) continue;
        std::vector<std::string> in = keysOf(e, b.action);
        // Only the pad inputs are carried over from the default row; its keyboard keys are dropped
        // because keysOf has already supplied the current ones. With "x" stored for gas, the row
        // becomes x, pad:righttrigger, pad:lefty-, pad:dpup.
        for (const std::string& p : b.inputs)
            if (p.rfind("pad:", 0) == 0) in.push_back(p);
        b.inputs = std::move(in);
    }
    e.module<ControlBindings>().setTable(std::move(t));
}

// Leaves the action with exactly one key, whatever it had before. For example, gas on up and w,
// rebound to i, takes i from arm_up, which gets up in return; w is then bound to nothing. A
// refusal returns before anything is stored.
RebindResult rebindKey(Engine& e, std::string_view action, std::string_view keyName) {
    std::string key(keyName);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!defaultOf(action)) return {false, "That action cannot be changed."};
    // Escape is the back key; h, F1 and F11 belong to the window (the key list, full screen).
    if (key.empty() || key == "escape" || key == "h" || key == "f1" || key == "f11" || key.rfind("mouse", 0) == 0 ||
        key.rfind("pad:", 0) == 0 || key.find(' ') != std::string::npos)
        return {false, upper(key) + " cannot be used: pick another key."};
    PlayerSettings& s = playerSettings(e);
    // Read before any store call, because the swap below hands out the first of these old keys.
    std::vector<std::string> mine = keysOf(e, action);
    // Only a sole key counts as no change. With up and w on gas, choosing w goes on and drops up.
    if (mine.size() == 1 && mine[0] == key) return {true, upper(key) + " already " + labelOf(action) + "."};
    // The action that uses the key now gives it up and takes this action's first key instead.
    std::string message = upper(key) + " now: " + labelOf(action) + ".";
    // The search does not stop at the first match, so each other action that holds the key gives
    // it up and adds its own sentence to the message.
    for (const RebindableAction& other : rebindableActions()) {
        if (action == other.action) continue;
        std::vector<std::string> theirs = keysOf(e, other.action);
        auto it = std::find(theirs.begin(), theirs.end(), key);
        if (it == theirs.end()) continue;
        theirs.erase(it);
        // The check keeps a key from being listed twice in one action, and an action that had no
        // key has nothing to give in return.
        if (!mine.empty() && std::find(theirs.begin(), theirs.end(), mine[0]) == theirs.end())
            theirs.push_back(mine[0]);
        s.storeKeys(other.action, join(theirs));
        std::string shown;
        for (const std::string& k : theirs) shown += (shown.empty() ? "" : " / ") + upper(k);
        message += " It was " + std::string(other.label) + "'s: that is now " + (shown.empty() ? "unset" : shown) + ".";
    }
    s.storeKeys(action, key);
    // Must follow both kinds of store call above, since the new table is built from what the store
    // now answers.
    installKeyMap(e);
    return {true, message};
}

// Deletes the entries instead of storing the default keys, so keysOf falls back to defaults() from
// then on.
void restoreDefaultKeys(Engine& e) {
    PlayerSettings& s = playerSettings(e);
    for (const RebindableAction& a : rebindableActions()) s.forgetKeys(a.action);
    installKeyMap(e);
}

}  // namespace sw::game
