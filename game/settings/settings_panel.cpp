/*
 * Shows the stored settings in widgets and writes the player's changes back. step(), toggle() and
 * choose() only write to PlayerSettings; update() compares the store's revision with shown_ and
 * calls refresh() when they differ, so widgets are not set at the point of change. Waiting for a
 * key is a separate state held in choosing_: chooseKey() enters it and suspends ControlBindings,
 * and stopChoosing() leaves it and lifts the suspension.
 */
#include "game/settings/settings_panel.h"

#include <algorithm>
#include <cctype>

#include "game/settings/key_map.h"
#include "platform/engine/bindings.h"
#include "platform/engine/gamepad.h"
#include "platform/engine/input.h"

namespace sw::game {

namespace {
std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
    // through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void SettingsPanel::open() {
    gameObject().setActive(true);
    refresh();
}

void SettingsPanel::close() {
    stopChoosing();
    gameObject().setActive(false);
}

void SettingsPanel::showPage(int p) {
    // A bad index returns before anything changes: the current page stays and a key wait goes on.
    // With three pages, 0 to 2 pass.
    if (p < 0 || p >= static_cast<int>(pages.size())) return;
    stopChoosing();
    page_ = p;
    for (size_t i = 0; i < pages.size(); ++i)
        if (GameObject* o = pages[i].get()) o->setActive(static_cast<int>(i) == p);
    for (size_t i = 0; i < tabs.size(); ++i)
        if (Image* t = tabs[i].get()) t->color = static_cast<int>(i) == p ? lit : unlit;
}

void SettingsPanel::step(SettingId id, int delta) {
    PlayerSettings& s = playerSettings(engine());
    // The id is the index into kSettings, so that table must keep the order of SettingId.
    const SettingInfo& info = kSettings[static_cast<size_t>(id)];
    // Stops at the ends of the range: with a max of 100, a value of 95 and a delta of 10 store
    // 100.
    s.set(id, std::clamp(s.get(id) + delta, info.min, info.max));
}

void SettingsPanel::toggle(SettingId id) {
    PlayerSettings& s = playerSettings(engine());
    s.set(id, s.on(id) ? 0 : 1);
}

void SettingsPanel::choose(SettingId id, int value) { playerSettings(engine()).set(id, value); }

void SettingsPanel::chooseKey(const std::string& action) {
    choosing_ = action;
    engine().module<ControlBindings>().setSuspended(true);
    std::string label = action;
    for (const RebindableAction& a : rebindableActions())
        if (action == a.action) label = a.label;
    if (Text* m = message.get()) m->text = "Press a key for \"" + label + "\"  (Esc cancels)";
    for (const KeyRow& k : keyRows)
        if (k.action == action)
            if (Text* t = k.keys.get()) t->text = "...";
}

void SettingsPanel::stopChoosing() {
    // Makes repeated calls harmless, as when close() has ended the wait and onDisable() calls
    // again.
    if (choosing_.empty()) return;
    choosing_.clear();
    if (auto* b = engine().moduleIfPresent<ControlBindings>()) b->setSuspended(false);
    shown_ = 0;  // the row shows its keys again
}

void SettingsPanel::restoreKeys() {
    stopChoosing();
    restoreDefaultKeys(engine());
    if (Text* m = message.get()) m->text = "Every key is back to its default.";
}

void SettingsPanel::onEnable() {
    shown_ = 0;
    showPage(page_);
}

void SettingsPanel::onDisable() { stopChoosing(); }

void SettingsPanel::update() {
    // A pad's button while a key is awaited cancels: a player with only a pad is never stuck there.
    if (!choosing_.empty() && !engine().module<Gamepad>().wentDownInputs().empty()) {
        stopChoosing();
        if (Text* m = message.get()) m->text = "No change.";
    }
    if (!choosing_.empty()) {
        const auto& downs = engine().module<Input>().keysWentDown();
        for (const std::string& k : downs) {
            if (k.rfind("mouse", 0) == 0) continue;
            // Copied because stopChoosing() clears choosing_ before rebindKey() needs the action.
            const std::string action = choosing_;
            stopChoosing();
            if (k == "escape") {
                if (Text* m = message.get()) m->text = "No change.";
            } else {
                RebindResult r = rebindKey(engine(), action, k);
                if (Text* m = message.get()) m->text = r.message;
            }
            // One key settles the wait; others that went down in the same frame are ignored.
            break;
        }
    }
    if (shown_ != playerSettings(engine()).revision()) refresh();
}

void SettingsPanel::refresh() {
    PlayerSettings& s = playerSettings(engine());
    shown_ = s.revision();
    for (Row& r : rows) {
        const int v = s.get(r.id);
        // Set without notifying, so showing a value does not count as the player moving the
        // slider.
        if (Slider* sl = r.slider.get()) sl->setValueWithoutNotify(static_cast<float>(v));
        if (Text* t = r.value.get()) t->text = std::to_string(v) + " %";
        if (Text* t = r.toggle.get()) t->text = v ? "ON" : "OFF";
        for (size_t i = 0; i < r.choices.size() && i < r.choiceValues.size(); ++i)
            if (Image* img = r.choices[i].get()) img->color = r.choiceValues[i] == v ? lit : unlit;
    }
    for (const KeyRow& k : keyRows) {
        // The row being chosen keeps its "..." even if another setting changes meanwhile.
        if (k.action == choosing_) continue;
        std::string shown;
        for (const std::string& key : keysOf(engine(), k.action)) shown += (shown.empty() ? "" : " / ") + upper(key);
        if (Text* t = k.keys.get()) t->text = shown.empty() ? "-" : shown;
    }
}

void SettingsPanel::fields(FieldVisitor& f) {
    f("page", page_);
    f("choosing", choosing_);
}

}  // namespace sw::game
