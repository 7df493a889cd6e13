// Sections: stored state; lifecycle; panel flow; ads; level page; video unlocks; garage; coins;
//   profile.
#include "game/menu/main_menu_handler.h"

#include <algorithm>

#include "game/analytics/analytics_events.h"
#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_constants.h"
#include "game/core/scene_flow.h"
#include "game/menu/spinner.h"
#include "game/settings/player_settings.h"
#include "platform/adnet/adnet.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

void clickSound() {
    if (SoundManager_Script* s = SoundManager_Script::instance.get()) s->buttonClickSound();
}
// An empty optional means there is no event to send, so callers can pass an AnalyticsEvents result
// straight in without testing it first.
void logEvent(const std::optional<std::string>& name) {
    if (!name) return;
    if (AnalyticsLogger* a = AnalyticsLogger::Instance.get()) a->LogEvent(*name);
}
void setActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
// Bounds-checked lookup shared by the scene's lists. The size is cast to int so that a negative
// index fails the first test instead of turning into a huge unsigned number. A null result means
// either a bad index or a slot whose object is gone; callers treat both alike.
template <class T>
T* at(const std::vector<Ref<T>>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[i].get() : nullptr;
}
// Takes null so that the result of levelPart can be passed on unchecked; an object without a
// Button is left as it is.
void setInteractable(GameObject* o, bool on) {
    if (!o) return;
    if (auto* s = o->getComponent<Button>()) s->interactable = on;
}
Store& store() { return Engine::current().store(); }
const std::string kCoinKey(StoredKeys::Coin);

}  // namespace

// Each string is the key its field is visited under, so renaming a member does not call for
// changing its key.
void MainMenuHandler::fields(FieldVisitor& f) {
    f("mainmenu", mainmenu);
    f("modeselection", modeselection);
    f("levelselection", levelselection);
    f("vehicleselection", vehicleselection);
    f("loadingscreen", loadingscreen);
    f("select_sprite", select_sprite);
    f("modeselect", modeselect);
    f("Content_LevelsSelectionOfMode", Content_LevelsSelectionOfMode);
    f("scrollRect", scrollRect);
    f("level_pagebg", level_pagebg);
    f("coinText", coinText);
    f("vehiclesObject", vehiclesObject);
    f("vehiclespecs", vehiclespecs);
    f("customizationpanel", customizationpanel);
    f("colorUnlock", colorUnlock);
    f("colorindex", colorindex);
    f("loadingfillerimg", loadingfillerimg);
    f("eventsystem", eventsystem);
    f("levelUnlockVideo", levelUnlockVideo);
    f("colorcongratulation_dialogue", colorcongratulation_dialogue);
    f("levelcongratulation_dialogue", levelcongratulation_dialogue);
    f("Confetti_particle", Confetti_particle);
    f("avatarPanel", avatarPanel);
    f("selectedAvatarPanel", selectedAvatarPanel);
    f("Avators", Avators);
    f("selectedAvatar", selectedAvatar);
    f("avatarnameField", avatarnameField);
    f("userDp", userDp);
    f("userDpName", userDpName);
    f("profileuserDp", profileuserDp);
    f("profileuserDpName", profileuserDpName);
    f("companyname", companyname);
    f("profile_panel", profile_panel);
    f("profileFiller", profileFiller);
    f("remainingTimeText", remainingTimeText);
    f("bonusparticles", bonusparticles);
    f("dailyrewardbtn", dailyrewardbtn);
    f("dbonus", dbonus);
    f("no_reward_Panel", no_reward_Panel);
    f("leveltounlock", leveltounlock);
    // These last three are shared GameConstants values, not members: they outlive this component,
    // and a visitor that writes them changes state other code can read.
    f("selectedVehicle", GameConstants::selectedVehicle);
    f("coin", GameConstants::coin);
    f("oldCoinValue", GameConstants::oldCoinValue);
}

// ---- stored state ------------------------------------------------------------------------------

int MainMenuHandler::storedMode(int def) const {
    // The key is the one ModeSelection writes, which is how the rest of the level page learns the
    // chosen mode.
    const int m = store().getInt(GameConstants::modeId, def);
    if (m >= 0 && m < 3) return m;
    Log::error("MainMenuHandler: stored mode " + std::to_string(m) + " is not 0, 1 or 2; read as " +
               std::to_string(def));
    return def;
}

int MainMenuHandler::unlockedCount(int mode) const { return GameConstants::storedUnlockedCount(store(), mode); }

GameObject* MainMenuHandler::levelList(int mode) const {
    GameObject* l = at(Content_LevelsSelectionOfMode, mode);
    if (!l) Log::error("MainMenuHandler: no level list for mode " + std::to_string(mode));
    return l;
}

ScrollView* MainMenuHandler::scrollOf(int mode) const {
    ScrollView* s = at(scrollRect, mode);
    if (!s) Log::error("MainMenuHandler: no scroll view for mode " + std::to_string(mode));
    return s;
}

