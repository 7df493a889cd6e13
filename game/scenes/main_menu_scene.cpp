// Sections: garage models and paint; level page; garage UI; main menu, modes, profile, bonus.
#include "game/scenes/main_menu_scene.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "game/ads/ads_setup.h"
#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_board_setup.h"
#include "game/bonus/daily_bonus.h"
#include "game/bonus/time_management.h"
#include "game/core/game_constants.h"
#include "game/effects/particle_burst.h"
#include "game/effects/timed_effects.h"
#include "game/effects/tween_components.h"
#include "game/effects/ui_marks.h"
#include "game/kit/art.h"
#include "game/kit/widgets.h"
#include "game/menu/garage_scroller.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/spinner.h"
#include "game/scenes/levels.h"
#include "game/scenes/settings_ui.h"
#include "game/scenes/vehicles.h"
#include "platform/driving/vehicle_tuning.h"
#include "platform/engine/assets.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

const Color kPanel(0.09f, 0.11f, 0.16f, 0.94f);
constexpr int kSettingsLayer = 50;             // the settings page lies over every page and dialog of the menu
const Color kVeil(0.04f, 0.06f, 0.1f, 0.88f);  // full-screen panels over the backdrop
const Color kButton = Color::bytes(245, 176, 20);
const Color kDark = Color::bytes(30, 30, 30);
const std::string kModeNames[3] = {"ROAD", "TUNNEL", "HOUSE"};

// The menu's look on the shared widgets: raised yellow buttons with dark captions, rounded cards,
// the building-site backdrop behind full-screen pages.
struct Kit : widgets::Kit {
    GameObject* button(GameObject* parent, const std::string& name, const std::string& caption, Vec2 pos, Vec2 size,
                       std::function<void()> action, const Color& c = kButton, Vec2 anchor = {0.5f, 0.5f}) const {
        GameObject* o = widgets::Kit::button(parent, name, anchor, pos, size, art::buttonSprite(e, size), c,
                                             std::move(action));
        if (!caption.empty()) label(o, caption, 40, kDark, size.y * 0.03f);  // above the lip
        return o;
    }
    // A full-screen panel showing the building-site backdrop, dimmed by `light`.
    GameObject* backdrop(GameObject* parent, const std::string& name, float light) const {
        return panel(parent, name, Color(light, light, light, 1), art::backdropSprite(e));
    }
    // A rounded card behind a group of widgets (drawn, never hit).
    Image* card(GameObject* o, const Color& c, Vec2 size) const { return decor(o, art::panelSprite(e, size), c); }
    // A title with a drop shadow.
    void title(GameObject* parent, const std::string& s, float size, const Color& c) const {
        withShadow(parent, "Text", "Shadow", s, size, c, {size * 0.05f, -size * 0.06f});
    }
    // A coin before a figure.
    void coinIcon(GameObject* parent, Vec2 pos, float size) const {
        GameObject* o = rect(parent, "CoinIcon", {0, 0.5f}, pos, {size, size});
        decor(o, art::coinSprite(e));
    }
    // A band of light sweeping over a control every `period` seconds, drawn between its face and
    // its caption, never taking presses.
    void shine(GameObject* control, Vec2 size, float period) const {
        GameObject* o = rect(control, "Shine", {0.5f, 0.5f}, {0, size.y * 0.03f}, {size.y * 0.5f, size.y * 0.7f});
        decor(o, art::shineSprite(e), Color(1, 1, 1, 0.45f));
        auto* s = o->addComponent<btnShine>();
        s->isX = true;
        s->startX = -size.x * 0.5f + size.y * 0.3f;
        s->endX = size.x * 0.5f - size.y * 0.3f;
        s->duration = period;
        // Under the caption: the label stays the last child, drawn on top.
        if (GameObject* label = control->findChild("Label")) label->setSiblingIndex(control->childCount() - 1);
    }
    // The outline that marks the chosen tab or swatch, shown while `selected` holds.
    void selectionMark(GameObject* control, Vec2 size, std::function<bool()> selected, const Color& c) const {
        GameObject* mark = rect(control, "Selected", {0.5f, 0.5f}, {0, 0}, {size.x + 16, size.y + 16});
        decor(mark, art::frameSprite(e, {size.x + 16, size.y + 16}), c);
        auto* m = control->addComponent<SelectionMark>();
        m->mark = Ref<GameObject>(mark);
        m->isSelected = std::move(selected);
    }
    // A solid card behind a panel's content, so nothing of the page below shows through it.
    void backing(GameObject* panel, Vec2 pos, Vec2 size) const {
        GameObject* o = centred(panel, "Backing", pos, size);
        card(o, Color(0.1f, 0.12f, 0.18f, 1), size);
    }
};

using Handler = Ref<MainMenuHandler>;
std::function<void()> call(Handler h, void (MainMenuHandler::*fn)()) {
    return [h, fn] {
        if (MainMenuHandler* m = h.get()) (m->*fn)();
    };
}
std::function<void()> call(Handler h, void (MainMenuHandler::*fn)(int), int v) {
    return [h, fn, v] {
        if (MainMenuHandler* m = h.get()) (m->*fn)(v);
    };
}

// ---- garage models and paint -------------------------------------------------------------------

