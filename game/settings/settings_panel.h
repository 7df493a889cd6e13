// SettingsPanel: the page of the player's settings, opened by the gear (`SettingsButton`) on the
// main menu and on the pause panel. It shows every setting's value as it is now and writes each
// change through PlayerSettings at once; the key list takes a key after a tap on its row.
//
// Rules of use:
//  - The scene builds the widgets (game/scenes/settings_ui.h) and fills the fields below; the
//    panel refreshes what it shows whenever a setting changed, wherever the change came from.
//  - Choosing a key: chooseKey(action) waits for the next key (the key bindings stand still
//    meanwhile); escape or any button of a pad cancels, a key in use elsewhere is swapped, and `message` says what
//    happened. Closing the panel or switching page cancels the wait.
//  - close() is what BACK (and the back key, the pad's B) does: the panel goes away and the
//    screen under it takes taps again.
//  - Main thread only.
#pragma once
#include <string>
#include <vector>

#include "game/settings/player_settings.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sw::game {

inline constexpr const char* kGameVersion = "1.0.0";

class SettingsPanel : public Component {
    SW_COMPONENT(SettingsPanel)
public:
    // Per setting: the value's text (sliders), the caption of an on/off switch, and the choices
    // (one button per value, `choiceValues` in the same order) whose selected one is lit.
    struct Row {
        SettingId id;
        Ref<Slider> slider;
        Ref<Text> value;
        Ref<Text> toggle;
        std::vector<Ref<Image>> choices;
        std::vector<int> choiceValues;
    };
    std::vector<Row> rows;
    std::vector<Ref<GameObject>> pages;  // one per tab
    std::vector<Ref<Image>> tabs;
    struct KeyRow {
        std::string action;
        Ref<Text> keys;
    };
    std::vector<KeyRow> keyRows;
    Ref<Text> message;
    Color lit = Color::bytes(245, 176, 20);
    Color unlit = Color::bytes(120, 128, 145);

    void open();
    void close();
    void showPage(int page);
    int page() const { return page_; }
    void chooseKey(const std::string& action);
    const std::string& choosing() const { return choosing_; }

    void step(SettingId id, int delta);
    void toggle(SettingId id);
    void choose(SettingId id, int value);
    void restoreKeys();

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void fields(FieldVisitor& f) override;

private:
    void refresh();
    void stopChoosing();
    uint64_t shown_ = 0;
    int page_ = 0;
    std::string choosing_;
};

}  // namespace sw::game
