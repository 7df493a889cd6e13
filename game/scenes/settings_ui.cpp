/*
 * Builds the settings card with its tabbed pages, and the gear that opens it. Each setting becomes
 * a row of widgets: their handlers call the SettingsPanel component, and a matching Row entry
 * gives the panel references to the widgets. No current value is read here, so value texts and key
 * captions start empty. The panel has to be built before the gear, which takes a pointer to it.
 */
#include "game/scenes/settings_ui.h"

#include <functional>
#include <string>
#include <utility>

#include "game/core/scene_flow.h"
#include "game/kit/art.h"
#include "game/kit/widgets.h"
#include "game/settings/key_map.h"
#include "game/settings/settings_panel.h"
#include "platform/engine/ui.h"

namespace sw::game {

namespace {

const Color kCardColour(0.09f, 0.11f, 0.16f, 0.97f);
const Color kDim(0, 0, 0, 0.6f);
const Color kDark = Color::bytes(30, 30, 30);
const Color kPale = Color::bytes(230, 234, 242);
constexpr Vec2 kCard{1600, 920};
constexpr float kRowH = 120;      // room between rows, reference px
constexpr float kLabelX = -740;   // the row's caption starts here (card centre is 0)
constexpr float kWidgetX = -170;  // and its widgets here
constexpr Vec2 kSmall{110, 96};   // the − and + of a slider, wider than a thumb

// Shared state of the row helpers: the widget kit and the panel whose `rows` they append to. It
// lives only while buildSettingsPanel() runs, so a handler must never capture `this`.
struct Builder {
    widgets::Kit k;
    Ref<SettingsPanel> panel;