struct Palette {
    Color colours[6];
};
const Palette kPalettes[kGarageVehicles] = {
    {{Color::bytes(245, 176, 20), Color::bytes(235, 110, 30), Color::bytes(200, 40, 40), Color::bytes(40, 90, 200),
      Color::bytes(60, 160, 70), Color::bytes(235, 235, 235)}},
    {{Color::bytes(250, 200, 40), Color::bytes(220, 60, 50), Color::bytes(60, 120, 220), Color::bytes(40, 40, 45),
      Color::bytes(150, 80, 200), Color::bytes(240, 240, 240)}},
    {{Color::bytes(230, 120, 20), Color::bytes(245, 190, 30), Color::bytes(70, 150, 80), Color::bytes(40, 80, 170),
      Color::bytes(190, 30, 60), Color::bytes(90, 90, 95)}},
    {{Color::bytes(245, 176, 20), Color::bytes(200, 200, 205), Color::bytes(220, 70, 40), Color::bytes(40, 150, 160),
      Color::bytes(60, 60, 65), Color::bytes(240, 240, 240)}},
    {{Color::bytes(250, 210, 30), Color::bytes(230, 90, 20), Color::bytes(50, 100, 200), Color::bytes(200, 40, 40),
      Color::bytes(80, 170, 70), Color::bytes(30, 30, 35)}},
    {{Color::bytes(240, 160, 20), Color::bytes(200, 50, 50), Color::bytes(230, 230, 230), Color::bytes(40, 110, 190),
      Color::bytes(120, 60, 160), Color::bytes(70, 160, 90)}},
    {{Color::bytes(242, 183, 5), Color::bytes(235, 110, 30), Color::bytes(60, 150, 70), Color::bytes(120, 122, 128),
      Color::bytes(200, 50, 40)}},
    {{Color::bytes(50, 120, 210), Color::bytes(235, 235, 235), Color::bytes(200, 50, 45), Color::bytes(60, 140, 80),
      Color::bytes(235, 120, 30)}},
    {{Color::bytes(235, 235, 235), Color::bytes(250, 210, 30), Color::bytes(210, 50, 40), Color::bytes(240, 140, 20),
      Color::bytes(40, 90, 190)}},
    {{Color::bytes(200, 60, 40), Color::bytes(40, 80, 170), Color::bytes(230, 230, 230), Color::bytes(60, 130, 70),
      Color::bytes(245, 176, 20)}},
};
// The garage models carry their machine's template name: the paint materials are found under it
// in play, and the sheets read the tuning of that name.
const char* kVehicleNames[kGarageVehicles] = {"Excavator", "ForkLifter", "Dumper",     "Roller",       "Crane",
                                              "Driller",   "Paver",      "WaterTruck", "PaintMachine", "TruckTrailer"};
// What a player reads on each machine's tab (its sheet has it in capitals) and what it works
// with; the driving figures come from the machine's tuning, so the sheet says what it does in play.
const char* kTabCaptions[kGarageVehicles] = {"Excavator",     "Fork Lifter",  "Dumper", "Roller",
                                             "Crane",         "Driller",      "Paver",  "Water Truck",
                                             "Paint Machine", "Trailer Truck"};
const char* kWorksWith[kGarageVehicles] = {"Stones, sand", "Brick pallets",  "Rubble, blocks", "Road bumps",
                                           "Wall stones",  "Rock, old road", "Asphalt",        "Dusty roads",
                                           "Road marks",   "Brick loads"};
// Which vehicles have a second paintable material, and which paint through the matcap shader.
const bool kHasSecondMaterial[kGarageVehicles] = {true, false, true, false, true, true, true, true, false, true};
const bool kMatcap[kGarageVehicles] = {false, false, true, false, false, true, false, false, false, false};

Color darker(const Color& c) { return {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1}; }

Vehicle_Customization paintRecord(Engine& e, int v) {
    Assets& assets = e.module<Assets>();
    const std::string base = "garage/" + std::string(kVehicleNames[v]);
    Vehicle_Customization r;
    for (int k = 0; k < kGarageColours[v]; ++k) {
        const Color c = kPalettes[v].colours[k];
        const std::string n = base + "/colour" + std::to_string(k);
        r.vehicleTex1.push_back(assets.getOrMake<Texture>(n + "/1", [&] { return Texture::solid(c, 4, n + "/1"); }));
        r.vehicleTex2.push_back(
            assets.getOrMake<Texture>(n + "/2", [&] { return Texture::solid(darker(c), 4, n + "/2"); }));
    }
    // Materials are shared assets that outlive the scene: the menu's resets put colour 0 back.
    r.vehicleMat1 = assets.getOrMake<Material>(base + "/body", [&] {
        auto m = std::make_shared<Material>(kMatcap[v] ? "Custom/Matcap Emission" : "Standard", base + "/body");
        m->setTexture("_MainTex", r.vehicleTex1[0]);
        if (kMatcap[v]) m->setTexture("_EmissionTex", r.vehicleTex1[0]);
        return m;
    });
    if (kHasSecondMaterial[v])
        r.vehicleMat2 = assets.getOrMake<Material>(base + "/trim", [&] {
            auto m = std::make_shared<Material>("Standard", base + "/trim");
            m->setTexture("_MainTex", r.vehicleTex2[0]);
            return m;
        });
    return r;
}

// Every machine a level can start with: the garage model that shows it and its name as a player
// says it, in VehicleIndex order. The hook excavator is the excavator with its hook fitted.
struct MachineLook {
    int garage;
    const char* name;
};
const MachineLook kMachineLooks[VehicleIndex::Count] = {
    {0, "Excavator"},   {0, "Hook excavator"}, {1, "Fork lifter"},   {2, "Dumper"},
    {3, "Roller"},      {4, "Crane"},          {5, "Driller"},       {6, "Paver"},
    {7, "Water truck"}, {8, "Paint machine"},  {9, "Trailer truck"},
};

MainMenuHandler::LevelMachine machineForLevel(int mode, int level) {
    const int v = levelMachine(mode, level);
    if (v < 0 || v >= VehicleIndex::Count) return {};
    const MachineLook& look = kMachineLooks[v];
    return {look.garage, std::string(look.name) + " is the machine for this level!"};
}

void garageModel(Engine& e, GameObject* stage, int v, const Vehicle_Customization& r) {
    const art::Paint p{r.vehicleMat1, r.vehicleMat2 ? r.vehicleMat2 : r.vehicleMat1};
    GameObject* model = art::showMachine(e, stage, v, kVehicleNames[v], p);
    art::garageFloor(e, e.createObject("Floor", model));
    // Turned so the camera's first look is a three-quarter view of the front; the excavator's
    // long arm reaches to the right, clear of the sheet on the left.
    model->setLocalEulerAngles({0, v == 0 ? -145.0f : -35.0f, 0});
}

// ---- level page --------------------------------------------------------------------------------

