// The ad network SDK stand-in: initialisation, request configuration (test devices, audience
// flags, the consent answer), full-screen ads by ad unit identifier (interstitial, rewarded,
// rewarded interstitial, app open), banners at the SDK's positions and sizes, and the hooks the
// tests and the driver use to set the fill and to watch or close the ad on screen.
//
// Every answer (initialisation, load results, show events) is handed by the SDK's worker thread
// to the engine's main-thread queue once the runner's real time has reached its due time: loads
// and initialisation answer answerDelay() seconds after the call, show events in the next frame.
// The earned reward is the exception, as with real SDKs: its callbacks run on the worker thread
// itself, in the frame after the ad was watched and before its closed event. The worker waits for
// a time the main thread hands it each frame, so the frame an answer arrives in is the same on
// every run.
//
// A full-screen ad that shows puts a UI overlay on screen ("ad_overlay": a Canvas drawn above
// everything, an Image over the whole screen, a Text naming the format, a close button
// "ad_close" and a button "ad_finish" that watches it to the end); it is removed when the ad
// closes. A loaded banner is on screen (object "ad_banner", drawn but never taking a press) until
// hidden or destroyed. While a full-screen ad is up the game hears the background notice, and the
// foreground notice when it closes, as on a phone (setAppNotices(false) turns that off).
//
// Rules of use:
//  - One SDK per engine: engine.module<AdNetwork>(). Everything is main thread only, the
//    subscriptions' reset and destruction included, except the earned-reward callbacks: they run
//    on the worker and must only hand over (set an atomic flag, say), never call the SDK or touch
//    scene objects. Ending such a subscription waits out a callback that is running.
//  - Every callback is registered through a subscription: destroying or resetting it means the
//    callback never runs, even when its answer is already on its way. Hold subscriptions in the
//    component whose code the callback runs.
//  - FullScreenAd and BannerView are handles: copies name the same ad; a destroyed ad, or one
//    of an SDK that is gone, reads invalid and every call on it does nothing.
//  - A full-screen ad shows once. Loading an ad that is loading, showing or already shown is
//    refused with one error line (a failed or loaded ad may load again).
//  - Fill: with AdFill::None every load fails with AdError::kNoFill; failFirst(n) makes the next
//    n loads (of any format, banners too) fail and the ones after fill. The fill of a load is
//    settled when it is asked for.
//  - The worker thread touches only its own queue and the engine's; it is joined when the engine
//    drops its modules.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/json.h"

namespace sw {

enum class AdFormat { Interstitial, Rewarded, RewardedInterstitial, AppOpen, Banner };
// "interstitial", "rewarded", "rewarded_interstitial", "app_open", "banner".
const char* adFormatName(AdFormat f);

// The SDK's banner position codes.
enum class BannerPosition {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};
enum class BannerSize { Smart, MediumRectangle };
// "smart", "medium_rectangle".
const char* bannerSizeName(BannerSize s);

enum class AdFill { All, None };

struct AdError {
    static constexpr int kInternal = 0;
    static constexpr int kInvalidRequest = 1;  // an empty ad unit identifier
    static constexpr int kNoFill = 3;
    static constexpr int kNotReady = 4;          // show before the ad has loaded
    static constexpr int kAlreadyShown = 5;      // a full-screen ad shows once
    static constexpr int kAnotherAdShowing = 6;  // one full-screen ad at a time
    int code = kInternal;
    std::string message;
};

struct AdReward {
    std::string type;
    int amount = 0;
};

// What an impression earned, as the paid event reports it.
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;
};

struct AdapterStatus {
    static constexpr int kNotReady = 0;
    static constexpr int kReady = 1;
    std::string name;
    int state = kReady;
    std::string description;
};

struct InitializationStatus {
    std::vector<AdapterStatus> adapters;  // the mediation adapters, in a fixed order
};

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
    bool childDirected = false;
    bool underAgeOfConsent = false;
    bool personalized = true;  // the consent answer, sent with every request
};

