#include "game/scenes/game_play_scene.h"

#include <functional>
#include <string>

#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_board_setup.h"
#include "game/play/game_play_controller.h"
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "game/worksite/vehicle_tools.h"
#include "platform/driving/camera_rig.h"
#include "platform/driving/driving_controls.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

using scenekit::node;

const Color kPanel(0.08f, 0.09f, 0.11f, 0.85f);
const Color kButton = Color::bytes(245, 176, 20);
const Color kArrow(1, 1, 1, 0.85f);
const Color kLabel = Color::bytes(30, 30, 30);

struct Ui {
    Engine& e;

    // A widget at `pos` (anchored position) inside its parent, anchored at `anchor`.
    GameObject* rect(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
        GameObject* o = e.createObject(name, parent);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->pivot = anchor;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return o;
    }
    // A widget filling its parent.
    GameObject* fill(GameObject* parent, const std::string& name) {
        GameObject* o = e.createObject(name, parent);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        return o;
    }
    Image* image(GameObject* o, const Color& c) {
        auto* img = o->addComponent<Image>();
        img->color = c;
        return img;
    }
    Text* text(GameObject* parent, const std::string& name, const std::string& s, float size, TextAlign align,
               const Color& c = Color::white()) {
        GameObject* o = fill(parent, name);
        auto* t = o->addComponent<Text>();
        t->text = s;
        t->fontSize = size;
        t->alignment = align;
        t->color = c;
        return t;
    }
    GameObject* button(GameObject* parent, const std::string& name, const std::string& label, Vec2 anchor, Vec2 pos,
                       Vec2 size, std::function<void()> action) {
        GameObject* o = rect(parent, name, anchor, pos, size);
        image(o, kButton);
        auto* b = o->addComponent<Button>();
        if (action) b->onClick.push_back(std::move(action));
        text(o, "Label", label, 40, TextAlign::MiddleCenter, kLabel);
        return o;
    }
    // An arrow control: `press` with the scene's value on press, 0 on release.
    GameObject* hold(GameObject* parent, const std::string& name, const std::string& label, Vec2 anchor, Vec2 pos,
                     std::function<void(int)> handler, int value) {
        GameObject* o = rect(parent, name, anchor, pos, {150, 150});
        image(o, kArrow);
        auto* h = o->addComponent<HoldControl>();
        h->onPress.push_back([handler, value] { handler(value); });
        h->onRelease.push_back([handler] { handler(0); });
        text(o, "Label", label, 56, TextAlign::MiddleCenter, kLabel);
        return o;
    }
};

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

// The part controls of each vehicle kind, in panel order (see vehicle_Controls in the controller).
void buildControlPanels(Ui& ui, GameObject* canvas, GamePlayController& gpc) {
    Ref<GamePlayController> c(&gpc);
    const Vec2 right{1, 0};
    auto arms = [&](GameObject* p) {
        ui.hold(p, "VerticalPressed_1", "\xE2\x96\xB2", right, {-220, 390}, bindPress(c, &GamePlayController::VerticalPressed), 1);
        ui.hold(p, "VerticalPressed_-1", "\xE2\x96\xBC", right, {-220, 60}, bindPress(c, &GamePlayController::VerticalPressed), -1);
    };
    auto turret = [&](GameObject* p) {
        ui.hold(p, "HorizontalPressed_-1", "\xE2\x97\x80", right, {-390, 225}, bindPress(c, &GamePlayController::HorizontalPressed), -1);
        ui.hold(p, "HorizontalPressed_1", "\xE2\x96\xB6", right, {-50, 225}, bindPress(c, &GamePlayController::HorizontalPressed), 1);
    };
    auto bed = [&](GameObject* p) {
        ui.hold(p, "MouseYPressed_1", "\xE2\x96\xB2", right, {-220, 390}, bindPress(c, &GamePlayController::MouseYPressed), 1);
        ui.hold(p, "MouseYPressed_-1", "\xE2\x96\xBC", right, {-220, 60}, bindPress(c, &GamePlayController::MouseYPressed), -1);
    };
    for (int i = 0; i < 10; ++i) {
        GameObject* p = ui.fill(canvas, "vehicle_Controls_" + std::to_string(i));
        p->setActive(false);
        gpc.vehicle_Controls.emplace_back(p);
        switch (i) {
        case 0:  // excavator, also with hook
        case 6:  // driller
            arms(p);
            turret(p);
            break;
        case 1:  // fork lifter
        case 5:  // crane
            arms(p);
            break;
        case 2:  // dumper
            bed(p);
            break;
        case 9:  // a vehicle handed over by a zone: every arm and the bed
            arms(p);
            turret(p);
            ui.hold(p, "MouseYPressed_1", "\xE2\x96\xB3", right, {-560, 390}, bindPress(c, &GamePlayController::MouseYPressed), 1);
            ui.hold(p, "MouseYPressed_-1", "\xE2\x96\xBD", right, {-560, 60}, bindPress(c, &GamePlayController::MouseYPressed), -1);
            break;
        default:  // roller, paver, paint machine, water truck, trailer: driving only
            break;
        }
    }
    GameObject* drill = ui.button(gpc.vehicle_Controls[6].get(), "drill_button", "DRILL", {1, 0}, {-600, 60}, {220, 150},
                                  bindCall(c, &GamePlayController::DrillOn));
    drill->getComponent<Image>()->color = Color::white();
    gpc.drill_button = Ref<GameObject>(drill);
}

