// The daily bonus on the injectable clock: what a launch offers after a claim, claiming, closing,
// the countdown text, and the one offer that waits at a time.
#include <gtest/gtest.h>

#include "../menu/menu_fixture.h"
#include "platform/engine/tween.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::MenuFixture;

namespace {
constexpr int64_t kHour = kTicksPerHour;

// Stores a claim `ticksAgo` before the fixture's clock, as a previous run of the game left it.
void claimedAgo(MenuFixture& f, int64_t ticksAgo, int nextNumber) {
    // The age is taken from the universal clock and stored in the encoded form the game reads
    // back. A negative `ticksAgo` puts the claim ahead of the clock: -5 h stores now + 5 h.
    f.store().setString("DAILY_BONUS_LAST_TIME_", GameConstants::encodeDateValue(f.e.clock().utcNowTicks() - ticksAgo));
    f.store().setInt("DAILY_BONUS_NUMBER_", nextNumber);
    // 0 is the value a real claim leaves here, so the launch has to find from the claim time that
    // a day has passed before it offers again.
    f.store().setInt("DAILY_BONUS_DONT_SHOW_AGAIN", 0);
}
bool offered(MenuFixture& f) { return f.active("dailyBonusUIObject"); }
}  // namespace

TEST(TimeSpanText, NeverBelowZeroNorShorterThanTheWait) {
    struct C {
        int64_t ticks;
        const char* text;
    } cases[] = {
        {7 * kHour + 5 * kTicksPerMinute + 9 * kTicksPerSecond, "07:05:09"},
        {24 * kHour - kTicksPerSecond / 2, "23:59:59"},
        {53 * kHour + 2 * kTicksPerSecond, "53:00:02"},  // a claim 29 h ahead of the clock: the days count
        {-(kHour + 2 * kTicksPerSecond), "00:00:00"},    // up: nothing left, no negative fields
        {-kTicksPerSecond, "00:00:00"},
        {0, "00:00:00"},
    };
    for (const C& c : cases) EXPECT_EQ(TimeSpan::countdownText(c.ticks), c.text) << c.ticks;
}

TEST(DailyBonus, LaunchAfterAClaim) {
    struct C {
        const char* name;
        int64_t ago;
        int offer;
    } cases[] = {
        {"no claim yet", -1, 0},
        {"5 h", 5 * kHour, -1},
        {"23 h 59 min", 24 * kHour - kTicksPerMinute, -1},
        {"24 h", 24 * kHour, 3},
        {"47 h", 47 * kHour, 3},
        {"48 h resets", 48 * kHour, 0},
        {"claim time in the future", -5 * kHour, -1},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFixture f;
        f.store().setInt("Avatar", 1);
        if (c.ago != -1) claimedAgo(f, c.ago, 3);
        f.open();
        f.run(3);
        EXPECT_EQ(offered(f), c.offer >= 0);
        if (c.offer < 0) {
            EXPECT_FALSE(f.interactable("dailyrewardbtn")) << "the daily-reward button stays disabled";
            EXPECT_TRUE(f.active("remainingTime"));
            continue;
        }
        EXPECT_EQ(f.bonus()->offered(), c.offer);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(f.interactable("GiveBonus_" + std::to_string(i)), i == c.offer) << i;
        EXPECT_EQ(Log::count("Delayed Bonus"), 1);
    }
}

// Noon on 30 March is 11:00 universal time and noon on 31 March is 10:00. A difference of
// universal times would be 23 h, 0 days and no offer; the local times give exactly one day.
TEST(DailyBonus, DayDifferenceIsTakenInLocalTime) {
    // The clocks go forward in the night: 23 universal hours are one whole local day.
    MenuFixture f;
    ASSERT_TRUE(f.e.clock().setZone("Europe/Berlin"));
    ASSERT_TRUE(f.e.clock().setLocal("2024-03-30T12:00:00"));
    // The claim has to be encoded while the clock still stands on 30 March; the clock moves on
    // only after the stored values are in place.
    f.store().setString("DAILY_BONUS_LAST_TIME_", GameConstants::nowDateValue(f.e.clock()));
    f.store().setInt("DAILY_BONUS_NUMBER_", 2);
    f.store().setInt("DAILY_BONUS_DONT_SHOW_AGAIN", 0);
    f.store().setInt("Avatar", 1);
    ASSERT_TRUE(f.e.clock().setLocal("2024-03-31T12:00:00"));
    f.open();
    f.run(2);
    EXPECT_EQ(TimeSpan::days(TimeManagement::instance->bonusTimeDifference), 1);
    EXPECT_TRUE(offered(f));
    EXPECT_EQ(f.bonus()->offered(), 2);
}