// One request. Built empty by the game: every field unset takes the configuration's value.
struct AdRequest {
    std::optional<bool> personalized;
};

// A load the SDK was asked for, as it was sent.
struct AdRequestRecord {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    bool personalized = true;
};

struct AdBannerState {
    BannerPosition position = BannerPosition::Top;
    BannerSize size = BannerSize::Smart;
    std::string adUnitId;
};

struct AdNetworkState {
    std::optional<AdFormat> showing;        // the full-screen ad on screen
    std::vector<AdBannerState> banners;     // banners on screen, oldest first
    std::vector<AdRequestRecord> requests;  // every load of this run, in order
};

class AdNetworkCore;

// Ends one callback. Moving keeps it; destroying or reset() ends it. Main thread only.
class AdSubscription {
public:
    AdSubscription() = default;
    AdSubscription(AdSubscription&& o) noexcept;
    AdSubscription& operator=(AdSubscription&& o) noexcept;
    AdSubscription(const AdSubscription&) = delete;
    AdSubscription& operator=(const AdSubscription&) = delete;
    ~AdSubscription() { reset(); }
    void reset();
    // True until reset; a one-time callback (initialize, load) also ends once it has run.
    bool active() const;

private:
    friend class AdNetworkCore;
    friend class AdNetwork;
    std::weak_ptr<AdNetworkCore> core_;
    uint64_t id_ = 0;
};

// The subscriptions a component holds. A copy (a template spawned) starts with none: its
// callbacks are the original's, and the copy subscribes for itself.
class AdSubscriptionList {
public:
    AdSubscriptionList() = default;
    AdSubscriptionList(const AdSubscriptionList&) {}
    AdSubscriptionList& operator=(const AdSubscriptionList&) = delete;
    AdSubscriptionList(AdSubscriptionList&&) noexcept = default;
    AdSubscriptionList& operator=(AdSubscriptionList&&) noexcept = default;
    void add(AdSubscription sub) { subs_.push_back(std::move(sub)); }
    void clear() { subs_.clear(); }
    size_t size() const { return subs_.size(); }

private:
    std::vector<AdSubscription> subs_;
};

// A full-screen ad: interstitial, rewarded, rewarded interstitial or app open.
class FullScreenAd {
public:
    FullScreenAd() = default;
    bool valid() const;
    explicit operator bool() const { return valid(); }
    AdFormat format() const;  // Interstitial for an invalid handle
    std::string adUnitId() const;

    void load(const AdRequest& request = {});
    bool isLoaded() const;  // loaded and not yet shown
    // Opens the overlay now and answers true; otherwise false, and the failed-to-show event
    // follows in the next frame.
    bool show();
    void destroy();  // an ad on screen goes away without a closed event

    [[nodiscard]] AdSubscription onLoaded(std::function<void()> fn);
    [[nodiscard]] AdSubscription onFailedToLoad(std::function<void(const AdError&)> fn);
    [[nodiscard]] AdSubscription onOpened(std::function<void()> fn);
    [[nodiscard]] AdSubscription onClosed(std::function<void()> fn);
    [[nodiscard]] AdSubscription onFailedToShow(std::function<void(const AdError&)> fn);
    [[nodiscard]] AdSubscription onImpression(std::function<void()> fn);
    [[nodiscard]] AdSubscription onPaid(std::function<void(const AdValue&)> fn);
    // Rewarded kinds only: the ad was watched to its end. Arrives before the closed event, on the
    // SDK's worker thread.
    [[nodiscard]] AdSubscription onEarnedReward(std::function<void(const AdReward&)> fn);

private:
    friend class AdNetworkCore;
    friend class AdNetwork;
    FullScreenAd(std::weak_ptr<AdNetworkCore> core, uint64_t id) : core_(std::move(core)), id_(id) {}
    std::weak_ptr<AdNetworkCore> core_;
    uint64_t id_ = 0;
};

