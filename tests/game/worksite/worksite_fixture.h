// A small work-site level for the zone, tool and completion tests: a GamePlayController (debug, so
// the scene's own mode and level are played) with its panels, bar and camera rig, one level record
// per mode, a vehicle template set, and a task group (level -> "task" -> "group" -> zones) to which
// a test adds zones and pieces. The level starts at the first frame; the vehicle is spawned frozen.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_board_setup.h"
#include "game/audio/sound_manager.h"
#include "game/play/game_play_controller.h"
#include "game/worksite/collision_detector.h"
#include "game/worksite/driller.h"
#include "game/worksite/road_tools.h"
#include "platform/driving/camera_rig.h"
#include "platform/driving/car_controller.h"
#include "platform/driving/driving_controls.h"
#include "platform/engine/animator.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace sw::game::testing {

// Registers build() as a scene, loads it and runs two frames, so the level has started by the time
// the constructor returns. build() creates the objects and fills the controller's references by
// hand, noting the played level in lh, task and group on the way. Tests add to the level with
// zone() and piece(), either from the setup callback, which runs at the end of build() before the
// level starts, or later on the running level. After that they advance time with frames() or run()
// and read the outcome through the small accessors at the end.
struct SiteFixture {
    struct Options {
        // Must be 0, 1 or 2, since build() makes three modes, and levels must be at least 1.
        // Otherwise no record matches and lh, task and group stay null.
        int mode = 0;
        int levels = 1;  // level children per mode
        bool soundBoard = false;
        bool analytics = false;
    };

    // Owns every object the pointers below refer to; they are filled in by build() and are not to
    // be deleted.
    Engine e{EngineConfig{"", 1, false}};
    GamePlayController* gpc = nullptr;
    LevelHandler* lh = nullptr;
    GameObject* task = nullptr;   // grandparent of the zones
    GameObject* group = nullptr;  // parent of the zones
    std::function<void(SiteFixture&)> setup;

    SiteFixture() : SiteFixture(Options()) {}
    explicit SiteFixture(Options o, std::function<void(SiteFixture&)> levelSetup = {}) : setup(std::move(levelSetup)) {
        Log::setEcho(false);
        // Counts of log lines in a test then start from this fixture and not from an earlier test.
        Log::clear();
        // The scene function keeps this pointer, so the fixture must not be copied or moved once
        // built. The options are captured by value because the constructor's argument is gone
        // after it returns.
        e.registerScene("Site", [this, o](Engine& eng) { build(eng, o); });
        e.loadScene("Site");
        e.frame();  // creation
        e.frame();  // level start
    }

    // ---- building --------------------------------------------------------------------------
    static GameObject* ui(Engine& eng, GameObject* parent, const std::string& name, bool active = true) {
        GameObject* o = eng.createObject(name, parent);
        o->addComponent<RectTransform>();
        o->setActive(active);
        return o;
    }