// Nothing is stored, so the bonus is due at once, yet the panel stays shut until the avatar step
// calls `UserDPShow`.
TEST(DailyBonus, FirstLaunchWaitsForTheAvatar) {
    MenuFixture f;
    f.open();
    f.run(3);
    EXPECT_FALSE(offered(f));
    // After 3 s the text has not run down to 23:59:57 or so: with no claim there is no fixed time
    // to count from.
    EXPECT_EQ(f.text("remainingTimeText_0"), "23:59:59");
    f.m->UserDPShow();
    f.e.frame();
    f.e.frame();
    EXPECT_TRUE(offered(f));
    EXPECT_EQ(f.bonus()->offered(), 0);
}

// The payout must add to the stored coins at the moment of the click. A total the menu remembered
// from its start would wipe out the 700 written behind its back.
TEST(DailyBonus, ClaimPaysOnTheCoinsAsTheyAreNowAndAdvancesTheStreak) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    f.open();
    f.run(1.2);
    ASSERT_TRUE(offered(f));
    f.store().setInt("Coin", 700);  // earned since the menu read its coins
    // Read after the 700 is written, so that the difference below counts the claim's own commits
    // and nothing else.
    const uint64_t commits = f.store().commits();
    ASSERT_TRUE(f.e.module<Ui>().click(f.obj("GiveBonus_0")));
    f.run(0.05);
    EXPECT_EQ(f.store().commits(), commits + 1) << "coins, next index and claim time are one commit";
    // 700 is the fresh stored value; the first amount of the table comes on top of it.
    EXPECT_EQ(f.store().getInt("Coin", 0), 700 + kDailyBonusAmounts[0]);
    EXPECT_EQ(f.store().getInt("DAILY_BONUS_NUMBER_", -1), 1);
    EXPECT_EQ(f.store().getInt("DAILY_BONUS_DONT_SHOW_AGAIN", -1), 0);
    EXPECT_TRUE(f.store().has("DAILY_BONUS_LAST_TIME_"));
    EXPECT_FALSE(offered(f));
    EXPECT_TRUE(f.active("bonusparticles"));
    EXPECT_FALSE(f.interactable("dailyrewardbtn"));
    f.run(3.1);
    EXPECT_FALSE(f.active("bonusparticles"));
    // The claim has just restarted the wait, so a little under 24 h is left and the hours field
    // reads 23.
    EXPECT_EQ(f.text("remainingTimeText_0").substr(0, 3), "23:");
}

TEST(DailyBonus, AfterTheLastEntryTheStreakStartsAgainNextDay) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    claimedAgo(f, 30 * kHour, 6);
    f.open();
    f.run(2);
    ASSERT_EQ(f.bonus()->offered(), 6);
    const uint64_t commits = f.store().commits();
    f.bonus()->GiveBonus(6);
    EXPECT_EQ(f.store().commits(), commits + 1);
    EXPECT_TRUE(f.store().has("DAILY_BONUS_LAST_TIME_")) << "the claim day is kept";
    EXPECT_EQ(f.store().getInt("DAILY_BONUS_NUMBER_", -1), 0);
    const std::string claimed = f.store().getString("DAILY_BONUS_LAST_TIME_", "");
    // Later launches: the same day offers nothing; the next day offers entry 0, and so does a
    // launch after a longer gap (the streak resets).
    struct C {
        const char* name;
        int64_t later;
        int offer;
    } cases[] = {{"same day", 3 * kHour, -1},
                 {"+1 day", 26 * kHour, 0},
                 {"+9 days", 9 * 24 * kHour, 0},
                 {"+50 days", 50 * 24 * kHour, 0}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFixture g;
        g.store().setInt("Avatar", 1);
        g.store().setString("DAILY_BONUS_LAST_TIME_",
                            GameConstants::encodeDateValue(g.e.clock().utcNowTicks() - c.later));
        g.store().setInt("DAILY_BONUS_NUMBER_", 0);
        g.store().setInt("DAILY_BONUS_DONT_SHOW_AGAIN", 0);
        g.open();
        g.run(3);
        EXPECT_EQ(offered(g), c.offer >= 0);
        if (c.offer >= 0) EXPECT_EQ(g.bonus()->offered(), c.offer);
        else EXPECT_FALSE(g.interactable("dailyrewardbtn"));
    }
    EXPECT_FALSE(claimed.empty());
}