// A banner view. Once loaded it is on screen unless hidden; hide/show keep its ad.
class BannerView {
public:
    BannerView() = default;
    bool valid() const;
    explicit operator bool() const { return valid(); }
    std::string adUnitId() const;
    BannerSize size() const;
    BannerPosition position() const;

    void load(const AdRequest& request = {});
    bool isLoaded() const;  // has an ad
    bool onScreen() const;  // has an ad and is not hidden
    void show();
    void hide();
    void destroy();

    [[nodiscard]] AdSubscription onLoaded(std::function<void()> fn);
    [[nodiscard]] AdSubscription onFailedToLoad(std::function<void(const AdError&)> fn);

private:
    friend class AdNetworkCore;
    friend class AdNetwork;
    BannerView(std::weak_ptr<AdNetworkCore> core, uint64_t id) : core_(std::move(core)), id_(id) {}
    std::weak_ptr<AdNetworkCore> core_;
    uint64_t id_ = 0;
};

class AdNetwork : public EngineModule {
public:
    static constexpr double kDefaultAnswerDelay = 0.5;  // seconds of runner real time
    static constexpr int kOverlaySortOrder = 30000;
    static constexpr int kBannerSortOrder = 29000;
    // The smart banner's height in reference pixels (32 dp on a phone 360 dp tall in landscape);
    // the medium rectangle is 450 x 375.
    static constexpr float kSmartBannerHeight = 96;

    using InitCallback = std::function<void(const InitializationStatus&)>;
    // Exactly one of the two is set: the loaded ad, or the error.
    using LoadCallback = std::function<void(FullScreenAd ad, std::optional<AdError> error)>;

    explicit AdNetwork(Engine& engine);
    ~AdNetwork() override;

    // --- The SDK ---------------------------------------------------------------------------
    // Answers after the answer delay with the adapters' states; initialized() reads true from then.
    [[nodiscard]] AdSubscription initialize(InitCallback done);
    bool initialized() const;
    void setRequestConfiguration(RequestConfiguration config);
    RequestConfiguration requestConfiguration() const;
    // The mediation partners' user-consent flag.
    void setMediationConsent(bool granted);
    bool mediationConsent() const;

    // Event style: create, subscribe, load. Banner is not a full-screen format (invalid handle).
    FullScreenAd createAd(AdFormat format, std::string adUnitId);
    // Callback style: one answer, the ad or the error.
    [[nodiscard]] AdSubscription load(AdFormat format, std::string adUnitId, const AdRequest& request,
                                      LoadCallback done);
    BannerView createBanner(std::string adUnitId, BannerSize size, BannerPosition position);

    // --- Tests and the driver --------------------------------------------------------------
    void setFill(AdFill fill);
    AdFill fill() const;
    void failFirst(int count);  // negative counts as 0
    int failFirstRemaining() const;
    void setAnswerDelay(double seconds);  // negative counts as 0
    double answerDelay() const;
    void setAdapters(std::vector<AdapterStatus> adapters);
    void setReward(AdReward reward);  // what every rewarded kind pays
    void setAppNotices(bool on);
    // The ad on screen: watched to its end (the reward for rewarded kinds, then closed), or
    // closed early (no reward). False, with the reason, when no full-screen ad is showing.
    bool finish(std::string* whyNot = nullptr);
    bool close(std::string* whyNot = nullptr);
    AdNetworkState state() const;
    // {"showing": FORMAT or null, "banners": [{"position": N, "size": NAME}],
    //  "requests": [{"format": F, "id": ID, "personalized": BOOL}]}
    Json stateJson() const;
    // Answers handed to the worker and not yet posted to the main thread.
    int pendingAnswers() const;

    void run(Phase phase, const Time& time) override;

private:
    std::shared_ptr<AdNetworkCore> core_;
};

}  // namespace sw
