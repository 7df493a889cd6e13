#include "game/scenes/game_play_scene.h"

#include <memory>
#include <string>

#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_board_setup.h"
#include "game/effects/timed_effects.h"
#include "game/performance/device_adjusters.h"
#include "game/play/game_play_controller.h"
#include "game/scenes/hud_components.h"
#include "game/scenes/hud_panels.h"
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "game/worksite/vehicle_tools.h"
#include "platform/driving/camera_rig.h"
#include "platform/driving/driving_controls.h"
#include "platform/engine/animator.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

using scenekit::node;

GameObject* figure(Engine& e, GameObject* parent, const std::string& name, const Vec3& pos) {
    GameObject* w = node(e, parent, name, pos);
    scenekit::cylinder(e, w, 0.22f, 1.1f, {0, 0.55f, 0}, Color::bytes(240, 120, 20));
    scenekit::box(e, w, {0.3f, 0.3f, 0.3f}, {0, 1.3f, 0}, Color::bytes(230, 190, 150));
    scenekit::cylinder(e, w, 0.2f, 0.1f, {0, 1.5f, 0}, Color::bytes(250, 210, 20));
    w->addComponent<BoxCollider>(Vec3{0.5f, 1.6f, 0.5f}, Vec3{0, 0.8f, 0});  // machines stop short of people
    return w;
}

}  // namespace