    // The order matters: the optional boards come before the controller, and the test's setup
    // comes last, when every pointer of the fixture is filled and zone() and piece() can be used.
    void build(Engine& eng, const Options& o) {
        if (o.soundBoard) buildSoundBoard(eng);
        if (o.analytics) buildAnalyticsLogger(eng);
        GameObject* gobj = eng.createObject("GamePlayController");
        gpc = gobj->addComponent<GamePlayController>();
        gpc->debug = true;
        gpc->modeindex = o.mode;
        gpc->current_level = 0;

        GameObject* levels = eng.createObject("Levels");
        for (int m = 0; m < 3; ++m) {
            GameObject* c = eng.createObject("Modes_" + std::to_string(m), levels);
            gpc->Modes.emplace_back(c);
            for (int l = 0; l < o.levels; ++l) {
                GameObject* lv = eng.createObject("Level_" + std::to_string(l), c);
                // All levels are created switched off, the played one included, and build() does
                // not switch any on.
                lv->setActive(false);
                auto* rec = lv->addComponent<LevelHandler>();
                GameObject* sp = eng.createObject("starting_point", lv);
                sp->setPosition({0, 0.5f, 0});
                rec->starting_point = Ref<GameObject>(sp);
                rec->max_progressvalue = 3;
                rec->levelend_cutscenetime = 2;
                // Picks the one record that agrees with modeindex and current_level above. If
                // those start values change, this condition has to change with them, or the tests
                // would add their zones to a level that is not played.
                if (m == o.mode && l == 0) {
                    lh = rec;
                    task = eng.createObject("task", lv);
                    group = eng.createObject("group", task);
                }
            }
        }

        GameObject* canvas = eng.createObject("Canvas");
        canvas->addComponent<Canvas>();
        GameObject* bar = ui(eng, canvas, "progress_bar", false);
        gpc->progress_bar = Ref<Slider>(bar->addComponent<Slider>());
        // Ten panels, so panel(i) takes 0 to 9.
        for (int i = 0; i < 10; ++i)
            gpc->vehicle_Controls.emplace_back(ui(eng, canvas, "vehicle_Controls_" + std::to_string(i), false));
        GameObject* objPanel = ui(eng, canvas, "Objective_Panel", false);
        gpc->Objective_Panel = Ref<GameObject>(objPanel);
        gpc->objectives = Ref<Text>(ui(eng, objPanel, "objectives")->addComponent<Text>());
        gpc->ok_dialogue_btn = Ref<GameObject>(ui(eng, objPanel, "ok_dialogue_btn", false));
        GameObject* driving = ui(eng, canvas, "driving_controls", false);
        driving->addComponent<DrivingControls>();
        gpc->driving_controls = Ref<GameObject>(driving);
        gpc->pause_panel = Ref<GameObject>(ui(eng, canvas, "pause_panel", false));
        GameObject* job = ui(eng, canvas, "jobDone_panel", false);
        gpc->jobDone_panel = Ref<GameObject>(job);
        gpc->innerleft_line = Ref<Image>(ui(eng, job, "innerleft_line")->addComponent<Image>());
        gpc->innerright_line = Ref<Image>(ui(eng, job, "innerright_line")->addComponent<Image>());
        gpc->innerbadge = Ref<GameObject>(ui(eng, job, "innerbadge", false));
        gpc->outerbadge = Ref<GameObject>(ui(eng, job, "outerbadge", false));
        GameObject* results = ui(eng, canvas, "levelcomplete_panel", false);
        gpc->levelcomplete_panel = Ref<GameObject>(results);
        gpc->coinstext = Ref<Text>(ui(eng, results, "coinstext")->addComponent<Text>());
        gpc->loadingscreen = Ref<GameObject>(ui(eng, canvas, "loadingscreen", false));
        gpc->tutorial_img = Ref<GameObject>(ui(eng, canvas, "tutorial_img", false));

        GameObject* rig = eng.createObject("driving_camera_rig");
        // The pivot and camera are made before CameraRig is added, so the component finds its
        // hierarchy complete from the start.
        GameObject* pivot = eng.createObject("Pivot", rig);
        eng.createObject("PlayerCamera", pivot)->addComponent<Camera>();
        rig->addComponent<CameraRig>();
        gpc->driving_camera_rig = Ref<GameObject>(rig);

        GameObject* vp = eng.createObject("vehicle_parent");
        gpc->vehicle_parent = Ref<GameObject>(vp);
        GameObject* templates = eng.createObject("Templates");
        // Everything below this parent is inactive with it, so the templates and the broken road
        // take no part in the level themselves.
        templates->setActive(false);
        // The order sets the index: 0 is the Truck and 1 the Loader.
        gpc->Vehicles.emplace_back(vehicleTemplate(eng, templates, "Truck"));
        gpc->Vehicles.emplace_back(vehicleTemplate(eng, templates, "Loader"));
        GameObject* broken = eng.createObject("destroyed_road", templates);
        for (int i = 0; i < 2; ++i) {
            GameObject* ch = eng.createObject("chunk_" + std::to_string(i), broken);
            ch->addComponent<Rigidbody>(10.0f);
            // Four corners and four triangles form a tetrahedron, the simplest closed solid a mesh
            // can have.
            ch->addComponent<MeshCollider>(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                           std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2}, true);
        }
        gpc->destroyed_road = Ref<GameObject>(broken);

