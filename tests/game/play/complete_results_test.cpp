// LevelComplete and the results sequence on a small fixture level: the unlock rule, the coins, the
// completion event, the timeline of panels and sounds on real time, the coin figure, the engine
// switch and AddSpacesToSentence.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/log.h"
#include "tests/game/worksite/worksite_fixture.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::SiteFixture;

namespace {

// The timeline test counts star, badge and coin sounds from the audio events, so it needs the
// sound board that the other tests here do without.
SiteFixture::Options withSound(int mode = 0) {
    SiteFixture::Options o;
    o.mode = mode;
    o.soundBoard = true;
    return o;
}

}  // namespace

// The unlocked count grows by one only when the level played is the newest open one: level 2 with
// a count of 2 gives 3, while level 1 with a count of 2 leaves it at 2. The pay of 200 is added
// either way.
TEST(LevelCompleteResults, UnlocksTheNewestLevelAndPays200) {
    struct C {
        const char* what;
        bool fresh;
        int levelNo, unlocked, coins;
        int wantUnlocked, wantCoins;
    } cases[] = {
        {"the newest open level was played", false, 2, 2, 500, 3, 700},
        {"an older level was played", false, 1, 2, 500, 2, 700},
        {"fresh install: mode 1, level 0, 100 coins", true, 0, 0, 0, 1, 300},
        // A damaged count reads as 0 here as in the menu, so the first level unlocks the second.
        {"a negative stored count, level 0 played", false, 0, -5, 500, 1, 700},
    };
    const Log::Expected provoked("stored unlocked count -5 of mode 0 is negative; read as 0");
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        SiteFixture f;
        Store& s = f.e.store();
        // The fresh case writes nothing, so the stored values fall back to their defaults and the
        // unlock lands under the key of mode 1 instead of mode 0.
        if (!c.fresh) {
            s.setInt("modeId", 0);
            s.setInt("levelNo0", c.levelNo);
            s.setInt("unlockLevelPref0", c.unlocked);
            s.setInt("Coin", c.coins);
        }
        const std::string key = c.fresh ? "unlockLevelPref1" : "unlockLevelPref0";
        // The counter is read after the set-up writes, so the difference of one below belongs to
        // LevelComplete alone.
        const uint64_t commits = s.commits();
        f.gpc->LevelComplete(0);
        f.gpc->waitCompletionSaved();  // the writer thread commits; the results wait as this does
        EXPECT_EQ(s.commits(), commits + 1) << "the unlock and the pay are one commit";
        EXPECT_TRUE(f.gpc->levelcompletecheck);
        EXPECT_EQ(s.getInt(key, -1), c.wantUnlocked);
        EXPECT_EQ(s.getInt("Coin", -1), c.wantCoins);
    }
}

// Two payments on a fresh store give 100 + 200 + 200 = 500. The unlocked count stays at 1, because
// level 0 is no longer the newest open level once the first call has raised the count.
TEST(LevelCompleteResults, ASecondCallPaysAgainAndTheEngineStaysOff) {
    for (bool engineWasOn : {true, false}) {
        SCOPED_TRACE(engineWasOn);
        SiteFixture f;
        auto* car = f.vehicle()->getComponent<CarController>();
        // Starting from both states tells switching off apart from toggling: a toggle would start
        // an engine that was off at the first call, and one that was on at the second.
        car->setEngineOn(engineWasOn);
        f.gpc->LevelComplete(0);
        EXPECT_FALSE(car->engineOn());
        f.gpc->LevelComplete(0);
        EXPECT_FALSE(car->engineOn()) << "switched off, not toggled";
        EXPECT_EQ(f.e.store().getInt("Coin", -1), 500);
        EXPECT_EQ(f.e.store().getInt("unlockLevelPref1", -1), 1) << "the second call finds the level already unlocked";
    }
}

// The event name joins the text of the mode with the level index plus one, so level 0 is logged as
// 1. The vehicle is hidden after completion in modes 0 and 1 and stays in mode 2.
TEST(LevelCompleteResults, ModeDecidesWhetherTheVehicleStaysAndWhichEventIsLogged) {
    struct C {
        int mode;
        bool vehicleStays;
        const char* event;
    } cases[] = {
        {0, false, "Road_Construction_Level_Completed_1"},
        {1, false, "Tunnel_Construction_Level_Completed_1"},
        {2, true, "House_Construction_Level_Completed_1"},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.mode);
        SiteFixture::Options o;
        o.mode = c.mode;
        o.analytics = true;
        SiteFixture f(o);
        f.run(0.7);  // the analytics readiness check answers
        f.gpc->LevelComplete(0);
        EXPECT_EQ(f.vehicle()->activeSelf(), c.vehicleStays);
        auto events = f.e.module<TelemetrySdk>().events();
        EXPECT_NE(std::find(events.begin(), events.end(), c.event), events.end());
    }
}

