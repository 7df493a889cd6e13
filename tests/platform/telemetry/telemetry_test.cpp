// The analytics SDK stand-in: when and where the readiness check answers, failure, unsubscribing
// with an answer in flight, shutdown with a check pending, and the event sink.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sqlite3.h>
#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/telemetry/telemetry.h"

using namespace sw;

namespace {

// Answer records what one readiness callback saw, and starts at values no successful answer would
// leave: zero calls, ok false, frame -1. As ok is false before an answer too, a test that expects
// failure has to check calls first. The callback writes through a reference, so an Answer must
// outlive the subscription that feeds it; the tests declare it first for that reason.
struct Answer {
    int calls = 0;
    bool ok = false;
    std::string error;
    int64_t frame = -1;
    bool onMainThread = false;
};

struct TelemetryTest : ::testing::Test {
    TelemetryTest() {
        Log::setEcho(false);
        Log::clear();
    }
    // Declaration order matters: sdk is fetched from e, so e must be built before it. The
    // constructor body runs after both, so Log::clear() also drops whatever their construction
    // logged.
    Engine e{EngineConfig{"", 1, false}};
    TelemetrySdk& sdk = e.module<TelemetrySdk>();
    std::thread::id mainId = std::this_thread::get_id();

    // The caller must keep the returned subscription, because destroying it cancels the callback.
    // The lambda captures the fixture and the Answer by reference and reads the frame count and
    // thread at the moment it runs, not when the check was asked for.
    TelemetrySdk::Subscription ask(Answer& a) {
        return sdk.initialize([this, &a](bool ok, std::string error) {
            ++a.calls;
            a.ok = ok;
            a.error = std::move(error);
            a.frame = e.time().frameCount;
            a.onMainThread = std::this_thread::get_id() == mainId;
        });
    }
};

// Resets a subscription from inside the Input phase: after the SDK has posted its answer, before
// the frame drains the queue, as a subscriber removed at that moment would.
struct Canceller : EngineModule {
    explicit Canceller(Engine&) {}
    // Not owned. While it is set, each Input phase resets it, so the subscription must stay alive
    // for as long as frames run.
    TelemetrySdk::Subscription* target = nullptr;
    void run(Phase p, const Time&) override {
        if (p == Phase::Input && target) target->reset();
    }
};

}  // namespace

TEST_F(TelemetryTest, ReadinessAnswersOnTheMainThreadInTheFrameTheDelayEnds) {
    Answer a;
    auto sub = ask(a);
    EXPECT_EQ(a.calls, 0) << "never answered inside initialize()";
    // Real time is 29/60 s after frame 29 and 30/60 = 0.5 s after frame 30.
    for (int i = 0; i < 29; ++i) e.frame();
    EXPECT_EQ(a.calls, 0);
    EXPECT_TRUE(sub.active());
    e.frame();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.frame, 30);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.error, "");
    EXPECT_TRUE(a.onMainThread);
    EXPECT_FALSE(sub.active());
    // Another 60 frames are a full second, twice the delay, so a repeated answer would have time
    // to show up.
    for (int i = 0; i < 60; ++i) e.frame();
    EXPECT_EQ(a.calls, 1) << "one answer per check";
}

TEST_F(TelemetryTest, DelayCountsFromTheCallInRunnerRealTime) {
    // After ten ordinary frames, two frames of 0.25 s add up to the 0.5 s delay, so the answer
    // comes in frame 12. A delay counted as 30 frames would not end before frame 40.
    for (int i = 0; i < 10; ++i) e.frame();
    Answer a;
    auto sub = ask(a);
    // Big frames: real time is what counts, not frame numbers.
    e.frame(0.25);
    EXPECT_EQ(a.calls, 0);
    e.frame(0.25);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.frame, 12);
}

TEST_F(TelemetryTest, FailNextCheckFailsOneCheckOnly) {
    Answer first, second;
    sdk.failNextCheck();
    auto s1 = ask(first);
    // 31 frames are about 0.517 s, one frame past the delay.
    for (int i = 0; i < 31; ++i) e.frame();
    ASSERT_EQ(first.calls, 1);
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(first.error, TelemetrySdk::kUnavailable);

    // Nothing is armed again here: the first check used up the failure, so this one succeeds.
    auto s2 = ask(second);
    for (int i = 0; i < 31; ++i) e.frame();
    ASSERT_EQ(second.calls, 1);
    EXPECT_TRUE(second.ok);
}