// A level card keeps one place for each thing it says: the state in a pill along the top (PLAY on
// the level to play, DONE on a finished one, LOCKED on a closed one), the number on the disc in
// the middle, the caption under it and, on a closed level, the video offer along the bottom. The
// lock overlay only dims the card, so the number of a closed level still reads through it.
GameObject* levelButton(Kit& k, GameObject* list, Handler h, int level) {
    constexpr Vec2 kCard{260, 360};
    constexpr Vec2 kStatePos{0, 152}, kStateSize{170, 46};
    constexpr Vec2 kDiscPos{0, 32};
    constexpr float kDisc = 190;
    constexpr Vec2 kCaptionPos{0, -88}, kCaptionSize{240, 42};
    constexpr Vec2 kVideoPos{0, -142}, kVideoSize{210, 56};
    const std::string number = std::to_string(level + 1);

    GameObject* b = k.rect(list, "LevelButton_" + std::to_string(level), {0, 0.5f},
                           {40.0f + 300.0f * static_cast<float>(level), 0}, kCard);
    k.card(b, Color(0.75f, 0.8f, 0.9f, 0.9f), kCard);
    // 0: play control, locked until the page opens it.
    GameObject* play = k.button(b, "LevelSelected_" + std::to_string(level), number, kDiscPos, {kDisc, kDisc},
                                call(h, &MainMenuHandler::LevelSelected, level));
    play->getComponent<Button>()->interactable = false;
    play->getComponent<Image>()->sprite = art::discSprite(k.e);
    if (Text* t = play->findChild("Label")->getComponent<Text>()) t->fontSize = 80;
    play->addComponent<Spinner>()->setEnabled(false);
    // 1: caption.
    GameObject* caption = k.centred(b, "Caption", kCaptionPos, kCaptionSize);
    k.text(caption, "Text", "LEVEL " + number, 32, kDark);
    // 2: open marker, 3: done marker; the same place, never both at once.
    GameObject* open = k.centred(b, "OpenMarker", kStatePos, kStateSize);
    k.image(open, Color::bytes(90, 200, 80), false)->sprite = art::buttonSprite(k.e, kStateSize);
    k.text(open, "Text", "PLAY", 28, kDark);
    open->setActive(false);
    GameObject* done = k.centred(b, "DoneMarker", kStatePos, kStateSize);
    k.image(done, Color::bytes(250, 210, 40), false)->sprite = art::buttonSprite(k.e, kStateSize);
    k.text(done, "Text", "\xE2\x98\x85 DONE", 28, kDark);  // a star, then the word
    done->setActive(false);
    // 4: frame round the disc.
    GameObject* frame = k.centred(b, "Frame", kDiscPos, {kDisc + 20, kDisc + 20});
    k.image(frame, Color(1, 1, 1, 0.0f), false);
    // 5: lock overlay, with its own state pill and, from level 1 up, the video offer; both go with
    // the lock.
    GameObject* lock = k.fill(b, "LockOverlay");
    k.image(lock, Color(0.02f, 0.03f, 0.05f, 0.62f))->sprite = art::panelSprite(k.e, kCard);
    GameObject* locked = k.centred(lock, "State", kStatePos, kStateSize);
    k.image(locked, Color::bytes(55, 60, 72), false)->sprite = art::buttonSprite(k.e, kStateSize);
    k.text(locked, "Text", "LOCKED", 28);
    if (level >= 1) {
        GameObject* video = k.button(lock, "WatcVideoToUnlock_" + std::to_string(level), "", kVideoPos, kVideoSize,
                                     call(h, &MainMenuHandler::WatcVideoToUnlock, level), Color::bytes(120, 170, 255));
        k.label(video, "\xE2\x96\xB6 VIDEO", 30, kDark, kVideoSize.y * 0.03f);  // a play sign, then the word
    }
    // 6: the player's best time on a finished level, where a closed one offers the video.
    GameObject* best = k.centred(b, "BestTime", kVideoPos, kVideoSize);
    k.text(best, "Text", "", 30, kDark);
    best->setActive(false);
    return b;
}

void buildLevelPage(Kit& k, GameObject* canvas, MainMenuHandler& m, Handler h) {
    GameObject* page = k.backdrop(canvas, "levelselection", 0.55f);
    GameObject* bg = k.fill(page, "level_pagebg");
    Image* bgImg = k.image(bg, Color(0.16f, 0.27f, 0.43f, 0.55f), false);
    bgImg->fillMethod = FillMethod::Horizontal;
    bgImg->setFillAmount(0);
    m.level_pagebg = Ref<Image>(bgImg);
    GameObject* edge = k.rect(page, "level_pagebg_edge", {0.5f, 0.5f}, {0, 0}, {260, 1080});
    k.decor(edge, art::softEdgeSprite(k.e), Color(1, 1, 1, 0));
    edge->addComponent<SoftFillEdge>()->fill = Ref<Image>(bgImg);
    for (int mode = 0; mode < 3; ++mode) {
        GameObject* view = k.centred(page, "scrollRect_" + std::to_string(mode), {0, 0}, {1700, 460});
        k.image(view, Color(0, 0, 0, 0.25f))->sprite = art::panelSprite(k.e, {1700, 460});
        auto* sv = view->addComponent<ScrollView>();
        GameObject* list = k.rect(view, "Content_LevelsSelectionOfMode_" + std::to_string(mode), {0, 0.5f}, {0, 0},
                                  {40.0f + 300.0f * kMenuLevelsPerMode, 440});
        sv->content = Ref<RectTransform>(list->getComponent<RectTransform>());
        for (int l = 0; l < kMenuLevelsPerMode; ++l) levelButton(k, list, h, l);
        view->setActive(false);
        m.scrollRect.emplace_back(sv);
        m.Content_LevelsSelectionOfMode.emplace_back(list);
    }
    GameObject* title = k.rect(page, "Title", {0.5f, 1}, {0, -40 - kTopBannerStrip}, {900, 100});
    k.title(title, "CHOOSE A LEVEL", 64, Color::white());
    auto* drop = title->addComponent<TweenManager>();  // drops in from above the screen
    drop->startY = 120;
    drop->endY = title->getComponent<RectTransform>()->anchoredPosition.y;
    drop->duration = 0.4f;
    drop->ease = Ease::OutBack;
    k.button(page, "LevelbackButton", "BACK", {40, -40 - kTopBannerStrip}, {220, 100},
             call(h, &MainMenuHandler::LevelbackButton), kButton, {0, 1});
    GameObject* coins = k.rect(page, "CoinBox", {1, 1}, {-40, -40 - kTopBannerStrip}, {300, 90});
    k.card(coins, Color(0.1f, 0.12f, 0.18f, 0.85f), {300, 90});
    m.coinText.emplace_back(k.text(coins, "coinText_1", "", 44));
    k.coinIcon(coins, {14, 0}, 62);
    page->setActive(false);
    m.levelselection = Ref<GameObject>(page);
}