// Finds a child of a level button by walking list, button, part, with null at any stage ending in
// one error line. It goes through at() rather than levelList() so that a missing list is not
// reported twice.
GameObject* MainMenuHandler::levelPart(int mode, int level, int child) const {
    GameObject* l = at(Content_LevelsSelectionOfMode, mode);
    GameObject* button = l ? l->child(level) : nullptr;
    GameObject* part = button ? button->child(child) : nullptr;
    if (!part)
        Log::error("MainMenuHandler: level button " + std::to_string(level) + " of mode " + std::to_string(mode) +
                   " has no child " + std::to_string(child));
    return part;
}

// ---- lifecycle ---------------------------------------------------------------------------------

int MainMenuHandler::qualityForMemory(int mb) { return autoQualityForMemory(mb); }

void MainMenuHandler::start() {
    Device& d = engine().device();
    // The player's own choice of picture quality beats the memory rule.
    d.setQualityLevel(playerSettings(engine()).qualityFor(qualityForMemory(d.systemMemoryMB())));
}

void MainMenuHandler::onEnable() {
    instance = this;
    // A menu set up without paint panels skips the reset, and with it the error frontRecord would
    // log for a missing paint record.
    if (!customizationpanel.empty()) resetPaint();
    CheckColorChangeShaders();
    hideBanner();
    showBanner();
    // VehicleSelectionPlay switches the event system off before loading, so it has to come back on
    // here.
    setActive(eventsystem, true);
    setActive(loadingscreen, false);
    setActive(levelselection, false);
    if (SoundManager_Script* s = SoundManager_Script::instance.get()) s->MM_sound_On();
    // Starting the shown count at the stored count means UpdateCoin finds nothing to add: the
    // labels are written once with the current value instead of counting up each time the menu
    // opens.
    GameConstants::oldCoinValue = store().getInt(kCoinKey, StoredDefaults::Coin);
    UpdateCoin();
    // A request to open straight on the level page. The flag is cleared first so that the next
    // enable shows the main menu again. This must follow the hiding of levelselection above,
    // because ModeSelection makes that panel visible.
    if (GameConstants::islevelselection) {
        GameConstants::islevelselection = false;
        setActive(mainmenu, false);
        ModeSelection(storedMode(0));
    }
    Log::info(" Unlock Level " + std::to_string(GameConstants::storedUnlockedCount(store(), storedMode(1), false)));
    showProfile();
}

// ---- panel flow --------------------------------------------------------------------------------

void MainMenuHandler::PlayButton() {
    clickSound();
    setActive(mainmenu, false);
    setActive(modeselection, true);
    showIntersitial();
}

// Opens the level page for a mode. The mode is stored before anything else uses it, because
// refreshLevel takes no argument and reads it back through storedMode.
void MainMenuHandler::ModeSelection(int mode) {
    clickSound();
    store().setInt(GameConstants::modeId, mode);
    logEvent(AnalyticsEvents::modeSelected(mode));
    // A second choice within the two-second wait would otherwise leave the earlier jump pending
    // for the previous mode.
    stopRoutine(endJump_);
    endJump_ = startRoutine(levelScrollAtEndPositionDelay(mode));
    // Only the chosen mode's scroll view is switched on; LevelbackButton switches the same one
    // off, so two modes do not end up showing together.
    if (ScrollView* s = scrollOf(mode)) s->gameObject().setActive(true);
    setActive(modeselection, false);
    setActive(levelselection, true);
    refreshLevel();
}

void MainMenuHandler::ModeBackButton() {
    clickSound();
    setActive(modeselection, false);
    setActive(mainmenu, true);
}

void MainMenuHandler::RateUs() { ExternalLinks::openExternal(engine(), ExternalLinks::storePage(engine())); }

// ---- ads ---------------------------------------------------------------------------------------

void MainMenuHandler::hideBanner() {
    if (auto& f = adFacadeLink().HideBanner) f();
    if (auto& f = adFacadeLink().HideRectBanner) f();
}
void MainMenuHandler::showBanner() {
    if (auto& f = adFacadeLink().ShowBanner) f(BannerPosition::Top, BannerSize::Smart);
}
void MainMenuHandler::showLargeBanner() {
    if (auto& f = adFacadeLink().ShowRectBanner) f(BannerPosition::BottomRight, BannerSize::MediumRectangle);
}
void MainMenuHandler::showIntersitial() {
    if (auto& f = adFacadeLink().ShowInterstitial) f();
}

// ---- level page --------------------------------------------------------------------------------

void MainMenuHandler::killPageAnimations(bool endJumpToo) {
    pageFill_.kill();
    glide_.kill();
    if (endJumpToo) stopRoutine(endJump_);
}

