// Wall clock: calendar arithmetic over years 1..9999, text form, zone rules (daylight saving, southern
// hemisphere, instants past the zone file's listed transitions), set and advance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>

#include "platform/engine/clock.h"
#include "platform/engine/log.h"

using namespace sw;

namespace {

// Checks calendar arithmetic, the text form of dates and the Clock built on both. Instants are
// tick counts from the start of year 1, and nearly all tests write them as text through this
// helper, which reports a bad text as a failure and goes on with 0. Calendar tests call the free
// functions directly; Clock tests set a zone, then compare offsets, local readings and the effect
// of advancing with known values or with the C library. Tests that depend on TZ change it through
// ScopedEnv, which has to be created before the Clock that reads it.
int64_t at(const char* text) {
    auto t = parseDateTime(text);
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(0);
}

// Sets an environment variable for one scope and puts the old value back.
struct ScopedEnv {
    // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
    const char* name;
    // Empty means the variable was not set, which the destructor restores by unsetting it. The
    // value is held as a copy because setenv() may invalidate the pointer that getenv() returned.
    std::optional<std::string> old;
    ScopedEnv(const char* n, const char* value) : name(n) {
        if (const char* v = std::getenv(n)) old = v;
        if (value) setenv(n, value, 1);
        else unsetenv(n);
        // Makes the C library read TZ again, since localtime_r() is not required to do so by
        // itself.
        tzset();
    }
    ~ScopedEnv() {
        if (old) setenv(name, old->c_str(), 1);
        else unsetenv(name);
        tzset();
    }
};

struct ClockTest : ::testing::Test {
    // Several tests expect an exact number of error lines, so each one starts with an empty log.
    ClockTest() {
        Log::setEcho(false);
        Log::clear();
    }
};

}  // namespace

TEST(Calendar, EndsOfTheRangeAndKnownDays) {
    EXPECT_EQ(daysFromCivil(1, 1, 1), 0);
    // Day numbers start at 0, so the range holds 3652059 days and the last one is 3652058.
    EXPECT_EQ(daysFromCivil(9999, 12, 31), 3652058);
    EXPECT_EQ(daysFromCivil(1970, 1, 1) * kTicksPerDay, kUnixEpochTicks);
    // The last valid tick is the final one within 23:59:59, so kMaxDateTicks itself still belongs
    // to the range.
    EXPECT_EQ(ticksFromCivil(9999, 12, 31, 23, 59, 59).value() + kTicksPerSecond - 1, kMaxDateTicks);

    const CivilDateTime first = civilFromTicks(0);
    EXPECT_EQ(first.year, 1);
    EXPECT_EQ(first.month, 1);
    EXPECT_EQ(first.day, 1);
    EXPECT_EQ(first.dayOfWeek, 1);  // a Monday
    const CivilDateTime last = civilFromTicks(kMaxDateTicks);
    EXPECT_EQ(last.year, 9999);
    EXPECT_EQ(last.month, 12);
    EXPECT_EQ(last.day, 31);
    EXPECT_EQ(last.hour, 23);
    EXPECT_EQ(last.minute, 59);
    EXPECT_EQ(last.second, 59);
    EXPECT_EQ(last.subTicks, kTicksPerSecond - 1);
    EXPECT_EQ(last.dayNumber, 3652058);
    // Weekdays count from Sunday = 0. Day 0 is a Monday, and 3652058 leaves 4 when divided by 7,
    // which leads to Friday = 5.
    EXPECT_EQ(last.dayOfWeek, 5);                                       // a Friday
    EXPECT_EQ(civilFromTicks(at("2026-03-29T00:00:00")).dayOfWeek, 0);  // a Sunday

    // Leap years by the Gregorian rule, proleptically.
    EXPECT_TRUE(ticksFromCivil(2000, 2, 29));
    EXPECT_TRUE(ticksFromCivil(2024, 2, 29));
    EXPECT_TRUE(ticksFromCivil(4, 2, 29));
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 has one.
    EXPECT_FALSE(ticksFromCivil(1900, 2, 29));
    EXPECT_FALSE(ticksFromCivil(2023, 2, 29));
    EXPECT_FALSE(ticksFromCivil(0, 12, 31));
    EXPECT_FALSE(ticksFromCivil(10000, 1, 1));
}

