// The settings page's widgets, shared by the main menu and the gameplay scene: the gear control
// that opens it and the panel itself, laid out like the menu's other cards.
//
// Rules of use:
//  - buildSettingsPanel() puts `SettingsPanel` (inactive) on `canvas` with a canvas of its own at
//    `layer`, so it lies over everything of that scene; call it after the scene's other panels.
//  - settingsButton() puts the gear, `SettingsButton`, at `pos` from `anchor` of `parent` (keep
//    it inside the safe margins); a tap opens the panel.
//  - Names: tabs `SettingsTab_N`, pages `SettingsPage_N`; per setting NAME (the driver's names):
//    `NAME_slider`, `NAME_minus`, `NAME_plus` and `NAME_value` for a volume or a sensitivity,
//    `NAME_toggle` for a switch, `NAME_V` for each choice V; the keys `Key_ACTION`, "Restore
//    defaults" `KeysRestore`, the line under them `KeysMessage`; `PrivacyPolicy`, `TermsOfUse`,
//    `Version` on the last page; `SettingsBack` closes it.
#pragma once
#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace sw::game {

class SettingsPanel;

SettingsPanel* buildSettingsPanel(Engine& e, GameObject* canvas, int layer);
GameObject* settingsButton(Engine& e, GameObject* parent, Vec2 anchor, Vec2 pos, SettingsPanel* panel);

}  // namespace sw::game