// Opens the levels earned by video, whatever the normal progress is. It only ever unlocks; a level
// without a stored 1 is left as it stands. The loop starts at 1, so level 0 is not looked up.
void MainMenuHandler::CheckRewardLevels(int mode) {
    GameObject* l = levelList(mode);
    if (!l) return;
    for (int i = 1; i < l->childCount(); ++i) {
        if (store().getInt(GameConstants::compositeKey(GameConstants::UnlockLevelPrefs, i, mode), 0) != 1) continue;
        Log::info("Check Reward Level  " + std::to_string(i));
        if (GameObject* lock = levelPart(mode, i, kLockOverlay)) lock->setActive(false);
        setInteractable(levelPart(mode, i, kPlayControl), true);
        if (GameObject* open = levelPart(mode, i, kOpenMarker)) open->setActive(true);
    }
}

// Brings the level buttons in line with the stored progress. With 10 levels and 3 unlocked, levels
// 0 to 2 are shown as done, level 3 is the next to play, and 4 to 9 keep their state apart from
// those opened by video.
void MainMenuHandler::refreshLevel() {
    const int m = storedMode(1);
    killPageAnimations(false);
    // Must run before the loop below. A level opened by video and since finished gets its open
    // marker here, and the loop then replaces it with the done marker; the other way round both
    // would show.
    CheckRewardLevels(m);
    GameObject* l = levelList(m);
    if (!l) return;
    const int n = l->childCount();
    const int u = unlockedCount(m);
    for (int i = 0; i < n; ++i) {
        if (i < u) {
            if (GameObject* lock = levelPart(m, i, kLockOverlay)) lock->setActive(false);
            setInteractable(levelPart(m, i, kPlayControl), true);
            if (GameObject* open = levelPart(m, i, kOpenMarker)) open->setActive(false);
            if (GameObject* done = levelPart(m, i, kDoneMarker)) done->setActive(true);
            showBestTime(m, i);
        } else if (i == u) {
            // The next level loses its lock now, but its play control becomes usable when the page
            // fill completes.
            PageFillerDelay(i);
            if (GameObject* lock = levelPart(m, i, kLockOverlay)) lock->setActive(false);
        }
    }
    // With all levels done there is no next one to open, yet the fill still has to run, since its
    // completion is what shows the list. Index -1 makes it stop after that.
    if (u >= n) PageFillerDelay(-1);
}

void MainMenuHandler::showBestTime(int mode, int level) {
    // An optional slot: a card without it shows no time, with no error line.
    GameObject* l = at(Content_LevelsSelectionOfMode, mode);
    GameObject* card = l ? l->child(level) : nullptr;
    GameObject* slot = card ? card->child(kBestTime) : nullptr;
    if (!slot) return;
    const int best = store().getInt(GameConstants::bestTimeKey(mode, level), 0);
    // Zero stands for no recorded time. The slot is hidden in that case as well, so a card cannot
    // keep showing an earlier line.
    slot->setActive(best > 0);
    if (best <= 0) return;
    if (Text* t = slot->getComponentInChildren<Text>(true)) t->text = "BEST " + GameConstants::levelTimeText(best);
}

// Animates the page background and, once it is full, shows the level list and opens level `index`.
// An index outside the list shows the list and nothing more. Mode and index are captured at the
// start, so the completion works on the page the fill was started for.
void MainMenuHandler::PageFillerDelay(int index) {
    const int m = storedMode(1);
    // Two fills running together would both write the same image, and both completions would run.
    pageFill_.kill();
    // The callbacks hold Refs, not raw pointers, and look them up anew on each call, because the
    // image or the menu may be gone before the three seconds are over.
    Ref<Image> bg = level_pagebg;
    Ref<MainMenuHandler> self(this);
    pageFill_ = engine()
                    .module<Tweens>()
                    .animate<float>(this, kPageFillFrom, kPageFillTo, kPageFillSeconds,
                                    [bg](float v) {
                                        // Dividing by the end value turns the range into a fill
                                        // share: it starts at 32 / 2094, about 0.015, and ends at
                                        // exactly 1.
                                        if (Image* img = bg.get()) img->setFillAmount(v / kPageFillTo);
                                    })
                    .setRealTime()
                    .onComplete([self, m, index] {
                        MainMenuHandler* h = self.get();
                        if (!h) return;
                        GameObject* l = h->levelList(m);
                        if (l) l->setActive(true);
                        if (!l || index < 0 || index >= l->childCount()) return;
                        if (GameObject* lock = h->levelPart(m, index, kLockOverlay)) lock->setActive(false);
                        h->LevelSelectionScroller(m);
                        GameObject* play = h->levelPart(m, index, kPlayControl);
                        setInteractable(play, true);
                        if (GameObject* open = h->levelPart(m, index, kOpenMarker)) open->setActive(true);
                        if (play)
                            if (auto* spin = play->getComponent<Spinner>()) spin->setEnabled(true);
                    });
}

