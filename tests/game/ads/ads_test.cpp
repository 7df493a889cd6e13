// The ad facade and its loaders on the simulated network: the waterfall of every loader, the
// app-open rule, the top banner's size rule, banner show/hide, rewards (earned on the network's
// worker, paid on the main thread; none for an ad closed early), the facade before
// initialisation, the countdown panel, the consent answer on every request, and the duplicate rule.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/ads/ads_manager.h"
#include "game/ads/ads_setup.h"
#include "game/core/scene_flow.h"
#include "platform/engine/clock.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

using namespace sw;
using namespace sw::game;

namespace {

struct Rig {
    Rig() {
        Log::setEcho(false);
        Log::clear();
        AdsManagerWrapper::Instance.reset();
        adFacadeLink() = {};
        AppOpen::Time1ForAds = 0;
        e.clock().setZone("UTC");
        e.clock().setLocal("2024-05-10T12:00:00");
        {
            Engine::BuildScope scope(e);
            buildAdsManager(e);
            e.createObject("EventSystem")->addComponent<EventSystem>();
        }
        ads = AdsManagerWrapper::Instance.get();
    }
    ~Rig() { adFacadeLink() = {}; }

    Engine e{EngineConfig{"", 1, false}};
    AdNetwork& net = e.module<AdNetwork>();
    AdsManagerWrapper* ads = nullptr;

    void seconds(double s) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) e.frame();
    }
    // Initialised, with the start-up loads answered.
    void init(bool consent = true) {
        ads->initialize(consent);
        seconds(4);  // long enough for every start-up load to run through its whole list
        ASSERT_TRUE(ads->InitSucceded);
        Log::clear();
    }
    // The status lines of one loader: those starting with `prefix`, and its failure line.
    std::vector<std::string> statusLines(const std::string& prefix, const std::string& failed = "") {
        std::vector<std::string> out;
        for (const LogLine& l : Log::peek())
            if (l.text.rfind(prefix, 0) == 0 || (!failed.empty() && l.text == failed)) out.push_back(l.text);
        return out;
    }
    std::vector<std::string> requestedIds(AdFormat f) {
        std::vector<std::string> out;
        for (const AdRequestRecord& r : net.state().requests)
            if (r.format == f) out.push_back(r.adUnitId);
        return out;
    }
};

struct AdsTest : ::testing::Test, Rig {};

using Lines = std::vector<std::string>;

}  // namespace