// With a closing cutscene of 2 s the expected times after completion are: job done panel 2.0,
// badges 3.5, results 6.5, stars 7.0, 7.5 and 8.0, and the coin figure 10.5. The loop watches 15 s
// of frames and notes the first time each change is seen.
TEST(LevelCompleteResults, TheResultsRunOnRealTimeThroughPanelsStarsAndTheCoinFigure) {
    SiteFixture f(withSound());
    f.lh->levelend_cutscenetime = 2;
    // These parts are switched on by hand so that finding them off a frame later shows that
    // completion hid them.
    f.gpc->vehicle_Controls[3]->setActive(true);
    f.gpc->progress_bar->gameObject().setActive(true);
    f.gpc->driving_controls->setActive(true);
    f.camera()->setEnabled(true);
    // An empty text makes the first non-empty one mark the start of the coin figure.
    f.gpc->coinstext->text = "";
    // Drops the sounds made during set-up, so the counts at the end cover the results alone.
    f.e.module<Audio>().clearEvents();
    f.e.setTimeScale(0);  // real time runs on while paused

    const double t0 = f.e.time().realtime;
    f.gpc->LevelComplete(f.lh->levelend_cutscenetime);
    f.frames(1);
    EXPECT_FALSE(f.camera()->enabled());
    EXPECT_TRUE(f.body()->isKinematic());
    EXPECT_FALSE(f.gpc->driving_controls->activeSelf());
    EXPECT_FALSE(f.gpc->progress_bar->gameObject().activeSelf());
    EXPECT_FALSE(f.panel(3));

    // When each thing first happened, in seconds of real time after completion.
    double jobDone = -1, badges = -1, results = -1, jobDoneGone = -1, figure = -1;
    for (int i = 0; i < 15 * 60; ++i) {
        f.frames(1);
        const double t = f.e.time().realtime - t0;
        // Writes the time once, while the slot still holds -1, so later frames in the same state
        // do not move it.
        auto first = [t](double& at, bool now) {
            if (at < 0 && now) at = t;
        };
        first(jobDone, f.gpc->jobDone_panel->activeSelf());
        first(badges, f.gpc->innerbadge->activeSelf() && f.gpc->outerbadge->activeSelf());
        first(results, f.gpc->levelcomplete_panel->activeSelf());
        // The panel is also closed before it first opens, so its closing counts only after an
        // opening was seen.
        first(jobDoneGone, jobDone >= 0 && !f.gpc->jobDone_panel->activeSelf());
        first(figure, !f.gpc->coinstext->text.empty());
        if (jobDone >= 0 && badges < 0) { EXPECT_LT(f.gpc->innerleft_line->fillAmount(), 1.0f); }
    }
    // Changes are seen once per frame, so a time may be off by up to one frame of 1/60 s; the 1e-9
    // absorbs rounding.
    const double frame = 1.0 / 60.0 + 1e-9;
    EXPECT_NEAR(jobDone, 2.0, frame);
    EXPECT_NEAR(badges - jobDone, 1.5, frame) << "the lines fill over 1.5 s, then the badges show";
    EXPECT_FLOAT_EQ(f.gpc->innerleft_line->fillAmount(), 1);
    EXPECT_FLOAT_EQ(f.gpc->innerright_line->fillAmount(), 1);
    EXPECT_NEAR(results - jobDone, 4.5, frame);
    // The job done panel closes in the same frame in which the results open, so both carry the
    // same sampled time.
    EXPECT_NEAR(jobDoneGone, results, 1e-9);
    std::vector<double> stars;
    int badge = 0, coinSounds = 0;
    // The sources are told apart by a part of their name, and actions other than Play are skipped
    // so that a stop does not count as a sound.
    for (const AudioEvent& a : f.e.module<Audio>().events()) {
        if (a.action != AudioAction::Play) continue;
        if (a.source.find("Star") != std::string::npos) stars.push_back(a.time - t0);
        if (a.source.find("Badge") != std::string::npos) ++badge;
        if (a.source.find("CoinAddUp") != std::string::npos) ++coinSounds;
    }
    ASSERT_EQ(stars.size(), 3u);
    // The stars follow the results panel at 0.5, 1.0 and 1.5 s.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(stars[i] - results, 0.5 * (i + 1), frame) << "star " << i;
    EXPECT_EQ(badge, 1);
    EXPECT_NEAR(figure, 10.5, frame) << "the coin figure starts 10.5 s after completion";
    EXPECT_EQ(f.gpc->coinstext->text, "0 2 0 0 ");
    // Counting up to 200 with 50 sounds comes to 4 coins per sound.
    EXPECT_EQ(coinSounds, 50);
    EXPECT_EQ(f.e.store().getInt("Coin", -1), 300) << "paid once, at completion";
}

