// The ad network SDK stand-in: when and where answers arrive, the fill settings, showing with its
// overlay, rewards only for an ad watched to its end, the consent answer on every request,
// banners on screen, callbacks of removed owners, and shutdown with answers in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/adnet/adnet.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

using namespace sw;

namespace {

// Drives the ad network through the engine's frame loop and checks what its callbacks hear, on
// which thread and in which frame. Callbacks append short names to one event list, which the tests
// compare whole, so order and duplicates count as much as content. The usual path is to create an
// ad, subscribe, load, run frames past the answer delay, clear the list, show, then finish or
// close and run frames again. Calls change the network's state at once, while their callbacks need
// further frames. Subscriptions must be held by the test for as long as it wants to hear anything.
struct AdNetTest : ::testing::Test {
    AdNetTest() {
        Log::setEcho(false);
        Log::clear();
    }
    // Declared before net, whose initializer asks this engine for the module. Both are built
    // before the constructor body runs, so Log::clear() also drops whatever their construction
    // logged.
    Engine e{EngineConfig{"", 1, false}};
    AdNetwork& net = e.module<AdNetwork>();
    // Taken on the thread that builds the fixture, which is also the one that runs the test body
    // and calls frame().
    std::thread::id mainId = std::this_thread::get_id();
    std::mutex eventsMutex;           // the earned reward is heard on the SDK's worker
    std::vector<std::string> events;  // what the callbacks heard, in order
    bool offMainThread = false;       // anything but the earned reward heard off the main thread
    bool rewardOnWorker = false;

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame();
    }
    // Shared by callbacks on the main thread and on the worker, so the lock covers the flags and
    // the list together. offMainThread latches: one misplaced callback keeps it true to the end of
    // the test. rewardOnWorker instead takes the value of the latest reward.
    void heard(const std::string& what) {
        std::lock_guard lock(eventsMutex);
        const bool worker = std::this_thread::get_id() != mainId;
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test: "reward:coins:50" passes.
        if (what.rfind("reward:", 0) == 0) rewardOnWorker = worker;
        else if (worker) offMainThread = true;
        events.push_back(what);
    }
    // Every event of a full-screen ad, recorded by name.
    AdSubscriptionList watch(FullScreenAd& ad) {
        // The list owns the subscriptions, so the caller has to keep what is returned. Assigning a
        // new list over an old one ends the old ad's callbacks.
        AdSubscriptionList subs;
        subs.add(ad.onLoaded([this] { heard("loaded"); }));
        subs.add(ad.onFailedToLoad([this](const AdError& err) { heard("failed:" + std::to_string(err.code)); }));
        subs.add(ad.onOpened([this] { heard("opened"); }));
        subs.add(ad.onImpression([this] { heard("impression"); }));
        // A paid event without a positive value gets its own name, so a test expecting "paid"
        // fails on it.
        subs.add(ad.onPaid([this](const AdValue& v) { heard(v.valueMicros > 0 ? "paid" : "paid-nothing"); }));
        subs.add(ad.onFailedToShow([this](const AdError& err) { heard("show-failed:" + std::to_string(err.code)); }));
        subs.add(ad.onEarnedReward(
            [this](const AdReward& r) { heard("reward:" + r.type + ":" + std::to_string(r.amount)); }));
        subs.add(ad.onClosed([this] { heard("closed"); }));
        return subs;
    }
    // Returns an ad ready to show, with an empty event list. The subscriptions go out through subs
    // because they must outlive this call; whatever subs held before is replaced. Clearing also
    // wipes events of other ads, so a test that prepares two ads does so before it shows either.
    FullScreenAd loaded(AdFormat f, AdSubscriptionList& subs) {
        FullScreenAd ad = net.createAd(f, "unit-1");
        subs = watch(ad);
        ad.load();
        // An answer is due in the 30th frame under the default delay; the 31st is a margin.
        frames(31);
        events.clear();
        return ad;
    }
};

using Events = std::vector<std::string>;

