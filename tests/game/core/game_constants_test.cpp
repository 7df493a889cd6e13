// GameConstants: the date value of the daily-bonus time (round trip, local reading, bad stored
// values), composite keys, the daily-bonus accessors and saturating adds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game/core/game_constants.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"

using namespace sw;
using namespace sw::game;

namespace {

// 9999-12-31 23:59:59.9999999 and 2026-03-15 12:34:56.1234567, universal time.
constexpr int64_t kLastTick = 3155378975999999999;
constexpr int64_t k2026 = 639091748961234567;

struct GameConstantsTest : ::testing::Test {
    GameConstantsTest() {
        Log::setEcho(false);
        Log::clear();
    }
    Engine e{EngineConfig{"", 1, false}};
    Store& store() { return e.store(); }
};

}  // namespace

TEST_F(GameConstantsTest, DateValueRoundTripsAtTheEndsOfTheCalendar) {
    struct Case {
        int64_t ticks;
        const char* text;  // the signed decimal of bit 63 | ticks
    };
    const Case cases[] = {
        {0, "-9223372036854775808"},          // 0001-01-01 00:00:00
        {k2026, "-8584280287893541241"},      // 2026-03-15 12:34:56.1234567
        {kLastTick, "-6067993060854775809"},  // 9999-12-31 23:59:59.9999999
    };
    for (const Case& c : cases) {
        const std::string text = GameConstants::encodeDateValue(c.ticks);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(GameConstants::decodeDateValue(text), c.ticks) << text;
    }
    // An instant just before year 1 in universal time (a zone east of it) is stored plus 2^62.
    const std::string early = GameConstants::encodeDateValue(-kTicksPerHour);
    EXPECT_EQ(GameConstants::decodeDateValue(early), -kTicksPerHour);
}

TEST_F(GameConstantsTest, DateValueReadsBackAsLocalTimeWithTheOffsetOfItsOwnInstant) {
    Clock& clock = e.clock();
    const int64_t winter = *ticksFromCivil(2026, 1, 15, 12, 0, 0);
    const int64_t summer = *ticksFromCivil(2026, 7, 15, 12, 0, 0);
    ASSERT_TRUE(clock.setZone("Europe/Berlin"));
    clock.setUtc(winter);  // now is winter; a summer claim still reads with the summer offset
    EXPECT_EQ(GameConstants::dateValueToLocalTicks(GameConstants::encodeDateValue(winter), clock),
              winter + kTicksPerHour);
    EXPECT_EQ(GameConstants::dateValueToLocalTicks(GameConstants::encodeDateValue(summer), clock),
              summer + 2 * kTicksPerHour);
    // The stored now is universal: it reads back as the clock's local now.
    EXPECT_EQ(GameConstants::dateValueToLocalTicks(GameConstants::nowDateValue(clock), clock), clock.localNowTicks());

    // At the ends of the calendar the local reading stays inside years 1..9999.
    ASSERT_TRUE(clock.setZone("Etc/GMT-5"));  // UTC+5
    EXPECT_EQ(GameConstants::dateValueToLocalTicks(GameConstants::encodeDateValue(0), clock), 5 * kTicksPerHour);
    EXPECT_EQ(GameConstants::dateValueToLocalTicks(GameConstants::encodeDateValue(-kTicksPerHour), clock),
              4 * kTicksPerHour);
    EXPECT_EQ(GameConstants::dateValueToLocalTicks(GameConstants::encodeDateValue(kLastTick), clock), kLastTick);
    ASSERT_TRUE(clock.setZone("Etc/GMT+5"));  // UTC-5
    EXPECT_EQ(GameConstants::dateValueToLocalTicks(GameConstants::encodeDateValue(kLastTick), clock),
              kLastTick - 5 * kTicksPerHour);
    EXPECT_EQ(GameConstants::dateValueToLocalTicks(GameConstants::encodeDateValue(0), clock), 0);
}

TEST_F(GameConstantsTest, BadStoredTimeIsDeletedWithOneErrorLineAndReadsAsMissing) {
    const Log::Expected provoked("GameConstants: stored DAILY_BONUS_LAST_TIME_ is not a date value; deleted");
    const std::string& key = GameConstants::DAILY_BONUS_LAST_TIME;
    const char* cases[] = {
        "",                       // empty
        "yesterday",              // not a number
        "-8584280287893541241x",  // trailing text
        " -8584280287893541241",  // leading space
        "+5",                     // sign from_chars does not take
        "638000000000000000",     // positive: no local mark
        "-1",                     // negative with bit 62 set
        "-4611686018427387904",   // -(2^62): both marks
        "-9223372036854775809",   // below 64 bits
        "99999999999999999999",   // above 64 bits
        "-5223372036854775808",   // marked, but the count is far past year 9999
    };
    for (const char* text : cases) {
        Log::clear();
        store().setString(key, text);
        GameConstants::SetDailyBonusDontShowAgain(0);  // claimed: hidden until a day has passed
        EXPECT_EQ(GameConstants::ReadDailyBonusLastTimeLocal(), std::nullopt) << '"' << text << '"';
        EXPECT_FALSE(store().has(key)) << '"' << text << '"';
        // With no claim time no day can ever be seen to pass: the bonus is offered again.
        EXPECT_EQ(GameConstants::GetDailyBonusDontShowAgain(), 1) << '"' << text << '"';
        EXPECT_EQ(Log::count("", true), 1) << '"' << text << '"';
        EXPECT_EQ(Log::count(key, true), 1) << '"' << text << '"';
        // Gone now: reads as missing with no further line.
        EXPECT_TRUE(GameConstants::decodeDateValue(GameConstants::GetDailyBonusLastTime()));
        EXPECT_EQ(Log::count("", true), 1);
    }
    // The same through GetDailyBonusLastTime: deleted, and the current time instead.
    Log::clear();
    store().setString(key, "-1");
    EXPECT_EQ(GameConstants::decodeDateValue(GameConstants::GetDailyBonusLastTime()), e.clock().utcNowTicks());
    EXPECT_FALSE(store().has(key));
    EXPECT_EQ(Log::count("", true), 1);
    // Stored as an integer: not a date text either.
    Log::clear();
    store().setInt(key, 5);
    EXPECT_EQ(GameConstants::ReadDailyBonusLastTimeLocal(), std::nullopt);
    EXPECT_FALSE(store().has(key));
    EXPECT_EQ(Log::count("", true), 1);
}

