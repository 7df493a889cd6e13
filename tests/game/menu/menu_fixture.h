// A loaded "Main_Menu" scene for the menu and bonus tests: stored keys are written first, then the
// scene is loaded and its first frames run. Frames are 1/60 s of real time, as in the driver.
#pragma once
#include <string>
#include <vector>

#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_manager.h"
#include "game/bonus/daily_bonus.h"
#include "game/bonus/time_management.h"
#include "game/core/game_constants.h"
#include "game/core/scene_flow.h"
#include "game/menu/main_menu_handler.h"
#include "game/scenes/main_menu_scene.h"
#include "platform/engine/audio.h"
#include "platform/engine/clock.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace sw::game::testing {

// Owns a whole engine for each test, so objects, stored keys and audio events start fresh, while
// the statics the game keeps outside the engine are reset by hand in the constructor.
struct MenuFixture {
    Engine e{EngineConfig{"", 1, false}};
    // Null until open() has run. It is a plain pointer read once from the handler's instance, so
    // it doesn't follow a later scene change.
    MainMenuHandler* m = nullptr;

    // The log, the ad link and the GameConstants fields outlive an engine, so values from an
    // earlier test would leak in without these resets. The zone and local time are pinned because
    // the daily bonus would otherwise depend on the day the test runs.
    MenuFixture() {
        Log::setEcho(false);
        Log::clear();
        adFacadeLink() = {};
        GameConstants::selectedVehicle = 0;
        GameConstants::islevelselection = false;
        e.registerScene("Main_Menu", buildMainMenuScene);
        // An empty scene is enough here: leaving the menu needs a registered target, not a
        // playable level.
        e.registerScene("Game_Play", [](Engine&) {});
        e.clock().setZone("UTC");
        e.clock().setLocal("2024-05-10T12:00:00");
    }
    // The body runs before the members are destroyed, so the link is cleared while the engine
    // still exists.
    ~MenuFixture() { adFacadeLink() = {}; }

    Store& store() { return e.store(); }
    void open(int frames = 2) {
        e.loadScene("Main_Menu");
        for (int i = 0; i < frames; ++i) e.frame();
        m = MainMenuHandler::instance.get();
    }
    void run(double seconds) {
        // Adding 0.5 rounds to the nearest frame: 0.05 s gives 3 frames and 1.0 / 60 gives exactly
        // 1, where plain truncation could lose a frame to floating-point error.
        const int n = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < n; ++i) e.frame();
    }
    GameObject* obj(const std::string& path) const { return e.resolvePath(path); }
    bool active(const std::string& path) const {
        GameObject* o = obj(path);
        return o && o->activeInHierarchy();
    }
    bool interactable(const std::string& path) const {
        GameObject* o = obj(path);
        Button* b = o ? o->getComponent<Button>() : nullptr;
        return b && b->interactable;
    }
    std::string text(const std::string& path) const {
        GameObject* o = obj(path);
        Text* t = o ? o->getComponent<Text>() : nullptr;
        // The marker keeps a missing object or Text component apart from a label that is present
        // but empty.
        return t ? t->text : "<none>";
    }
    int soundPlays(const std::string& channel) const {
        int n = 0;
        for (const AudioEvent& ev : e.moduleIfPresent<Audio>()->events())
            if (ev.action == AudioAction::Play && ev.source.find(channel) != std::string::npos) ++n;
        return n;
    }
    // A level button part: list of `mode`, button `level`, child `child`.
    GameObject* part(int mode, int level, int child) const {
        GameObject* l = obj("Content_LevelsSelectionOfMode_" + std::to_string(mode));
        GameObject* b = l ? l->child(level) : nullptr;
        return b ? b->child(child) : nullptr;
    }
    DailyBonus* bonus() const { return m ? m->dbonus.get() : nullptr; }
};

}  // namespace sw::game::testing