TEST_F(TelemetryTest, FailArmedWhileCheckIsPendingFailsIt) {
    Answer a;
    auto sub = ask(a);
    for (int i = 0; i < 10; ++i) e.frame();
    // The check has waited 10/60 s by now. The failure still reaches it, so the outcome is not
    // fixed when initialize() is called.
    sdk.failNextCheck();
    for (int i = 0; i < 30; ++i) e.frame();
    ASSERT_EQ(a.calls, 1);
    EXPECT_FALSE(a.ok);
}

// Three ways to let go of a subscription: destroyed at once, reset while pending, and moved. Only
// the moved one may still answer.
TEST_F(TelemetryTest, UnsubscribedCallbackNeverRuns) {
    Answer dropped, reset, moved;
    {
        auto sub = ask(dropped);  // destroyed at once
    }
    auto s1 = ask(reset);
    auto s2 = ask(moved);
    for (int i = 0; i < 5; ++i) e.frame();
    s1.reset();
    TelemetrySdk::Subscription keeper = std::move(s2);
    EXPECT_FALSE(s2.active());
    EXPECT_TRUE(keeper.active());
    // The destroyed and the reset check have left the count at once, without waiting for their
    // delay to end; the one left belongs to keeper.
    EXPECT_EQ(sdk.pendingChecks(), 1);
    for (int i = 0; i < 40; ++i) e.frame();
    EXPECT_EQ(dropped.calls, 0);
    EXPECT_EQ(reset.calls, 0);
    EXPECT_EQ(moved.calls, 1) << "a moved subscription keeps its callback";
}

TEST_F(TelemetryTest, AnswerPostedThenCancelledBeforeTheQueueRuns) {
    // The Canceller is created after the SDK, so in the answering frame the SDK posts first and
    // the reset happens with the answer already in the queue.
    Answer a;
    auto sub = ask(a);
    for (int i = 0; i < 29; ++i) e.frame();
    // Set only after frame 29, so the reset falls in frame 30, where the answer is due. Set
    // earlier, it would cancel a check that is still waiting and never reach the case of a queued
    // answer.
    e.module<Canceller>().target = &sub;
    e.frame();
    EXPECT_EQ(a.calls, 0);
}

// The first check starts before any frame and answers in frame 30; the second starts after frame 6
// and answers in frame 36. Waits run side by side, not one after the other.
TEST_F(TelemetryTest, SeveralChecksAnswerInOrderEachAfterItsOwnDelay) {
    std::vector<int64_t> frames;
    auto cb = [&](bool, std::string) { frames.push_back(e.time().frameCount); };
    auto s1 = sdk.initialize(cb);
    for (int i = 0; i < 6; ++i) e.frame();
    auto s2 = sdk.initialize(cb);
    for (int i = 0; i < 60; ++i) e.frame();
    EXPECT_EQ(frames, (std::vector<int64_t>{30, 36}));
}

TEST(TelemetryShutdown, EngineGoesWithACheckPendingAndWorkerJoins) {
    Log::setEcho(false);
    bool called = false;
    // Declared outside the engine's block so that it is destroyed after the SDK it came from. Ten
    // frames are a third of the delay, so the check is still pending when the engine goes.
    TelemetrySdk::Subscription outlives;
    {
        Engine e{EngineConfig{"", 1, false}};
        outlives = e.module<TelemetrySdk>().initialize([&](bool, std::string) { called = true; });
        for (int i = 0; i < 10; ++i) e.frame();
    }
    EXPECT_FALSE(called);
    EXPECT_FALSE(outlives.active());
    outlives.reset();  // the SDK is gone: nothing to do, nothing to crash
}

TEST_F(TelemetryTest, EventsKeptInOrderWithNamesVerbatim) {
    // The quote and semicolons would break a statement built by pasting names into SQL, and the
    // non-ASCII name would show any change of encoding.
    const std::vector<std::string> names = {"Road_Construction_Mode_Selected", "Road_Contruction_Level_Selected_3",
                                            "it's'); DROP TABLE events;--", "", "Größe_✓"};
    for (auto& n : names) sdk.logEvent(n);
    EXPECT_EQ(sdk.events(), names);
}