// ---- garage UI ---------------------------------------------------------------------------------

// A machine's sheet: its name over a few rows of figure and value, clear of the back button.
GameObject* specSheet(Kit& k, GameObject* parent, int v) {
    constexpr Vec2 kSize{460, 330};
    constexpr float kRow = 58;
    GameObject* sheet = k.rect(parent, "vehiclespecs_" + std::to_string(v), {0, 0.5f}, {40, -30}, kSize);
    k.card(sheet, Color(0.1f, 0.12f, 0.18f, 0.86f), kSize);
    GameObject* title = k.rect(sheet, "Title", {0.5f, 1}, {0, -18}, {kSize.x - 40, 64});
    std::string caps = kTabCaptions[v];
    for (char& ch : caps) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    k.text(title, "Text", caps, 42, Color::bytes(250, 200, 40));
    const VehicleTuning* t = vehicleTuning(kVehicleNames[v]);
    auto figure = [](float value, int decimals) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
        return std::string(buf);
    };
    const struct {
        const char *name, *what;
        std::string value;
    } rows[] = {
        {"TopSpeed", "Top speed", t ? figure(t->topSpeedKmh, 0) + " km/h" : "-"},
        {"Weight", "Weight", t ? figure(t->mass / 1000.0f, 1) + " t" : "-"},
        {"RunsOn", "Runs on", t && t->spinDegPerSec > 0 ? "Tracks" : "Wheels"},
        {"WorksWith", "Works with", kWorksWith[v]},
    };
    float y = -96;
    for (const auto& r : rows) {
        GameObject* row = k.rect(sheet, std::string("Row_") + r.name, {0.5f, 1}, {0, y}, {kSize.x - 48, kRow - 8});
        k.text(row, "Figure", r.what, 28, Color(0.75f, 0.8f, 0.88f, 1), TextAlign::MiddleLeft);
        k.text(row, "Value", r.value, 28, Color::white(), TextAlign::MiddleRight);
        y -= kRow;
    }
    return sheet;
}

void buildGarageUi(Kit& k, GameObject* canvas, MainMenuHandler& m, Handler h) {
    constexpr int kTabsPerRow = 5;
    constexpr Vec2 kTab{280, 80};
    GameObject* sel = k.fill(canvas, "vehicleselection");
    auto* group = sel->addComponent<CanvasGroup>();
    const int front = GameConstants::selectedVehicle >= 0 && GameConstants::selectedVehicle < kGarageVehicles
                          ? GameConstants::selectedVehicle
                          : 0;
    for (int v = 0; v < kGarageVehicles; ++v) {
        // Two rows of five tabs, clear of the back button at the top left.
        const float col = static_cast<float>(v % kTabsPerRow), row = static_cast<float>(v / kTabsPerRow);
        GameObject* tab = k.button(sel, "EnableVehicle_" + std::to_string(v), "",
                                   {-500.0f + 300.0f * col, -36 - kTopBannerStrip - 96.0f * row}, kTab,
                                   call(h, &MainMenuHandler::EnableVehicle, v), Color::bytes(200, 200, 205), {0.5f, 1});
        k.label(tab, kTabCaptions[v], 34, kDark, kTab.y * 0.03f);
        k.selectionMark(
            tab, kTab, [v] { return GameConstants::selectedVehicle == v; }, kButton);
        GameObject* sheet = specSheet(k, sel, v);
        sheet->setActive(v == front);
        m.vehiclespecs.emplace_back(sheet);

        GameObject* paint = k.rect(sel, "customizationpanel_" + std::to_string(v), {0.5f, 0}, {0, 40},
                                   {180.0f * kGarageColours[v], 160});
        for (int c = 0; c < kGarageColours[v]; ++c) {
            GameObject* cb = k.rect(paint, "ChangeVehicleShader_" + std::to_string(c), {0, 0.5f},
                                    {20.0f + 180.0f * c, 0}, {150, 150});
            k.image(cb, kPalettes[v].colours[c])->sprite = art::buttonSprite(k.e, {150, 150});
            auto* btn = cb->addComponent<Button>();
            btn->onClick.push_back(call(h, &MainMenuHandler::ChangeVehicleShader, c));
            // Child 0: the video badge, which is also the control that asks for the video. It sits
            // along the swatch's foot so the colour on offer stays in view above it.
            GameObject* badge = k.centred(cb, "WatchVideoForColorChanger_" + std::to_string(c), {0, -40}, {136, 56});
            k.image(badge, Color::bytes(120, 170, 255))->sprite = art::buttonSprite(k.e, {136, 56});
            badge->addComponent<Button>()->onClick.push_back(call(h, &MainMenuHandler::WatchVideoForColorChanger, c));
            k.text(badge, "Label", "\xE2\x96\xB6 VIDEO", 24, kDark);
            const bool locked = c >= kFirstLockedColour;
            btn->interactable = !locked;
            badge->setActive(locked);
            // Child 1: the outline of the paint in force on the body.
            const Vehicle_Customization& paintOf = m.vC[static_cast<size_t>(v)];
            std::shared_ptr<Material> body = paintOf.vehicleMat1;
            std::shared_ptr<Texture> swatch = c < static_cast<int>(paintOf.vehicleTex1.size())
                                                  ? paintOf.vehicleTex1[static_cast<size_t>(c)]
                                                  : nullptr;
            k.selectionMark(
                cb, {150, 150}, [body, swatch] { return body && swatch && body->mainTexture() == swatch; },
                Color::white());
        }
        paint->setActive(v == front);
        m.customizationpanel.emplace_back(paint);
    }
    // Which machine the chosen level is played with, under the vehicle tabs.
    GameObject* machine = k.rect(sel, "levelMachineText", {0.5f, 1}, {100, -236 - kTopBannerStrip}, {1100, 70});
    k.card(machine, Color(0.1f, 0.12f, 0.18f, 0.82f), {1100, 70});
    m.levelMachineText = Ref<Text>(k.text(machine, "Text", "", 38));
    k.button(sel, "VehicleBackButton", "BACK", {40, -40 - kTopBannerStrip}, {220, 100},
             call(h, &MainMenuHandler::VehicleBackButton), kButton, {0, 1});
    GameObject* go = k.button(sel, "VehicleSelectionPlay", "PLAY", {-40, 40}, {300, 130},
                              call(h, &MainMenuHandler::VehicleSelectionPlay), Color::bytes(90, 200, 80), {1, 0});
    k.shine(go, {300, 130}, 1.8f);
    sel->setActive(false);
    m.vehicleselection = Ref<GameObject>(sel);
    (void)group;
}