// Every loader runs the same waterfall. All identifiers failing: the three load lines, the failure
// line last, identifier 0 again, idle, and no timer retries. The next ask starts over from the
// first: two failures, then the third identifier's ad is the one used.
TEST(AdsWaterfall, EveryLoader) {
    struct Case {
        const char* name;
        AdFormat format;
        std::string prefix;  // the start of every status line of this loader
        std::string loading, loaded, failed;
        std::function<AdUnitLoader*(Rig&)> loader;
        std::function<void(Rig&)> ask;    // an availability check or show request
        std::function<bool(Rig&)> holds;  // its ad (or banner) loaded and held
    };
    const Case cases[] = {
        {"interstitial", AdFormat::Interstitial, "Inter ", "Inter Loading with ID Number",
         "Inter Loaded with ID Number", "Inter Failed to Load",
         [](Rig& t) -> AdUnitLoader* { return t.ads->_inter.get(); }, [](Rig& t) { t.ads->IsInterstitialAvailable(); },
         [](Rig& t) { return t.ads->IsInterstitialAvailable(); }},
        {"rewarded", AdFormat::Rewarded, "Rewarded ", "Rewarded Loading with ID Number",
         "Rewarded Loaded with ID Number", "Rewarded Failed to Load",
         [](Rig& t) -> AdUnitLoader* { return t.ads->_rewarded.get(); },
         [](Rig& t) { t.ads->IsRewardedVideoAvailable(); }, [](Rig& t) { return t.ads->IsRewardedVideoAvailable(); }},
        {"rewarded interstitial", AdFormat::RewardedInterstitial, "RewardInterStitial ",
         "RewardInterStitial Loading ID Number", "", "RewardInterStitial Failed to Load",
         [](Rig& t) -> AdUnitLoader* { return t.ads->_rewardInter.get(); },
         [](Rig& t) { t.ads->_rewardInter->IsAdAvailable(); }, [](Rig& t) { return t.ads->_rewardInter->holdsAd(); }},
        {"app open", AdFormat::AppOpen, "Open Ad ", "Open Ad Loading ID Number", "Open Ad Loaded ID Number",
         "App Open Failed to Load", [](Rig& t) -> AdUnitLoader* { return t.ads->_appOpen.get(); },
         [](Rig& t) { t.ads->_appOpen->ShowAd(); }, [](Rig& t) { return t.ads->_appOpen->IsAdAvailable(); }},
        {"banner", AdFormat::Banner, "_banner ", "_banner Loading with ID Number", "_banner Loaded with ID Number",
         "_banner Failed to Load", [](Rig& t) -> AdUnitLoader* { return t.ads->_banner.get(); },
         [](Rig& t) { t.ads->ShowBanner(BannerPosition::Top, BannerSize::Smart); },
         [](Rig& t) { return t.net.state().banners.size() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig t;
        AdUnitLoader* l = c.loader(t);
        ASSERT_NE(l, nullptr);
        l->AdUnitID = {"u-first", "u-second", "u-third"};
        t.net.setFill(AdFill::None);
        t.init();  // the start-up loads fail through their lists too
        t.ads->HideBanner();

        c.ask(t);
        t.seconds(2);
        Lines exhausted = {c.loading + "0", c.loading + "1", c.loading + "2", c.failed};
        EXPECT_EQ(t.statusLines(c.prefix, c.failed), exhausted);
        EXPECT_EQ(l->adCount(), 0);
        EXPECT_FALSE(l->adLoading());
        t.seconds(3);
        EXPECT_EQ(t.statusLines(c.prefix, c.failed).size(), exhausted.size()) << "no timer retries an exhausted list";

        t.net.setFill(AdFill::All);
        t.net.failFirst(2);
        Log::clear();
        c.ask(t);
        t.seconds(2);
        Lines want = {c.loading + "0", c.loading + "1", c.loading + "2"};
        if (!c.loaded.empty()) want.push_back(c.loaded + "2");
        EXPECT_EQ(t.statusLines(c.prefix, c.failed), want);
        EXPECT_TRUE(c.holds(t));
        Lines ids = t.requestedIds(c.format);
        ASSERT_GE(ids.size(), 3u);
        EXPECT_EQ(Lines(ids.end() - 3, ids.end()), (Lines{"u-first", "u-second", "u-third"}));
    }
}

TEST_F(AdsTest, EmptyIdentifierListLoadsNothingAndStaysIdle) {
    const Log::Expected provoked({"BannerAd _banner: no ad unit identifier 0 (0 set up)",
                                  "Interstitial _inter: no ad unit identifier 0 (0 set up)"});
    ads->_inter->AdUnitID.clear();
    ads->_banner->AdUnitID.clear();
    init();
    const size_t before = net.state().requests.size();
    EXPECT_FALSE(ads->IsInterstitialAvailable());
    ads->ShowBanner(BannerPosition::Top, BannerSize::Smart);
    seconds(1);
    EXPECT_EQ(net.state().requests.size(), before);
    EXPECT_FALSE(ads->_inter->adLoading());
    EXPECT_FALSE(ads->_banner->adLoading());
    EXPECT_EQ(ads->_inter->adCount(), 0);
    EXPECT_GE(Log::count("no ad unit identifier", true), 2);
}

// The app-open rule: strictly more than 30 s since the rule last asked, never after an ad the game
// showed itself, and the count restarts only when the rule asked (even with no ad to show).
TEST_F(AdsTest, AppOpenRuleOnReturnFromTheBackground) {
    init();
    auto returnFromBackground = [&] {
        e.device().post(DeviceNotice::Background);
        e.device().post(DeviceNotice::Foreground);
        e.frame();
    };
    auto showingAppOpen = [&] { return net.state().showing == AdFormat::AppOpen; };

    // Never asked before: the earliest date, no overflow, the first return shows the ad.
    returnFromBackground();
    EXPECT_TRUE(showingAppOpen());
    EXPECT_TRUE(e.resolvePath("AdsManagerWrapper/AdsCanvas/blckscreen")->activeSelf());
    const int64_t asked = AppOpen::Time1ForAds;
    EXPECT_EQ(asked, e.clock().utcNowTicks());
    ASSERT_TRUE(net.close());
    seconds(1);
    EXPECT_FALSE(e.resolvePath("AdsManagerWrapper/AdsCanvas/blckscreen")->activeSelf());
    EXPECT_EQ(Log::count("Closed app open ad"), 1);
    EXPECT_EQ(AppOpen::Time1ForAds, asked) << "the ad's own return from the background asks nothing";

    // Strictly more than 30 s, counted in ticks.
    e.clock().setUtc(asked + 30 * kTicksPerSecond);
    EXPECT_FALSE(ads->_appOpen->isDealayCompleteForAds());
    e.clock().setUtc(asked + 30 * kTicksPerSecond + 1);
    EXPECT_TRUE(ads->_appOpen->isDealayCompleteForAds());

    struct Step {
        double at;  // seconds after the ask
        bool shows;
    } steps[] = {{29.0, false}, {31.0, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        e.clock().setUtc(asked + static_cast<int64_t>(s.at * kTicksPerSecond));
        const int64_t before = AppOpen::Time1ForAds;
        returnFromBackground();
        EXPECT_EQ(showingAppOpen(), s.shows);
        EXPECT_EQ(AppOpen::Time1ForAds != before, s.shows) << "the count restarts only when the rule asks";
        if (s.shows) {
            ASSERT_TRUE(net.close());
            seconds(1);
        }
    }

    // After an ad the game showed itself: no app-open ad on its return, and the next may show.
    e.clock().setUtc(AppOpen::Time1ForAds + 40 * kTicksPerSecond);
    ads->ShowInterstitial();
    ASSERT_EQ(net.state().showing, AdFormat::Interstitial);
    ASSERT_TRUE(net.close());
    e.frame();
    e.frame();
    EXPECT_FALSE(net.state().showing.has_value());
    EXPECT_FALSE(ads->AdShown) << "cleared at the return";
    net.setFill(AdFill::None);  // the reload that follows this show fails
    returnFromBackground();
    EXPECT_TRUE(showingAppOpen());
    ASSERT_TRUE(net.close());
    seconds(3);

    // The rule asks with no ad held: nothing shows, a load starts, and the count restarts anyway.
    ASSERT_FALSE(ads->_appOpen->IsAdAvailable());
    e.clock().setUtc(AppOpen::Time1ForAds + 31 * kTicksPerSecond);
    const int64_t before = AppOpen::Time1ForAds;
    returnFromBackground();
    EXPECT_FALSE(net.state().showing.has_value());
    EXPECT_EQ(AppOpen::Time1ForAds, e.clock().utcNowTicks());
    EXPECT_NE(AppOpen::Time1ForAds, before);
}

// The dismissal handler belongs to the ad that was shown: the next app-open ad (loaded while the
// first was up) also takes the black screen down when it is dismissed.
TEST_F(AdsTest, EveryAppOpenAdTakesTheBlackScreenDown) {
    init();
    GameObject* black = e.resolvePath("AdsManagerWrapper/AdsCanvas/blckscreen");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ads->ShowAppOpen();
        ASSERT_EQ(net.state().showing, AdFormat::AppOpen);
        EXPECT_TRUE(black->activeSelf());
        seconds(1);  // the next one loads while this one is up
        EXPECT_TRUE(ads->_appOpen->IsAdAvailable());
        ASSERT_TRUE(net.close());
        seconds(0.1);
        EXPECT_FALSE(black->activeSelf());
        EXPECT_FALSE(ads->_appOpen->showingAd());
    }
}

// A show the network refuses because another full-screen ad is up (an app-open ad on the return
// from the background while the countdown runs, say) loses nothing: the ad stays held and shows
// at the next ask, nothing is paid, nothing reloads, and the black screen is left as it was.
TEST_F(AdsTest, RefusedShowKeepsTheAdForTheNextAsk) {
    init();
    GameObject* black = e.resolvePath("AdsManagerWrapper/AdsCanvas/blckscreen");
    struct Case {
        const char* name;
        AdFormat format;
        std::function<void(std::function<void()>)> show;
    } cases[] = {
        {"interstitial", AdFormat::Interstitial, [&](std::function<void()>) { ads->ShowInterstitial(); }},
        {"rewarded", AdFormat::Rewarded, [&](std::function<void()> r) { ads->ShowRewardedVideo(std::move(r)); }},
        {"rewarded interstitial", AdFormat::RewardedInterstitial,
         [&](std::function<void()> r) { ads->ShowRewardedInterStitial(std::move(r)); }},
        {"app open", AdFormat::AppOpen, [&](std::function<void()>) { ads->ShowAppOpen(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullScreenAd other = net.createAd(AdFormat::Interstitial, "someone-else");
        other.load();
        seconds(1);
        ASSERT_TRUE(other.show());
        const size_t requests = requestedIds(c.format).size();
        int paid = 0;
        c.show([&] { ++paid; });
        seconds(1);
        EXPECT_EQ(requestedIds(c.format).size(), requests) << "nothing reloads";
        EXPECT_FALSE(black->activeSelf()) << "the black screen is not the refused ad's to raise";
        ASSERT_TRUE(net.close());
        seconds(1);

        c.show([&] { ++paid; });
        EXPECT_EQ(net.state().showing, c.format) << "the held ad shows at the next ask";
        ASSERT_TRUE(net.finish());
        seconds(1);
        EXPECT_EQ(paid, c.format == AdFormat::Rewarded || c.format == AdFormat::RewardedInterstitial ? 1 : 0);
        EXPECT_FALSE(black->activeSelf());
    }
}

TEST_F(AdsTest, TopBannerThirdIdentifierUsesTheSmartSize) {
    init();
    struct Case {
        bool top;
        int failFirst;
        BannerSize expected;
    } cases[] = {{true, 2, BannerSize::Smart},
                 {true, 1, BannerSize::MediumRectangle},
                 {false, 2, BannerSize::MediumRectangle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + " fails " + std::to_string(c.failFirst));
        BannerAd* b = c.top ? ads->_banner.get() : ads->_rectBanner.get();
        b->HideAd();
        net.failFirst(c.failFirst);
        b->ShowAd(BannerPosition::BottomRight, BannerSize::MediumRectangle);
        seconds(2);
        auto banners = net.state().banners;
        ASSERT_EQ(banners.size(), 1u);
        EXPECT_EQ(banners[0].size, c.expected);
        EXPECT_EQ(banners[0].position, BannerPosition::BottomRight);
        b->HideAd();
        seconds(0.1);
    }
}

// ShowAd while a banner loads or is up changes nothing; a hide lets the next show load afresh; a
// view removed while loading never reports back (no waterfall over the next view); a second hide
// is harmless.
TEST_F(AdsTest, BannerShowAndHide) {
    init();
    BannerAd* b = ads->_banner.get();
    ads->ShowBanner(BannerPosition::Top, BannerSize::Smart);
    ads->ShowBanner(BannerPosition::Bottom, BannerSize::MediumRectangle);  // loading: ignored
    seconds(1);
    ads->ShowBanner(BannerPosition::Bottom, BannerSize::MediumRectangle);  // visible: ignored
    seconds(1);
    auto banners = net.state().banners;
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].position, BannerPosition::Top);
    EXPECT_EQ(requestedIds(AdFormat::Banner).size(), 1u);

    ads->HideBanner();
    ads->HideBanner();
    EXPECT_TRUE(b->hideCalled());
    e.frame();
    EXPECT_TRUE(net.state().banners.empty());

    // Removed while loading, and the network would have failed it: no waterfall follows.
    net.failFirst(1);
    ads->ShowBanner(BannerPosition::Top, BannerSize::Smart);
    ads->HideBanner();
    Log::clear();
    seconds(2);
    EXPECT_EQ(Log::count("_banner Loading"), 0);
    EXPECT_EQ(requestedIds(AdFormat::Banner).size(), 2u);

    // The next show loads afresh from the first identifier.
    ads->ShowBanner(BannerPosition::Bottom, BannerSize::Smart);
    seconds(1);
    EXPECT_EQ(Log::count("_banner Loading with ID Number0"), 1);
    ASSERT_EQ(net.state().banners.size(), 1u);
    EXPECT_EQ(net.state().banners[0].position, BannerPosition::Bottom);
}

// Rewards: earned on the network's worker, run once on the main thread in a later frame; an ad
// closed before the end pays nothing and the loader reloads.
TEST_F(AdsTest, RewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    init();
    const std::thread::id mainId = std::this_thread::get_id();
    struct Case {
        bool watched;
        int paid;
    } cases[] = {{false, 0}, {true, 1}, {true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.watched ? "watched" : "closed early");
        ASSERT_TRUE(ads->IsRewardedVideoAvailable());
        int paid = 0;
        bool offMain = false;
        ads->ShowRewardedVideo([&] {
            ++paid;
            offMain = offMain || std::this_thread::get_id() != mainId;
        });
        ASSERT_EQ(net.state().showing, AdFormat::Rewarded);
        EXPECT_TRUE(ads->AdShown);
        ASSERT_TRUE(c.watched ? net.finish() : net.close());
        EXPECT_EQ(paid, 0) << "never inside the network's call";
        seconds(1);
        EXPECT_EQ(paid, c.paid);
        EXPECT_FALSE(offMain);
        EXPECT_TRUE(ads->IsRewardedVideoAvailable()) << "reloaded after the close";
    }
}

// The earned reward, as a network on a thread of its own reports it: nothing orders the worker's
// flag against the frame step but the flag itself, so the hand-over must be a race-free
// take-and-clear (this is the case ThreadSanitizer runs check) and each reward is run once, on
// the thread that steps.
TEST(RewardHandOver, WorkerSetsTheFlagAndTheFrameStepTakesEachOnce) {
    constexpr int kRounds = 2000;
    RewardHandOver h;
    int paid = 0;
    std::atomic<int> taken{0};
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            while (taken.load() < i) std::this_thread::yield();
            h.RewardedCompleted();
        }
    });
    const std::thread::id mainId = std::this_thread::get_id();
    bool offMain = false;
    for (int i = 0; i < kRounds; ++i) {
        h.RewardHandle = [&] {
            ++paid;
            offMain = offMain || std::this_thread::get_id() != mainId;
        };
        while (paid == i) h.step();
        taken.store(i + 1);
    }
    worker.join();
    h.step();  // nothing left over: every flag was taken by the step that paid it
    EXPECT_EQ(paid, kRounds);
    EXPECT_FALSE(offMain);
    EXPECT_FALSE(h.earned());
}