TEST_F(GameConstantsTest, LastTimeAccessorsStoreReadAndDefaultToNow) {
    const std::string& key = GameConstants::DAILY_BONUS_LAST_TIME;
    EXPECT_EQ(key, "DAILY_BONUS_LAST_TIME_");
    // Missing: now, computed at each call, and no line.
    EXPECT_EQ(GameConstants::decodeDateValue(GameConstants::GetDailyBonusLastTime()), e.clock().utcNowTicks());
    EXPECT_EQ(GameConstants::ReadDailyBonusLastTimeLocal(), std::nullopt);
    EXPECT_FALSE(store().has(key));

    const std::string claim = GameConstants::encodeDateValue(k2026);
    GameConstants::SetDailyBonusLastTime(claim);
    EXPECT_EQ(store().getString("DAILY_BONUS_LAST_TIME_", ""), claim);
    EXPECT_EQ(GameConstants::GetDailyBonusLastTime(), claim);
    EXPECT_EQ(GameConstants::ReadDailyBonusLastTimeLocal(), k2026 + e.clock().localOffsetTicks(k2026));
    EXPECT_EQ(Log::count("", true), 0);
}

TEST_F(GameConstantsTest, IntegerAccessorsUseTheirKeysAndDefaults) {
    EXPECT_EQ(GameConstants::GetDailyBonusDontShowAgain(), 1);
    EXPECT_EQ(GameConstants::GetDailyBonusNumber(), 0);
    GameConstants::SetDailyBonusDontShowAgain(0);
    GameConstants::SetDailyBonusNumber(4);
    EXPECT_EQ(store().getInt("DAILY_BONUS_DONT_SHOW_AGAIN", -1), 0);
    EXPECT_EQ(store().getInt("DAILY_BONUS_NUMBER_", -1), 4);
    EXPECT_EQ(GameConstants::GetDailyBonusDontShowAgain(), 0);
    EXPECT_EQ(GameConstants::GetDailyBonusNumber(), 4);
}

TEST(GameConstantsKeys, CompositeKeysHaveNoSeparator) {
    EXPECT_EQ(GameConstants::compositeKey(GameConstants::levelNo, 2), "levelNo2");
    EXPECT_EQ(GameConstants::compositeKey(GameConstants::UnlockLevelPrefs, 1), "unlockLevelPref1");
    EXPECT_EQ(GameConstants::compositeKey(GameConstants::UnlockLevelPrefs, 4, 1), "unlockLevelPref41");
    EXPECT_EQ(GameConstants::compositeKey(GameConstants::watchvideoforColorchange, 0, 10),
              "WatchVideoforColorchange010");
    // Colour 1 of vehicle 12 and colour 11 of vehicle 2 share a key.
    EXPECT_EQ(GameConstants::compositeKey(GameConstants::watchvideoforColorchange, 1, 12),
              GameConstants::compositeKey(GameConstants::watchvideoforColorchange, 11, 2));
    EXPECT_EQ(GameConstants::compositeKey(GameConstants::modeId, {}), "modeId");
    EXPECT_EQ(GameConstants::levelNoKey(2), "levelNo2");
    EXPECT_EQ(GameConstants::unlockedCountKey(0), "unlockLevelPref0");
    EXPECT_EQ(GameConstants::videoUnlockKey(4, 1), "unlockLevelPref41");
    EXPECT_EQ(GameConstants::colourUnlockKey(3, 12), "WatchVideoforColorchange312");
}

TEST(GameConstantsCounts, AddsSaturateAtThe32BitLimits) {
    constexpr int64_t max32 = std::numeric_limits<int32_t>::max();
    constexpr int64_t min32 = std::numeric_limits<int32_t>::min();
    constexpr int64_t max64 = std::numeric_limits<int64_t>::max();
    constexpr int64_t min64 = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t a, b, sum;
    };
    const Case cases[] = {
        {100, 200, 300},       {max32 - 200, 200, max32}, {max32 - 199, 200, max32},
        {max32, max32, max32}, {min32, -1, min32},        {-50, 20, -30},
        {max64, max64, max32}, {min64, -1, min32},        {max64, min64, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(GameConstants::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}