TEST(TelemetryStore, EventsGoToTheDataDirAndEachRunShowsItsOwn) {
    Log::setEcho(false);
    // The process id keeps test processes running side by side out of each other's folder;
    // remove_all clears what an earlier process with the same id may have left.
    auto dir = std::filesystem::temp_directory_path() / ("sw_telemetry_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        Engine e{EngineConfig{dir.string(), 1, false}};
        e.module<TelemetrySdk>().logEvent("first_run_a");
        e.module<TelemetrySdk>().logEvent("first_run_b");
        EXPECT_EQ(e.module<TelemetrySdk>().events(), (std::vector<std::string>{"first_run_a", "first_run_b"}));
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "telemetry.db"));
    {
        Engine e{EngineConfig{dir.string(), 1, false}};
        e.module<TelemetrySdk>().logEvent("second_run");
        // The first run's file is still in the folder, yet events() lists only what this engine
        // logged.
        EXPECT_EQ(e.module<TelemetrySdk>().events(), (std::vector<std::string>{"second_run"}));
    }
    std::filesystem::remove_all(dir);
}

// The worker writes the file: a run that logs and ends at once still leaves every event there,
// in order, and events() never misses one the worker has not written yet.
TEST(TelemetryStore, EventsLoggedJustBeforeTheEndAreAllInTheFileInOrder) {
    Log::setEcho(false);
    auto dir = std::filesystem::temp_directory_path() / ("sw_telemetry_end_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::vector<std::string> names;
    {
        Engine e{EngineConfig{dir.string(), 1, false}};
        for (int i = 0; i < 300; ++i) {
            names.push_back("event_" + std::to_string(i));
            e.module<TelemetrySdk>().logEvent(names.back());
            // Events 0 to 150 make 151, asked for in the middle of the burst while the worker may
            // still be behind.
            if (i == 150) { EXPECT_EQ(e.module<TelemetrySdk>().events().size(), 151u); }
        }
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "telemetry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Ordering by rowid gives insertion order; sorting by name would put event_10 before event_2.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM events ORDER BY rowid", -1, &st, nullptr), SQLITE_OK);
    std::vector<std::string> stored;
    while (sqlite3_step(st) == SQLITE_ROW)
        stored.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The statement must be finalized first, or sqlite3_close() returns SQLITE_BUSY and leaves the
    // connection open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(stored, names);
    std::filesystem::remove_all(dir);
}

TEST(TelemetryStore, ADamagedEventFileIsSetAsideOnceAndANewLogStarts) {
    // Must live for the whole test: the damaged files provoke error lines, and the strict log
    // fails a test for any it has not declared.
    const Log::Expected provoked({"could not be used", "is damaged (file is not a database)", "is damaged (not a file)",
                                  "is damaged (the events table is of another shape)"});
    namespace fs = std::filesystem;
    Log::setEcho(false);
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& file);
    };
    // Each entry spoils the path where the event file belongs, before an engine starts. The last
    // one leaves that path alone and blocks the -shm file beside it, which SQLite uses in WAL
    // mode.
    const Case cases[] = {
        {"random bytes", [](const fs::path& f) { std::ofstream(f) << std::string(5000, 'x') << "\x01\x02junk"; }},
        {"a folder in its place", [](const fs::path& f) { fs::create_directories(f / "inner"); }},
        {"a table of another shape",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             // Table and column names match, so reading works, but the CHECK refuses names of
             // three or more characters: "run_0" has five and could not be inserted.
             sqlite3_exec(db, "CREATE TABLE events(name TEXT CHECK(length(name) < 3))", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"shared-memory file is a folder", [](const fs::path& f) { fs::create_directory(f.string() + "-shm"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fs::temp_directory_path() / ("sw_telemetry_bad_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.spoil(dir / "telemetry.db");
        // Run 0 meets the damage and run 1 opens what run 0 left behind. The log is cleared for
        // each run, so the counts below belong to that run alone.
        for (int run = 0; run < 2; ++run) {
            Log::clear();
            Engine e{EngineConfig{dir.string(), 1, false}};
            e.module<TelemetrySdk>().logEvent("run_" + std::to_string(run));
            EXPECT_EQ(e.module<TelemetrySdk>().events(), std::vector<std::string>{"run_" + std::to_string(run)});
            // One line the first time, none after: the new log is sound.
            EXPECT_EQ(Log::count("telemetry", true), run == 0 ? 1 : 0);
            EXPECT_EQ(Log::count("in memory", true), 0);
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "telemetry.db").c_str(), &db), SQLITE_OK);
        // sqlite3_open() would create a missing file, so its success proves little; this query
        // fails unless a readable events table exists.
        EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM events", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        int kept = 0;
        for (auto& f : fs::directory_iterator(dir)) {
            const std::string n = f.path().filename().string();
            // Adds one for each entry carrying either marker, so a case may set aside more than
            // one file.
            kept += n.find(".corrupt-") != std::string::npos || n.find(".unusable-") != std::string::npos;
        }
        EXPECT_GE(kept, 1);  // what was there is never deleted
        fs::remove_all(dir);
    }
}