    // Wraps a panel operation as a tap handler. The Ref is copied when act() is called, not when
    // the tap comes, so `panel` must be set by then. A tap after the panel is gone does nothing.
    std::function<void()> act(std::function<void(SettingsPanel&)> fn) const {
        Ref<SettingsPanel> p = panel;
        return [p, fn = std::move(fn)] {
            if (SettingsPanel* s = p.get()) fn(*s);
        };
    }
    GameObject* button(GameObject* parent, const std::string& name, const std::string& caption, Vec2 pos, Vec2 size,
                       std::function<void()> action, const Color& c = art::kYellow, float font = 38) const {
        GameObject* o = k.button(parent, name, {0.5f, 0.5f}, pos, size, art::buttonSprite(k.e, size), c,
                                 std::move(action));
        k.label(o, caption, font, kDark, size.y * 0.03f);
        return o;
    }
    // Rows go down the page from y 200 in steps of kRowH: index 0 sits at 200, 1 at 80, 2 at -40.
    // Two rows of one page must not share an index, or they lie on top of each other.
    GameObject* row(GameObject* page, const std::string& name, const std::string& caption, int index) const {
        GameObject* r = k.centred(page, "Setting_" + name, {0, 200 - kRowH * static_cast<float>(index)},
                                  {kCard.x - 80, 104});
        GameObject* cap = k.rect(r, "Caption", {0, 0.5f}, {0, 0}, {560, 100});
        k.text(cap, "Text", caption, 42, kPale, TextAlign::MiddleLeft);
        return r;
    }
    // A percentage: − and + steps of 5, the slider between them, the value after.
    void slider(GameObject* page, SettingId id, const std::string& caption, int index) const {
        // The table is indexed by the enum's value, so kSettings has to keep its entries in
        // SettingId order. The entry's name is also the stem of the row's object names.
        const SettingInfo& info = kSettings[static_cast<size_t>(id)];
        const std::string n = info.name;
        GameObject* r = row(page, n, caption, index);
        SettingsPanel::Row out{id, {}, {}, {}, {}, {}};
        button(r, n + "_minus", "\xE2\x80\x93", {kWidgetX + 60, 0}, kSmall,
               act([id](SettingsPanel& s) { s.step(id, -5); }), Color::bytes(200, 205, 215), 56);
        GameObject* track = k.centred(r, n + "_slider", {kWidgetX + 420, 0}, {520, 56});
        k.picture(track, art::panelSprite(k.e, {520, 56}), Color::bytes(50, 56, 70));
        auto* sl = track->addComponent<Slider>();
        // Both bounds are set before the callback is attached below, so setting them cannot write
        // to the player's setting.
        sl->setMinValue(static_cast<float>(info.min));
        sl->setMaxValue(static_cast<float>(info.max));
        GameObject* fill = k.fill(track, "Fill");
        k.picture(fill, art::panelSprite(k.e, {520, 56}), art::kYellow, false);
        sl->fillRect = Ref<RectTransform>(fill->getComponent<RectTransform>());
        Ref<SettingsPanel> p = panel;
        // The slider works in floats: adding 0.5 and cutting off the fraction gives the nearest
        // whole number, 72.6 becoming 73 and 72.4 becoming 72. This holds from 0 up; a range with
        // negative values would need another rounding.
        sl->onValueChanged.push_back([p, id](float v) {
            if (SettingsPanel* s = p.get()) s->choose(id, static_cast<int>(v + 0.5f));
        });
        button(r, n + "_plus", "+", {kWidgetX + 780, 0}, kSmall, act([id](SettingsPanel& s) { s.step(id, 5); }),
               Color::bytes(200, 205, 215), 56);
        GameObject* value = k.centred(r, n + "_value", {kWidgetX + 980, 0}, {200, 90});
        out.slider = Ref<Slider>(sl);
        out.value = Ref<Text>(k.text(value, "Text", "", 42, kPale));
        panel->rows.push_back(std::move(out));
    }
    void toggle(GameObject* page, SettingId id, const std::string& caption, int index) const {
        const std::string n = kSettings[static_cast<size_t>(id)].name;
        GameObject* r = row(page, n, caption, index);
        GameObject* b = button(r, n + "_toggle", "", {kWidgetX + 130, 0}, {240, 96},
                               act([id](SettingsPanel& s) { s.toggle(id); }));
        SettingsPanel::Row out{id, {}, {}, {}, {}, {}};
        // button() passes even an empty caption to k.label, and this look-up relies on the child
        // named "Label" that it leaves, with a Text on it.
        out.toggle = Ref<Text>(b->findChild("Label")->getComponent<Text>());
        out.choices.emplace_back(b->getComponent<Image>());  // lit while on
        out.choiceValues.push_back(1);
        panel->rows.push_back(std::move(out));
    }
    void choice(GameObject* page, SettingId id, const std::string& caption, int index,
                const std::vector<std::pair<int, std::string>>& options, float width) const {
        const std::string n = kSettings[static_cast<size_t>(id)].name;
        GameObject* r = row(page, n, caption, index);
        SettingsPanel::Row out{id, {}, {}, {}, {}, {}};
        // x is the centre of the next button, and 16 of each `width` stay free as the gap. Six
        // options of 155 stand at -92.5, 62.5 and so on to 682.5; the last one ends at 752, still
        // inside the row's half width of 760.
        float x = kWidgetX + width * 0.5f;
        for (const auto& [value, text] : options) {
            // A plain copy, because before C++20 a lambda cannot capture a structured binding.
            const int v = value;
            GameObject* b = button(r, n + "_" + std::to_string(v), text, {x, 0}, {width - 16, 96},
                                   act([id, v](SettingsPanel& s) { s.choose(id, v); }));
            // The two lists run in parallel: the value at an index belongs to the image at the
            // same index, so always add to both.
            out.choices.emplace_back(b->getComponent<Image>());
            out.choiceValues.push_back(v);
            x += width;
        }
        panel->rows.push_back(std::move(out));
    }
};

}  // namespace

SettingsPanel* buildSettingsPanel(Engine& e, GameObject* canvas, int layer) {
    Builder b{widgets::Kit{e}, {}};
    widgets::Kit& k = b.k;
    // The dim over the whole screen takes every tap: nothing under the page reacts while it is up.
    GameObject* root = k.panel(canvas, "SettingsPanel", kDim);
    root->addComponent<Canvas>()->sortOrder = layer;
    auto* panel = root->addComponent<SettingsPanel>();
    // Must come before the first b.act(): handlers made earlier would hold an empty Ref and ignore
    // every tap.
    b.panel = Ref<SettingsPanel>(panel);
    GameObject* card = k.centred(root, "Card", {0, -20}, kCard);
    k.picture(card, art::panelSprite(e, kCard), kCardColour);
    GameObject* title = k.centred(card, "Title", {0, kCard.y * 0.5f - 70}, {800, 100});
    k.withShadow(title, "Text", "Shadow", "SETTINGS", 72, art::kYellow, {4, -5});
    b.button(card, "SettingsBack", "BACK", {-kCard.x * 0.5f + 150, kCard.y * 0.5f - 70}, {220, 100},
             b.act([](SettingsPanel& s) { s.close(); }));

    // A tab and its page share an index, which is also what showPage() receives. A new tab needs a
    // name here, a higher kPages and room in the strip: six tabs at 250 apart already run from
    // -625 to 625 on a card 1600 wide.
    const char* tabNames[] = {"SOUND", "CONTROLS", "CAMERA", "PICTURE", "KEYS", "ABOUT"};
    constexpr int kPages = 6;
    for (int i = 0; i < kPages; ++i) {
        GameObject* t = b.button(card, "SettingsTab_" + std::to_string(i), tabNames[i],
                                 {-625.0f + 250.0f * static_cast<float>(i), kCard.y * 0.5f - 190}, {236, 96},
                                 b.act([i](SettingsPanel& s) { s.showPage(i); }), Color::white(), 34);
        panel->tabs.emplace_back(t->getComponent<Image>());
        GameObject* page = k.centred(card, "SettingsPage_" + std::to_string(i), {0, -80}, {kCard.x, 640});
        panel->pages.emplace_back(page);
    }
    auto page = [&](int i) { return panel->pages[static_cast<size_t>(i)].get(); };

    b.slider(page(0), SettingId::MusicVolume, "Music", 0);
    b.slider(page(0), SettingId::EffectsVolume, "Effects", 1);
    b.toggle(page(0), SettingId::Vibration, "Vibration", 2);

    b.choice(page(1), SettingId::ControlSize, "Control size", 0, {{0, "SMALL"}, {1, "MEDIUM"}, {2, "LARGE"}}, 260);
    b.toggle(page(1), SettingId::LeftHanded, "Left-handed", 1);

    b.slider(page(2), SettingId::OrbitSensitivity, "Look-around speed", 0);
    // Buttons are tied to their values, not to their place, so 0 can stand last in the line; its
    // control is still named with the ending _0.
    b.choice(page(2), SettingId::ReturnBehind, "Back behind after", 1,
             {{1, "1 s"}, {2, "2 s"}, {3, "3 s"}, {4, "4 s"}, {5, "5 s"}, {0, "NEVER"}}, 155);
    b.toggle(page(2), SettingId::InvertVertical, "Invert up / down", 2);

    b.choice(page(3), SettingId::Quality, "Picture quality", 0, {{-1, "AUTO"}, {0, "LOW"}, {1, "MEDIUM"}, {2, "HIGH"}},
             240);
    b.toggle(page(3), SettingId::FrameRateCounter, "Frame-rate counter", 1);

    // The keys: two columns of rows, a tap on a row waits for the key that takes its place.
    const auto& actions = rebindableActions();
    // Rounded up, so with an odd number of actions the left column takes the extra one: 7 give 4
    // on the left and 3 on the right.
    const size_t half = (actions.size() + 1) / 2;
    for (size_t i = 0; i < actions.size(); ++i) {
        const float x = i < half ? -390.0f : 390.0f;
        // Seven rows fit in a column. The first has its top at 293, just under the tabs; the
        // seventh is centred at -174 and ends at -209, above the restore button's top at -230. An
        // eighth would run into that button.
        const float y = 258.0f - 72.0f * static_cast<float>(i < half ? i : i - half);
        const std::string action = actions[i].action;
        GameObject* r = k.centred(page(4), std::string("KeyRow_") + action, {x, y}, {760, 70});
        GameObject* cap = k.rect(r, "Caption", {0, 0.5f}, {0, 0}, {400, 66});
        k.text(cap, "Text", actions[i].label, 34, kPale, TextAlign::MiddleLeft);
        GameObject* keyBtn = b.button(r, "Key_" + action, "", {190, 0}, {340, 66},
                                      b.act([action](SettingsPanel& s) { s.chooseKey(action); }), Color::white(), 32);
        panel->keyRows.push_back({action, Ref<Text>(keyBtn->findChild("Label")->getComponent<Text>())});
    }
    b.button(page(4), "KeysRestore", "Restore defaults", {-390, -275}, {440, 90},
             b.act([](SettingsPanel& s) { s.restoreKeys(); }), Color::bytes(200, 205, 215), 34);
    GameObject* msg = k.centred(page(4), "KeysMessage", {300, -275}, {900, 90});
    panel->message = Ref<Text>(k.text(msg, "Text", "Tap a key to change it.", 30, kPale));

    GameObject* version = k.centred(page(5), "Version", {0, 160}, {1000, 90});
    k.text(version, "Text", std::string("Site Works  version ") + kGameVersion, 44, kPale);
    // The link buttons go straight to the engine instead of through the panel, so the engine has
    // to outlive them. The address is looked up at each tap.
    Engine* eng = &e;
    b.button(
        page(5), "PrivacyPolicy", "Privacy policy", {-280, 0}, {440, 100},
        [eng] { ExternalLinks::openExternal(*eng, ExternalLinks::privacyPolicy(*eng)); }, Color::bytes(120, 170, 255));
    b.button(
        page(5), "TermsOfUse", "Terms", {280, 0}, {440, 100},
        [eng] { ExternalLinks::openExternal(*eng, ExternalLinks::terms(*eng)); }, Color::bytes(120, 170, 255));

    // Hidden last, once all pages and rows are in place.
    root->setActive(false);
    return panel;
}

GameObject* settingsButton(Engine& e, GameObject* parent, Vec2 anchor, Vec2 pos, SettingsPanel* panel) {
    widgets::Kit k{e};
    const Vec2 size{124, 124};
    // Held as a Ref, so a gear that outlasts its panel ignores the tap instead of following a
    // stale pointer.
    Ref<SettingsPanel> p(panel);
    GameObject* o = k.button(parent, "SettingsButton", anchor, pos, size, art::buttonSprite(e, size), Color::white(),
                             [p] {
                                 if (SettingsPanel* s = p.get()) s->open();
                             });
    k.label(o, "\xE2\x9A\x99", 76, kDark, 4);  // a gear
    return o;
}

}  // namespace sw::game
