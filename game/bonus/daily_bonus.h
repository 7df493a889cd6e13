// DailyBonus: the once-a-day streak of the main menu. It decides whether an entry is on offer
// (from the stored flag, number and last-claim time, and the single TimeManagement's difference),
// shows the bonus panel once the player has a profile, and pays the claimed entry.
//
// Rules of use:
//  - Put it on an always-active object of its own, not on the panel it shows and hides.
//  - The entries are set up with the scene in day order; GiveBonus(i) is bound to entry i's button.
//  - One offer waits at a time: a new offer replaces the waiting one, and arranging the entries
//    first stops every pulse and puts every button back to scale 1.
//  - Coins are added to the stored "Coin" as it is at the claim (64-bit, saturating).
//  - It reaches the menu through MainMenuHandler::instance and skips what is missing. Main thread.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/tween.h"

namespace sw {
class Button;
}

namespace sw::game {

class DailyBonus : public Component {
    SW_COMPONENT(DailyBonus)
public:
    enum class BonusType { Coins = 0, Level = 1, Car = 2 };
    struct Bonus {
        BonusType bonusType = BonusType::Coins;
        int32_t integer = 0;
        Ref<Button> bonusButton;
    };

    Ref<GameObject> dailyBonusUIObject;
    std::vector<Bonus> dailyBonuses;
    bool givebonuscheck = true;

    void EnableRewardPanel();
    void GiveBonus(int bonusID);
    void CloseBonus() { givebonuscheck = false; }
    void UnlockLevel(int) {}
    void UnlockCarReward() {}

    int offered() const { return currentBonus; }
    bool offerWaiting() const { return routineRunning(delayed_); }

    void onEnable() override;
    void fields(FieldVisitor& f) override;

private:
    Routine StartTheProcess(float time);
    void ResetDailyBonus();
    void SetupBonus(int n);
    Routine DelayedDailyBonus();
    void ArrangeCurrentBonus();
    Routine DelayedCPCard();

    int currentBonus = 0;
    RoutineHandle delayed_;
    RoutineHandle particles_;
};

}  // namespace sw::game