// Closing is not claiming: the stored index and claim time stay, so the button brings back the
// same entry 2.
TEST(DailyBonus, CloseAfterTheTimeIsUpEnablesTheButtonAndOffersAgain) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    claimedAgo(f, 30 * kHour, 2);
    f.open();
    f.run(2);
    ASSERT_TRUE(offered(f));
    ASSERT_TRUE(f.e.module<Ui>().click(f.obj("CloseBonus")));
    f.run(1.1);  // the countdown acts once a second
    EXPECT_FALSE(offered(f));
    // The claim is already 30 h old, so the countdown finds no time left, hides its text and frees
    // the button.
    EXPECT_TRUE(f.interactable("dailyrewardbtn"));
    EXPECT_FALSE(f.active("remainingTime"));
    EXPECT_EQ(f.text("remainingTimeText_0"), "");
    ASSERT_TRUE(f.e.module<Ui>().click(f.obj("dailyrewardbtn")));
    f.run(0.3);
    EXPECT_TRUE(offered(f));
    EXPECT_EQ(f.bonus()->offered(), 2);
}

// A claim on a day after the first, in the same run: the countdown starts again from the stored
// claim time (it used to stay at 00:00:00), and when it runs out the next day's bonus can be
// claimed from the daily-reward button.
TEST(DailyBonus, AClaimLaterInTheRunCountsDownAgainAndTheNextDayOpensTheButton) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    claimedAgo(f, 30 * kHour, 2);
    f.open();
    f.run(2);
    ASSERT_TRUE(offered(f));
    ASSERT_TRUE(f.e.module<Ui>().click(f.obj("GiveBonus_2")));
    f.run(3.2);
    EXPECT_EQ(f.text("remainingTimeText_0").substr(0, 3), "23:") << f.text("remainingTimeText_0");
    EXPECT_FALSE(f.interactable("dailyrewardbtn"));
    f.e.clock().advance(24 * 3600.0);
    f.run(2.1);
    EXPECT_TRUE(f.interactable("dailyrewardbtn")) << "the next day's bonus is there to claim";
    ASSERT_TRUE(f.e.module<Ui>().click(f.obj("dailyrewardbtn")));
    f.run(0.3);
    EXPECT_TRUE(offered(f));
    EXPECT_EQ(f.bonus()->offered(), 3);
}

// No avatar is stored, so the offer is held back. The launch and two direct calls decide three
// times, but only one offer may wait and be delivered.
TEST(DailyBonus, OneOfferWaitsAndOnlyTheOfferedEntryPulses) {
    MenuFixture f;
    claimedAgo(f, 30 * kHour, 4);
    f.open();
    f.run(1.5);  // decided, waiting for the avatar
    f.bonus()->EnableRewardPanel();
    f.bonus()->EnableRewardPanel();
    f.run(0.5);
    EXPECT_TRUE(f.bonus()->offerWaiting());
    f.m->UserDPShow();
    f.run(0.5);
    // One line for three decisions: the later ones joined the waiting offer instead of queueing
    // behind it.
    EXPECT_EQ(Log::count("Delayed Bonus"), 1);
    Tweens& tw = f.e.module<Tweens>();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(tw.isTweening(f.obj("GiveBonus_" + std::to_string(i))), i == 4) << i;
    // Another decision arranges the entries anew: no second pulse, the scale starts from 1.
    f.bonus()->EnableRewardPanel();
    f.run(0.3);
    int pulsing = 0;
    for (int i = 0; i < 7; ++i) pulsing += tw.isTweening(f.obj("GiveBonus_" + std::to_string(i))) ? 1 : 0;
    EXPECT_EQ(pulsing, 1);
    // A pulse 0.3 s old that began at 1 is still under 1.05; one begun from the size already
    // reached could be above it.
    EXPECT_LT(f.obj("GiveBonus_4")->localScale().x, 1.05f);
}