// ---- main menu, modes, profile, bonus ----------------------------------------------------------

void buildMainPanels(Kit& k, GameObject* canvas, MainMenuHandler& m, Handler h, DailyBonus& db) {
    GameObject* main = k.backdrop(canvas, "mainmenu", 1.0f);
    GameObject* band = k.rect(main, "HazardBand", {0.5f, 1}, {0, -262 - kTopBannerStrip}, {760, 14});
    k.image(band, Color::white(), false)->sprite = art::hazardSprite(k.e);
    GameObject* title = k.rect(main, "Title", {0.5f, 1}, {0, -80 - kTopBannerStrip}, {1200, 160});
    k.title(title, "SITE WORKS", 130, kButton);
    GameObject* tagline = k.rect(main, "Tagline", {0.5f, 1}, {0, -214 - kTopBannerStrip}, {1000, 50});
    k.text(tagline, "Text", "DIG  \xC2\xB7  LIFT  \xC2\xB7  DRILL  \xC2\xB7  BUILD", 36, Color::bytes(255, 240, 210));
    GameObject* playBtn = k.button(main, "PlayButton", "PLAY", {0, -60}, {460, 170},
                                   call(h, &MainMenuHandler::PlayButton));
    playBtn->findChild("Label")->getComponent<Text>()->fontSize = 64;
    k.shine(playBtn, {460, 170}, 2.2f);
    GameObject* rate = k.button(main, "RateUs", "RATE US", {0, -260}, {320, 100}, call(h, &MainMenuHandler::RateUs),
                                Color::bytes(200, 200, 205));
    // Five stars over RATE US light up one by one, then start again.
    GameObject* starRow = k.rect(rate, "Stars", {0.5f, 1}, {0, 22}, {250, 44});
    // The shiner sits outside the main panel: its routine would end for good the first time the
    // panel is put away, and the row would stay frozen after the player comes back.
    auto* shiner = k.rect(canvas, "RateStarsShiner", {0.5f, 0.5f}, {0, 0}, {0, 0})->addComponent<EnableShiner>();
    shiner->starrate = true;
    for (int i = 0; i < 5; ++i) {
        GameObject* slot = k.rect(starRow, "Star_" + std::to_string(i), {0.5f, 0.5f}, {-100.0f + 50.0f * i, 0},
                                  {44, 44});
        k.decor(slot, art::starSprite(k.e), Color(0.1f, 0.12f, 0.18f, 0.8f));
        GameObject* lit = k.fill(slot, "shineobj_" + std::to_string(i));
        k.decor(lit, art::starSprite(k.e), Color::bytes(255, 206, 40));
        lit->setActive(false);
        shiner->shineobj.emplace_back(lit);
    }
    GameObject* coins = k.rect(main, "CoinBox", {1, 1}, {-40, -40 - kTopBannerStrip}, {300, 90});
    k.card(coins, Color(0.1f, 0.12f, 0.18f, 0.85f), {300, 90});
    m.coinText.emplace_back(k.text(coins, "coinText_0", "", 44));
    k.coinIcon(coins, {14, 0}, 62);

    GameObject* dp = k.button(main, "userDp", "", {40, -40 - kTopBannerStrip}, {140, 140},
                              call(h, &MainMenuHandler::UserProfile), Color::white(), {0, 1});
    GameObject* dpName = k.rect(dp, "NameBox", {0.5f, 0}, {40, -70}, {220, 60});
    k.card(dpName, Color(0.1f, 0.12f, 0.18f, 0.7f), {220, 60});
    m.userDpName = Ref<Text>(k.text(dpName, "userDpName", "", 34));
    dp->setActive(false);
    m.userDp = Ref<GameObject>(dp);

    GameObject* reward = k.button(main, "dailyrewardbtn", "DAILY BONUS", {-40, 40}, {360, 120}, {},
                                  Color::bytes(250, 210, 40), {1, 0});
    Ref<DailyBonus> dbr(&db);
    reward->getComponent<Button>()->onClick.push_back([dbr] {
        if (DailyBonus* d = dbr.get()) d->EnableRewardPanel();
    });
    reward->getComponent<Button>()->interactable = false;
    GameObject* countdown = k.rect(reward, "remainingTime", {0.5f, 1}, {0, 70}, {300, 60});
    k.card(countdown, Color(0.1f, 0.12f, 0.18f, 0.85f), {300, 60});
    m.remainingTimeText.emplace_back(k.text(countdown, "remainingTimeText_0", "", 34));
    m.dailyrewardbtn = Ref<GameObject>(reward);
    m.mainmenu = Ref<GameObject>(main);

    GameObject* modes = k.backdrop(canvas, "modeselection", 0.6f);
    GameObject* modesTitle = k.rect(modes, "Title", {0.5f, 1}, {0, -40 - kTopBannerStrip}, {900, 100});
    k.title(modesTitle, "CHOOSE A JOB", 64, Color::white());
    for (int i = 0; i < 3; ++i) art::modeSprite(k.e, i);
    // What the cards' highlight images show; the handler gives it to them all on the way back.
    const std::string highlight = art::frameSprite(k.e, {480, 520});
    for (int i = 0; i < 3; ++i) {
        GameObject* b = k.button(modes, "ModeSelection_" + std::to_string(i), "", {-560.0f + 560.0f * i, -20},
                                 {480, 520}, call(h, &MainMenuHandler::ModeSelection, i), Color::white());
        Image* img = b->getComponent<Image>();
        img->sprite = "mode_" + std::to_string(i);
        GameObject* label = k.rect(b, "Label", {0.5f, 0}, {0, 0}, {480, 100});
        k.text(label, "Text", kModeNames[i], 54, Color::white());
        // The highlight over the card is an image of its own: giving it the select picture
        // leaves the card's own picture alone.
        GameObject* glow = k.centred(b, "modeselect_" + std::to_string(i), {0, 0}, {480, 520});
        Image* glowImg = k.decor(glow, highlight, Color::bytes(255, 214, 90));
        m.modeselect.emplace_back(glowImg);
        auto* in = b->addComponent<TweenManager>();
        in->isY = true;
        in->endY = b->getComponent<RectTransform>()->anchoredPosition.y;
        in->startY = in->endY - 700;
        in->positionDelay = 0.08f * static_cast<float>(i);
        in->duration = 0.45f;
        in->ease = Ease::OutBack;
    }
    k.button(modes, "ModeBackButton", "BACK", {40, -40 - kTopBannerStrip}, {220, 100},
             call(h, &MainMenuHandler::ModeBackButton), kButton, {0, 1});
    modes->setActive(false);
    m.modeselection = Ref<GameObject>(modes);
    m.select_sprite = highlight;
}

