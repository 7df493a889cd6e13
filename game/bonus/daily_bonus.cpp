/*
 * Decides whether a daily reward is due, shows it and pays it. A delayed check reads the stored
 * flag and claim time and picks an entry, which then waits until the player has an avatar before
 * the panel opens. Claiming pays the entry and stores the next index and the claim time, which the
 * following check reads. currentBonus carries the choice from the check to the panel, and the flag
 * must be 1 for a check to offer anything.
 */
#include "game/bonus/daily_bonus.h"

#include "game/audio/sound_manager.h"
#include "game/bonus/time_management.h"
#include "game/core/game_constants.h"
#include "game/effects/particle_burst.h"
#include "game/menu/main_menu_handler.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {
void clickSound() {
    if (SoundManager_Script* s = SoundManager_Script::instance.get()) s->buttonClickSound();
}
}  // namespace

// The amounts are gathered into a local copy, so a visitor that changes them leaves dailyBonuses
// as it was.
void DailyBonus::fields(FieldVisitor& f) {
    f("dailyBonusUIObject", dailyBonusUIObject);
    f("givebonuscheck", givebonuscheck);
    f("currentBonus", currentBonus);
    std::vector<int> amounts;
    for (auto& b : dailyBonuses) amounts.push_back(b.integer);
    f("amounts", amounts);
}

void DailyBonus::onEnable() {
    givebonuscheck = true;
    startRoutine(StartTheProcess(1.0f));
}

// The flag is set before the check starts, because StartTheProcess gives up unless it reads 1, and
// GiveBonus leaves it at 0.
void DailyBonus::EnableRewardPanel() {
    clickSound();
    GameConstants::SetDailyBonusDontShowAgain(1);
    startRoutine(StartTheProcess(0.1f));
}

Routine DailyBonus::StartTheProcess(float time) {
    co_await Wait::seconds(time);
    if (GameConstants::GetDailyBonusDontShowAgain() != 1) co_return;
    // No claim time means a first claim or a streak just reset: both start at entry 0.
    if (!engine().store().has(GameConstants::DAILY_BONUS_LAST_TIME)) {
        SetupBonus(0);
        co_return;
    }
    TimeManagement* tm = TimeManagement::instance.get();
    if (!tm) {
        Log::error("DailyBonus: no TimeManagement; no offer");
        co_return;
    }
    // One day since the claim continues the streak at the stored number, two or more restart it,
    // and zero offers nothing.
    const int64_t d = TimeSpan::days(tm->bonusTimeDifference);
    if (d == 1) SetupBonus(GameConstants::GetDailyBonusNumber());
    else if (d >= 2) ResetDailyBonus();
}

// Removing the claim time sends the restarted check down its first-claim branch. Were the key
// kept, the check would find the same gap of days and reset again.
void DailyBonus::ResetDailyBonus() {
    Store::Transaction save(engine().store());
    GameConstants::SetDailyBonusNumber(0);
    engine().store().deleteKey(GameConstants::DAILY_BONUS_LAST_TIME);
    startRoutine(StartTheProcess(1.0f));
}

void DailyBonus::SetupBonus(int n) {
    if (n < 0 || n >= static_cast<int>(dailyBonuses.size())) {
        Log::error("DailyBonus: stored bonus number " + std::to_string(n) + " is outside the table; entry 0 offered");
        n = 0;
    }
    // Set before the routine starts, since ArrangeCurrentBonus reads it once the wait is over.
    currentBonus = n;
    // One offer waits at a time: the latest decision wins.
    stopRoutine(delayed_);
    delayed_ = startRoutine(DelayedDailyBonus());
}

Routine DailyBonus::DelayedDailyBonus() {
    co_await Wait::until([this] { return engine().store().getInt(GameConstants::AvatarSet, 0) == 1; });
    Log::info("Delayed Bonus");
    if (GameObject* panel = dailyBonusUIObject.get()) panel->setActive(true);
    ArrangeCurrentBonus();
}

