#include "game/autoplay/menu_route.h"

#include <string_view>

#include "game/menu/main_menu_handler.h"
#include "game/play/game_play_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

constexpr double kRouteRealSeconds = 240;   // the whole way to one level
constexpr double kLockedSeconds = 8;        // a level page settles (fill, glide) well within this
constexpr double kResultsWaitSeconds = 60;  // the results sequence offers its controls within this
constexpr const char* kPlayerName = "Autoplay";

GameObject* findIn(GameObject* o, std::string_view name) {
    if (!o || !o->activeInHierarchy()) return nullptr;
    if (o->name == name) return o;
    for (int i = 0; i < o->childCount(); ++i)
        if (GameObject* f = findIn(o->child(i), name)) return f;
    return nullptr;
}

// The first object of that name active in the hierarchy, in any loaded scene.
GameObject* findActive(Engine& e, std::string_view name) {
    for (GameObject* root : e.roots())
        if (GameObject* f = findIn(root, name)) return f;
    return nullptr;
}

bool isUp(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

// A control a player can use now.
GameObject* usable(GameObject* o) {
    if (!o || !o->activeInHierarchy()) return nullptr;
    auto* s = o->getComponent<Selectable>();
    return s && s->canInteract() ? o : nullptr;
}

class Router {
public:
    Router(Engine& e, int mode, int level) : e_(e), ui_(e.module<Ui>()), mode_(mode), level_(level) {}

    // True once the level runs; `why` is set when the way is lost for good.
    bool step(std::string& why);

private:
    bool tap(GameObject* control) {
        if (!control) return false;
        std::string refused;
        return ui_.click(control, &refused);
    }
    bool tapNamed(std::string_view name) { return tap(usable(findActive(e_, name))); }
    bool inGamePlay(std::string& why);
    bool inMenu(std::string& why);
    double now() const { return e_.time().realtime; }

    Engine& e_;
    Ui& ui_;
    int mode_, level_;
    double lockedSince_ = -1;
    double resultsSince_ = -1;
    bool openedMenuItself_ = false;
    bool launched_ = false;  // the garage's play was tapped on this way
};

bool Router::inGamePlay(std::string& why) {
    GamePlayController* gpc = GamePlayController::instance.get();
    if (!gpc) return false;
    if (!gpc->levelcompletecheck && gpc->modeindex == mode_ && gpc->current_level == level_) return true;
    if (launched_ && !gpc->levelcompletecheck) {
        // Started from the garage, yet another level runs: the scene has no such level.
        why = "no level";
        return false;
    }
    // Another level, or one that is over: home, from the results or from the pause panel.
    if (resultsSince_ < 0) resultsSince_ = now();
    if (tapNamed("Home_Button")) return false;
    if (!isUp(gpc->pause_panel) && !gpc->levelcompletecheck && tapNamed("Game_Pause")) return false;
    if (now() - resultsSince_ > kResultsWaitSeconds && !openedMenuItself_) {
        // The results offer no way home yet: open the menu as their home control would.
        Log::info("autoplay: no home control after the level; opening Main_Menu");
        openedMenuItself_ = true;
        e_.loadScene("Main_Menu");
    } else if (openedMenuItself_ && now() - resultsSince_ > 2 * kResultsWaitSeconds) {
        why = "no way back to the menu";
    }
    return false;
}

bool Router::inMenu(std::string& why) {
    // Pop-ups first: they cover the panels below.
    if (GameObject* avatars = findActive(e_, "avatarPanel")) {
        GameObject* field = findIn(avatars, "avatarnameField");
        auto* input = field ? field->getComponent<InputField>() : nullptr;
        if (input && input->text().empty()) {
            std::string refused;
            ui_.type(field, kPlayerName, &refused);
            return false;
        }
        if (!findIn(avatars, "selectedAvatarPanel")) {
            tap(usable(findIn(avatars, "ChooseAvatar_0")));
            return false;
        }
        tap(usable(findIn(avatars, "UserDPShow")));
        return false;
    }
    if (GameObject* bonus = findActive(e_, "dailyBonusUIObject")) {
        for (int i = 0; i < 7; ++i)
            if (tap(usable(findIn(bonus, "GiveBonus_" + std::to_string(i))))) return false;
        tap(usable(findIn(bonus, "CloseBonus")));
        return false;
    }
    for (const char* d : {"levelcongratulation_dialogue", "colorcongratulation_dialogue"})
        if (GameObject* dialog = findActive(e_, d)) {
            tap(usable(findIn(dialog, "OK_Congraltuation_Reward")));
            return false;
        }
    if (tapNamed("no_reward_Close") || tapNamed("UserProfileBack")) return false;

    MainMenuHandler* menu = MainMenuHandler::instance.get();
    if (!menu) return false;
    if (isUp(menu->loadingscreen)) return false;  // the loading bar, then "Game_Play"
    if (isUp(menu->vehicleselection)) {
        launched_ = tapNamed("VehicleSelectionPlay") || launched_;
        return false;
    }
    if (isUp(menu->levelselection)) {
        GameObject* list = findActive(e_, "Content_LevelsSelectionOfMode_" + std::to_string(mode_));
        if (!list) {
            tapNamed("LevelbackButton");  // another mode's page
            return false;
        }
        GameObject* button = list->findChild("LevelButton_" + std::to_string(level_));
        if (!button) {
            why = "no such level on the page";
            return false;
        }
        if (tap(usable(button->child(MainMenuHandler::kPlayControl)))) return false;
        GameObject* lock = button->child(MainMenuHandler::kLockOverlay);
        if (lock && lock->activeInHierarchy()) {
            if (lockedSince_ < 0) lockedSince_ = now();
            if (now() - lockedSince_ > kLockedSeconds) why = "locked";
        }
        return false;
    }
    if (isUp(menu->modeselection)) {
        tapNamed("ModeSelection_" + std::to_string(mode_));
        return false;
    }
    if (isUp(menu->mainmenu)) tapNamed("PlayButton");
    return false;
}

bool Router::step(std::string& why) {
    if (e_.currentScene().empty() && !e_.sceneLoadPending()) {
        why = "no scene loaded";  // the game starts in its first scene, loaded by the runner
        return false;
    }
    if (ui_.busy()) return false;  // a tap or the typing is still on its way
    // An ad, or the countdown to one, covers every screen: close it as a player would.
    if (GameObject* ad = findActive(e_, "ad_overlay")) {
        tap(usable(findIn(ad, "ad_close")));
        return false;
    }
    if (GameObject* offer = findActive(e_, "RewardPanel")) {
        tap(usable(findIn(offer, "Nothanks")));
        return false;
    }
    if (e_.currentScene() == "Game_Play") return inGamePlay(why);
    resultsSince_ = -1;
    if (GameObject* gate = findActive(e_, "consentDailouge")) {
        tap(usable(findIn(gate, "Yes")));
        return false;
    }
    return inMenu(why);
}

}  // namespace

bool menuRouteAvailable(Engine& engine) { return engine.hasScene("First") && engine.hasScene("Main_Menu"); }

RouteOutcome routeToLevel(Engine& engine, int mode, int level, const FrameRunner& runFrame) {
    Router router(engine, mode, level);
    const double start = engine.time().realtime;
    RouteOutcome out;
    while (engine.time().realtime - start < kRouteRealSeconds) {
        if (router.step(out.why)) {
            out.started = true;
            return out;
        }
        if (!out.why.empty()) return out;
        runFrame();
    }
    out.why = "the way to the level took too long (" + engine.currentScene() + ")";
    return out;
}

}  // namespace sw::game