// Glides the list to the next level to play. The position runs from 0 at the first button to 1 at
// the last, so the divisor is the count less one: with 3 unlocked of 10 the target is 3 / 9, about
// 0.33.
void MainMenuHandler::LevelSelectionScroller(int mode) {
    ScrollView* s = scrollOf(mode);
    GameObject* l = at(Content_LevelsSelectionOfMode, mode);
    if (!s || !l) return;
    const int n = l->childCount();
    const int u = unlockedCount(mode);
    // A list of fewer than two buttons has nowhere to glide to but its start.
    const float target = n < 2 ? 0.0f : static_cast<float>(static_cast<double>(u) / static_cast<double>(n - 1));
    // An older glide would keep pulling the same scroll view towards its own target.
    glide_.kill();
    glide_ = engine().module<Tweens>().value<float>(
        this, s, [s] { return s->normalizedPosition(); }, [s](float v) { s->setNormalizedPosition(v); }, target,
        kGlideSeconds);
}

// Waits, then moves the scroll view in one practically instant tween. Stopping endJump_ cancels
// the wait; the tween itself is not kept in a member, so killPageAnimations does not reach it once
// it has begun.
Routine MainMenuHandler::levelScrollAtEndPositionDelay(int mode) {
    co_await Wait::realSeconds(kEndJumpDelay);
    // Looked up after the wait, not before, as the scene may have changed meanwhile. Using at()
    // keeps a missing view quiet; ModeSelection has already reported it through scrollOf.
    ScrollView* s = at(scrollRect, mode);
    GameObject* l = at(Content_LevelsSelectionOfMode, mode);
    if (!s || !l) co_return;
    const float end = static_cast<float>(l->childCount());
    engine().module<Tweens>().value<float>(
        this, s, [s] { return s->normalizedPosition(); }, [s](float v) { s->setNormalizedPosition(v); }, end, 0.0001f);
}

// Leaves the level page for the garage. The level is stored under a key that includes the mode, so
// each mode remembers its own last choice.
void MainMenuHandler::LevelSelected(int level) {
    const int m = storedMode(1);
    logEvent(AnalyticsEvents::levelSelected(m, level));
    clickSound();
    store().setInt(GameConstants::compositeKey(GameConstants::levelNo, m), level);
    showIntersitial();
    // Has to come before the background is emptied and the list hidden. A fill still running would
    // write over the zero, and its completion would show the list again behind the garage.
    killPageAnimations(true);
    if (Image* bg = level_pagebg.get()) bg->setFillAmount(0);
    if (GameObject* l = levelList(m)) l->setActive(false);
    setActive(levelselection, false);
    setActive(vehicleselection, true);
    setActive(vehiclesObject, true);
    // The garage opens on the machine the level is played with, and says so.
    if (machineForLevel) {
        const LevelMachine lm = machineForLevel(m, level);
        // A value of -1 keeps the vehicle that was in front before, while the text line is still
        // updated.
        if (lm.garageVehicle >= 0) EnableVehicle(lm.garageVehicle);
        if (Text* t = levelMachineText.get()) t->text = lm.line;
    }
}

void MainMenuHandler::LevelbackButton() {
    clickSound();
    const int m = storedMode(1);
    for (auto& img : modeselect)
        if (Image* i = img.get()) i->sprite = select_sprite;
    // As in LevelSelected, the animations end before the page is reset; here the end jump goes
    // too, since the player may pick another mode next.
    killPageAnimations(true);
    if (ScrollView* s = scrollOf(m)) s->gameObject().setActive(false);
    setActive(levelselection, false);
    setActive(modeselection, true);
    if (Image* bg = level_pagebg.get()) bg->setFillAmount(0);
    if (GameObject* l = levelList(m)) l->setActive(false);
}

// ---- video unlocks -------------------------------------------------------------------------------
// One unlock waits at a time and records what it opens; the next request replaces it. The reward
// carries its own record, so what was earned is stored even when the menu is gone by then.

bool MainMenuHandler::rewardedVideoReady() {
    const AdFacadeLink& l = adFacadeLink();
    if (!l.ShowRewardedVideo) return false;
    return !l.IsRewardedVideoAvailable || l.IsRewardedVideoAvailable();
}

// Makes `want` the one waiting request and starts its video. Both flags are cleared before the
// readiness test, so a request that finds no video also drops the one that was waiting before it.
void MainMenuHandler::askForUnlockVideo(const PendingUnlock& want) {
    levelUnlockVideo = false;
    colorUnlock = false;
    if (!rewardedVideoReady()) {
        // Nothing would come of waiting: say so, and keep nothing pending.
        NoRewardedVideoAvailable();
        return;
    }
    // Recorded before the video is asked for, so that the state is complete if the reward callback
    // runs straight away.
    pending_ = want;
    levelUnlockVideo = want.level;
    colorUnlock = !want.level;
    Ref<MainMenuHandler> self(this);
    // `want` is captured by copy: callers pass a temporary, which is gone long before a video
    // ends. The same copy lets the reward store the right unlock after pending_ has moved on to a
    // newer request.
    adFacadeLink().ShowRewardedVideo([self, want] {
        if (MainMenuHandler* h = self.get()) h->completeUnlock(want);
        else storeUnlock(Engine::current().store(), want);  // earned after the menu closed: keep it
    });
}