// Resets a subscription from inside the Input phase: after the SDK has posted its answer and
// before the frame drains the queue, as a subscriber removed at that moment would.
struct Canceller : EngineModule {
    explicit Canceller(Engine&) {}
    AdSubscription* target = nullptr;
    // Does nothing until a test sets target. After that it resets the same subscription in every
    // frame's Input phase, so the target must outlive those frames and repeated resets must be
    // harmless.
    void run(Phase p, const Time&) override {
        if (p == Phase::Input && target) target->reset();
    }
};

// A loader-like owner: its callbacks live as long as its object.
class RewardOwner : public Component {
    SW_COMPONENT(RewardOwner)
public:
    // Both counters belong to the test, so they can be read after this component is gone. This one
    // is atomic because the reward callback increments it on the SDK's worker.
    std::atomic<int>* rewards = nullptr;
    int* closes = nullptr;
    AdSubscriptionList subs;
    // rewards must be set before this call, since its pointer is copied into the callback here.
    // closes is read through the object when the event arrives.
    void attach(FullScreenAd& ad) {
        // Captures the counter and not this: the callback runs on the worker, where the component
        // could be going away on the main thread at the same moment.
        subs.add(ad.onEarnedReward([r = rewards](const AdReward&) { ++*r; }));
        subs.add(ad.onClosed([this] { ++*closes; }));
    }
};

}  // namespace

TEST_F(AdNetTest, InitializeAnswersOnTheMainThreadAfterTheDelay) {
    net.setAdapters({{"PartnerA", AdapterStatus::kReady, "Ready"}, {"PartnerB", AdapterStatus::kNotReady, "Timeout"}});
    InitializationStatus got;
    int64_t frame = -1;
    auto sub = net.initialize([&](const InitializationStatus& s) {
        heard("init");
        got = s;
        frame = e.time().frameCount;
    });
    EXPECT_TRUE(events.empty()) << "never answered inside initialize()";
    // 29 frames stop one short of the delay, so the single frame that follows pins the answer to
    // frame 30 exactly.
    frames(29);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(net.initialized());
    frames(1);
    EXPECT_EQ(events, Events{"init"});
    EXPECT_EQ(frame, 30);
    EXPECT_FALSE(offMainThread);
    EXPECT_TRUE(net.initialized());
    EXPECT_FALSE(sub.active()) << "a one-time answer ends its subscription";
    ASSERT_EQ(got.adapters.size(), 2u);
    EXPECT_EQ(got.adapters[0].name, "PartnerA");
    EXPECT_EQ(got.adapters[1].state, AdapterStatus::kNotReady);
    // Twice the delay again, to show that the answer is not repeated.
    frames(60);
    EXPECT_EQ(events.size(), 1u);
}

// Each case makes four loads on a fresh engine, so no fail-first count carries over. Even indexes
// go through an ad object and its events, odd ones through the one-call load with a callback, and
// both must follow the same settings. With failFirst 2, loads 0 and 1 fail, one of each style, and
// loads 2 and 3 succeed.
TEST(AdNetFill, LoadOutcomesFollowTheFillSetting) {
    Log::setEcho(false);
    struct Case {
        const char* name;
        AdFill fill;
        int failFirst;
        std::vector<bool> expected;  // four loads, alternately event and callback style
    };
    const Case cases[] = {
        {"fill all", AdFill::All, 0, {true, true, true, true}},
        {"fill none", AdFill::None, 0, {false, false, false, false}},
        {"first two fail", AdFill::All, 2, {false, false, true, true}},
        {"fill none wins over fail-first", AdFill::None, 1, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e{EngineConfig{"", 1, false}};
        AdNetwork& net = e.module<AdNetwork>();
        net.setFill(c.fill);
        net.failFirst(c.failFirst);
        std::vector<bool> outcome(4, false);
        // Counts answers of either kind, so a load that reported both success and failure would
        // show 2 here although outcome looked right.
        std::vector<int> answers(4, 0);
        std::vector<FullScreenAd> ads(4);
        std::vector<AdSubscription> subs;
        const AdFormat formats[] = {AdFormat::Interstitial, AdFormat::RewardedInterstitial, AdFormat::Rewarded,
                                    AdFormat::AppOpen};
        for (int i = 0; i < 4; ++i) {
            if (i % 2 == 0) {
                ads[i] = net.createAd(formats[i], "unit-" + std::to_string(i));
                subs.push_back(ads[i].onLoaded([&, i] {
                    ++answers[i];
                    outcome[i] = true;
                }));
                subs.push_back(ads[i].onFailedToLoad([&, i](const AdError& err) {
                    ++answers[i];
                    EXPECT_EQ(err.code, AdError::kNoFill);
                    EXPECT_FALSE(err.message.empty());
                }));
                ads[i].load();
            } else {
                subs.push_back(net.load(formats[i], "unit-" + std::to_string(i), {},
                                        [&, i](FullScreenAd ad, std::optional<AdError> err) {
                                            ++answers[i];
                                            outcome[i] = !err;
                                            // On failure this stores an empty handle, and
                                            // isLoaded() on it must then read false in the checks
                                            // below.
                                            ads[i] = ad;
                                            EXPECT_EQ(ad.valid(), !err) << "the ad or the error, never both";
                                            if (err) { EXPECT_EQ(err->code, AdError::kNoFill); }
                                        }));
            }
        }
        for (int i = 0; i < 31; ++i) e.frame();
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(answers, (std::vector<int>{1, 1, 1, 1}));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ads[i].isLoaded(), c.expected[i]) << i;
            if (c.expected[i]) { EXPECT_EQ(ads[i].format(), formats[i]); }
        }
        // Holds for the "fill none" case with failFirst 1 as well: a load refused by the fill
        // setting still uses up one of the counted failures.
        EXPECT_EQ(net.failFirstRemaining(), 0);
    }
}

