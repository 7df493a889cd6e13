// The pause and level commands of GamePlayController and their in-level ad placements.
#include <string>

#include "game/audio/sound_manager.h"
#include "game/core/game_constants.h"
#include "game/core/scene_flow.h"
#include "game/play/game_play_controller.h"
#include "platform/adnet/adnet.h"
#include "platform/engine/store.h"

namespace sw::game {
namespace {

SoundManager_Script* soundBoard() { return SoundManager_Script::instance.get(); }

void setActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

void click() {
    if (auto* sb = soundBoard()) sb->buttonClickSound();
}

}  // namespace

void GamePlayController::Game_Pause() {
    if (levelcompletecheck) return;  // the results run on real time: nothing to pause
    click();
    pauseLevel();
    // Asked for even when the player resumes within the wait.
    startRoutine(waitSomeTimeToShowAds(false));
}

void GamePlayController::pauseForLeaving() {
    // Only while the player drives: the opening cutscene and the objective wait for nobody.
    if (levelcompletecheck || !pause_panel || pause_panel->activeSelf()) return;
    if (!driving_controls || !driving_controls->activeInHierarchy() || engine().timeScale() == 0) return;
    pauseLevel();
}

void GamePlayController::pauseLevel() {
    auto* sb = soundBoard();
    if (lh && lh->IsDriller && drill_on && sb) sb->DrillerSoundStop();
    // A pad held as the panel opens is let go: the panel covers it, and its loop must not play on.
    releaseHeldPads();
    vertical = horizontal = mouseY = mouseX = 0;
    if (sb) sb->LifterSound(false);
    hideBanner();
    showLargeBanner();
    engine().setTimeScale(0);
    if (sb) sb->gp_Sound_Stop();
    setActive(pause_panel, true);
}

void GamePlayController::Game_Resume() {
    click();
    auto* sb = soundBoard();
    if (lh && lh->IsDriller && sb) {
        if (drill_on) sb->DrillerSoundPlay();
        else sb->DrillerSoundStop();
    }
    hideBanner();
    showBanner();
    engine().setTimeScale(1);
    if (sb) sb->gp_Sound_Resume();
    setActive(pause_panel, false);
}

void GamePlayController::Game_Next() {
    click();
    stopWorkSounds();
    hideBanner();
    setActive(levelcomplete_panel, false);
    setActive(loadingscreen, true);
    engine().setTimeScale(1);
    if (auto* sb = soundBoard()) {
        sb->Stop_levelFail_Or_CompleteSound();
        sb->gp_Sound_Stop();
    }
    Store& store = engine().store();
    // A mode whose container holds fewer than nine levels ends at its own last level: storing an
    // index past it would only replay that level (the start falls back to an index it can serve).
    const GameObject* container = modeindex >= 0 && modeindex < static_cast<int>(Modes.size()) ? Modes[modeindex].get()
                                                                                               : nullptr;
    const bool nextExists = !container || current_level + 1 < container->childCount();
    if (current_level <= kLastLevelBeforeMenu && nextExists) {
        const int m = GameConstants::storedModeId(store);
        store.setInt(GameConstants::levelNoKey(m), current_level + 1);
        engine().loadScene("Game_Play");
    } else {
        GameConstants::islevelselection = true;
        engine().loadScene("Main_Menu");
    }
}

void GamePlayController::Game_Restart() {
    click();
    stopWorkSounds();
    hideBanner();
    engine().setTimeScale(1);
    engine().loadScene("Game_Play");
}

void GamePlayController::Home_Button() {
    click();
    stopWorkSounds();
    hideBanner();
    engine().setTimeScale(1);
    engine().loadScene("Main_Menu");
}

void GamePlayController::ResetVehicle() {
    if (levelcompletecheck) return;
    click();
    if (GameObject* v = current_vehicle.get()) v->setRotation(Quat::identity());
}

// ---- ad placements ------------------------------------------------------------------------------
// Each goes through the ad facade and is skipped while there is none.

void GamePlayController::hideBanner() {
    if (auto& f = adFacadeLink().HideBanner) f();
    if (auto& f = adFacadeLink().HideRectBanner) f();
}

void GamePlayController::showBanner() {
    if (auto& f = adFacadeLink().ShowBanner) f(BannerPosition::Top, BannerSize::Smart);
}

void GamePlayController::showLargeBanner() {
    if (auto& f = adFacadeLink().ShowRectBanner) f(BannerPosition::BottomRight, BannerSize::MediumRectangle);
}

void GamePlayController::showLargeBannerforcomplete() {
    if (auto& f = adFacadeLink().ShowRectBanner) f(BannerPosition::BottomLeft, BannerSize::MediumRectangle);
}

void GamePlayController::showIntersitial() {
    if (auto& f = adFacadeLink().ShowInterstitial) f();
}

}  // namespace sw::game