// Writes the 1 that CheckRewardLevels and CheckColorChangeShaders test for, so the key's argument
// order, index then owner, must match theirs. Static and given its store, it needs no living menu.
// Storing the same unlock twice changes nothing.
void MainMenuHandler::storeUnlock(Store& store, const PendingUnlock& u) {
    if (u.level) store.setInt(GameConstants::compositeKey(GameConstants::UnlockLevelPrefs, u.index, u.owner), 1);
    else store.setInt(GameConstants::compositeKey(GameConstants::watchvideoforColorchange, u.index, u.owner), 1);
}

// The mode is read when the video is asked for, so changing mode while it plays does not move the
// unlock to another list.
void MainMenuHandler::WatcVideoToUnlock(int level) {
    leveltounlock = level;
    clickSound();
    askForUnlockVideo(PendingUnlock{true, storedMode(1), level});
}

// Completes the waiting request without naming it. When nothing waits it does nothing, so a call
// after the reward callback has already finished the job gives no second dialogue.
void MainMenuHandler::RewardedVideoComplete() {
    if (levelUnlockVideo || colorUnlock) completeUnlock(pending_);
}

// Stores the unlock first, then updates what is on screen. `u` may be pending_ itself, when called
// from RewardedVideoComplete, so pending_ must not be reset while `u` is still in use.
void MainMenuHandler::completeUnlock(const PendingUnlock& u) {
    storeUnlock(store(), u);
    // The request this reward was for is no longer waiting.
    if (u.level == pending_.level && u.owner == pending_.owner && u.index == pending_.index) {
        levelUnlockVideo = false;
        colorUnlock = false;
    }
    if (u.level) {
        // The buttons are refreshed if that mode is still the stored one; otherwise the stored
        // unlock is picked up by refreshLevel when the mode is next opened.
        if (u.owner == storedMode(1)) CheckRewardLevels(u.owner);
        setActive(Confetti_particle, true);
        setActive(levelcongratulation_dialogue, true);
        return;
    }
    setActive(Confetti_particle, true);
    // Restarts the three seconds. Without this, the timer of a previous colour would cut the new
    // confetti short. The level branch sets no timer; its confetti stays until the dialogue is
    // confirmed.
    cancelInvoke("DisableParticleConfetti");
    invoke(
        "DisableParticleConfetti", [this] { DisableParticleConfetti(); }, 3.0f);
    // The paint and the buttons are those of the vehicle in front; another one may be there now.
    if (u.owner == GameConstants::selectedVehicle) {
        ChangeVehicleShader(u.index);
        CheckColorChangeShaders();
    }
}

void MainMenuHandler::OK_Congraltuation_Reward() {
    setActive(levelcongratulation_dialogue, false);
    setActive(colorcongratulation_dialogue, false);
    setActive(Confetti_particle, false);
}

void MainMenuHandler::DisableParticleConfetti() { setActive(Confetti_particle, false); }

void MainMenuHandler::NoRewardedVideoAvailable() { setActive(no_reward_Panel, true); }

// ---- garage ------------------------------------------------------------------------------------

Vehicle_Customization* MainMenuHandler::frontRecord() {
    const int v = GameConstants::selectedVehicle;
    if (v >= 0 && v < static_cast<int>(vC.size())) return &vC[v];
    Log::error("MainMenuHandler: vehicle " + std::to_string(v) + " has no paint record");
    return nullptr;
}

// Puts both materials back to their first texture. Each is checked by itself, because a vehicle
// may use just one of the two materials.
void MainMenuHandler::resetPaint() {
    Vehicle_Customization* r = frontRecord();
    if (!r) return;
    if (r->vehicleMat1 && !r->vehicleTex1.empty()) r->vehicleMat1->setTexture("_MainTex", r->vehicleTex1[0]);
    if (r->vehicleMat2 && !r->vehicleTex2.empty()) r->vehicleMat2->setTexture("_MainTex", r->vehicleTex2[0]);
}