TEST(Calendar, EveryDayOfTheRangeRoundTrips) {
    int64_t y = 0;
    int m = 0, d = 0;
    int64_t prevY = 1;
    // Starting at day 0 of January lets the very first date, 1 January of year 1, pass as the next
    // day without a special case.
    int prevM = 1, prevD = 0;
    for (int64_t days = 0; days <= 3652058; ++days) {
        civilFromDays(days, y, m, d);
        // A round trip alone would pass if both functions shared the same mistake, so the dates
        // are also required to follow one another. The asserts end the test at the first wrong day
        // instead of reporting millions.
        ASSERT_EQ(daysFromCivil(y, m, d), days);
        // Consecutive days: the next day of the month, or the first of the next month.
        const bool next = (y == prevY && m == prevM && d == prevD + 1) ||
                          (d == 1 && ((y == prevY && m == prevM + 1) || (y == prevY + 1 && m == 1 && prevM == 12)));
        ASSERT_TRUE(next) << y << "-" << m << "-" << d;
        prevY = y;
        prevM = m;
        prevD = d;
    }
}

TEST(Calendar, TextFormTable) {
    for (const char* ok :
         {"0001-01-01T00:00:00", "9999-12-31T23:59:59", "2026-03-29T01:59:59", "2000-02-29T12:00:00"}) {
        auto t = parseDateTime(ok);
        ASSERT_TRUE(t) << ok;
        EXPECT_EQ(formatDateTime(*t), ok);
    }
    EXPECT_EQ(parseDateTime("1970-01-01T00:00:00"), kUnixEpochTicks);
    for (const char* bad :
         {"", "2026-3-29T01:59:59", "2026-02-30T00:00:00", "0000-01-01T00:00:00", "2026-01-01 00:00:00",
          "2026-01-01T24:00:00", "2026-01-01T00:60:00", "2026-01-01T00:00:60", "2026-01-01T00:00:00Z",
          "2026-13-01T00:00:00", "+026-01-01T00:00:00", "２026-01-01T00:00:00"}) {
        // The form is fixed down to the character: a missing leading zero, a space for the T, a
        // trailing Z, a sign or a full-width digit is refused, and so are dates and times that do
        // not exist.
        EXPECT_FALSE(parseDateTime(bad)) << bad;
    }
}

TEST_F(ClockTest, BerlinOffsetsAndTheMarchChange) {
    Clock c(at("2026-01-15T12:00:00"), "Europe/Berlin");
    EXPECT_EQ(Log::count("", true), 0);
    EXPECT_EQ(c.zoneName(), "Europe/Berlin");
    EXPECT_EQ(c.localOffsetTicks(at("2026-01-15T12:00:00")), 1 * kTicksPerHour);
    EXPECT_EQ(c.localOffsetTicks(at("2026-07-15T12:00:00")), 2 * kTicksPerHour);
    EXPECT_EQ(c.localNowTicks() - c.utcNowTicks(), kTicksPerHour);
    // The change is at 01:00 UTC on the last Sunday of March.
    EXPECT_EQ(c.localOffsetTicks(at("2026-03-29T01:00:00") - 1), kTicksPerHour);
    // The instant of the change already has the new offset, while one tick earlier still has the
    // old one.
    EXPECT_EQ(c.localOffsetTicks(at("2026-03-29T01:00:00")), 2 * kTicksPerHour);
    EXPECT_EQ(c.localOffsetTicks(at("2026-10-25T01:00:00") - 1), 2 * kTicksPerHour);
    EXPECT_EQ(c.localOffsetTicks(at("2026-10-25T01:00:00")), kTicksPerHour);

    // Noon to noon across the change is one local day but only 23 hours of universal time.
    ASSERT_TRUE(c.setLocal("2026-03-28T12:00:00"));
    const int64_t before = c.localNowTicks();
    // Noon on the 28th is 11:00 UTC in winter time. 23 hours later it is 10:00 UTC, which summer
    // time shows as noon again.
    c.advance(23 * 3600);
    EXPECT_EQ(formatDateTime(c.localNowTicks()), "2026-03-29T12:00:00");
    // Whole days are counted on local ticks. On universal time the same span is 23 hours and would
    // divide to 0.
    EXPECT_EQ((c.localNowTicks() - before) / kTicksPerDay, 1);
    EXPECT_EQ(civilFromTicks(c.localNowTicks()).dayNumber - civilFromTicks(before).dayNumber, 1);

    // Past the file's listed transitions the zone's rule still applies, up to the last year.
    EXPECT_EQ(c.localOffsetTicks(at("2100-01-10T00:00:00")), kTicksPerHour);
    EXPECT_EQ(c.localOffsetTicks(at("2100-07-10T00:00:00")), 2 * kTicksPerHour);
    EXPECT_EQ(c.localOffsetTicks(at("9999-07-10T00:00:00")), 2 * kTicksPerHour);
    // The last tick falls in December, so the winter offset applies.
    EXPECT_EQ(c.localOffsetTicks(kMaxDateTicks), kTicksPerHour);
    // Before standard time: local mean time of Berlin, +0:53:28.
    EXPECT_EQ(c.localOffsetTicks(0), 3208 * kTicksPerSecond);
}