// The loading screen: the backdrop, its caption and the bar the handler fills.
void buildLoadingPage(Kit& k, GameObject* canvas, MainMenuHandler& m) {
    GameObject* loading = k.backdrop(canvas, "loadingscreen", 0.45f);
    k.text(loading, "Label", "LOADING...", 70);
    GameObject* trough = k.centred(loading, "BarTrough", {0, -200}, {1220, 60});
    k.card(trough, Color(0.05f, 0.06f, 0.08f, 0.9f), {1220, 60});
    GameObject* bar = k.centred(loading, "loadingfillerimg", {0, -200}, {1200, 40});
    Image* barImg = k.image(bar, Color::bytes(90, 200, 80), false);
    barImg->fillMethod = FillMethod::Horizontal;
    barImg->setFillAmount(0);
    loading->setActive(false);
    m.loadingscreen = Ref<GameObject>(loading);
    m.loadingfillerimg = Ref<Image>(barImg);
}

// Avatar and name entry.
void buildAvatarPage(Kit& k, GameObject* canvas, MainMenuHandler& m, Handler h) {
    GameObject* avatars = k.panel(canvas, "avatarPanel", kVeil);
    k.backing(avatars, {0, 0}, {1840, 1040});
    GameObject* at = k.rect(avatars, "Title", {0.5f, 1}, {0, -36 - kTopBannerStrip}, {1200, 100});
    k.title(at, "CHOOSE YOUR AVATAR AND NAME", 58, Color::white());
    for (int i = 0; i < 6; ++i) {
        const std::string sprite = art::avatarSprite(k.e, i);
        m.Avators.push_back(sprite);
        GameObject* b = k.button(avatars, "ChooseAvatar_" + std::to_string(i), "", {-625.0f + 250.0f * i, 180},
                                 {200, 200}, call(h, &MainMenuHandler::ChooseAvatar, i), Color::white());
        b->getComponent<Image>()->sprite = sprite;
    }
    GameObject* preview = k.centred(avatars, "selectedAvatarPanel", {-500, -150}, {260, 260});
    k.image(preview, kButton, false)->sprite = art::discSprite(k.e);
    GameObject* chosen = k.centred(preview, "selectedAvatar", {0, 0}, {220, 220});
    m.selectedAvatar = Ref<Image>(k.image(chosen, Color::white(), false));
    preview->setActive(false);
    m.selectedAvatarPanel = Ref<GameObject>(preview);
    GameObject* field = k.centred(avatars, "avatarnameField", {100, -150}, {700, 110});
    k.image(field, Color::white())->sprite = art::panelSprite(k.e, {700, 110});
    auto* input = field->addComponent<InputField>();
    input->characterLimit = kNameCharacterLimit;
    input->textComponent = Ref<Text>(k.text(field, "Text", "", 44, kDark));
    input->placeholder = Ref<Text>(k.text(field, "Placeholder", "Your name", 44, Color::gray(0.55f)));
    input->onEndEdit.push_back([h](const std::string&) {
        if (MainMenuHandler* mh = h.get()) mh->AvatarNameField();
    });
    m.avatarnameField = Ref<InputField>(input);
    k.button(avatars, "UserDPShow", "OK", {0, -360}, {300, 120}, call(h, &MainMenuHandler::UserDPShow));
    avatars->setActive(false);
    m.avatarPanel = Ref<GameObject>(avatars);
}

