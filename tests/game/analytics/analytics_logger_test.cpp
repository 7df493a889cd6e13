// The analytics logger: events dropped before readiness and kept after, the failure line,
// duplicates, a logger removed before the answer, and the event names.
#include <gtest/gtest.h>

#include "game/analytics/analytics_events.h"
#include "game/analytics/analytics_logger.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"
#include "platform/telemetry/telemetry.h"

using namespace sw;
using namespace sw::game;

namespace {

// Log and AnalyticsLogger::Instance are static and outlive one test's engine, so the constructor
// empties both. Its body runs after the member e is built, so lines logged while the engine starts
// are cleared too.
struct AnalyticsTest : ::testing::Test {
    AnalyticsTest() {
        Log::setEcho(false);
        Log::clear();
        AnalyticsLogger::Instance.reset();
    }
    Engine e{EngineConfig{"", 1, false}};
    TelemetrySdk& sdk() { return e.module<TelemetrySdk>(); }

    AnalyticsLogger* build() { return buildAnalyticsLogger(e)->getComponent<AnalyticsLogger>(); }
    // Frames until the check has answered (well past its delay).
    void runPastReadiness() {
        // Turns the delay in seconds into frames of 1/60 s. The 30 extra frames, half a second,
        // cover the fraction lost in the cast.
        const int frames = static_cast<int>(TelemetrySdk::kReadinessDelay * 60.0) + 30;
        for (int i = 0; i < frames; ++i) e.frame(1.0 / 60.0);
    }
};

}  // namespace

TEST_F(AnalyticsTest, EventsBeforeReadinessAreDroppedAndLaterOnesKept) {
    // Starts from a rate other than 60, so the check after build() cannot pass on a value that was
    // already there.
    e.device().setTargetFrameRate(30);
    AnalyticsLogger* logger = build();
    EXPECT_EQ(e.device().targetFrameRate(), 60) << "set when the logger is enabled";
    ASSERT_EQ(AnalyticsLogger::Instance.get(), logger);
    // The status while waiting is the same one a failed check leaves, so analyticsInitialized is
    // needed to tell success from the rest.
    EXPECT_EQ(logger->dependencyStatus, TelemetrySdk::kUnavailable);
    logger->LogEvent("Road_Construction_Mode_Selected");
    e.frame(1.0 / 60.0);
    logger->LogEvent("Road_Contruction_Level_Selected_1");
    runPastReadiness();
    ASSERT_TRUE(logger->analyticsInitialized);
    EXPECT_EQ(logger->dependencyStatus, AnalyticsLogger::kAvailable);
    logger->LogEvent("Road_Construction_Level_Started_3");
    logger->LogEvent("Road_Construction_Level_Completed_3");
    // Compares the whole list in order, which also shows that the two early events were not queued
    // and sent once the check answered.
    EXPECT_EQ(sdk().events(),
              (std::vector<std::string>{"Road_Construction_Level_Started_3", "Road_Construction_Level_Completed_3"}));
    EXPECT_EQ(Log::count("Road_Construction_Level_Started_3"), 1);
    EXPECT_EQ(Log::count("Road_Construction_Mode_Selected"), 0) << "a dropped event leaves no line";
    EXPECT_EQ(Log::count("", true), 0);
}

TEST_F(AnalyticsTest, FailedCheckWritesOneErrorLineAndDropsEverything) {
    const Log::Expected provoked("Could not resolve all analytics dependencies: UnavailableOther");
    // Set before build(), so that the logger's own check is the one that fails.
    sdk().failNextCheck();
    AnalyticsLogger* logger = build();
    runPastReadiness();
    EXPECT_FALSE(logger->analyticsInitialized);
    EXPECT_EQ(logger->dependencyStatus, TelemetrySdk::kUnavailable);
    EXPECT_EQ(Log::count("Could not resolve all analytics dependencies: UnavailableOther", true), 1);
    logger->LogEvent("House_Construction_Level_Started_1");
    // A second full wait gives a late delivery or a repeated error line time to show up.
    runPastReadiness();
    EXPECT_TRUE(sdk().events().empty());
    EXPECT_EQ(Log::count("", true), 1);
}

