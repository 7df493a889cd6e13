#include "game/scenes/hud_panels.h"

#include <string>

#include "game/ads/ads_setup.h"
#include "game/kit/machine_kind.h"
#include "game/scenes/hud_components.h"
#include "game/scenes/settings_ui.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/minimap/minimap.h"

namespace sw::game::hud {
namespace {

// Binds a press handler of the single controller, skipped once it is gone.
std::function<void(int)> bindPress(Ref<GamePlayController> c, void (GamePlayController::*fn)(int)) {
    return [c, fn](int v) {
        if (GamePlayController* g = c.get()) (g->*fn)(v);
    };
}
std::function<void()> bindCall(Ref<GamePlayController> c, void (GamePlayController::*fn)()) {
    return [c, fn] {
        if (GamePlayController* g = c.get()) (g->*fn)();
    };
}

}  // namespace

// The control panels the controller shows, one per index of vehicle_Controls.
constexpr int kControlPanels = 11;

// The part controls of each vehicle kind, in panel order (see vehicle_Controls in the controller):
// round pads in a cross on the right, light for the arms and turret, yellow for a bed.
void buildControlPanels(Ui& ui, GameObject* canvas, GamePlayController& gpc) {
    Ref<GamePlayController> c(&gpc);
    const Vec2 right{1, 0};
    const char* up = "\xE2\x96\xB2";
    const char* down = "\xE2\x96\xBC";
    auto arms = [&](GameObject* p, const std::string& caption) {
        ui.pad(p, "VerticalPressed_1", up, right, {-220, 390}, bindPress(c, &GamePlayController::VerticalPressed), 1);
        ui.pad(p, "VerticalPressed_-1", down, right, {-220, 60}, bindPress(c, &GamePlayController::VerticalPressed),
               -1);
        ui.hub(p, caption, {-220, 225});
    };
    auto turret = [&](GameObject* p) {
        ui.pad(p, "HorizontalPressed_-1", "\xE2\x97\x80", right, {-390, 225},
               bindPress(c, &GamePlayController::HorizontalPressed), -1);
        ui.pad(p, "HorizontalPressed_1", "\xE2\x96\xB6", right, {-50, 225},
               bindPress(c, &GamePlayController::HorizontalPressed), 1);
    };
    auto bed = [&](GameObject* p, float x) {
        ui.pad(p, "MouseYPressed_1", up, right, {x, 390}, bindPress(c, &GamePlayController::MouseYPressed), 1, kYellow);
        ui.pad(p, "MouseYPressed_-1", down, right, {x, 60}, bindPress(c, &GamePlayController::MouseYPressed), -1,
               kYellow);
        ui.hub(p, "BED", {x, 225});
    };
    // Each panel holds the pads of the machine kind it serves, as the machine table lists them;
    // a panel no kind names (the hand-over's, 9) holds none.
    GameObject* drillPanel = nullptr;
    for (int i = 0; i < kControlPanels; ++i) {
        GameObject* p = ui.fill(canvas, "vehicle_Controls_" + std::to_string(i));
        p->setActive(false);
        gpc.vehicle_Controls.emplace_back(p);
        const MachinePads* pads = nullptr;
        for (int k = 0; k < kMachineKinds && !pads; ++k)
            if (const MachineInfo& m = machineInfo(static_cast<MachineKind>(k)); m.panel == i) pads = &m.pads;
        if (!pads) continue;
        if (pads->arms) arms(p, pads->arms);
        if (pads->turret) turret(p);
        if (pads->bed) bed(p, pads->arms ? -560 : -220);
        if (pads->drill) drillPanel = p;
        // Where the drill's button stands; the controller tints it green while the part works.
        if (pads->partSwitch)
            ui.button(p, "part_switch", pads->partSwitch, {1, 0}, {-600, 60}, {220, 150},
                      bindCall(c, &GamePlayController::PartSwitch), Color::white(), kInk, 44);
    }
    // White face: the controller tints it green while the drill runs.
    if (!drillPanel) return;
    GameObject* drill = ui.button(drillPanel, "drill_button", "DRILL", {1, 0}, {-600, 60}, {220, 150},
                                  bindCall(c, &GamePlayController::DrillOn), Color::white(), kInk, 48);
    gpc.drill_button = Ref<GameObject>(drill);
}

// The HUD (pause and reset, progress, minimap, drill hint) and the panels above it.
void buildPanels(Ui& ui, GameObject* canvas, GamePlayController& gpc) {
    Engine& e = ui.e;
    Art& art = ui.art;
    Ref<GamePlayController> c(&gpc);

    // Objective panel: a card left of the part pads with its header, the typed text and OK.
    const Vec2 objSize{860, 460};
    GameObject* obj = ui.rect(canvas, "Objective_Panel", {0.5f, 0.5f}, {-50, 60}, objSize);
    obj->addComponent<Canvas>()->sortOrder = kObjectiveLayer;
    ui.picture(obj, art.card(objSize, kCard, kCardRim, 36));
    GameObject* header = ui.rect(obj, "Header", {0.5f, 1}, {0, 36}, {520, 96});
    ui.decor(header, art.face({520, 96}, kYellow, 30));
    ui.label(header, "YOUR TASK", 44, kInk, 4);
    obj->setActive(false);
    // Centred: the typed text keeps the space that followed each full stop at the start of the
    // next line, which reads as a ragged indent when the lines sit flush left.
    Text* objText = ui.text(obj, "objectives", "", 46, Color::white(), TextAlign::UpperCenter);
    {
        auto* rt = objText->gameObject().getComponent<RectTransform>();
        rt->sizeDelta = {-100, -230};
        rt->anchoredPosition = {0, 15};
    }
    gpc.Objective_Panel = Ref<GameObject>(obj);
    gpc.objectives = Ref<Text>(objText);
    GameObject* ok = ui.button(obj, "ok_dialogue_btn", "OK", {0.5f, 0}, {0, 30}, {280, 110},
                               bindCall(c, &GamePlayController::Ok_Dialogue_Btn), kGo, Color::white(), 52);
    ok->addComponent<Pulse>();
    ok->setActive(false);
    gpc.ok_dialogue_btn = Ref<GameObject>(ok);

    // Progress bar, top centre: a dark track, a green fill that stretches to the value, a label.
    const Vec2 barSize{720, 56};
    GameObject* bar = ui.rect(canvas, "progress_bar", {0.5f, 1}, {0, -36 - kTopBannerStrip}, barSize);
    ui.picture(bar, art.card(barSize, Color(0.05f, 0.06f, 0.1f, 0.9f), Color(1, 1, 1, 0.75f), 28));
    GameObject* fillObj = ui.fill(bar, "Fill");
    fillObj->getComponent<RectTransform>()->sizeDelta = {0, -12};
    ui.picture(fillObj, art.face({720, 44}, kGo, 22));
    auto* slider = bar->addComponent<Slider>();
    slider->interactable = false;
    slider->fillRect = Ref<RectTransform>(fillObj->getComponent<RectTransform>());
    Text* barShadow = nullptr;
    Text* barLabel = ui.shadowed(bar, "ProgressLabel", "PROGRESS  0%", 32, {}, Color::white(), &barShadow);
    auto* progress = bar->addComponent<ProgressLabel>();
    progress->slider = Ref<Slider>(slider);
    progress->labels = {Ref<Text>(barLabel), Ref<Text>(barShadow)};
    bar->setActive(false);
    gpc.progress_bar = Ref<Slider>(slider);

    // Where a level's kind hides the bar, a card in its place counts the loads.
    GameObject* counterHolder = ui.rect(canvas, "job_counter_holder", {0.5f, 1}, {0, -36 - kTopBannerStrip}, {1, 1});
    const Vec2 counterSize{420, 76};
    GameObject* counter = ui.rect(counterHolder, "job_counter", {0.5f, 0.5f}, {0, -10}, counterSize);
    ui.picture(counter, art.card(counterSize, kCard, kCardRim, 30));
    Text* counterShadow = nullptr;
    Text* counterLabel = ui.shadowed(counter, "Label", "LOADS  0 / 0", 40, {}, Color::white(), &counterShadow);
    auto* jobCounter = counterHolder->addComponent<JobCounter>();
    jobCounter->card = Ref<GameObject>(counter);
    jobCounter->labels = {Ref<Text>(counterLabel), Ref<Text>(counterShadow)};
    counter->setActive(false);

    // Minimap display, top right: a bezel over the map camera's picture, the player's arrow in
    // the middle (the map is centred on the vehicle) and north at the top.
    const Vec2 mapSize{340, 340};
    GameObject* mini = ui.rect(canvas, "Minimap", {1, 1}, {-30, -30 - kTopBannerStrip}, mapSize);
    ui.picture(mini, art.frame(mapSize));
    GameObject* markerObj = ui.rect(mini, "Marker", {0.5f, 0.5f}, {0, 0}, {52, 52});
    Image* marker = ui.decor(markerObj, art.marker());
    GameObject* north = ui.rect(mini, "North", {0.5f, 1}, {0, -16}, {60, 44});
    ui.text(north, "Label", "N", 32, kYellow);
    // The map camera lives under the display, so it draws only while the display shows.
    GameObject* mapCamObj = e.createObject("MinimapCamera", mini);
    auto* mapCam = mapCamObj->addComponent<Camera>();
    mapCam->depth = 10;
    mapCam->clear = CameraClear::SolidColor;
    mapCam->backgroundColor = Color::bytes(104, 150, 78);
    // Fog is per vertex and counts straight-line distance: the far corners of a large ground
    // must stay well inside the far plane, or the whole map greys out.
    mapCam->nearClipPlane = 0.3f;
    mapCam->farClipPlane = 400;
    auto* map = mapCamObj->addComponent<Minimap>();
    // Looking down from just under the tunnel roofs: the map shows the ground plan, not a roof.
    map->height = 7.5f;
    map->orthographicSize = 28;
    map->camera = Ref<Camera>(mapCam);
    map->viewRect = Ref<RectTransform>(mini->getComponent<RectTransform>());
    map->marker = Ref<Image>(marker);
    mini->setActive(false);
    gpc.Minimap = Ref<GameObject>(mini);
    gpc.minimap = Ref<Component>(map);

    // The drill hint: a yellow callout pointing down at the drill button.
    GameObject* hint = ui.rect(canvas, "tutorial_img", {1, 0}, {-600, 240}, {220, 120});
    ui.picture(hint, art.face({220, 120}, kYellow, 36));
    ui.label(hint, "DRILL!", 46, kInk, 4);
    GameObject* pointer = ui.rect(hint, "Pointer", {0.5f, 0}, {0, -44}, {80, 50});
    ui.text(pointer, "Label", "\xE2\x96\xBC", 48, kYellow);
    hint->addComponent<Pulse>()->amount = 0.1f;
    hint->setActive(false);
    gpc.tutorial_img = Ref<GameObject>(hint);

    // Pause panel: the scene dimmed, a card with the three commands.
    GameObject* pause = ui.overlay(canvas, "pause_panel", kPauseLayer, kDim);
    GameObject* pauseCard = ui.rect(pause, "Card", {0.5f, 0.5f}, {0, 0}, {640, 640});
    ui.picture(pauseCard, art.card({640, 640}, kCard, kCardRim, 44));
    GameObject* pauseTitle = ui.rect(pause, "TitleBox", {0.5f, 0.5f}, {0, 225}, {600, 110});
    ui.shadowed(pauseTitle, "Title", "PAUSED", 84, {}, kYellow);
    ui.button(pause, "Game_Resume", "\xE2\x96\xB6  RESUME", {0.5f, 0.5f}, {0, 80}, {460, 120},
              bindCall(c, &GamePlayController::Game_Resume), kGo, Color::white());
    ui.button(pause, "Game_Restart", "\xE2\x86\xBB  RESTART", {0.5f, 0.5f}, {0, -60}, {460, 120},
              bindCall(c, &GamePlayController::Game_Restart));
    ui.button(pause, "Home_Button", "HOME", {0.5f, 0.5f}, {0, -200}, {460, 120},
              bindCall(c, &GamePlayController::Home_Button), kPad);
    // The gear in the card's top-right corner opens the settings over the pause panel.
    settingsButton(e, pauseCard, {0.5f, 0.5f}, {240, 240}, buildSettingsPanel(e, canvas, kSettingsLayer));
    pause->setActive(false);
    gpc.pause_panel = Ref<GameObject>(pause);

    // Job-done panel: the title between two lines that fill outwards from the middle, then the
    // badge (a gold rosette behind a green seal) above it.
    GameObject* job = ui.overlay(canvas, "jobDone_panel", kResultsLayer, Color(0.02f, 0.03f, 0.07f, 0.5f));
    ui.shadowed(job, "Title", "JOB DONE!", 120, {0, 10}, kYellow);
    ui.shadowed(job, "Subtitle", "Great work on the site!", 46, {0, -190});
    const Vec2 lineSize{780, 18};
    GameObject* left = ui.rect(job, "innerleft_line", {0.5f, 0.5f}, {-410, -110}, lineSize);
    Image* leftImg = ui.picture(left, art.face(lineSize, kYellow, 9));
    leftImg->fillMethod = FillMethod::Horizontal;
    leftImg->fillOrigin = 1;
    GameObject* rightLine = ui.rect(job, "innerright_line", {0.5f, 0.5f}, {410, -110}, lineSize);
    Image* rightImg = ui.picture(rightLine, art.face(lineSize, kYellow, 9));
    rightImg->fillMethod = FillMethod::Horizontal;
    GameObject* outer = ui.rect(job, "outerbadge", {0.5f, 0.5f}, {0, 250}, {320, 320});
    ui.picture(outer, art.rosette());
    outer->setActive(false);
    GameObject* inner = ui.rect(job, "innerbadge", {0.5f, 0.5f}, {0, 250}, {220, 220});
    ui.picture(inner, art.seal());
    inner->setActive(false);
    job->setActive(false);
    gpc.jobDone_panel = Ref<GameObject>(job);
    gpc.innerleft_line = Ref<Image>(leftImg);
    gpc.innerright_line = Ref<Image>(rightImg);
    gpc.innerbadge = Ref<GameObject>(inner);
    gpc.outerbadge = Ref<GameObject>(outer);

    // Results panel: a card under a yellow ribbon, three stars that light up in turn, the coin
    // figure beside a coin, and the three level commands.
    GameObject* results = ui.overlay(canvas, "levelcomplete_panel", kResultsLayer, kDim);
    const Vec2 cardSize{1120, 760};
    GameObject* card = ui.rect(results, "Card", {0.5f, 0.5f}, {0, -30}, cardSize);
    ui.picture(card, art.card(cardSize, kCard, kCardRim, 48));
    GameObject* ribbon = ui.rect(results, "Ribbon", {0.5f, 0.5f}, {0, 350}, {800, 136});
    ui.picture(ribbon, art.face({800, 136}, kYellow, 40));
    ui.text(ribbon, "Title", "LEVEL COMPLETE", 72, kInk)->gameObject().getComponent<RectTransform>()->anchoredPosition =
        {0, 5};
    GameObject* starRow = ui.rect(results, "Stars", {0.5f, 0.5f}, {0, 150}, {760, 240});
    auto* reveal = results->addComponent<StarReveal>();
    const Vec2 starPos[3] = {{-240, -20}, {0, 10}, {240, -20}};
    const float starSize[3] = {170, 220, 170};
    for (int i = 0; i < 3; ++i) {
        GameObject* slot = ui.rect(starRow, "Star_" + std::to_string(i), {0.5f, 0.5f}, starPos[i],
                                   {starSize[i], starSize[i]});
        ui.decor(slot, art.star(false));
        GameObject* lit = ui.fill(slot, "Lit");
        ui.decor(lit, art.star(true));
        lit->setActive(false);
        reveal->stars.emplace_back(lit);
    }
    GameObject* rewardCaption = ui.rect(results, "RewardCaption", {0.5f, 0.5f}, {0, -20}, {500, 56});
    ui.text(rewardCaption, "Label", "REWARD", 38, Color::bytes(170, 186, 220));
    GameObject* coinBox = ui.rect(results, "Coins", {0.5f, 0.5f}, {0, -120}, {560, 130});
    ui.picture(coinBox, art.card({560, 130}, Color(0.04f, 0.05f, 0.09f, 0.9f), Color(1, 1, 1, 0.18f), 65));
    GameObject* coinIcon = ui.rect(coinBox, "CoinIcon", {0, 0.5f}, {18, 0}, {104, 104});
    ui.decor(coinIcon, art.coin());
    Text* coins = ui.text(coinBox, "coinstext", "0 0 0 0 ", 76, kGold);
    {
        auto* rt = coins->gameObject().getComponent<RectTransform>();
        rt->sizeDelta = {-130, 0};
        rt->anchoredPosition = {55, 0};
    }
    ui.button(results, "Home_Button", "HOME", {0.5f, 0.5f}, {-360, -300}, {320, 120},
              bindCall(c, &GamePlayController::Home_Button), kPad);
    ui.button(results, "Game_Restart", "\xE2\x86\xBB  RESTART", {0.5f, 0.5f}, {0, -300}, {320, 120},
              bindCall(c, &GamePlayController::Game_Restart));
    ui.button(results, "Game_Next", "NEXT  \xE2\x96\xB6", {0.5f, 0.5f}, {360, -300}, {320, 120},
              bindCall(c, &GamePlayController::Game_Next), kGo, Color::white(), 48);
    GameObject* timeBox = ui.rect(results, "TimeBox", {0.5f, 0.5f}, {0, -212}, {760, 44});
    gpc.besttime_text = Ref<Text>(ui.text(timeBox, "besttime_text", "", 34, Color::bytes(200, 212, 236)));
    results->setActive(false);
    gpc.levelcomplete_panel = Ref<GameObject>(results);
    gpc.coinstext = Ref<Text>(coins);

    // Level commands always on screen while playing: pause and setting the vehicle upright. The top
    // row (these, the progress bar and the minimap) sits below the top banner's strip.
    GameObject* pauseBtn = ui.button(canvas, "Game_Pause", "", {0, 1}, {30, -30 - kTopBannerStrip}, {124, 124},
                                     bindCall(c, &GamePlayController::Game_Pause));
    for (float x : {-17.0f, 17.0f}) {
        GameObject* barIcon = ui.rect(pauseBtn, "Icon", {0.5f, 0.5f}, {x, 4}, {20, 58});
        ui.image(barIcon, kInk)->raycastTarget = false;
    }
    ui.button(canvas, "ResetVehicle", "\xE2\x86\xBB  RESET", {0, 1}, {174, -30 - kTopBannerStrip}, {250, 124},
              bindCall(c, &GamePlayController::ResetVehicle), kPad, kInk, 42);
    // On a level played before, the opening cutscene can be skipped after a moment.
    GameObject* skip = ui.button(canvas, "SkipCutscene", "SKIP  \xE2\x96\xB6\xE2\x96\xB6", {1, 0}, {-40, 40},
                                 {300, 120}, bindCall(c, &GamePlayController::SkipCutscene), kPad, kInk, 46);
    skip->setActive(false);
    gpc.skip_button = Ref<GameObject>(skip);

    GameObject* loading = ui.overlay(canvas, "loadingscreen", kLoadingLayer, Color(0.05f, 0.06f, 0.09f, 1));
    ui.shadowed(loading, "Label", "LOADING...", 72, {}, kYellow);
    loading->setActive(false);
    gpc.loadingscreen = Ref<GameObject>(loading);
}

}  // namespace sw::game::hud