void DailyBonus::ArrangeCurrentBonus() {
    Tweens& tweens = engine().module<Tweens>();
    for (int i = 0; i < static_cast<int>(dailyBonuses.size()); ++i) {
        Button* b = dailyBonuses[i].bonusButton.get();
        if (!b) {
            Log::error("DailyBonus: entry " + std::to_string(i) + " has no button");
            continue;
        }
        GameObject& obj = b->gameObject();
        // The old pulse has to end before the scale is reset, or it would go on overwriting it.
        tweens.killTweensOf(&obj);
        obj.setLocalScale({1, 1, 1});
        const bool on = i == currentBonus;
        b->interactable = on;
        const Color c = on ? Color(1, 1, 1, 1) : Color(1, 1, 1, 0.67f);
        for (Image* img : obj.getComponentsInChildren<Image>(true)) img->color = c;
        // This pulse between 1 and 1.1 loops without end, so GiveBonus has to kill it.
        if (on) tweens.scale(this, &obj, 1.1f, 1.0f).setLoops(-1, LoopType::Yoyo).setRealTime();
    }
}

void DailyBonus::GiveBonus(int bonusID) {
    if (bonusID < 0 || bonusID >= static_cast<int>(dailyBonuses.size())) {
        Log::error("DailyBonus: GiveBonus(" + std::to_string(bonusID) + ") is outside the table");
        return;
    }
    givebonuscheck = true;
    clickSound();
    // The menu may be absent: its display steps are then skipped, while the payment and the stored
    // streak go ahead.
    MainMenuHandler* menu = MainMenuHandler::instance.get();
    if (menu) {
        if (GameObject* btn = menu->dailyrewardbtn.get())
            if (Button* b = btn->getComponent<Button>()) b->interactable = false;
        if (!menu->remainingTimeText.empty())
            if (Text* t = menu->remainingTimeText[0].get())
                if (GameObject* group = t->gameObject().parent()) group->setActive(true);
    }
    const Bonus& bonus = dailyBonuses[bonusID];
    Store& store = engine().store();
    // Coins, the next index and the claim time are one commit: a kill between them must not leave
    // a paid bonus claimable again.
    Store::Transaction save(store);
    const std::string coinKey(StoredKeys::Coin);
    if (bonus.bonusType == BonusType::Coins) {
        // The balance comes from the store, not from GameConstants::coin. The old value and the
        // new total are both in place before UpdateCoin runs.
        const int32_t before = store.getInt(coinKey, StoredDefaults::Coin);
        GameConstants::oldCoinValue = before;
        store.setInt(coinKey, GameConstants::saturatingAdd(before, bonus.integer));
        GameConstants::coin = store.getInt(coinKey, 1);
        if (menu) menu->UpdateCoin();
    }
    if (menu)
        if (GameObject* p = menu->bonusparticles.get()) {
            // The celebration bursts from the card that was claimed.
            if (Button* b = bonus.bonusButton.get())
                if (auto* rt = b->getComponent<RectTransform>())
                    if (auto* burst = p->getComponent<ParticleBurst>()) burst->setOrigin(rt->worldPivot());
            // Without a button or its RectTransform, the burst keeps the origin it had.
            p->setActive(true);
        }
    // Killing the pulse alone could leave the card stuck at a size such as 1.06, hence the reset
    // to 1.
    if (Button* b = bonus.bonusButton.get()) {
        b->interactable = false;
        engine().module<Tweens>().killTweensOf(&b->gameObject());
        b->gameObject().setLocalScale({1, 1, 1});
    }
    if (SoundManager_Script* s = SoundManager_Script::instance.get()) s->CelebrationOfModeFunction();
    GameConstants::SetDailyBonusDontShowAgain(0);
    GameConstants::SetDailyBonusLastTime(GameConstants::nowDateValue(engine().clock()));
    // After the last entry the streak starts again at entry 0 on the next day. The claim time is
    // kept: without it no later launch could tell that a day has passed, and no bonus would ever
    // be offered again.
    const bool last = bonusID + 1 >= static_cast<int>(dailyBonuses.size());
    // With seven entries, claiming entry 2 stores 3 and claiming entry 6 stores 0.
    GameConstants::SetDailyBonusNumber(last ? 0 : bonusID + 1);
    save.commit();
    if (GameObject* panel = dailyBonusUIObject.get()) panel->setActive(false);
    // A hide timer left from an earlier claim would cut the new burst short: after a claim two
    // seconds later, it would fire one second in.
    stopRoutine(particles_);
    particles_ = startRoutine(DelayedCPCard());
}

// The menu is looked up after the wait, as it may have gone during those three seconds.
Routine DailyBonus::DelayedCPCard() {
    co_await Wait::realSeconds(3.0);
    if (MainMenuHandler* menu = MainMenuHandler::instance.get())
        if (GameObject* p = menu->bonusparticles.get()) p->setActive(false);
}

}  // namespace sw::game
