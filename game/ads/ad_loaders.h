// The ad unit loaders: one small component per ad slot, each talking to the ad network SDK for
// one format. Interstitial (the facade holds two), Rewarded, RewardedInterstitial, AppOpen and
// BannerAd (two: the standard banner, marked TopBanner, and the rectangle).
//
// Every loader holds its ad unit identifiers in order of preference and runs the same waterfall:
// a load uses AdUnitID[AdCount]; a failure moves to the next identifier at once; after the last
// it writes its failure line and goes idle with AdCount 0 until the next availability check or
// show request starts over from the first. Each step writes a status line through the facade's
// Log (AdsManagerWrapper::Log).
//
// Rules of use:
//  - The loaders live on the facade's child objects, set up with the first scene, and reach the
//    facade through AdsManagerWrapper::Instance; without one they log nothing and show nothing.
//  - Every request carries the player's consent answer as the facade holds it: a refusal (or no
//    answer) asks for non-personalised ads.
//  - An ad that is on screen keeps its own slot (shown_) until it is dismissed, so the next ad can
//    load meanwhile without losing the shown ad's reward or dismissal.
//  - SDK events of an ad or banner view that is no longer the loader's own are dropped: every
//    handler is a subscription ended when its ad is replaced, destroyed or dismissed.
//  - The earned reward arrives on the SDK's worker thread; it only sets isRewarded, and the
//    frame step takes and clears it in one atomic exchange and runs the reward on the main thread.
//  - An empty identifier list loads nothing (one error line per attempt) and stays idle.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/adnet/adnet.h"
#include "platform/engine/clock.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"

namespace sw::game {

class AdsManagerWrapper;

// What every loader shares: the identifiers, the waterfall and the status lines.
class AdUnitLoader : public Component {
public:
    std::vector<std::string> AdUnitID;

    int adCount() const { return AdCount; }
    bool adLoading() const { return AdLoading; }
    bool consent() const { return Consent; }

protected:
    // The facade, or nullptr.
    static AdsManagerWrapper* facade();
    static void status(const std::string& line);
    AdNetwork& net() const { return engine().module<AdNetwork>(); }
    // The request every load sends: built empty but for the player's consent answer.
    AdRequest request();
    // The identifier for the current AdCount; false (with one error line) when there is none.
    bool currentId(std::string& id, const char* who) const;
    // A load failed: true when the next identifier should be tried now (AdCount moved on);
    // false when the list is exhausted (AdCount 0, AdLoading clear; the caller writes its line).
    bool nextIdentifier();
    void commonFields(FieldVisitor& f);

    int AdCount = 0;
    bool Consent = true;
    bool AdLoading = false;
};

class Interstitial : public AdUnitLoader {
    SW_COMPONENT(Interstitial)
public:
    void LoadAd();
    bool isAdAvailable();
    void ShowAd();
    // SDK events of the held ad.
    void AdLoaded();
    void AdFailedtoLoad();
    void AdClosed();

    bool holdsAd() const { return AdView.valid(); }
    void fields(FieldVisitor& f) override;
    void onDestroy() override;

private:
    void dropAd();
    FullScreenAd AdView;
    AdSubscriptionList subs_;
};

// The reward hand-over of the two rewarded kinds.
class RewardHandOver {
public:
    // From the SDK's worker thread: only the flag.
    void RewardedCompleted() { isRewarded_->store(true); }
    // Frame step: takes and clears the flag at once, then runs the stored reward.
    void step();
    void clearEarned() { isRewarded_->store(false); }
    bool earned() const { return isRewarded_->load(); }

    std::function<void()> RewardHandle;
    // Held by the earned-reward callbacks, so a flag set on the worker never outlives its owner
    // in a way that matters: the subscription ends before the loader does.
    std::shared_ptr<std::atomic<bool>> isRewarded_ = std::make_shared<std::atomic<bool>>(false);
};

class Rewarded : public AdUnitLoader {
    SW_COMPONENT(Rewarded)
public:
    Rewarded() = default;
    Rewarded(const Rewarded& o) : AdUnitLoader(o) {}

    void LoadAd();
    bool isAdAvailable();
    void ShowAd(std::function<void()> reward);
    void AdLoaded();
    void AdFailedtoLoad();
    void AdClosed();
    void RewardedCompleted() { reward_.RewardedCompleted(); }

    bool rewardPending() const { return reward_.earned(); }
    void update() override { reward_.step(); }
    void fields(FieldVisitor& f) override;
    void onDestroy() override;

private:
    FullScreenAd AdView;
    AdSubscriptionList subs_;
    // The ad on screen keeps its reward and closed handlers here until it closes.
    FullScreenAd shown_;
    AdSubscriptionList shownSubs_;
    RewardHandOver reward_;
};

class RewardedInterstitial : public AdUnitLoader {
    SW_COMPONENT(RewardedInterstitial)
public:
    RewardedInterstitial() = default;
    RewardedInterstitial(const RewardedInterstitial& o) : AdUnitLoader(o) {}

    void LoadAd();
    bool IsAdAvailable();
    void ShowAd(std::function<void()> reward);
    void adLoadCallback(FullScreenAd ad, std::optional<AdError> error);
    void RewardedCompleted() { reward_.RewardedCompleted(); }

    bool holdsAd() const { return AdView.valid(); }
    bool showingAd() const { return shown_.valid(); }
    void update() override { reward_.step(); }
    void fields(FieldVisitor& f) override;
    void onDestroy() override;

private:
    FullScreenAd AdView;
    AdSubscription loadSub_;
    FullScreenAd shown_;
    AdSubscriptionList shownSubs_;
    RewardHandOver reward_;
};

class AppOpen : public AdUnitLoader {
    SW_COMPONENT(AppOpen)
public:
    static constexpr int64_t kMinTicksBetweenAds = 30 * kTicksPerSecond;
    // When the return-from-background rule last asked for an app-open ad (universal ticks); the
    // earliest date until then.
    static inline int64_t Time1ForAds = 0;

    AppOpen() = default;
    AppOpen(const AppOpen& o) : AdUnitLoader(o) {}

    void LoadAd();
    void ShowAd();
    bool IsAdAvailable() const { return AdView.valid(); }
    bool isDealayCompleteForAds() const;
    void setTime1ForAds();
    void loadCallback(FullScreenAd ad, std::optional<AdError> error);
    // The dismissed event of the ad that was on screen.
    void HandleAdDidDismissFullScreenContent();
    // The engine's notice that the game went to (false) or came back from (true) the background.
    void OnAppStateChanged(bool foreground);

    bool showingAd() const { return shown_.valid(); }
    void awake() override;
    void fields(FieldVisitor& f) override;
    void onDestroy() override;

private:
    FullScreenAd AdView;
    AdSubscription loadSub_;
    FullScreenAd shown_;
    AdSubscriptionList shownSubs_;
    Subscription background_, foreground_;
};

class BannerAd : public AdUnitLoader {
    SW_COMPONENT(BannerAd)
public:
    BannerSize BannerSize_ = BannerSize::Smart;  // size of the next banner
    BannerPosition BannerPos = BannerPosition::Top;
    bool TopBanner = false;

    void ShowAd(BannerPosition position, BannerSize size);
    void HideAd();
    void LoadAd();
    void AdLoaded();
    void AdFailedtoLoad();

    bool holdsView() const { return AdView.valid(); }
    bool hideCalled() const { return AdHideCalled; }
    void fields(FieldVisitor& f) override;
    void onDestroy() override;

private:
    void dropView();
    BannerView AdView;
    AdSubscriptionList subs_;
    bool AdHideCalled = false;
};

}  // namespace sw::game