// Brings one vehicle to the front and hides the rest, along with their spec sheets and paint
// panels. A bad index is refused before anything changes, so the current vehicle stays in place.
void MainMenuHandler::EnableVehicle(int index) {
    GameObject* stage = vehiclesObject.get();
    if (!stage) {
        Log::error("MainMenuHandler: no garage stage");
        return;
    }
    if (index < 0 || index >= stage->childCount()) {
        Log::error("MainMenuHandler: EnableVehicle(" + std::to_string(index) + ") is not a garage vehicle");
        return;
    }
    // Set before the loop because CheckColorChangeShaders, called inside it, takes the vehicle
    // from here and not from an argument.
    GameConstants::selectedVehicle = index;
    for (int j = 0; j < stage->childCount(); ++j) {
        const bool front = j == index;
        stage->child(j)->setActive(front);
        // The spec and paint lists may be shorter than the stage; at() gives null for the missing
        // entries and the vehicle is still shown.
        if (GameObject* sheet = at(vehiclespecs, j)) sheet->setActive(front);
        if (front) CheckColorChangeShaders();
        if (GameObject* paint = at(customizationpanel, j)) paint->setActive(front);
    }
}

// Applies colour `index` to the vehicle in front. It does not check whether the colour is unlocked
// and it stores nothing.
void MainMenuHandler::ChangeVehicleShader(int index) {
    clickSound();
    Vehicle_Customization* r = frontRecord();
    if (!r) return;
    // The range is tested per material, since the two texture lists can differ in length: an index
    // that is too high for one logs an error there while the other is still painted.
    auto paint = [index](const std::shared_ptr<Material>& mat, const std::vector<std::shared_ptr<Texture>>& tex) {
        if (!mat) return;
        if (index < 0 || index >= static_cast<int>(tex.size())) {
            Log::error("MainMenuHandler: colour " + std::to_string(index) + " has no texture");
            return;
        }
        mat->setTexture("_MainTex", tex[index]);
        // This shader also takes an emission texture, which has to follow the colour or the
        // previous one would keep showing through.
        if (mat->shaderName() == "Custom/Matcap Emission") mat->setTexture("_EmissionTex", tex[index]);
    };
    paint(r->vehicleMat1, r->vehicleTex1);
    paint(r->vehicleMat2, r->vehicleTex2);
}

void MainMenuHandler::WatchVideoForColorChanger(int index) {
    colorindex = index;
    clickSound();
    // The vehicle is fixed at the time of asking; completeUnlock compares it with the one in front
    // before it paints.
    askForUnlockVideo(PendingUnlock{false, GameConstants::selectedVehicle, index});
}

// Opens the colour buttons whose video has been watched for the vehicle in front. Buttons are
// opened here and not locked again. Child 0 is skipped, so no stored unlock is read for the first
// colour.
void MainMenuHandler::CheckColorChangeShaders() {
    const int v = GameConstants::selectedVehicle;
    GameObject* panel = at(customizationpanel, v);
    if (!panel) {
        // A scene with no paint panels at all is an accepted set-up and stays quiet; a list that
        // lacks this vehicle is reported.
        if (!customizationpanel.empty())
            Log::error("MainMenuHandler: vehicle " + std::to_string(v) + " has no paint panel");
        return;
    }
    for (int k = 1; k < panel->childCount(); ++k) {
        if (store().getInt(GameConstants::compositeKey(GameConstants::watchvideoforColorchange, k, v), 0) != 1)
            continue;
        GameObject* button = panel->child(k);
        if (GameObject* badge = button->child(0)) badge->setActive(false);
        setInteractable(button, true);
    }
}

void MainMenuHandler::VehicleBackButton() {
    setActive(vehicleselection, false);
    setActive(levelselection, true);
    setActive(vehiclesObject, false);
    for (auto& p : customizationpanel) setActive(p, false);
    // Painting changes the material without storing the choice, so a colour that was tried on is
    // taken off here.
    resetPaint();
    // LevelSelected ended the fill, emptied the background and hid the list. Without this call the
    // level page would come back blank, because the list is shown again by the completion of a new
    // fill.
    refreshLevel();
}

void MainMenuHandler::VehicleSelectionPlay() {
    setActive(vehicleselection, false);
    setActive(eventsystem, false);
    setActive(vehiclesObject, false);
    setActive(loadingscreen, true);
    // A repeated call must not start a second filler: two would step the same bar and each would
    // load the scene.
    if (routineRunning(filler_)) return;
    filler_ = startRoutine(Filler());
}

// Steps the loading bar to full, then starts loading the game scene. The bar shows no real
// progress, as the load begins once it is full. From empty it takes about 100 steps of 0.01.
Routine MainMenuHandler::Filler() {
    for (;;) {
        // Fetched again in each round because the image can disappear during a wait; in that case
        // the load goes ahead without it.
        Image* bar = loadingfillerimg.get();
        if (!bar) {
            Log::error("MainMenuHandler: no loading bar; loading at once");
            break;
        }
        // Compared with >= since repeated additions of 0.01 in float need not land on exactly 1.
        if (bar->fillAmount() >= 1.0f) break;
        bar->setFillAmount(bar->fillAmount() + 0.01f);
        co_await Wait::realSeconds(0.001);
    }
    engine().loadSceneAsync(SceneNames::GamePlay);
}