// Profile: the player's card on a solid backing, so the menu does not show through it.
void buildProfilePage(Kit& k, GameObject* canvas, MainMenuHandler& m, Handler h) {
    GameObject* profile = k.panel(canvas, "profile_panel", kVeil);
    k.backing(profile, {0, 0}, {1840, 1040});
    GameObject* pt = k.rect(profile, "Title", {0.5f, 1}, {0, -36 - kTopBannerStrip}, {1200, 100});
    k.title(pt, "PROFILE", 72, kButton);
    GameObject* pic = k.centred(profile, "profileuserDp", {-500, 110}, {260, 260});
    k.image(pic, Color::white(), false)->sprite = art::avatarSprite(k.e, 0);
    m.profileuserDp = Ref<GameObject>(pic);
    GameObject* pn = k.centred(profile, "NameBox", {-500, -70}, {500, 70});
    m.profileuserDpName = Ref<Text>(k.text(pn, "profileuserDpName", "", 48));
    GameObject* cc = k.centred(profile, "CompanyCaption", {-500, -150}, {500, 44});
    k.text(cc, "Text", "CONSTRUCTION COMPANY", 28, Color::gray(0.65f));
    GameObject* cn = k.centred(profile, "CompanyBox", {-500, -200}, {500, 56});
    m.companyname = Ref<Text>(k.text(cn, "companyname", "", 38, Color::bytes(255, 220, 120)));
    // Each skill: its name in a column of its own, its bar in a trough beside it.
    const char* stats[5] = {"Digging", "Driving", "Lifting", "Drilling", "Building"};
    GameObject* st = k.centred(profile, "SkillsCaption", {300, 240}, {760, 50});
    k.text(st, "Text", "SKILLS", 34, Color::gray(0.8f), TextAlign::MiddleLeft);
    for (int i = 0; i < 5; ++i) {
        GameObject* row = k.centred(profile, "Stat_" + std::to_string(i), {300, 160.0f - 90.0f * i}, {760, 56});
        GameObject* name = k.rect(row, "Label", {0, 0.5f}, {0, 0}, {220, 56});
        k.text(name, "Text", stats[i], 34, Color::white(), TextAlign::MiddleLeft);
        GameObject* bed = k.rect(row, "Trough", {1, 0.5f}, {0, 0}, {520, 40});
        k.card(bed, Color(0.05f, 0.06f, 0.09f, 1), {520, 40});
        GameObject* f = k.centred(bed, "profileFiller_" + std::to_string(i), {0, 0}, {508, 28});
        Image* img = k.image(f, kButton, false);
        img->fillMethod = FillMethod::Horizontal;
        img->setFillAmount(0);
        m.profileFiller.emplace_back(img);
    }
    k.button(profile, "UserProfileBack", "BACK", {40, -40 - kTopBannerStrip}, {220, 100},
             call(h, &MainMenuHandler::UserProfileBack), kButton, {0, 1});
    profile->setActive(false);
    m.profile_panel = Ref<GameObject>(profile);
}

// Daily bonus panel: seven coin entries in day order.
void buildBonusPage(Kit& k, GameObject* canvas, DailyBonus& db) {
    GameObject* bonus = k.panel(canvas, "dailyBonusUIObject", kVeil);
    k.backing(bonus, {0, 0}, {1840, 1040});
    GameObject* bt = k.rect(bonus, "Title", {0.5f, 1}, {0, -36 - kTopBannerStrip}, {1200, 100});
    k.title(bt, "DAILY BONUS", 72, kButton);
    GameObject* bs = k.rect(bonus, "Subtitle", {0.5f, 1}, {0, -140 - kTopBannerStrip}, {1200, 56});
    k.text(bs, "Text", "Come back every day: the bonus grows!", 38, Color::gray(0.85f));
    Ref<DailyBonus> dbr(&db);
    for (int i = 0; i < 7; ++i) {
        GameObject* b = k.button(bonus, "GiveBonus_" + std::to_string(i), "", {-750.0f + 250.0f * i, 0}, {220, 300}, {},
                                 Color::bytes(255, 244, 222));
        b->getComponent<Button>()->onClick.push_back([dbr, i] {
            if (DailyBonus* d = dbr.get()) d->GiveBonus(i);
        });
        GameObject* day = k.centred(b, "Day", {0, 110}, {200, 50});
        k.text(day, "Text", "DAY " + std::to_string(i + 1), 32, kDark);
        GameObject* amount = k.centred(b, "Amount", {0, -50}, {200, 60});
        k.text(amount, "Text", std::to_string(kDailyBonusAmounts[i]), 48, kDark);
        GameObject* unit = k.centred(b, "Unit", {0, -95}, {200, 36});
        k.text(unit, "Text", "COINS", 26, Color::gray(0.35f));
        GameObject* coin = k.centred(b, "Coin", {0, 25}, {100, 100});
        k.image(coin, Color::white(), false)->sprite = art::coinSprite(k.e);
        db.dailyBonuses.push_back(
            {DailyBonus::BonusType::Coins, kDailyBonusAmounts[i], Ref<Button>(b->getComponent<Button>())});
    }
    k.button(bonus, "CloseBonus", "CLOSE", {0, -380}, {260, 100}, [dbr] {
        if (DailyBonus* d = dbr.get()) {
            d->CloseBonus();
            if (GameObject* p = d->dailyBonusUIObject.get()) p->setActive(false);
        }
    });
    bonus->setActive(false);
    db.dailyBonusUIObject = Ref<GameObject>(bonus);
}