TEST_F(ClockTest, SouthernHemisphereDaylightSpansTheYearEnd) {
    Clock c(0, "Australia/Sydney");
    // 2026 and 2150 are checked alike, so the second has to come from the zone's rule if the
    // file's list ends before it. In Sydney daylight saving begins later in the year than it ends,
    // so January and December both lie inside it.
    for (const char* year : {"2026", "2150"}) {
        SCOPED_TRACE(year);
        EXPECT_EQ(c.localOffsetTicks(at((std::string(year) + "-01-10T00:00:00").c_str())), 11 * kTicksPerHour);
        EXPECT_EQ(c.localOffsetTicks(at((std::string(year) + "-07-10T00:00:00").c_str())), 10 * kTicksPerHour);
    }
}

TEST_F(ClockTest, SkippedAndRepeatedLocalTimes) {
    // In spring, 02:30 less the one winter hour is 01:30 UTC, already past the change at 01:00
    // UTC, so it reads back as 03:30. In autumn, 02:30 less two hours gives 00:30 UTC; the second
    // 02:30 would be 01:30 UTC.
    Clock c(0, "Europe/Berlin");
    // 02:30 does not exist on the spring-forward night: read with the winter offset, it is 03:30.
    EXPECT_EQ(formatDateTime(c.toLocal(c.toUtc(at("2026-03-29T02:30:00")))), "2026-03-29T03:30:00");
    // 02:30 occurs twice on the autumn night: the first (summer time) is taken.
    EXPECT_EQ(formatDateTime(c.toUtc(at("2026-10-25T02:30:00"))), "2026-10-25T00:30:00");
    // Ordinary local times map back to themselves.
    for (const char* t : {"2026-01-01T00:00:00", "2026-07-01T09:15:00", "0001-01-01T12:00:00", "9999-12-31T12:00:00"})
        EXPECT_EQ(formatDateTime(c.toLocal(c.toUtc(at(t)))), t);
}

TEST_F(ClockTest, OffsetsAgreeWithTheSystemLibrary) {
    // The C library reads the same zone files on its own; both must agree on every instant sampled.
    std::mt19937_64 rng(7);
    // Bounds are in ticks, but the draw is in whole seconds because time_t has no finer step. The
    // generator's fixed seed gives the same instants on each run with the same library.
    const int64_t from = at("1902-01-01T00:00:00"), to = at("2400-01-01T00:00:00");
    std::uniform_int_distribution<int64_t> pick(from / kTicksPerSecond, to / kTicksPerSecond);
    for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata",
                             "America/Sao_Paulo", "Pacific/Chatham", "Africa/Casablanca", "America/Nuuk", "Asia/Tehran",
                             "Europe/Dublin", "Pacific/Apia", "America/Santiago"}) {
        SCOPED_TRACE(zone);
        // Sets the zone for the C library only. The Clock below is given the same zone by name.
        ScopedEnv tz("TZ", zone);
        Clock c(0, zone);
        // A refused name would leave the clock on another zone, and the offsets below would then
        // differ for the wrong reason.
        ASSERT_EQ(c.zoneName(), zone);
        for (int i = 0; i < 3000; ++i) {
            const int64_t secs = pick(rng);
            // Moves the origin from year 1 to 1970. Instants before 1970 become negative, which
            // this test expects localtime_r() to handle.
            const time_t t = static_cast<time_t>(secs - kUnixEpochTicks / kTicksPerSecond);
            tm parts{};
            ASSERT_TRUE(localtime_r(&t, &parts));
            ASSERT_EQ(c.localOffsetTicks(secs * kTicksPerSecond), parts.tm_gmtoff * kTicksPerSecond)
                << formatDateTime(secs * kTicksPerSecond);
        }
    }
}

TEST_F(ClockTest, ZoneNamesAreCheckedAndUnknownOnesKeepTheOldZone) {
    const Log::Expected provoked(
        {"clock: invalid time zone name", "clock: unknown time zone Europe", "clock: unknown time zone Mars/Olympus"});
    Clock c(at("2026-07-01T00:00:00"), "Europe/Berlin");
    for (const char* bad : {"Mars/Olympus", "../../etc/passwd", "/etc/passwd", "Europe/../../etc/passwd", "Europe",
                            "zone1970.tab", "", "Europe/Berlin\n", "Europe/Ber lin"}) {
        // Cleared for each name, so that each refusal is shown to log exactly one error.
        Log::clear();
        EXPECT_FALSE(c.setZone(bad)) << bad;
        EXPECT_EQ(Log::count("", true), 1) << bad;
        // A failed setZone() leaves the clock as it was; the two-hour offset after the loop
        // confirms that Berlin's rules are still in use too.
        EXPECT_EQ(c.zoneName(), "Europe/Berlin");
    }
    EXPECT_EQ(c.localOffsetTicks(c.utcNowTicks()), 2 * kTicksPerHour);
    EXPECT_TRUE(c.setZone("UTC"));
    EXPECT_EQ(c.localNowTicks(), c.utcNowTicks());
    EXPECT_TRUE(c.setZone("America/New_York"));
    EXPECT_EQ(c.localOffsetTicks(c.utcNowTicks()), -4 * kTicksPerHour);
}