// ---- coins -------------------------------------------------------------------------------------

void MainMenuHandler::UpdateCoin() {
    GameConstants::coin = store().getInt(kCoinKey, StoredDefaults::Coin);
    // One chain counts at a time; it reads the target anew at every step.
    if (routineRunning(coinChain_)) return;
    coinChain_ = startRoutine(UpdateCoinsAddEffect());
}

// Counts the labels up in steps of 50. From 120 to 250 they show 120, 170, 220 and 250, with a
// sound after each of the three additions.
Routine MainMenuHandler::UpdateCoinsAddEffect() {
    for (;;) {
        co_await Wait::realSeconds(0.01);
        const std::string shown = std::to_string(GameConstants::oldCoinValue);
        for (auto& label : coinText)
            if (Text* t = label.get()) t->text = shown;
        // Tested after the labels are written, so the final count is displayed, and a chain with
        // nothing to add still fills the labels once.
        if (GameConstants::oldCoinValue >= GameConstants::coin) co_return;
        // The last step lands on the count itself, whatever amount was added.
        GameConstants::oldCoinValue = std::min(GameConstants::coin,
                                               GameConstants::saturatingAdd(GameConstants::oldCoinValue, kCoinStep));
        if (SoundManager_Script* s = SoundManager_Script::instance.get()) s->CoinAddUpSound();
    }
}

// ---- profile -----------------------------------------------------------------------------------

std::string MainMenuHandler::avatarSprite(int index) const {
    return index >= 0 && index < static_cast<int>(Avators.size()) ? Avators[index] : std::string();
}

int MainMenuHandler::storedAvatarIndex() const {
    const int i = store().getInt(GameConstants::avatarindex, 0);
    if (i >= 0 && i < static_cast<int>(Avators.size())) return i;
    Log::error("MainMenuHandler: stored avatar index " + std::to_string(i) + " has no picture; read as 0");
    return 0;
}

// The text is cleaned on reading, with the name field's own length limit, because AvatarNameField
// stores it just as typed. A name that is empty or holds only spaces and tabs after that becomes
// kDefaultName; the store keeps what it had.
std::string MainMenuHandler::storedName() const {
    const InputField* field = avatarnameField.get();
    std::string name = InputField::clean(store().getString(GameConstants::avatarname, ""),
                                         field ? field->characterLimit : 0);
    if (name.find_first_not_of(" \t") == std::string::npos) return kDefaultName;
    return name;
}

// Estimates a width by adding a share per character. "Mia" gives 1.0 + 0.34 + 0.62 = 1.96, so at
// size 40 it counts as about 78 units wide.
float MainMenuHandler::nameWidth(std::string_view name) {
    float w = 0;
    for (size_t i = 0; i < name.size();) {
        // The first byte of a UTF-8 character tells its length, so the remaining bytes are stepped
        // over and not counted as letters. If the text breaks off inside a character, the index
        // passes the end and the loop stops.
        const auto c = static_cast<unsigned char>(name[i]);
        size_t n = 1;
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        if (c >= 0xE0) w += 1.0f;  // ideographs and symbols: a full square
        else if (std::string_view("MWmw@").find(static_cast<char>(c)) != std::string_view::npos) w += 1.0f;
        else if (std::string_view("iljI.,:;'!| ").find(static_cast<char>(c)) != std::string_view::npos) w += 0.34f;
        else if (c >= 'A' && c <= 'Z') w += 0.74f;
        else w += 0.62f;
        i += n;
    }
    return w;
}

void MainMenuHandler::showName(const std::string& name) {
    Text* labels[3] = {userDpName.get(), profileuserDpName.get(), companyname.get()};
    for (int i = 0; i < 3; ++i) {
        Text* t = labels[i];
        if (!t) continue;
        // The scene's size is remembered on first use, because fontSize is overwritten below.
        // Measuring from the current size would make a name shrink further with every call.
        if (nameSizes_[i] <= 0) nameSizes_[i] = t->fontSize;
        // A long name is drawn smaller so that it stays inside its box rather than running out
        // of it, down to a size that still reads; past that its end is cut off, marked with an
        // ellipsis. A short one keeps the scene's size.
        const float base = nameSizes_[i], smallest = base * kSmallestNameShare;
        float size = base;
        std::string shown = name;
        // Without a rectangle there is nothing to measure against, so the label gets the full name
        // at its base size.
        if (auto* rect = t->gameObject().getComponent<RectTransform>()) {
            // Keeps 8% of the box free, as nameWidth is an estimate. With a base size of 40 and a
            // box 200 wide, the room is 184: a name of width 6 needs 240 and is drawn at about
            // 30.7.
            const float room = rect->worldRect().w * 0.92f;
            if (const float wide = nameWidth(shown) * size; wide > room && wide > 0)
                size = std::max(smallest, size * room / wide);
            // Reached when the smallest size is still too wide. In the same box a name of width 10
            // would need size 18.4 but is held at 24, so it is trimmed until name and ellipsis
            // together measure at most 184 / 24, about 7.67.
            if (nameWidth(shown) * size > room) {
                const std::string ellipsis = "\xE2\x80\xA6";
                while (!shown.empty() && nameWidth(shown + ellipsis) * size > room) {
                    size_t cut = shown.size() - 1;  // back to the start of the last code point
                    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
                    // Whole characters are removed, since cutting between the bytes of one would
                    // leave invalid UTF-8 in the label.
                    shown.erase(cut);
                }
                shown += ellipsis;
            }
        }
        t->text = shown;
        t->fontSize = size;
    }
}