// Even without a delay the panel waits for the next frame instead of opening inside the call. The
// results follow 4.5 s later, so they are still closed after 4.4 s and open after 4.55 s.
TEST(LevelCompleteResults, NoClosingCutsceneTimeOpensTheJobDonePanelOnTheNextFrame) {
    SiteFixture f;
    f.lh->levelend_cutscenetime = 0;
    f.gpc->LevelComplete(0);
    EXPECT_FALSE(f.gpc->jobDone_panel->activeSelf());
    f.frames(1);
    EXPECT_TRUE(f.gpc->jobDone_panel->activeSelf());
    f.run(4.4);
    EXPECT_FALSE(f.gpc->levelcomplete_panel->activeSelf());
    f.run(0.15);
    EXPECT_TRUE(f.gpc->levelcomplete_panel->activeSelf());
}

// The closing cutscene object is shown in all three cases, but the animator above it is enabled
// only when the mode is 1 and the level is a driller level.
TEST(LevelCompleteResults, TheClosingCutsceneAndItsAnimatorOnTunnelDrillerLevels) {
    struct C {
        int mode;
        bool driller;
        bool wantAnimator;
    } cases[] = {{1, true, true}, {1, false, false}, {0, true, false}};
    for (const C& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.driller);
        SiteFixture::Options o;
        o.mode = c.mode;
        SiteFixture f(o);
        f.lh->IsDriller = c.driller;
        GameObject* holder = f.e.createObject("EndCutHolder", f.task);
        auto* anim = holder->addComponent<Animator>();
        // Both the animator and the cutscene object start switched off, so the checks see what
        // LevelComplete switches on.
        anim->setEnabled(false);
        GameObject* endCut = f.e.createObject("LevelEndCutScene", holder);
        endCut->setActive(false);
        f.lh->LevelEndCutScene = Ref<GameObject>(endCut);
        f.gpc->LevelComplete(0);
        f.frames(1);
        EXPECT_TRUE(endCut->activeSelf());
        EXPECT_EQ(anim->enabled(), c.wantAnimator) << "the nearest animator, here on its parent";
    }
}

// The figure is padded to four digits, with a space after each digit including the last: 48
// becomes 0 0 4 8 and a trailing space.
TEST(LevelCompleteResults, CoinFigureFormat) {
    struct C {
        int v;
        const char* want;
    } cases[] = {{0, "0 0 0 0 "}, {4, "0 0 0 4 "}, {48, "0 0 4 8 "}, {100, "0 1 0 0 "}, {200, "0 2 0 0 "}};
    for (const C& c : cases) EXPECT_EQ(GamePlayController::CoinFigureText(c.v), c.want) << c.v;
}

TEST(LevelCompleteResults, TheDoubleCoinsRewardPaysAndCountsAgainFromZero) {
    SiteFixture f;
    f.gpc->LevelComplete(0);
    // With a 2 s cutscene the figure starts 10.5 s after completion, so 13.5 s leaves 3 s for the
    // count, the same 3 s given to the second count below.
    f.run(13.5);
    ASSERT_EQ(f.gpc->coinstext->text, "0 2 0 0 ");
    f.gpc->RewardedInterstialComplete();
    // The reward adds another 200 to the 300 already paid, and does so at once; only the figure on
    // the panel takes time to count up again.
    EXPECT_EQ(f.e.store().getInt("Coin", -1), 500);
    f.frames(1);
    EXPECT_EQ(f.gpc->coinstext->text, "0 0 0 0 ");
    f.run(3);
    EXPECT_EQ(f.gpc->coinstext->text, "0 2 0 0 ");
}

// A space goes before an ASCII capital unless it comes first or already follows a space, so a run
// of capitals is split letter by letter. Text made of white space alone gives an empty result.
TEST(LevelCompleteResults, AddSpacesToSentence) {
    struct C {
        const char* in;
        const char* want;
    } cases[] = {
        {"", ""},
        {" \t\n", ""},
        {"HelloWorld", "Hello World"},
        {"Hello World", "Hello World"},
        {"ABC", "A B C"},
        {"roadConstructionLevel", "road Construction Level"},
        {"h\xC3\xA9Llo\xC3\x89", "h\xC3\xA9 Llo\xC3\x89"},  // bytes of other characters are not letters here
    };
    for (const C& c : cases) EXPECT_EQ(GamePlayController::AddSpacesToSentence(c.in), c.want) << c.in;
}