TEST_F(AdsTest, ShowRequestsBeforeInitialisationDoNothing) {
    seconds(1);
    const size_t before = net.state().requests.size();
    int paid = 0;
    ads->ShowInterstitial();
    ads->ShowCpinterstitial();
    ads->ShowRewardedVideo([&] { ++paid; });
    ads->ShowRewardedInterStitial([&] { ++paid; });
    ads->ShowBanner(BannerPosition::Top, BannerSize::Smart);
    ads->ShowRectBanner(BannerPosition::BottomRight, BannerSize::MediumRectangle);
    ads->ShowAppOpen();
    EXPECT_FALSE(ads->IsInterstitialAvailable());
    EXPECT_FALSE(ads->IsRewardedVideoAvailable());
    seconds(2);
    EXPECT_EQ(net.state().requests.size(), before);
    EXPECT_FALSE(net.state().showing.has_value());
    EXPECT_TRUE(net.state().banners.empty());
    EXPECT_EQ(paid, 0);
    EXPECT_FALSE(ads->AdShown);
}

// The announced rewarded interstitial: with one ready the panel counts 5..1 and shows it; with none
// ready an interstitial shows instead when NoThanksAd is set, nothing otherwise.
TEST_F(AdsTest, HandlerWithAndWithoutARewardedInterstitial) {
    init();
    auto* panel = ads->RewardPanel.get();
    auto msg = [&] { return panel->msg->text; };
    int paid = 0;
    ads->ShowRewardedInterStitialHandler([&] { ++paid; }, "GET 2X COINS", true);
    ASSERT_TRUE(panel->gameObject().activeSelf());
    net.setFill(AdFill::None);  // what is held stays; nothing loads after it
    EXPECT_EQ(panel->RewardMsg->text, "GET 2X COINS");
    Lines seen;
    for (int i = 0; i < 6 * 60 && panel->gameObject().activeSelf(); ++i) {
        if (seen.empty() || seen.back() != msg()) seen.push_back(msg());
        e.frame();
    }
    EXPECT_EQ(seen, (Lines{"Ads Starting in 5 sec", "Ads Starting in 4 sec", "Ads Starting in 3 sec",
                           "Ads Starting in 2 sec", "Ads Starting in 1 sec"}));
    EXPECT_EQ(net.state().showing, AdFormat::RewardedInterstitial);
    EXPECT_EQ(panel->secondsLeft(), RewardedInterPanel::kCountFrom);
    ASSERT_TRUE(net.finish());
    seconds(0.5);
    EXPECT_EQ(paid, 1);

    struct Case {
        bool noThanks;
        std::optional<AdFormat> shown;
    } cases[] = {{true, AdFormat::Interstitial}, {false, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noThanks);
        seconds(2);  // the reload after the last show fails
        ASSERT_FALSE(ads->_rewardInter->holdsAd());
        ads->ShowRewardedInterStitialHandler([&] { ++paid; }, "GET 2X COINS", c.noThanks);
        EXPECT_FALSE(panel->gameObject().activeSelf());
        EXPECT_EQ(net.state().showing, c.shown);
        if (c.shown) { ASSERT_TRUE(net.close()); }
        seconds(1);
    }
    EXPECT_EQ(paid, 1);
}

