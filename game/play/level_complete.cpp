// Level completion and the results sequence of GamePlayController.
#include <algorithm>
#include <cctype>
#include <string>

#include "game/analytics/analytics_events.h"
#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_constants.h"
#include "game/core/scene_flow.h"
#include "game/play/game_play_controller.h"
#include "game/settings/player_settings.h"
#include "platform/driving/car_controller.h"
#include "platform/engine/animator.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

// Fetched afresh for each use and may be null when no sound manager exists, so callers test the
// result and go on silently without one.
SoundManager_Script* soundBoard() { return SoundManager_Script::instance.get(); }

// An empty or dead handle is skipped, so callers pass optional scene objects without testing them
// first.
void setActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

}  // namespace

void GamePlayController::LevelComplete(float time) {
    levelcompletecheck = true;
    playerSettings(engine()).pulse(kLevelCompletePulseMs);
    // From the first frame of completion nothing of play is left to press: a pause now would sit
    // under the results, which run on real time, and a held arm would keep its sound going.
    hidePlayControls();
    drill_on = false;
    part_on = false;
    vertical = horizontal = mouseX = mouseY = 0;
    if (auto* sb = soundBoard()) {
        sb->DrillerSoundStop();
        sb->LifterSound(false);
    }
    // Switched off rather than toggled: an engine already off, or a second completion, must not
    // start the engine again.
    if (GameObject* v = current_vehicle.get())
        if (auto* car = v->getComponent<CarController>()) car->setEngineOn(false);

    Store& store = engine().store();
    // The unlock and the pay are one commit: a kill between them must not unlock without paying.
    Store::Transaction save(store);
    const int m = GameConstants::storedModeId(store);
    const int played = store.getInt(GameConstants::levelNoKey(m), 0);
    const int unlocked = GameConstants::storedUnlockedCount(store, m);
    if (played == unlocked) store.setInt(GameConstants::unlockedCountKey(m), GameConstants::saturatingAdd(unlocked, 1));

    if (modeindex == 0 || modeindex == 1) setActive(current_vehicle, false);
    if (auto name = AnalyticsEvents::levelCompleted(modeindex, current_level))
        if (AnalyticsLogger* logger = AnalyticsLogger::Instance.get()) logger->LogEvent(*name);

    const std::string coinKey(StoredKeys::Coin);
    store.setInt(coinKey, GameConstants::saturatingAdd(store.getInt(coinKey, StoredDefaults::Coin), kLevelReward));
    recordTime(store);
    completionSave_ = save.commitInBackground();

    startRoutine(UpdateCoinsCounterWithSpaces(kCoinCountStartDelay));
    startRoutine(LevelCompleteIEnum(time));
}

void GamePlayController::recordTime(Store& store) {
    if (playStartedAt_ < 0) return;  // completed before the player ever took over: no run to time
    const double run = std::max(0.0, engine().time().time - playStartedAt_);
    const int tenths = static_cast<int>(std::min(run * 10.0 + 0.5, 2.0e9));
    const std::string key = GameConstants::bestTimeKey(modeindex, current_level);
    const int best = store.getInt(key, 0);
    const bool record = best <= 0 || tenths < best;
    if (record) store.setInt(key, tenths);
    if (Text* t = besttime_text.get())
        t->text = "TIME " + GameConstants::levelTimeText(tenths) + "   BEST " +
                  GameConstants::levelTimeText(record ? tenths : best) + (record ? "  NEW!" : "");
}

void GamePlayController::hidePlayControls() {
    for (const char* name : {"Game_Pause", "ResetVehicle"})
        if (GameObject* o = engine().find(name, true)) o->setActive(false);
    for (auto& panel : vehicle_Controls) setActive(panel, false);
    setActive(Minimap, false);
    setActive(tutorial_img, false);
}

void GamePlayController::stopWorkSounds() {
    if (auto* sb = soundBoard()) {
        sb->DrillerSoundStop();
        sb->LifterSound(false);
    }
}

void GamePlayController::waitCompletionSaved() const { engine().store().waitSettled(completionSave_); }

Routine GamePlayController::LevelCompleteIEnum(float /*time*/) {
    co_await Wait::realSeconds(0);
    // Nothing of the results shows before the level is stored. The writer has had a frame; a
    // wait here, if any, is what is left of its commit.
    waitCompletionSaved();
    if (Camera* cam = playerCamera()) cam->setEnabled(false);
    Ref<LevelHandler> level = lh;
    if (level) {
        if (GameObject* endCut = level->LevelEndCutScene.get()) {
            endCut->setActive(true);
            if (modeindex == 1 && level->IsDriller)
                if (auto* anim = endCut->getComponentInParent<Animator>()) anim->setEnabled(true);
        }
    }
    freezeVehicle(true);
    setDrivingControls(false);
    setProgressBarActive(false);
    for (auto& panel : vehicle_Controls) setActive(panel, false);

    // A closing cutscene of no length opens the job-done panel on the very next frame.
    const float cutsceneTime = level ? level->levelend_cutscenetime : 0.0f;
    if (cutsceneTime > 0) co_await Wait::realSeconds(cutsceneTime);

    setActive(jobDone_panel, true);
    if (auto* sb = soundBoard()) sb->BadgeSound();
    InnerLinesFiller();
    co_await Wait::realSeconds(kJobDoneSeconds);

    setActive(jobDone_panel, false);
    setActive(levelcomplete_panel, true);
    startRoutine(PlayStarSound(0));
    co_await Wait::realSeconds(kAdOfferDelay);

    if (!once) {
        once = true;
        startRoutine(waitSomeTimeToShowAds(true));
    }
}