        GameObject* ground = eng.createObject("Ground");
        // The box is 1 high and centred at -0.5, which puts its top at y = 0. It reaches 100 units
        // from the origin along x and z.
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>(Vec3{200, 1, 200});
        if (setup) setup(*this);
    }

    static GameObject* vehicleTemplate(Engine& eng, GameObject* parent, const std::string& name) {
        GameObject* v = eng.createObject(name, parent);
        v->addComponent<Rigidbody>(1000.0f);
        GameObject* body = eng.createObject("Body", v);
        // The tag and the collider sit on this child and not on the root. vehicleBody() looks it
        // up by the name Body, so the two have to change together.
        body->tag = "body";
        // The box is 1 high and centred 0.5 above the root, so its underside is level with the
        // root. With the root at the starting point's 0.5, it hangs half a unit clear of the
        // ground.
        body->setLocalPosition({0, 0.5f, 0});
        body->addComponent<BoxCollider>(Vec3{2, 1, 3});
        auto* car = v->addComponent<CarController>();
        car->wheelPositions = {{-1, 0.3f, 1}, {1, 0.3f, 1}, {-1, 0.3f, -1}, {1, 0.3f, -1}};
        auto* pc = v->addComponent<PlayerControls>();
        // Each load is created hidden, so a new vehicle starts out empty.
        auto load = [&](const char* n) {
            GameObject* o = eng.createObject(n, v);
            o->setActive(false);
            return Ref<GameObject>(o);
        };
        pc->stones = load("stones");
        pc->sands = load("sands");
        pc->bricks = load("bricks");
        pc->bricksblock = load("bricksblock");
        pc->vehicle = load("vehicle");
        return v;
    }

    // A trigger zone under `group`: box trigger, marker mesh, child 0 marker, CollisionDetector.
    CollisionDetector* zone(const std::string& name, const Vec3& pos = {20, 1, 20}, GameObject* parent = nullptr) {
        // Goes under group unless a parent is given, so the level must have been built before this
        // is called.
        GameObject* z = e.createObject(name, parent ? parent : group);
        z->setPosition(pos);
        // At the default position the box covers 19 to 21 in x and z, well away from a vehicle at
        // the origin, so nothing enters it until a test moves something there.
        z->addComponent<BoxCollider>(Vec3{2, 2, 2}, Vec3{}, true);
        z->addComponent<MeshRenderer>(std::make_shared<Mesh>(Mesh::box()), nullptr);
        e.createObject("marker", z);
        // Added last, when the trigger, the mesh and the marker child are all in place.
        return z->addComponent<CollisionDetector>();
    }
    // A tagged piece with a box collider (a trigger unless solid), optionally with a body.
    Collider* piece(const std::string& name, const std::string& tag, const Vec3& pos = {50, 5, 50}, bool body = false,
                    bool kinematic = true, bool trigger = true) {
        GameObject* p = e.createObject(name, group);
        p->tag = tag;
        p->setPosition(pos);
        auto* c = p->addComponent<BoxCollider>(Vec3{1, 1, 1}, Vec3{}, trigger);
        p->addComponent<MeshRenderer>(std::make_shared<Mesh>(Mesh::box()), nullptr);
        // kinematic matters only when a body is asked for; without one the piece is a bare
        // collider.
        if (body) p->addComponent<Rigidbody>(100.0f, kinematic);
        return c;
    }

    // ---- running ---------------------------------------------------------------------------
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame();
    }
    // Counts 60 frames to the second and rounds to the nearest: 0.33 s is 19.8 frames and runs 20,
    // where plain truncation would give 19.
    void run(double seconds) { frames(static_cast<int>(seconds * 60.0 + 0.5)); }
    float progress() const { return gpc->progress_bar->value(); }
    GameObject* vehicle() const { return gpc->current_vehicle.get(); }
    // Gives null while no vehicle is spawned. vehicleBody() has no such check and needs a vehicle
    // to be there.
    Rigidbody* body() const { return vehicle() ? vehicle()->getComponent<Rigidbody>() : nullptr; }
    Collider& vehicleBody() const { return *vehicle()->findChild("Body")->getComponent<BoxCollider>(); }
    Camera* camera() const { return gpc->playerCamera(); }
    // The index is not checked, so it must stay within the ten panels made in build().
    bool panel(int i) const { return gpc->vehicle_Controls[i]->activeSelf(); }
};

}  // namespace sw::game::testing