TEST_F(AdsTest, HandlerWorksBeforeInitialisation) {
    // Nothing is ready yet: the rewarded interstitial starts loading; without NoThanksAd nothing
    // else happens, with it the interstitial is asked for (and shows nothing, not initialised).
    ads->ShowRewardedInterStitialHandler(nullptr, "", false);
    EXPECT_TRUE(ads->_rewardInter->adLoading());
    EXPECT_EQ(Log::count("Inter Show Called"), 0);
    ads->ShowRewardedInterStitialHandler(nullptr, "", true);
    EXPECT_EQ(Log::count("Inter Show Called"), 1);
    seconds(1);
    EXPECT_FALSE(net.state().showing.has_value());
    ads->ShowRewardedInterStitialHandler(nullptr, "x", true);
    EXPECT_TRUE(ads->RewardPanel->gameObject().activeSelf()) << "the panel needs no initialisation";
}

// Declining shows an interstitial (with NothankAd) and pays nothing; refilling while counting
// replaces the offer without restarting; reopening counts from 5; a scene load closes it.
TEST_F(AdsTest, CountdownPanelDeclineRefillReopenAndSceneLoad) {
    init();
    e.registerScene("Other", [](Engine&) {});
    auto* panel = ads->RewardPanel.get();
    int first = 0, second = 0;
    ads->ShowRewardedInterStitialHandler([&] { ++first; }, "OFFER ONE", true);
    seconds(2.05);
    EXPECT_EQ(panel->msg->text, "Ads Starting in 3 sec");
    ads->ShowRewardedInterStitialHandler([&] { ++second; }, "OFFER TWO", false);
    EXPECT_EQ(panel->RewardMsg->text, "OFFER TWO");
    EXPECT_FALSE(panel->NothankAd);
    seconds(0.1);
    EXPECT_EQ(panel->msg->text, "Ads Starting in 3 sec") << "the count goes on";
    panel->Nothanks();
    EXPECT_FALSE(panel->gameObject().activeSelf());
    EXPECT_FALSE(net.state().showing.has_value()) << "NothankAd off: no interstitial";

    ads->ShowRewardedInterStitialHandler([&] { ++first; }, "OFFER ONE", true);
    e.frame();
    EXPECT_EQ(panel->msg->text, "Ads Starting in 5 sec") << "reopened: from 5";
    GameObject* decline = e.resolvePath("AdsManagerWrapper/AdsCanvas/RewardPanel/Card/Nothanks");
    ASSERT_TRUE(e.module<Ui>().click(decline));
    seconds(0.1);
    EXPECT_EQ(net.state().showing, AdFormat::Interstitial);
    ASSERT_TRUE(net.finish());
    seconds(7);
    EXPECT_EQ(first + second, 0);
    EXPECT_FALSE(net.state().showing.has_value());

    ads->ShowRewardedInterStitialHandler([&] { ++first; }, "OFFER ONE", true);
    seconds(1);
    e.loadScene("Other");
    seconds(6);
    EXPECT_FALSE(panel->gameObject().activeSelf());
    EXPECT_FALSE(net.state().showing.has_value()) << "the offer went with its screen";
    EXPECT_EQ(first, 0);
}