// The celebrations (coin burst, confetti) and the dialogs over every page.
void buildEffectsAndDialogs(Kit& k, GameObject* canvas, MainMenuHandler& m, Handler h) {
    // Coins burst from the claimed card (the bonus sets the origin) and rain down.
    GameObject* particles = k.fill(canvas, "bonusparticles");
    auto* coinsBurst = particles->addComponent<ParticleBurst>();
    coinsBurst->count = 40;
    coinsBurst->sprites = {art::coinSprite(k.e)};
    coinsBurst->pieceSize = {64, 64};
    particles->setActive(false);
    m.bonusparticles = Ref<GameObject>(particles);
    // The dialogs dim the whole screen and take every tap: a tap beside the card must not reach
    // the garage or the level page under it (PLAY under an open dialog loaded the level with the
    // dialog still shown over the loading screen).
    const Color kDim(0, 0, 0, 0.55f);
    auto dialog = [&](const std::string& name, const std::string& message) {
        GameObject* d = k.panel(canvas, name, kDim);
        GameObject* card = k.centred(d, "Card", {0, 0}, {900, 500});
        k.image(card, kPanel)->sprite = art::panelSprite(k.e, {900, 500});
        GameObject* msg = k.centred(card, "Message", {0, 80}, {800, 200});
        k.text(msg, "Text", message, 48);
        k.button(card, "OK_Congraltuation_Reward", "OK", {0, -150}, {260, 110},
                 call(h, &MainMenuHandler::OK_Congraltuation_Reward));
        // The card fades in with its texts each time the dialog opens; the dim keeps its own alpha.
        auto* in = card->addComponent<TweenManager>();
        in->isPosition = false;
        in->isFade = true;
        in->startFadeVal = 0;
        in->endFadeVal = 1;
        in->duration = 0.35f;
        in->ease = Ease::OutQuad;
        d->setActive(false);
        return d;
    };
    m.levelcongratulation_dialogue = Ref<GameObject>(dialog("levelcongratulation_dialogue", "LEVEL UNLOCKED!"));
    m.colorcongratulation_dialogue = Ref<GameObject>(dialog("colorcongratulation_dialogue", "NEW COLOUR!"));
    GameObject* confetti = k.fill(canvas, "Confetti_particle");
    auto* paper = confetti->addComponent<ParticleBurst>();
    paper->count = 70;
    paper->sprites = {""};
    paper->colours = {Color::bytes(240, 70, 90),  Color::bytes(255, 206, 40),  Color::bytes(70, 170, 240),
                      Color::bytes(90, 200, 110), Color::bytes(190, 110, 230), Color::white()};
    paper->pieceSize = {20, 32};
    paper->minSpeed = 900;
    paper->maxSpeed = 1700;
    paper->spreadDegrees = 200;
    paper->gravity = 1500;
    paper->minLife = 1.6f;
    paper->maxLife = 2.6f;
    confetti->setActive(false);
    m.Confetti_particle = Ref<GameObject>(confetti);
    GameObject* noReward = k.panel(canvas, "no_reward_Panel", kDim);
    GameObject* noRewardCard = k.centred(noReward, "Card", {0, 0}, {900, 400});
    k.image(noRewardCard, kPanel)->sprite = art::panelSprite(k.e, {900, 400});
    GameObject* nm = k.centred(noRewardCard, "Message", {0, 60}, {800, 160});
    k.text(nm, "Text", "No video right now.\nPlease try again later.", 44);
    Ref<GameObject> nr(noReward);
    k.button(noRewardCard, "no_reward_Close", "OK", {0, -120}, {260, 100}, [nr] {
        if (GameObject* o = nr.get()) o->setActive(false);
    });
    noReward->setActive(false);
    m.no_reward_Panel = Ref<GameObject>(noReward);
}

// The pages over the menu, in drawing order.
void buildOverlays(Kit& k, GameObject* canvas, MainMenuHandler& m, Handler h, DailyBonus& db) {
    buildLoadingPage(k, canvas, m);
    buildAvatarPage(k, canvas, m, h);
    buildProfilePage(k, canvas, m, h);
    buildBonusPage(k, canvas, db);
    buildEffectsAndDialogs(k, canvas, m, h);
}

}  // namespace

void buildMainMenuScene(Engine& e) {
    buildSoundBoard(e);
    buildAnalyticsLogger(e);
    buildTimeManagement(e);

    GameObject* handlerObj = e.createObject("MainMenuHandler");
    auto* m = handlerObj->addComponent<MainMenuHandler>();
    Handler h(m);
    GameObject* bonusObj = e.createObject("DailyBonus");
    auto* db = bonusObj->addComponent<DailyBonus>();
    m->dbonus = Ref<DailyBonus>(db);

    // Garage stage and camera; the pivot faces the front at (0, 90, 0) so its pitch reads 0.
    GameObject* stage = e.createObject("vehiclesObject");
    const int front = GameConstants::selectedVehicle >= 0 && GameConstants::selectedVehicle < kGarageVehicles
                          ? GameConstants::selectedVehicle
                          : 0;
    for (int v = 0; v < kGarageVehicles; ++v) {
        m->vC.push_back(paintRecord(e, v));
        garageModel(e, stage, v, m->vC.back());
        stage->child(v)->setActive(v == front);
    }
    // A hook excavator's level shows the excavator with its hook fitted instead of the bucket.
    GameObject* stick = stage->child(0)->findChild("Base")->findChild("Arm")->findChild("Stick");
    const Ref<GameObject> bucket(stick->findChild("Bucket")), hook(stick->findChild("Hook"));
    m->machineForLevel = [bucket, hook](int mode, int level) {
        const bool hooked = levelMachine(mode, level) == VehicleIndex::ExcavatorHook;
        if (GameObject* o = bucket.get()) o->setActive(!hooked);
        if (GameObject* o = hook.get()) o->setActive(hooked);
        return machineForLevel(mode, level);
    };
    GameObject* pivot = e.createObject("GaragePivot");
    pivot->setLocalPosition({0, 1.2f, 0});
    pivot->setEulerAngles({0, 90, 0});
    GameObject* camObj = e.createObject("GarageCamera", pivot);
    camObj->setLocalPosition({0, 2.0f, -10.0f});
    camObj->setLocalEulerAngles({10, 0, 0});
    auto* cam = camObj->addComponent<Camera>();
    cam->fieldOfView = 60;
    // The sun over the camera's shoulder, so the garage sees the lit side of the machines.
    GameObject* sun = e.createObject("Sun");
    sun->setLocalEulerAngles({42, 125, 0});
    auto* light = sun->addComponent<Light>();
    light->intensity = 1.05f;
    light->color = Color::bytes(255, 246, 228);
    art::applyDaylight(e);

    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    Kit k{{e}};
    buildMainPanels(k, canvas, *m, h, *db);
    buildLevelPage(k, canvas, *m, h);
    buildGarageUi(k, canvas, *m, h);
    buildOverlays(k, canvas, *m, h, *db);
    // The gear sits in the main page's free bottom-left corner, clear of the screen's edge.
    settingsButton(e, m->mainmenu.get(), {0, 0}, {40, 40}, buildSettingsPanel(e, canvas, kSettingsLayer));

    auto* scroller = stage->addComponent<GarageScroller>();
    scroller->targetCamera = Ref<Camera>(cam);
    scroller->canvasGroup = Ref<CanvasGroup>(m->vehicleselection->getComponent<CanvasGroup>());
    stage->setActive(false);
    m->vehiclesObject = Ref<GameObject>(stage);

    GameObject* events = e.createObject("EventSystem");
    events->addComponent<EventSystem>();
    m->eventsystem = Ref<GameObject>(events);
}

}  // namespace sw::game