TEST_F(AdNetTest, FailedAdLoadsAgainAndAnEmptyIdentifierIsRefusedByTheNetwork) {
    net.failFirst(1);
    AdSubscriptionList subs;
    FullScreenAd ad = net.createAd(AdFormat::Interstitial, "unit-1");
    subs = watch(ad);
    ad.load();
    frames(31);
    // The same handle and the same subscriptions serve the second attempt; a failed load does not
    // use the ad up.
    ad.load();
    frames(31);
    EXPECT_EQ(events, (Events{"failed:3", "loaded"}));

    events.clear();
    FullScreenAd blank = net.createAd(AdFormat::Interstitial, "");
    subs = watch(blank);
    // The empty identifier passes createAd() and load() without complaint. The refusal arrives as
    // an ordinary failed answer after the delay.
    blank.load();
    frames(31);
    EXPECT_EQ(events, (Events{"failed:" + std::to_string(AdError::kInvalidRequest)}));
}

TEST_F(AdNetTest, AnswersWaitForTheDelayInRunnerRealTime) {
    net.setAnswerDelay(1.0);
    // Moves the clock off zero first, so the delay is shown to count from load() and not from the
    // engine's start.
    frames(10);
    int64_t frame = -1;
    FullScreenAd ad = net.createAd(AdFormat::Rewarded, "unit-1");
    auto sub = ad.onLoaded([&] {
        heard("loaded");
        frame = e.time().frameCount;
    });
    ad.load();
    EXPECT_EQ(net.pendingAnswers(), 1);
    // The delay is measured in the seconds passed to frame(), not in frames. Three steps make 0.75
    // s, short of 1.0; the fourth reaches it, so the callback hears frame 10 + 4 = 14.
    for (int i = 0; i < 3; ++i) e.frame(0.25);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ad.isLoaded());
    e.frame(0.25);
    EXPECT_EQ(events, Events{"loaded"});
    EXPECT_EQ(frame, 14);
    EXPECT_TRUE(ad.isLoaded());
    EXPECT_FALSE(offMainThread);
    EXPECT_EQ(net.pendingAnswers(), 0);
}