TEST_F(ClockTest, SetAndAdvance) {
    Clock c(at("2026-07-01T10:00:00"), "Europe/Berlin");
    // Real time accumulates frame by frame without drifting.
    for (int i = 0; i < 600; ++i) c.advanceReal(1.0 / 60.0);
    // 600 frames of 1/60 s are 10 s. One tick of room is left for rounding.
    EXPECT_NEAR(double(c.utcNowTicks() - at("2026-07-01T10:00:10")), 0.0, 1.0);
    c.advanceReal(-5);  // real time never runs backwards
    // NaN compares false with everything, so a plain test for negative values would let it
    // through. It has to leave the time unchanged.
    c.advanceReal(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(double(c.utcNowTicks() - at("2026-07-01T10:00:10")), 0.0, 1.0);
    // Reads within a frame do not move.
    EXPECT_EQ(c.utcNowTicks(), c.utcNowTicks());

    // Unlike advanceReal(), advance() also goes backwards, here by two days.
    c.advance(-86400.0 * 2);
    EXPECT_EQ(formatDateTime(c.utcNowTicks()), "2026-06-29T10:00:10");

    ASSERT_TRUE(c.setLocal("2026-12-24T18:00:00"));
    EXPECT_EQ(formatDateTime(c.utcNowTicks()), "2026-12-24T17:00:00");
    EXPECT_EQ(formatDateTime(c.localNowTicks()), "2026-12-24T18:00:00");
    // A text in another form is refused and the time set before it stays.
    EXPECT_FALSE(c.setLocal("24.12.2026 18:00"));
    EXPECT_EQ(formatDateTime(c.localNowTicks()), "2026-12-24T18:00:00");

    // Far more seconds than the tick counter can hold: the clock has to stop at the end of its
    // range instead of overflowing, and at 0 in the other direction.
    c.advance(1e30);
    EXPECT_EQ(c.utcNowTicks(), kMaxDateTicks);
    c.advance(-1e30);
    EXPECT_EQ(c.utcNowTicks(), 0);
    c.setUtc(at("2000-01-01T00:00:00"));
    EXPECT_EQ(formatDateTime(c.utcNowTicks()), "2000-01-01T00:00:00");
}

TEST_F(ClockTest, DefaultsToSystemTimeAndTheTzVariable) {
    const Log::Expected provoked("clock: unknown time zone No/Such_Zone; keeping UTC");
    const auto sysNow = [] { return kUnixEpochTicks + static_cast<int64_t>(std::time(nullptr)) * kTicksPerSecond; };
    {
        ScopedEnv tz("TZ", nullptr);
        Clock c;
        EXPECT_EQ(c.zoneName(), "UTC");
        // std::time() gives whole seconds and is read after the clock, so the two may differ a
        // little. Five seconds are allowed.
        EXPECT_LT(std::llabs(c.utcNowTicks() - sysNow()), 5 * kTicksPerSecond);
    }
    // TZ may hold a plain name, a name after a colon or a full path into the zone folder. All
    // three have to end up as the same zone name.
    for (const char* value : {"Europe/Berlin", ":Europe/Berlin", "/usr/share/zoneinfo/Europe/Berlin"}) {
        ScopedEnv tz("TZ", value);
        Clock c;
        EXPECT_EQ(c.zoneName(), "Europe/Berlin") << value;
    }
    EXPECT_EQ(Log::count("", true), 0);
    ScopedEnv tz("TZ", "No/Such_Zone");
    Clock c;
    EXPECT_EQ(c.zoneName(), "UTC");
    EXPECT_EQ(Log::count("", true), 1);
}

TEST(ClockFrames, SixtyFramesOfASixtiethMakeOneSecond) {
    sw::Clock c(*sw::ticksFromCivil(2026, 12, 23, 10, 0, 0));
    const int64_t start = c.utcNowTicks();
    for (int i = 0; i < 60; ++i) c.advanceReal(1.0 / 60.0);
    // Compared exactly: the fractions of a tick left over by single frames have to be carried
    // along, since rounding each frame by itself could add up to an error.
    EXPECT_EQ(c.utcNowTicks() - start, sw::kTicksPerSecond);
    // 3600 * 60 frames add an hour to the second already counted, which makes 3601 seconds.
    for (int i = 0; i < 3600 * 60; ++i) c.advanceReal(1.0 / 60.0);
    EXPECT_EQ(c.utcNowTicks() - start, 3601 * sw::kTicksPerSecond) << "no drift over an hour of frames";
}