void GamePlayController::InnerLinesFiller() {
    // A fill still running from an earlier call would write to the same two images, so it is ended
    // before the new one starts.
    innerLines_.kill();
    Ref<Image> left = innerleft_line, right = innerright_line;
    Ref<GameObject> inner = innerbadge, outer = outerbadge;
    // The callbacks hold handles rather than pointers and look them up on each step, so an image
    // or badge removed mid-fill is skipped. Dividing by kLineFillTo makes the fill exactly 1 at
    // the end.
    innerLines_ = engine()
                      .module<Tweens>()
                      .animate<float>(this, kLineFillFrom, kLineFillTo, kLineFillSeconds,
                                      [left, right](float v) {
                                          if (Image* l = left.get()) l->setFillAmount(v / kLineFillTo);
                                          if (Image* r = right.get()) r->setFillAmount(v / kLineFillTo);
                                      })
                      .setRealTime()
                      .onComplete([inner, outer] {
                          setActive(inner, true);
                          setActive(outer, true);
                      });
}

Routine GamePlayController::PlayStarSound(int count) {
    co_await Wait::realSeconds(kStarInterval);
    // Started with 0, it plays for counts 0, 1 and 2, one interval apart; the call with 3 waits
    // once more and ends the chain.
    if (count <= 2) {
        if (auto* sb = soundBoard()) sb->StarSound();
        startRoutine(PlayStarSound(count + 1));
    }
}

// Pads to four digits and puts a space after each one: 50 becomes "0 0 5 0 " and 12345 becomes "1
// 2 3 4 5 ". Negative values read as 0.
std::string GamePlayController::CoinFigureText(int value) {
    std::string digits = std::to_string(value < 0 ? 0 : value);
    std::string out;
    for (size_t i = digits.size(); i < 4; ++i) out += "0 ";
    for (char c : digits) {
        out += c;
        out += ' ';
    }
    return out;
}

Routine GamePlayController::UpdateCoinsCounterWithSpaces(float delay) {
    co_await Wait::realSeconds(delay);
    rewardString = CoinFigureText(reward);
    if (Text* t = coinstext.get()) t->text = rewardString;
    rewardString.clear();
    // Tested after the text is written, so the final figure is shown before the chain stops. Until
    // then each run adds one increment and starts its successor.
    if (reward >= kLevelReward) co_return;
    reward += kCoinCountIncrement;
    startRoutine(UpdateCoinsCounterWithSpaces(kCoinCountStep));
    if (auto* sb = soundBoard()) sb->CoinAddUpSound();
}

Routine GamePlayController::waitSomeTimeToShowAds(bool isRewardedInterstial) {
    co_await Wait::realSeconds(kAdWait);
    if (isRewardedInterstial) showRewardedInterstital(true);
    else showIntersitial();
}

void GamePlayController::showRewardedInterstital(bool value) {
    auto& offer = adFacadeLink().ShowRewardedInterStitialHandler;
    // With no handler installed there is no offer and nothing is paid.
    if (!offer) return;
    // The reward can come after the level is left (the ad outlives the scene): the coins are
    // stored all the same; only the count-up needs the controller.
    Ref<GamePlayController> self(this);
    offer(
        [self] {
            if (GamePlayController* g = self.get()) g->RewardedInterstialComplete();
            else payDoubleCoins(Engine::current().store());
        },
        kDoubleCoinsOffer, value);
}

// Adds one more kLevelReward to the one LevelComplete stored, which makes the pay double. It works
// from the store alone, so it can run after the controller is gone.
void GamePlayController::payDoubleCoins(Store& store) {
    const std::string coinKey(StoredKeys::Coin);
    store.setInt(coinKey, GameConstants::saturatingAdd(store.getInt(coinKey, StoredDefaults::Coin), kLevelReward));
}

void GamePlayController::RewardedInterstialComplete() {
    payDoubleCoins(engine().store());
    // Has to come before the count-up starts: with reward still at its end value the routine would
    // stop after one figure.
    reward = 0;
    startRoutine(UpdateCoinsCounterWithSpaces(0));
    hideBanner();
    showLargeBannerforcomplete();
}

// Puts a space before each capital that does not follow one: "LevelComplete" becomes "Level
// Complete", and "ABTest" becomes "A B Test". Text of nothing but white space, or none, gives "",
// which also keeps text[0] valid below.
std::string GamePlayController::AddSpacesToSentence(const std::string& text) {
    bool blank = true;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) blank = false;
    if (blank) return "";
    std::string out;
    out.reserve(text.size() * 2);
    out += text[0];
    for (size_t i = 1; i < text.size(); ++i) {
        if (std::isupper(static_cast<unsigned char>(text[i])) && text[i - 1] != ' ') out += ' ';
        out += text[i];
    }
    return out;
}

}  // namespace sw::game