// The consent answer reaches the network at initialisation and goes with every request.
TEST(AdsConsent, AnswerOnEveryRequest) {
    for (bool consent : {false, true}) {
        SCOPED_TRACE(consent);
        Rig t;
        t.ads->testDeviceIds = {"device-1"};
        t.init(consent);
        EXPECT_EQ(t.net.mediationConsent(), consent);
        EXPECT_EQ(t.net.requestConfiguration().personalized, consent);
        EXPECT_EQ(t.net.requestConfiguration().testDeviceIds, std::vector<std::string>{"device-1"});
        t.ads->ShowBanner(BannerPosition::Top, BannerSize::Smart);
        t.ads->ShowRectBanner(BannerPosition::BottomRight, BannerSize::MediumRectangle);
        t.ads->ShowCpinterstitial();
        t.seconds(1);
        auto reqs = t.net.state().requests;
        ASSERT_GE(reqs.size(), 6u);
        for (const AdRequestRecord& r : reqs) EXPECT_EQ(r.personalized, consent) << adFormatName(r.format);
    }
}

TEST_F(AdsTest, SecondFacadeRemovesItselfAndTheFirstKeepsTheLink) {
    GameObject* second = nullptr;
    {
        Engine::BuildScope scope(e);
        second = buildAdsManager(e);
    }
    e.frame();
    EXPECT_EQ(AdsManagerWrapper::Instance.get(), ads);
    EXPECT_EQ(e.componentsOfType<AdsManagerWrapper>().size(), 1u);
    (void)second;
    bool called = false;
    adFacadeLink().initialize(true);
    called = ads->initStarted();
    EXPECT_TRUE(called);
}