TEST_F(AdNetTest, ShowPutsTheOverlayUpAndFinishPaysTheRewardThenCloses) {
    net.setReward({"coins", 50});
    AdSubscriptionList subs;
    FullScreenAd ad = loaded(AdFormat::Rewarded, subs);
    ASSERT_TRUE(ad.isLoaded());
    ASSERT_TRUE(ad.show());
    // State and overlay change inside show() itself, so everything down to the layout check is
    // read before another frame runs.
    EXPECT_EQ(net.state().showing, AdFormat::Rewarded);
    EXPECT_FALSE(ad.isLoaded());

    GameObject* overlay = e.find("ad_overlay");
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->getComponent<Canvas>(), nullptr);
    EXPECT_EQ(overlay->getComponent<Canvas>()->sortOrder, AdNetwork::kOverlaySortOrder);
    GameObject* close = e.resolvePath("ad_overlay/ad_close");
    ASSERT_NE(close, nullptr);
    EXPECT_NE(close->getComponent<Button>(), nullptr);
    GameObject* label = e.resolvePath("ad_overlay/ad_label");
    ASSERT_NE(label, nullptr);
    // The label names the ad's format, which lets someone looking at the screen tell which kind is
    // up.
    EXPECT_NE(label->getComponent<Text>()->text.find("rewarded"), std::string::npos);
    GameObject* image = e.resolvePath("ad_overlay/ad_image");
    ASSERT_NE(image, nullptr);
    Rect r = e.module<Ui>().layoutOf(*image).bounds();
    EXPECT_EQ(r, (Rect{0, 0, 1920, 1080})) << "the ad covers the whole screen";

    EXPECT_TRUE(events.empty()) << "show events arrive in the next frame, not inside show()";
    frames(1);
    EXPECT_EQ(events, (Events{"opened", "impression", "paid"}));
    events.clear();

    std::string why;
    ASSERT_TRUE(net.finish(&why)) << why;
    // finish() clears the showing state at once; the reward and closed events follow in the next
    // frame.
    EXPECT_FALSE(net.state().showing.has_value());
    frames(1);
    // The reward comes from the worker and closed from the main thread, yet their order is fixed:
    // a game may rely on knowing about the reward by the time it hears closed.
    EXPECT_EQ(events, (Events{"reward:coins:50", "closed"}));
    EXPECT_EQ(e.find("ad_overlay"), nullptr);
    EXPECT_FALSE(offMainThread);
    EXPECT_TRUE(rewardOnWorker) << "the earned reward comes from the worker, as real SDKs report it";

    events.clear();
    // The used ad keeps its handle and subscriptions, so the refusal is reported twice: by the
    // return value now and by an event one frame later.
    EXPECT_FALSE(ad.show()) << "a full-screen ad shows once";
    frames(1);
    EXPECT_EQ(events, Events{"show-failed:" + std::to_string(AdError::kAlreadyShown)});
}