void buildGamePlayScene(Engine& e) {
    using namespace hud;
    // The physics world's pools are made while the scene loads, not in the level's first frame.
    e.module<Physics>();
    buildSoundBoard(e);
    buildAnalyticsLogger(e);

    // Weak phones: the frame-rate target, unloading on low memory, resolution steps in play.
    e.createObject("optimization")->addComponent<optimization>();
    e.createObject("QualitySettingsAdjusterScript")->addComponent<QualitySettingsAdjusterScript>();

    GameObject* gpcObj = e.createObject("GamePlayController");
    auto* gpc = gpcObj->addComponent<GamePlayController>();
    GameObject* vehicleParent = e.createObject("vehicle_parent");
    gpc->vehicle_parent = Ref<GameObject>(vehicleParent);

    GameObject* levels = e.createObject("Levels");
    for (GameObject* m : buildModeContainers(e, levels)) gpc->Modes.emplace_back(m);

    // UI.
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    Art art{e, canvas->addComponent<HudPictures>()};
    Ui ui{{e}, art};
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
    // Keys and the pad press the pedals through the game's key map, which the player can change.
    driving->addComponent<DrivingControls>()->useKeyboard = false;
    // Steering pads round and light, the pedals coloured as a driver expects them.
    const Vec2 pedalSize{190, 190};
    ui.pad(driving, "left", "\xE2\x97\x80", {0, 0}, {40, 60}, nullptr, 0, kPad, pedalSize);
    ui.pad(driving, "right", "\xE2\x96\xB6", {0, 0}, {260, 60}, nullptr, 0, kPad, pedalSize);
    auto pedal = [&](const char* name, const char* caption, Vec2 pos, const Color& faceColor) {
        GameObject* o = ui.hold(driving, name, {0, 0}, pos, pedalSize, art.face(pedalSize, faceColor, 44),
                                Color::white());
        ui.label(o, caption, 46, Color::white(), 6);
    };
    pedal("brake", "BRAKE", {40, 290}, kStop);
    pedal("gas", "GAS", {260, 290}, kGo);
    // Steering hints: a glow behind a steering pad that swells and fades while its animator
    // plays and shrinks back to nothing when it is reset.
    GameObject* hints = ui.fill(driving, "steer_hints");
    hints->setSiblingIndex(0);  // under the pads
    auto* tut = hints->addComponent<tuthandler>();
    auto* coach = hints->addComponent<SteerHintCoach>();
    for (GameObject* pad : {driving->findChild("left"), driving->findChild("right")})
        if (pad) coach->steering.emplace_back(pad->getComponent<HoldControl>());
    coach->hints = Ref<tuthandler>(tut);
    auto swell = std::make_shared<AnimationClip>("swell", true);
    swell->key("", AnimProperty::Scale, 0, {0.9f, 0.9f, 1})
        .key("", AnimProperty::Scale, 0.4f, {1.25f, 1.25f, 1})
        .key("", AnimProperty::Scale, 0.8f, {0.9f, 0.9f, 1});
    for (bool right : {true, false}) {
        const Vec2 glow{250, 250};
        GameObject* h = ui.rect(hints, right ? "rightanimator" : "leftanimator", {0, 0},
                                {(right ? 260.0f : 40.0f) + pedalSize.x * 0.5f, 60 + pedalSize.y * 0.5f}, glow);
        h->getComponent<RectTransform>()->pivot = {0.5f, 0.5f};
        ui.picture(h, art.face(glow, kYellow, glow.x * 0.5f), Color(1, 1, 1, 0.55f))->raycastTarget = false;
        h->setLocalScale({0, 0, 1});  // the pose a reset returns to: hidden
        auto* a = h->addComponent<Animator>();
        a->addClip(swell);
        a->defaultClip = "swell";
        a->unscaledTime = true;
        (right ? tut->rightanimator : tut->leftanimator) = Ref<Animator>(a);
    }
    driving->setActive(false);
    gpc->driving_controls = Ref<GameObject>(driving);

    // Scenery.
    GameObject* sun = node(e, nullptr, "Sun", {0, 30, 0}, {50, -30, 0});
    sun->addComponent<Light>()->intensity = 1.1f;
    GameObject* workers = e.createObject("workers");
    for (int i = 0; i < 4; ++i)
        // Watching from the side of every site, clear of the ways its machines take.
        figure(e, workers, "Worker_" + std::to_string(i), {-24.0f - 2.0f * static_cast<float>(i), 0, -20});
    gpc->workers = Ref<GameObject>(workers);
    GameObject* tunnel = e.createObject("tunnel");
    scenekit::box(e, tunnel, {1.0f, 8.0f, 60.0f}, {-7, 4, 30}, Color::bytes(110, 100, 90));
    scenekit::box(e, tunnel, {1.0f, 8.0f, 60.0f}, {7, 4, 30}, Color::bytes(110, 100, 90));
    scenekit::box(e, tunnel, {15.0f, 1.0f, 60.0f}, {0, 8.5f, 30}, Color::bytes(95, 88, 80));
    // Solid as drawn, like every site's walls.
    tunnel->addComponent<BoxCollider>(Vec3{1.0f, 8.0f, 60.0f}, Vec3{-7, 4, 30});
    tunnel->addComponent<BoxCollider>(Vec3{1.0f, 8.0f, 60.0f}, Vec3{7, 4, 30});
    tunnel->addComponent<BoxCollider>(Vec3{15.0f, 1.0f, 60.0f}, Vec3{0, 8.5f, 30});
    tunnel->setActive(false);
    gpc->tunnel = Ref<GameObject>(tunnel);
    GameObject* traffic = e.createObject("Traffic");
    for (int i = 0; i < 2; ++i) {
        GameObject* car = node(e, traffic, "modecarsobj_" + std::to_string(i),
                               {-30.0f + 60.0f * static_cast<float>(i), 0, 40});
        scenekit::box(e, car, {1.8f, 1.2f, 4.0f}, {0, 0.6f, 0},
                      i ? Color::bytes(40, 90, 200) : Color::bytes(200, 40, 40));
        car->addComponent<BoxCollider>(Vec3{1.8f, 1.2f, 4.0f}, Vec3{0, 0.6f, 0});  // parked: a machine stops at it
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
        tree->addComponent<BoxCollider>(Vec3{0.7f, 3.0f, 0.7f}, Vec3{0, 1.5f, 0});  // the trunk
    }
    gpc->Envirnment = Ref<GameObject>(env);
}

}  // namespace sw::game