void buildPanels(Ui& ui, GameObject* canvas, GamePlayController& gpc) {
    Ref<GamePlayController> c(&gpc);
    // Objective panel: the typed text and its OK button.
    GameObject* obj = ui.rect(canvas, "Objective_Panel", {0.5f, 0.5f}, {0, 0}, {1100, 520});
    ui.image(obj, kPanel);
    obj->setActive(false);
    Text* objText = ui.text(obj, "objectives", "", 46, TextAlign::UpperLeft);
    objText->gameObject().getComponent<RectTransform>()->sizeDelta = {-80, -160};
    gpc.Objective_Panel = Ref<GameObject>(obj);
    gpc.objectives = Ref<Text>(objText);
    GameObject* ok = ui.button(obj, "ok_dialogue_btn", "OK", {0.5f, 0}, {0, 30}, {260, 110},
                               bindCall(c, &GamePlayController::Ok_Dialogue_Btn));
    ok->setActive(false);
    gpc.ok_dialogue_btn = Ref<GameObject>(ok);

    // Progress bar, top centre; its fill stretches to the value.
    GameObject* bar = ui.rect(canvas, "progress_bar", {0.5f, 1}, {0, -30}, {700, 44});
    ui.image(bar, Color(0, 0, 0, 0.6f));
    GameObject* fillObj = ui.fill(bar, "Fill");
    ui.image(fillObj, Color::bytes(90, 200, 80));
    auto* slider = bar->addComponent<Slider>();
    slider->interactable = false;
    slider->fillRect = Ref<RectTransform>(fillObj->getComponent<RectTransform>());
    bar->setActive(false);
    gpc.progress_bar = Ref<Slider>(slider);

    // Minimap display, top right (the minimap camera draws into it once the minimap exists).
    GameObject* mini = ui.rect(canvas, "Minimap", {1, 1}, {-30, -30}, {360, 360});
    ui.image(mini, Color(0.1f, 0.15f, 0.1f, 0.8f));
    mini->setActive(false);
    gpc.Minimap = Ref<GameObject>(mini);

    GameObject* hint = ui.rect(canvas, "tutorial_img", {1, 0}, {-600, 240}, {220, 120});
    ui.image(hint, Color(1, 1, 1, 0.9f));
    ui.text(hint, "Label", "DRILL!", 40, TextAlign::MiddleCenter, kLabel);
    hint->setActive(false);
    gpc.tutorial_img = Ref<GameObject>(hint);

    // Pause, job-done and results panels.
    GameObject* pause = ui.fill(canvas, "pause_panel");
    ui.image(pause, kPanel);
    ui.text(pause, "Title", "PAUSED", 80, TextAlign::UpperCenter);
    ui.button(pause, "Game_Resume", "RESUME", {0.5f, 0.5f}, {0, 140}, {420, 120}, bindCall(c, &GamePlayController::Game_Resume));
    ui.button(pause, "Game_Restart", "RESTART", {0.5f, 0.5f}, {0, 0}, {420, 120}, bindCall(c, &GamePlayController::Game_Restart));
    ui.button(pause, "Home_Button", "HOME", {0.5f, 0.5f}, {0, -140}, {420, 120}, bindCall(c, &GamePlayController::Home_Button));
    pause->setActive(false);
    gpc.pause_panel = Ref<GameObject>(pause);

    GameObject* job = ui.fill(canvas, "jobDone_panel");
    ui.image(job, kPanel);
    ui.text(job, "Title", "JOB DONE", 90, TextAlign::MiddleCenter);
    GameObject* left = ui.rect(job, "innerleft_line", {0.5f, 0.5f}, {-420, -120}, {800, 16});
    Image* leftImg = ui.image(left, kButton);
    leftImg->fillMethod = FillMethod::Horizontal;
    leftImg->fillOrigin = 1;
    GameObject* rightLine = ui.rect(job, "innerright_line", {0.5f, 0.5f}, {420, -120}, {800, 16});
    Image* rightImg = ui.image(rightLine, kButton);
    rightImg->fillMethod = FillMethod::Horizontal;
    GameObject* inner = ui.rect(job, "innerbadge", {0.5f, 0.5f}, {0, 200}, {160, 160});
    ui.image(inner, kButton);
    inner->setActive(false);
    GameObject* outer = ui.rect(job, "outerbadge", {0.5f, 0.5f}, {0, 200}, {220, 220});
    ui.image(outer, Color(1, 1, 1, 0.5f));
    outer->setActive(false);
    job->setActive(false);
    gpc.jobDone_panel = Ref<GameObject>(job);
    gpc.innerleft_line = Ref<Image>(leftImg);
    gpc.innerright_line = Ref<Image>(rightImg);
    gpc.innerbadge = Ref<GameObject>(inner);
    gpc.outerbadge = Ref<GameObject>(outer);

    GameObject* results = ui.fill(canvas, "levelcomplete_panel");
    ui.image(results, kPanel);
    ui.text(results, "Title", "LEVEL COMPLETE", 80, TextAlign::UpperCenter);
    GameObject* coinBox = ui.rect(results, "Coins", {0.5f, 0.5f}, {0, 0}, {600, 120});
    Text* coins = ui.text(coinBox, "coinstext", "0 0 0 0 ", 70, TextAlign::MiddleCenter);
    ui.button(results, "Home_Button", "HOME", {0.5f, 0}, {-460, 80}, {380, 120}, bindCall(c, &GamePlayController::Home_Button));
    ui.button(results, "Game_Restart", "RESTART", {0.5f, 0}, {0, 80}, {380, 120}, bindCall(c, &GamePlayController::Game_Restart));
    ui.button(results, "Game_Next", "NEXT", {0.5f, 0}, {460, 80}, {380, 120}, bindCall(c, &GamePlayController::Game_Next));
    results->setActive(false);
    gpc.levelcomplete_panel = Ref<GameObject>(results);
    gpc.coinstext = Ref<Text>(coins);

    // Level commands always on screen while playing: pause and setting the vehicle upright.
    ui.button(canvas, "Game_Pause", "II", {0, 1}, {30, -30}, {130, 130}, bindCall(c, &GamePlayController::Game_Pause));
    ui.button(canvas, "ResetVehicle", "RESET", {0, 1}, {190, -30}, {220, 130}, bindCall(c, &GamePlayController::ResetVehicle));

    GameObject* loading = ui.fill(canvas, "loadingscreen");
    ui.image(loading, Color(0.05f, 0.05f, 0.05f, 1));
    ui.text(loading, "Label", "LOADING...", 70, TextAlign::MiddleCenter);
    loading->setActive(false);
    gpc.loadingscreen = Ref<GameObject>(loading);
}

