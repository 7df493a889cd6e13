// TimeManagement: the bonus clock. One object that survives scene loads measures, once per run,
// how long ago the last daily bonus was claimed, and every second drives the menu's countdown
// labels and daily-reward button.
//
// Rules of use:
//  - Reach it through TimeManagement::instance (reads empty once its object is removed). The first
//    one created becomes instance and survives; a later one runs the time difference on itself
//    (which may store the new-day flag) and removes its own object.
//  - Times are local clock ticks of engine.clock() (100 ns since 0001-01-01); differences are
//    taken in local time, so a zone change between two launches moves the difference with it.
//  - Span components truncate toward zero and carry the span's sign (spanDays/Hours/...).
//  - Without a MainMenuHandler the countdown changes nothing on screen. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/engine/engine.h"

namespace sw::game {

namespace TimeSpan {
int64_t days(int64_t ticks);
int hours(int64_t ticks);    // -23..23
int minutes(int64_t ticks);  // -59..59
int seconds(int64_t ticks);  // -59..59
// "hh:mm:ss", each part at least two digits ("d2"); hours run past 24 rather than dropping whole
// days, and a span that is up (negative) shows as 00:00:00.
std::string countdownText(int64_t ticks);
}  // namespace TimeSpan

class TimeManagement : public Component {
    SW_COMPONENT(TimeManagement)
public:
    static inline Ref<TimeManagement> instance;

    int64_t bonusTimeDifference = 0;  // ticks: local now at creation minus the last claim
    int64_t bonusTime = 0;            // ticks left until the next bonus

    void GetTheTimeDifference();
    const std::string& countdown() const { return nextBonusTimer; }

    void awake() override;
    void update() override;
    void fields(FieldVisitor& f) override;

private:
    int64_t currentDate = 0;
    std::string nextBonusTimer;
    double timespent = 1;    // game time of the last countdown update
    bool counting_ = false;  // the last update had time left: its running out is the next day
};

// Creates the "TimeManagement" service object as a root of the scene being built.
GameObject* buildTimeManagement(Engine& engine);

}  // namespace sw::game
