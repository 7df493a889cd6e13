#include "game/bonus/time_management.h"

#include <cstdlib>

#include "game/bonus/daily_bonus.h"
#include "game/core/game_constants.h"
#include "game/menu/main_menu_handler.h"
#include "platform/engine/clock.h"
#include "platform/engine/ui.h"

namespace sw::game {

namespace TimeSpan {
int64_t days(int64_t t) { return t / kTicksPerDay; }
int hours(int64_t t) { return static_cast<int>((t / kTicksPerHour) % 24); }
int minutes(int64_t t) { return static_cast<int>((t / kTicksPerMinute) % 60); }
int seconds(int64_t t) { return static_cast<int>((t / kTicksPerSecond) % 60); }

std::string countdownText(int64_t t) {
    // Time that is up shows as nothing left, never as a negative field; hours count on past 24
    // so a wait longer than a day (a claim time ahead of the clock) is not shown shorter than it is.
    if (t < 0) t = 0;
    auto d2 = [](int64_t v) {
        std::string s = std::to_string(v);
        if (s.size() < 2) s.insert(0, "0");
        return s;
    };
    return d2(t / kTicksPerHour) + ":" + d2(minutes(t)) + ":" + d2(seconds(t));
}
}  // namespace TimeSpan

void TimeManagement::fields(FieldVisitor& f) {
    f("bonusTimeDifference", bonusTimeDifference);
    f("bonusTime", bonusTime);
    f("currentDate", currentDate);
    f("nextBonusTimer", nextBonusTimer);
    f("timespent", timespent);
}

void TimeManagement::awake() {
    if (!instance) {
        instance = this;
        engine().dontDestroyOnLoad(&gameObject());
    } else if (instance.get() != this) {
        engine().destroy(&gameObject());
    }
    GetTheTimeDifference();
}

void TimeManagement::GetTheTimeDifference() {
    Clock& clock = engine().clock();
    currentDate = clock.localNowTicks();
    const int64_t last = GameConstants::ReadDailyBonusLastTimeLocal().value_or(currentDate);
    bonusTimeDifference = currentDate - last;
    if (TimeSpan::days(bonusTimeDifference) >= 1) GameConstants::SetDailyBonusDontShowAgain(1);
}

void TimeManagement::update() {
    // A duplicate on its way out leaves the screen to the single one.
    if (instance.get() != this) return;
    const double now = engine().time().time;
    if (now - timespent < 1.0) return;
    MainMenuHandler* menu = MainMenuHandler::instance.get();
    DailyBonus* bonus = menu ? menu->dbonus.get() : nullptr;
    const bool check = bonus ? bonus->givebonuscheck : true;
    Button* rewardBtn = menu && menu->dailyrewardbtn ? menu->dailyrewardbtn->getComponent<Button>() : nullptr;
    GameObject* group = nullptr;
    if (menu && !menu->remainingTimeText.empty())
        if (Text* t0 = menu->remainingTimeText[0].get()) group = t0->gameObject().parent();

    // The time left is worked out afresh every second from the stored claim time: once it was up
    // it used to stay up, so a claim later in the run showed 00:00:00 and the next day never came.
    {
        const int64_t localNow = engine().clock().localNowTicks();
        // A missing claim reads as "now", taken a moment before the "now" it is compared with, so
        // the countdown waits just under a day instead of showing a full day as 00:00:00.
        const int64_t last = GameConstants::ReadDailyBonusLastTimeLocal().value_or(localNow - 1);
        bonusTime = last + kTicksPerDay - localNow;
        nextBonusTimer = TimeSpan::countdownText(bonusTime);
        timespent = now;
    }
    if (TimeSpan::seconds(bonusTime) >= 0) {
        counting_ = true;
        if (!menu) return;
        if (rewardBtn) rewardBtn->interactable = !check;
        if (group) group->setActive(check);
        for (auto& label : menu->remainingTimeText)
            if (Text* t = label.get()) t->text = nextBonusTimer;
        return;
    }
    // The wait ran out while the menu is open: the day's bonus is there to claim, as it is when it
    // is closed unclaimed.
    if (counting_ && bonus && check) bonus->CloseBonus();
    counting_ = false;
    const bool waiting = bonus ? bonus->givebonuscheck : true;
    if (!menu) return;
    if (waiting) {
        if (rewardBtn) rewardBtn->interactable = false;
        if (group) group->setActive(true);
        for (auto& label : menu->remainingTimeText)
            if (Text* t = label.get()) t->text = nextBonusTimer;
    } else {
        if (rewardBtn) rewardBtn->interactable = true;
        for (auto& label : menu->remainingTimeText) {
            if (Text* t = label.get()) {
                t->text.clear();
                if (GameObject* p = t->gameObject().parent()) p->setActive(false);
            }
        }
    }
}

GameObject* buildTimeManagement(Engine& engine) {
    GameObject* obj = engine.createObject("TimeManagement");
    obj->addComponent<TimeManagement>();
    return obj;
}

}  // namespace sw::game