GameObject* figure(Engine& e, GameObject* parent, const std::string& name, const Vec3& pos) {
    GameObject* w = node(e, parent, name, pos);
    scenekit::cylinder(e, w, 0.22f, 1.1f, {0, 0.55f, 0}, Color::bytes(240, 120, 20));
    scenekit::box(e, w, {0.3f, 0.3f, 0.3f}, {0, 1.3f, 0}, Color::bytes(230, 190, 150));
    scenekit::cylinder(e, w, 0.2f, 0.1f, {0, 1.5f, 0}, Color::bytes(250, 210, 20));
    return w;
}

}  // namespace

void buildGamePlayScene(Engine& e) {
    buildSoundBoard(e);
    buildAnalyticsLogger(e);

    GameObject* gpcObj = e.createObject("GamePlayController");
    auto* gpc = gpcObj->addComponent<GamePlayController>();
    GameObject* vehicleParent = e.createObject("vehicle_parent");
    gpc->vehicle_parent = Ref<GameObject>(vehicleParent);

    GameObject* levels = e.createObject("Levels");
    for (GameObject* m : buildModeContainers(e, levels)) gpc->Modes.emplace_back(m);

    // UI.
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    Ui ui{e};
    buildControlPanels(ui, canvas, *gpc);
    buildPanels(ui, canvas, *gpc);
    e.createObject("EventSystem")->addComponent<EventSystem>();

    // Driving package: camera rig (child 0 of child 0 is the player camera) and on-screen controls.
    GameObject* rig = e.createObject("driving_camera_rig");
    GameObject* pivot = node(e, rig, "Pivot", {});
    GameObject* camObj = node(e, pivot, "PlayerCamera", {0, 4, -9}, {15, 0, 0});
    auto* cam = camObj->addComponent<Camera>();
    cam->farClipPlane = 400;
    cam->setEnabled(false);  // the opening cutscene's camera shows first
    rig->addComponent<CameraRig>();
    gpc->driving_camera_rig = Ref<GameObject>(rig);
    GameObject* driving = ui.fill(canvas, "driving_controls");
    driving->addComponent<DrivingControls>();
    auto pedal = [&](const char* name, const char* label, Vec2 anchor, Vec2 pos) {
        GameObject* o = ui.rect(driving, name, anchor, pos, {190, 190});
        ui.image(o, kArrow);
        o->addComponent<HoldControl>();
        ui.text(o, "Label", label, 44, TextAlign::MiddleCenter, kLabel);
    };
    pedal("left", "\xE2\x97\x80", {0, 0}, {40, 60});
    pedal("right", "\xE2\x96\xB6", {0, 0}, {260, 60});
    pedal("brake", "BRAKE", {0, 0}, {40, 290});
    pedal("gas", "GAS", {0, 0}, {260, 290});
    driving->setActive(false);
    gpc->driving_controls = Ref<GameObject>(driving);

    // Scenery.
    GameObject* sun = node(e, nullptr, "Sun", {0, 30, 0}, {50, -30, 0});
    sun->addComponent<Light>()->intensity = 1.1f;
    GameObject* workers = e.createObject("workers");
    for (int i = 0; i < 4; ++i)
        figure(e, workers, "Worker_" + std::to_string(i), {-8.0f + 5.0f * static_cast<float>(i), 0, 14});
    gpc->workers = Ref<GameObject>(workers);
    GameObject* tunnel = e.createObject("tunnel");
    scenekit::box(e, tunnel, {1.0f, 8.0f, 60.0f}, {-7, 4, 30}, Color::bytes(110, 100, 90));
    scenekit::box(e, tunnel, {1.0f, 8.0f, 60.0f}, {7, 4, 30}, Color::bytes(110, 100, 90));
    scenekit::box(e, tunnel, {15.0f, 1.0f, 60.0f}, {0, 8.5f, 30}, Color::bytes(95, 88, 80));
    tunnel->setActive(false);
    gpc->tunnel = Ref<GameObject>(tunnel);
    GameObject* traffic = e.createObject("Traffic");
    for (int i = 0; i < 2; ++i) {
        GameObject* car = node(e, traffic, "modecarsobj_" + std::to_string(i), {-30.0f + 60.0f * static_cast<float>(i), 0, 40});
        scenekit::box(e, car, {1.8f, 1.2f, 4.0f}, {0, 0.6f, 0}, i ? Color::bytes(40, 90, 200) : Color::bytes(200, 40, 40));
        gpc->modecarsobj.emplace_back(car);
    }
    GameObject* envPos = node(e, nullptr, "EnvSpownPosition", {0, 0, 0});
    gpc->EnvSpownPosition = Ref<GameObject>(envPos);

    // Templates, last and inactive.
    GameObject* templates = e.createObject("Templates");
    templates->setActive(false);
    for (GameObject* v : buildVehicleTemplates(e, templates)) gpc->Vehicles.emplace_back(v);
    fitVehicleTools(e, gpc->Vehicles);  // work-site tools: the drill bit, the roller's sweep
    GameObject* broken = node(e, templates, "destroyed_road", {});
    scenekit::box(e, broken, {3.8f, 0.25f, 3.8f}, {0, 0.12f, 0}, Color::bytes(70, 65, 60));
    gpc->destroyed_road = Ref<GameObject>(broken);
    GameObject* env = node(e, templates, "Envirnment", {});
    for (int i = 0; i < 6; ++i) {
        const float x = (i % 2 ? 1.0f : -1.0f) * (40.0f + 6.0f * static_cast<float>(i));
        GameObject* tree = node(e, env, "Tree_" + std::to_string(i), {x, 0, -20.0f + 12.0f * static_cast<float>(i)});
        scenekit::cylinder(e, tree, 0.35f, 3.0f, {0, 1.5f, 0}, Color::bytes(110, 75, 40));
        scenekit::box(e, tree, {2.6f, 2.6f, 2.6f}, {0, 4.0f, 0}, Color::bytes(70, 140, 60));
    }
    gpc->Envirnment = Ref<GameObject>(env);
}

}  // namespace sw::game