// Decides by the AvatarSet value: 0 means no profile has been confirmed yet and opens the avatar
// picker, 1 shows the stored profile, and any other value leaves the panels alone.
void MainMenuHandler::showProfile() {
    const int avatar = store().getInt(GameConstants::AvatarSet, 0);
    if (avatar == 0) {
        setActive(avatarPanel, true);
        return;
    }
    if (avatar != 1) return;
    setActive(userDp, true);
    const std::string sprite = avatarSprite(storedAvatarIndex());
    const std::string name = storedName();
    if (GameObject* o = userDp.get())
        if (auto* img = o->getComponent<Image>()) img->sprite = sprite;
    if (GameObject* o = profileuserDp.get())
        if (auto* img = o->getComponent<Image>()) img->sprite = sprite;
    showName(name);
}

void MainMenuHandler::ChooseAvatar(int index) {
    clickSound();
    if (index < 0 || index >= static_cast<int>(Avators.size())) {
        Log::error("MainMenuHandler: ChooseAvatar(" + std::to_string(index) + ") has no picture");
        return;
    }
    setActive(selectedAvatarPanel, true);
    // The choice is stored straight away, but AvatarSet is not touched. If the menu closes before
    // UserDPShow, the picker opens again next time.
    store().setInt(GameConstants::avatarindex, index);
    if (Image* img = selectedAvatar.get()) {
        img->gameObject().setActive(true);
        img->sprite = Avators[index];
    }
}

void MainMenuHandler::AvatarNameField() {
    InputField* field = avatarnameField.get();
    if (!field) {
        Log::error("MainMenuHandler: no name field");
        return;
    }
    store().setString(GameConstants::avatarname, field->text());
}

// Confirms the profile: stores the typed name, closes the picker and shows avatar and name on the
// badge and the profile.
void MainMenuHandler::UserDPShow() {
    clickSound();
    // The name and the chosen flag land together.
    Store::Transaction save(store());
    // Comes before storedName below, which reads the name back from the store. The test avoids an
    // error line in a scene that has no name field.
    if (avatarnameField) AvatarNameField();
    setActive(selectedAvatarPanel, false);
    if (Image* img = selectedAvatar.get()) img->gameObject().setActive(false);
    setActive(avatarPanel, false);
    setActive(userDp, true);
    const std::string sprite = avatarSprite(storedAvatarIndex());
    const std::string name = storedName();
    if (GameObject* o = userDp.get())
        if (auto* img = o->getComponent<Image>()) img->sprite = sprite;
    if (GameObject* o = profileuserDp.get())
        if (auto* img = o->getComponent<Image>()) img->sprite = sprite;
    showName(name);
    // From now on showProfile shows the profile instead of opening the picker.
    store().setInt(GameConstants::AvatarSet, 1);
}

void MainMenuHandler::UserProfile() {
    clickSound();
    setActive(profile_panel, true);
    ProfileStats();
}

// Runs the profile bars up from empty to the fixed shares in kProfileFills. A list of the wrong
// length is reported but still used as far as it goes: with 3 bars the first three are filled, and
// entries past the fifth are ignored.
void MainMenuHandler::ProfileStats() {
    if (profileFiller.size() != 5)
        Log::error("MainMenuHandler: profile has " + std::to_string(profileFiller.size()) + " bars, not 5");
    Tweens& tw = engine().module<Tweens>();
    for (int i = 0; i < 5 && i < static_cast<int>(profileFiller.size()); ++i) {
        Image* bar = profileFiller[i].get();
        if (!bar) continue;
        // Reopening the panel within the second would leave the earlier tween writing to the same
        // bar, so it is ended before the bar is emptied.
        tw.killTweensOf(bar);
        bar->setFillAmount(0);
        tw.value<float>(
              this, bar, [bar] { return bar->fillAmount(); }, [bar](float v) { bar->setFillAmount(v); },
              kProfileFills[i], 1.0f)
            .from(0.0f);
    }
}

void MainMenuHandler::UserProfileBack() {
    clickSound();
    setActive(profile_panel, false);
}

}  // namespace sw::game