// finish() stands for watching to the end and close() for leaving early. No reward is configured
// here, so the expected "reward:Reward:1" is the default one.
TEST_F(AdNetTest, RewardOnlyForRewardedKindsWatchedToTheEnd) {
    struct Case {
        AdFormat format;
        bool watched;
        Events expected;
    };
    const Case cases[] = {
        {AdFormat::Rewarded, true, {"reward:Reward:1", "closed"}},
        {AdFormat::Rewarded, false, {"closed"}},
        {AdFormat::RewardedInterstitial, true, {"reward:Reward:1", "closed"}},
        {AdFormat::RewardedInterstitial, false, {"closed"}},
        {AdFormat::Interstitial, true, {"closed"}},
        {AdFormat::AppOpen, true, {"closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(adFormatName(c.format)) + (c.watched ? " finished" : " closed"));
        AdSubscriptionList subs;
        FullScreenAd ad = loaded(c.format, subs);
        ASSERT_TRUE(ad.show());
        // Lets opened, impression and paid arrive so that they can be cleared; what remains comes
        // from the ending alone.
        frames(1);
        events.clear();
        ASSERT_TRUE(c.watched ? net.finish() : net.close());
        frames(2);
        EXPECT_EQ(events, c.expected);
        events.clear();
    }
}

TEST_F(AdNetTest, ShowRefusalsAndDriverHooksWithNothingShowing) {
    AdSubscriptionList subsA, subsB;
    FullScreenAd notLoaded = net.createAd(AdFormat::Interstitial, "unit-1");
    subsA = watch(notLoaded);
    EXPECT_FALSE(notLoaded.show());
    frames(1);
    EXPECT_EQ(events, Events{"show-failed:" + std::to_string(AdError::kNotReady)});
    EXPECT_EQ(e.find("ad_overlay"), nullptr);

    std::string why;
    EXPECT_FALSE(net.finish(&why));
    EXPECT_EQ(why, "no full-screen ad is showing");
    EXPECT_FALSE(net.close(&why));

    // Reusing subsA drops the subscriptions of the ad that was never loaded. Both ads are loaded
    // before either is shown, because loaded() clears the shared event list.
    FullScreenAd first = loaded(AdFormat::Interstitial, subsA);
    FullScreenAd second = loaded(AdFormat::AppOpen, subsB);
    ASSERT_TRUE(first.show());
    EXPECT_FALSE(second.show()) << "one full-screen ad at a time";
    EXPECT_TRUE(second.isLoaded()) << "a refused show keeps the ad";
    frames(1);
    // Both ads write to the same list: the first one's show events come ahead of the second one's
    // refusal, in the order the calls were made.
    EXPECT_EQ(events,
              (Events{"opened", "impression", "paid", "show-failed:" + std::to_string(AdError::kAnotherAdShowing)}));
    EXPECT_EQ(net.state().showing, AdFormat::Interstitial);
}

// Presses the real overlay buttons through the Ui module instead of calling the driver hooks.
// ad_close must act like net.close() and ad_finish like net.finish(), reward included.
TEST_F(AdNetTest, PlayerClosesOrWatchesThroughTheOverlayButtons) {
    e.createObject("EventSystem")->addComponent<EventSystem>();
    // The game's own UI under the ad: it must not take the clicks.
    GameObject* gameUi = e.createObject("GameUi");
    // The button beneath counts its clicks across both cases, and the count must still be 0 at the
    // end.
    gameUi->addComponent<Canvas>()->sortOrder = 100;
    GameObject* cover = e.createObject("Cover", gameUi);
    cover->addComponent<Image>();
    int gameClicks = 0;
    cover->addComponent<Button>()->onClick.push_back([&] { ++gameClicks; });
    Ui& ui = e.module<Ui>();

    struct Case {
        const char* button;
        Events expected;
    };
    const Case cases[] = {{"ad_overlay/ad_close", {"closed"}}, {"ad_overlay/ad_finish", {"reward:Reward:1", "closed"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        AdSubscriptionList subs;
        FullScreenAd ad = loaded(AdFormat::Rewarded, subs);
        ASSERT_TRUE(ad.show());
        frames(1);
        events.clear();
        std::string why;
        ASSERT_TRUE(ui.click(e.resolvePath(c.button), &why)) << why;
        // A click may span several frames. The bound of four keeps a click that never completes
        // from hanging the test; the two frames after it deliver the events and remove the
        // overlay.
        for (int i = 0; i < 4 && ui.busy(); ++i) frames(1);
        frames(2);
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(e.find("ad_overlay"), nullptr);
        events.clear();
    }
    EXPECT_EQ(gameClicks, 0);
}

// Seven requests cover three situations: the shared setting off (the first five, the banner among
// them), the setting on (the sixth), and the setting on with the request itself declining (the
// seventh). Only the sixth may be personalized, so a request can narrow the shared answer.
TEST_F(AdNetTest, ConsentAnswerIsCarriedOnEveryRequest) {
    RequestConfiguration cfg;
    cfg.testDeviceIds = {"device-1"};
    cfg.personalized = false;
    net.setRequestConfiguration(cfg);
    AdSubscriptionList subs;
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial, AdFormat::AppOpen})
        subs.add(net.load(f, std::string(adFormatName(f)) + "-unit", {}, [](FullScreenAd, std::optional<AdError>) {}));
    BannerView banner = net.createBanner("banner-unit", BannerSize::Smart, BannerPosition::Top);
    banner.load();
    cfg.personalized = true;
    // Applies to later requests alone: the five records already made must keep false.
    net.setRequestConfiguration(cfg);
    FullScreenAd later = net.createAd(AdFormat::Interstitial, "later-unit");
    later.load();
    AdRequest nonPersonalized;
    nonPersonalized.personalized = false;
    FullScreenAd asked = net.createAd(AdFormat::Interstitial, "asked-unit");
    asked.load(nonPersonalized);

    // No frame has run yet, so the records are written by load() itself, in call order, without
    // waiting for an answer.
    std::vector<AdRequestRecord> reqs = net.state().requests;
    ASSERT_EQ(reqs.size(), 7u);
    const char* formats[] = {"interstitial", "rewarded",     "rewarded_interstitial", "app_open",
                             "banner",       "interstitial", "interstitial"};
    const bool personalized[] = {false, false, false, false, false, true, false};
    for (size_t i = 0; i < reqs.size(); ++i) {
        EXPECT_STREQ(adFormatName(reqs[i].format), formats[i]) << i;
        EXPECT_EQ(reqs[i].personalized, personalized[i]) << i;
    }
    EXPECT_EQ(reqs[4].adUnitId, "banner-unit");
    EXPECT_EQ(net.requestConfiguration().testDeviceIds, std::vector<std::string>{"device-1"});
}

TEST_F(AdNetTest, StateJsonHasTheDriverShape) {
    // Compares the dumped text, so key order and the null for "showing" are part of the contract
    // with whatever reads this state.
    EXPECT_EQ(net.stateJson().dump(), R"({"showing":null,"banners":[],"requests":[]})");
    AdSubscriptionList subs;
    FullScreenAd ad = loaded(AdFormat::RewardedInterstitial, subs);
    BannerView banner = net.createBanner("b-1", BannerSize::MediumRectangle, BannerPosition::BottomRight);
    banner.load();
    // The banner is listed only once its answer has arrived, while its request is in the list from
    // load() on and stays there after being answered.
    frames(31);
    ASSERT_TRUE(ad.show());
    EXPECT_EQ(net.stateJson().dump(),
              R"({"showing":"rewarded_interstitial","banners":[{"position":5,"size":"medium_rectangle"}],)"
              R"("requests":[{"format":"rewarded_interstitial","id":"unit-1","personalized":true},)"
              R"({"format":"banner","id":"b-1","personalized":true}]})");
}

TEST_F(AdNetTest, BannersOnScreenWithTheirPositionAndSize) {
    BannerView top = net.createBanner("b-top", BannerSize::Smart, BannerPosition::Top);
    BannerView rectangle = net.createBanner("b-rect", BannerSize::MediumRectangle, BannerPosition::BottomLeft);
    std::vector<int> failures;
    AdSubscriptionList subs;
    subs.add(top.onLoaded([this] { heard("top loaded"); }));
    subs.add(rectangle.onLoaded([this] { heard("rect loaded"); }));
    top.load();
    rectangle.load();
    // Switched to None for one load and back before any frame runs. The two earlier banners still
    // load and this one still fails, so the outcome is settled when load() is called, not when the
    // answer arrives.
    net.setFill(AdFill::None);
    BannerView unfilled = net.createBanner("b-none", BannerSize::Smart, BannerPosition::Center);
    subs.add(unfilled.onFailedToLoad([&](const AdError& err) { failures.push_back(err.code); }));
    unfilled.load();
    net.setFill(AdFill::All);
    EXPECT_TRUE(net.state().banners.empty()) << "nothing on screen before the answer";
    frames(31);
    EXPECT_EQ(events, (Events{"top loaded", "rect loaded"}));
    EXPECT_EQ(failures, std::vector<int>{AdError::kNoFill});

    // Reduces the on-screen banners to position number and size name, so one comparison checks
    // which are listed and in what order. Top is 0 and BottomLeft is 4.
    auto listed = [&] {
        std::vector<std::pair<int, std::string>> out;
        for (auto& b : net.state().banners) out.emplace_back(static_cast<int>(b.position), bannerSizeName(b.size));
        return out;
    };
    using Listed = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(listed(), (Listed{{0, "smart"}, {4, "medium_rectangle"}}));
    auto bannerObjects = [&] {
        int n = 0;
        // A destroyed object can still be among the roots until its removal is carried out, so
        // those pending are not counted. The condition adds 1 or 0.
        for (GameObject* r : e.roots()) n += r->name == "ad_banner" && !r->removalPending();
        return n;
    };
    EXPECT_EQ(bannerObjects(), 2);
    // Two roots share the name ad_banner at this point; the width check below expects the path to
    // find the Smart one.
    GameObject* image = e.resolvePath("ad_banner/ad_banner_image");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->getComponent<Image>()->raycastTarget) << "a banner never takes the game's presses";
    EXPECT_EQ(e.module<Ui>().layoutOf(*image).bounds().w, 1920.0f) << "the smart banner spans the screen";

    // hide(), show() and destroy() change the listing immediately, which is why no frames run
    // between these checks.
    top.hide();
    EXPECT_EQ(listed(), (Listed{{4, "medium_rectangle"}}));
    // The banner comes back at its former place in the list without a new load.
    top.show();
    EXPECT_EQ(listed(), (Listed{{0, "smart"}, {4, "medium_rectangle"}}));
    rectangle.destroy();
    EXPECT_FALSE(rectangle.valid());
    EXPECT_EQ(listed(), (Listed{{0, "smart"}}));
    frames(1);
    EXPECT_EQ(bannerObjects(), 1);

    // Hidden while loading: it loads, but stays off screen until shown.
    BannerView late = net.createBanner("b-late", BannerSize::Smart, BannerPosition::Bottom);
    late.load();
    late.hide();
    frames(31);
    EXPECT_TRUE(late.isLoaded());
    EXPECT_FALSE(late.onScreen());
    EXPECT_EQ(listed(), (Listed{{0, "smart"}}));
}

// Two owners listen to the same ad and one is removed while it is showing. The kept owner is the
// control: its counts of 1 prove that both events were sent, so the zeros mean the removed owner
// was skipped.
TEST_F(AdNetTest, CallbackOfARemovedOwnerIsNotCalled) {
    std::atomic<int> rewards = 0, keptRewards = 0;
    int closes = 0, keptCloses = 0;
    FullScreenAd ad = net.createAd(AdFormat::Rewarded, "unit-1");
    ad.load();
    frames(31);
    GameObject* goner = e.createObject("Goner");
    auto* owner = goner->addComponent<RewardOwner>();
    owner->rewards = &rewards;
    owner->closes = &closes;
    owner->attach(ad);
    auto* keeper = e.createObject("Keeper")->addComponent<RewardOwner>();
    keeper->rewards = &keptRewards;
    keeper->closes = &keptCloses;
    keeper->attach(ad);

    ASSERT_TRUE(ad.show());
    frames(1);
    e.destroy(goner);
    // Destruction takes effect with the frame, and with the component goes its subscription list.
    // This must happen before finish() for the test to mean anything.
    frames(1);
    ASSERT_EQ(e.find("Goner"), nullptr);
    ASSERT_TRUE(net.finish());
    frames(2);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(keptRewards, 1);
    EXPECT_EQ(keptCloses, 1);
}

TEST_F(AdNetTest, AnswerPostedThenUnsubscribedBeforeTheQueueRuns) {
    // The Canceller is created after the SDK, so in the answering frame the SDK posts first and
    // the reset happens with the answer already in the queue.
    int calls = 0;
    AdSubscription sub = net.load(AdFormat::Interstitial, "unit-1", {},
                                  [&](FullScreenAd, std::optional<AdError>) { ++calls; });
    frames(29);
    // First use creates the module, which is what places it after the SDK in the run order. It is
    // set with one frame left before the answer, so the subscription is still alive when the
    // answer is posted.
    e.module<Canceller>().target = &sub;
    frames(1);
    EXPECT_EQ(net.pendingAnswers(), 0) << "the answer was handed over";
    // Zero calls after this shows that the subscription is checked again on delivery, not just
    // when the answer is posted.
    frames(30);
    EXPECT_EQ(calls, 0);
}

TEST_F(AdNetTest, SubscriptionEndedByAnEarlierCallbackOfTheSameEventIsNotCalled) {
    AdSubscriptionList subs;
    FullScreenAd ad = loaded(AdFormat::Interstitial, subs);
    // Declared ahead of first, whose callback refers to it, and filled in afterwards so that it is
    // subscribed later and would be called later.
    AdSubscription second;
    AdSubscription first = ad.onClosed([&] {
        heard("first");
        second.reset();
    });
    second = ad.onClosed([&] { heard("second"); });
    ASSERT_TRUE(ad.show());
    // Closed with no frame in between; the show events must still all arrive, ahead of closed.
    net.close();
    frames(2);
    // The recorder from loaded() subscribed earliest, so "closed" precedes "first". "second" is
    // missing because its subscription ended while this very event was being delivered.
    EXPECT_EQ(events, (Events{"opened", "impression", "paid", "closed", "first"}));
}

TEST_F(AdNetTest, DestroyedAdNeverAnswersAndLeavesTheScreen) {
    AdSubscriptionList subs;
    FullScreenAd loading = net.createAd(AdFormat::Interstitial, "unit-1");
    subs = watch(loading);
    loading.load();
    frames(10);
    // Destroyed in frame 10 with its answer due in frame 30; the 30 frames that follow run well
    // past that point while the subscriptions are still held.
    loading.destroy();
    EXPECT_FALSE(loading.valid());
    frames(30);
    EXPECT_TRUE(events.empty());

    AdSubscriptionList subs2;
    FullScreenAd shown = loaded(AdFormat::Rewarded, subs2);
    ASSERT_TRUE(shown.show());
    // The opened, impression and paid events are already on their way here and must be dropped
    // along with the ad.
    shown.destroy();
    EXPECT_FALSE(net.state().showing.has_value());
    frames(2);
    EXPECT_TRUE(events.empty()) << "a destroyed ad sends nothing, not even its opened event";
    EXPECT_EQ(e.find("ad_overlay"), nullptr);
    EXPECT_FALSE(net.finish());
}

TEST_F(AdNetTest, FullScreenAdSendsTheGameToTheBackgroundAndBack) {
    std::vector<std::string> notices;
    // Both subscriptions are kept in locals so that they stay alive to the end of the test.
    Subscription bg = e.device().subscribe(DeviceNotice::Background, [&] { notices.push_back("background"); });
    Subscription fg = e.device().subscribe(DeviceNotice::Foreground, [&] { notices.push_back("foreground"); });
    AdSubscriptionList subs;
    FullScreenAd ad = loaded(AdFormat::Interstitial, subs);
    ASSERT_TRUE(ad.show());
    frames(1);
    EXPECT_EQ(notices, std::vector<std::string>{"background"});
    net.close();
    frames(1);
    EXPECT_EQ(notices, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(events, (Events{"opened", "impression", "paid", "closed"}))
        << "closed is heard before the foreground notice";

    // With the notices off, a whole show and close must leave the count at the two recorded above.
    net.setAppNotices(false);
    FullScreenAd quiet = loaded(AdFormat::AppOpen, subs);
    ASSERT_TRUE(quiet.show());
    net.close();
    frames(2);
    EXPECT_EQ(notices.size(), 2u);
}

// Everything that must outlive the engine is declared outside the inner block: the counter,
// because callbacks refer to it, and the handles and subscriptions, because using them afterwards
// is the point of the test.
TEST(AdNetShutdown, EngineGoesWithAnswersInFlight) {
    Log::setEcho(false);
    int calls = 0;
    FullScreenAd ad;
    AdSubscription init, load, loaded;
    BannerView banner;
    {
        Engine e{EngineConfig{"", 1, false}};
        AdNetwork& net = e.module<AdNetwork>();
        init = net.initialize([&](const InitializationStatus&) { ++calls; });
        load = net.load(AdFormat::Rewarded, "unit-1", {}, [&](FullScreenAd, std::optional<AdError>) { ++calls; });
        ad = net.createAd(AdFormat::Interstitial, "unit-2");
        loaded = ad.onLoaded([&] { ++calls; });
        ad.load();
        banner = net.createBanner("b-1", BannerSize::Smart, BannerPosition::Top);
        banner.load();
        // One each for initialize(), the callback load, the ad object and the banner. Ten frames
        // are too few for any of them to be answered before the engine goes.
        EXPECT_EQ(net.pendingAnswers(), 4);
        for (int i = 0; i < 10; ++i) e.frame();
    }
    EXPECT_EQ(calls, 0);
    // Handles and subscriptions outlive the SDK and read empty.
    EXPECT_FALSE(ad.valid());
    // With the SDK gone, show() reports false, while load() and the banner's show() have nothing
    // to act on and must simply return.
    EXPECT_FALSE(ad.show());
    ad.load();
    EXPECT_FALSE(banner.valid());
    banner.show();
    EXPECT_FALSE(init.active());
    // Ending a subscription after its network has gone must not reach into the destroyed module.
    load.reset();
    loaded.reset();
}