TEST_F(AnalyticsTest, DuplicateRemovesItselfWithoutACheckAndEventsGoToTheFirst) {
    AnalyticsLogger* first = build();
    e.frame(1.0 / 60.0);
    // Held in a Ref because the object is about to be destroyed. The Ref then tests false, where a
    // raw pointer would dangle.
    Ref<AnalyticsLogger> second(build());
    EXPECT_EQ(AnalyticsLogger::Instance.get(), first);
    EXPECT_EQ(sdk().pendingChecks(), 1) << "the duplicate asks for no check of its own";
    e.frame(1.0 / 60.0);
    EXPECT_FALSE(second);
    runPastReadiness();
    ASSERT_TRUE(first->analyticsInitialized);
    AnalyticsLogger::Instance->LogEvent("Tunnel_Consturction_Mode_Selected");
    EXPECT_EQ(sdk().events(), (std::vector<std::string>{"Tunnel_Consturction_Mode_Selected"}));
}

TEST_F(AnalyticsTest, LoggerRemovedBeforeTheAnswerIsNeverCalled) {
    sdk().failNextCheck();  // an answer that reached the logger would write its error line
    buildAnalyticsLogger(e);
    // One frame leaves the check pending, as in the duplicate test, so the destroy falls between
    // question and answer.
    e.frame(1.0 / 60.0);
    e.destroy(AnalyticsLogger::Instance->ownerObject());
    e.frame(1.0 / 60.0);
    EXPECT_FALSE(AnalyticsLogger::Instance);
    // Runs beyond the moment the answer was due, with the logger already gone.
    runPastReadiness();
    EXPECT_EQ(Log::count("", true), 0);
}

TEST_F(AnalyticsTest, EventNamesPerModeWithLevelNumberAppended) {
    using namespace AnalyticsEvents;
    // One row per mode. Spelling differs between the names and is compared letter for letter, so a
    // change here must match the event functions.
    struct Case {
        int mode;
        const char* selectedMode;
        const char* selectedLevel;
        const char* started;
        const char* completed;
    };
    const Case cases[] = {
        {0, "Road_Construction_Mode_Selected", "Road_Contruction_Level_Selected_3", "Road_Construction_Level_Started_3",
         "Road_Construction_Level_Completed_3"},
        {1, "Tunnel_Consturction_Mode_Selected", "Tunnel_Contruction_Level_Selected_3",
         "Tunnel_Construction_Level_Started_3", "Tunnel_Construction_Level_Completed_3"},
        {2, "House_Consturction_Mode_Selected", "House_Contruction_Level_Selected_3",
         "House_Construction_Level_Started_3", "House_Construction_Level_Completed_3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modeSelected(c.mode), c.selectedMode);
        // Levels are passed counted from 0 and named from 1: index 2 gives the suffix _3.
        EXPECT_EQ(levelSelected(c.mode, 2), c.selectedLevel);
        EXPECT_EQ(levelStarted(c.mode, 2), c.started);
        EXPECT_EQ(levelCompleted(c.mode, 2), c.completed);
    }
    // The nearest values outside modes 0 to 2. Each function must return something that tests
    // false instead of a name.
    for (int bad : {-1, 3}) {
        EXPECT_FALSE(modeSelected(bad));
        EXPECT_FALSE(levelSelected(bad, 0));
        EXPECT_FALSE(levelStarted(bad, 0));
        EXPECT_FALSE(levelCompleted(bad, 0));
    }
    EXPECT_EQ(levelStarted(0, 0), "Road_Construction_Level_Started_1");
    // 2147483647 is the largest 32-bit int, so adding 1 must happen in a wider type to give
    // 2147483648 without overflow.
    EXPECT_EQ(levelCompleted(1, 2147483647), "Tunnel_Construction_Level_Completed_2147483648");
}
