// Sections: shared; Interstitial; Rewarded; RewardedInterstitial; AppOpen; BannerAd.
#include "game/ads/ad_loaders.h"

#include <utility>

#include "game/ads/ads_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"

namespace sw::game {

// ---- shared -----------------------------------------------------------------------------------

AdsManagerWrapper* AdUnitLoader::facade() { return AdsManagerWrapper::Instance.get(); }

void AdUnitLoader::status(const std::string& line) {
    if (AdsManagerWrapper* f = facade()) f->Log(line);
}

AdRequest AdUnitLoader::request() {
    // The gate's answer, not a stored flag nothing writes: without consent the request asks for
    // non-personalised ads.
    AdsManagerWrapper* f = facade();
    Consent = f && f->personalizedAds();
    AdRequest r;
    r.personalized = Consent;
    return r;
}

bool AdUnitLoader::currentId(std::string& id, const char* who) const {
    if (AdCount < 0 || AdCount >= static_cast<int>(AdUnitID.size())) {
        Log::error(std::string(who) + " " + name() + ": no ad unit identifier " + std::to_string(AdCount) + " (" +
                   std::to_string(AdUnitID.size()) + " set up); nothing is loaded");
        return false;
    }
    id = AdUnitID[static_cast<size_t>(AdCount)];
    return true;
}

bool AdUnitLoader::nextIdentifier() {
    // Counted in int: an empty list must not wrap round to a huge "last index".
    const int last = static_cast<int>(AdUnitID.size()) - 1;
    if (AdCount < last) {
        ++AdCount;
        return true;
    }
    AdCount = 0;
    AdLoading = false;
    return false;
}

void AdUnitLoader::commonFields(FieldVisitor& f) {
    f("AdUnitID", AdUnitID);
    f("AdCount", AdCount);
    f("Consent", Consent);
    f("AdLoading", AdLoading);
}

void RewardHandOver::step() {
    if (!isRewarded_->exchange(false)) return;
    // Taken out first: the reward may ask for the next ad, which stores a new handle.
    std::function<void()> reward = std::move(RewardHandle);
    RewardHandle = nullptr;
    if (reward) reward();
}

// ---- Interstitial -----------------------------------------------------------------------------

void Interstitial::dropAd() {
    subs_.clear();
    AdView.destroy();
    AdView = {};
}

void Interstitial::LoadAd() {
    AdRequest req = request();
    AdLoading = true;
    dropAd();
    std::string id;
    if (!currentId(id, "Interstitial")) {
        AdLoading = false;
        AdCount = 0;
        return;
    }
    status("Inter Loading with ID Number" + std::to_string(AdCount));
    AdView = net().createAd(AdFormat::Interstitial, id);
    Ref<Interstitial> self(this);
    auto call = [self](void (Interstitial::*fn)()) {
        return [self, fn] {
            if (Interstitial* i = self.get()) (i->*fn)();
        };
    };
    subs_.add(AdView.onClosed(call(&Interstitial::AdClosed)));
    subs_.add(AdView.onFailedToLoad([c = call(&Interstitial::AdFailedtoLoad)](const AdError&) { c(); }));
    subs_.add(AdView.onLoaded(call(&Interstitial::AdLoaded)));
    AdView.load(req);
}

bool Interstitial::isAdAvailable() {
    if (AdView.isLoaded()) return true;
    if (!AdLoading) LoadAd();
    return false;
}

void Interstitial::ShowAd() {
    status("Inter Show Called");
    if (!isAdAvailable()) return;
    AdsManagerWrapper* f = facade();
    if (f) f->AdShown = true;
    // The black screen goes up with the ad, in the same frame. An ad the SDK refuses (another one
    // is up) stays held and leaves the black screen to the ad that is up.
    if (AdView.show() && f) f->blckscreenOnOff(true);
}

void Interstitial::AdLoaded() { status("Inter Loaded with ID Number" + std::to_string(AdCount)); }

void Interstitial::AdFailedtoLoad() {
    if (nextIdentifier()) {
        LoadAd();
        return;
    }
    status("Inter Failed to Load");
}

void Interstitial::AdClosed() {
    if (AdsManagerWrapper* f = facade()) f->blckscreenOnOff(false);
    AdLoading = false;
    dropAd();
    AdCount = 0;
    LoadAd();
}

void Interstitial::fields(FieldVisitor& f) { commonFields(f); }
void Interstitial::onDestroy() { dropAd(); }

// ---- Rewarded ---------------------------------------------------------------------------------

void Rewarded::LoadAd() {
    AdRequest req = request();
    AdLoading = true;
    // A shown ad cannot load again: each load gets its own ad object; the one on screen keeps
    // its slot and handlers until it closes.
    subs_.clear();
    AdView.destroy();
    AdView = {};
    std::string id;
    if (!currentId(id, "Rewarded")) {
        AdLoading = false;
        AdCount = 0;
        return;
    }
    status("Rewarded Loading with ID Number" + std::to_string(AdCount));
    AdView = net().createAd(AdFormat::Rewarded, id);
    Ref<Rewarded> self(this);
    subs_.add(AdView.onFailedToLoad([self](const AdError&) {
        if (Rewarded* r = self.get()) r->AdFailedtoLoad();
    }));
    subs_.add(AdView.onLoaded([self] {
        if (Rewarded* r = self.get()) r->AdLoaded();
    }));
    AdView.load(req);
}

bool Rewarded::isAdAvailable() {
    if (AdView.isLoaded()) return true;
    if (!AdLoading) LoadAd();
    return false;
}

void Rewarded::ShowAd(std::function<void()> reward) {
    reward_.clearEarned();
    status("Rewarded Show Called");
    if (!isAdAvailable()) return;
    if (AdsManagerWrapper* f = facade()) f->AdShown = true;
    reward_.RewardHandle = std::move(reward);
    shownSubs_.clear();
    shown_.destroy();
    shown_ = AdView;
    shownSubs_ = std::move(subs_);
    subs_ = AdSubscriptionList();
    AdView = {};
    // The worker sets only the flag; the flag outlives nothing it needs.
    shownSubs_.add(shown_.onEarnedReward([flag = reward_.isRewarded_](const AdReward&) { flag->store(true); }));
    Ref<Rewarded> self(this);
    shownSubs_.add(shown_.onClosed([self] {
        if (Rewarded* r = self.get()) r->AdClosed();
    }));
    if (!shown_.show()) {
        // Refused (another full-screen ad is up): the ad goes back to its slot, nothing is paid.
        reward_.RewardHandle = nullptr;
        shownSubs_.clear();
        AdView = shown_;
        shown_ = {};
        Ref<Rewarded> again(this);
        subs_.add(AdView.onFailedToLoad([again](const AdError&) {
            if (Rewarded* r = again.get()) r->AdFailedtoLoad();
        }));
    }
}

void Rewarded::AdLoaded() { status("Rewarded Loaded with ID Number" + std::to_string(AdCount)); }

void Rewarded::AdFailedtoLoad() {
    if (nextIdentifier()) {
        LoadAd();
        return;
    }
    status("Rewarded Failed to Load");
}

void Rewarded::AdClosed() {
    shownSubs_.clear();
    shown_.destroy();
    shown_ = {};
    AdCount = 0;
    AdLoading = false;
    LoadAd();
}

void Rewarded::fields(FieldVisitor& f) {
    commonFields(f);
    bool pending = reward_.earned();
    f("isRewarded", pending);
}

void Rewarded::onDestroy() {
    subs_.clear();
    shownSubs_.clear();
}

// ---- RewardedInterstitial ---------------------------------------------------------------------

void RewardedInterstitial::LoadAd() {
    AdRequest req = request();
    loadSub_.reset();  // an answer to an earlier load is no longer wanted
    AdView.destroy();
    AdView = {};
    AdLoading = true;
    std::string id;
    if (!currentId(id, "RewardedInterstitial")) {
        AdLoading = false;
        AdCount = 0;
        return;
    }
    status("RewardInterStitial Loading ID Number" + std::to_string(AdCount));
    Ref<RewardedInterstitial> self(this);
    loadSub_ = net().load(AdFormat::RewardedInterstitial, id, req,
                          [self](FullScreenAd ad, std::optional<AdError> error) {
                              if (RewardedInterstitial* r = self.get()) r->adLoadCallback(std::move(ad), error);
                          });
}

void RewardedInterstitial::adLoadCallback(FullScreenAd ad, std::optional<AdError> error) {
    if (error) {
        if (nextIdentifier()) LoadAd();
        else status("RewardInterStitial Failed to Load");
        return;
    }
    AdView = std::move(ad);
}

bool RewardedInterstitial::IsAdAvailable() {
    if (AdView.valid()) return true;
    if (!AdLoading) LoadAd();
    return false;
}

void RewardedInterstitial::ShowAd(std::function<void()> reward) {
    if (!AdView.valid()) {
        if (!AdLoading) LoadAd();
        return;
    }
    if (AdsManagerWrapper* f = facade()) f->AdShown = true;
    reward_.RewardHandle = std::move(reward);
    status("RewardInterStitial Showed");
    AdLoading = false;
    // The shown ad moves to its own slot with its reward handler, so fetching the next one at
    // once cannot take its reward away.
    shownSubs_.clear();
    shown_.destroy();
    shown_ = AdView;
    AdView = {};
    reward_.clearEarned();
    shownSubs_.add(shown_.onEarnedReward([flag = reward_.isRewarded_](const AdReward&) { flag->store(true); }));
    Ref<RewardedInterstitial> self(this);
    shownSubs_.add(shown_.onClosed([self] {
        if (RewardedInterstitial* r = self.get()) {
            r->shownSubs_.clear();
            r->shown_.destroy();
            r->shown_ = {};
        }
    }));
    if (!shown_.show()) {
        // Refused (another full-screen ad is up): nothing is paid, and the ad, never seen, goes
        // back to its slot for the next offer instead of being thrown away.
        reward_.RewardHandle = nullptr;
        shownSubs_.clear();
        AdView = shown_;
        shown_ = {};
        AdLoading = true;
        return;
    }
    AdCount = 0;
    LoadAd();
}

void RewardedInterstitial::fields(FieldVisitor& f) {
    commonFields(f);
    bool pending = reward_.earned();
    f("isRewarded", pending);
}

void RewardedInterstitial::onDestroy() {
    loadSub_.reset();
    shownSubs_.clear();
}

// ---- AppOpen ----------------------------------------------------------------------------------

void AppOpen::awake() {
    Device& d = engine().device();
    Ref<AppOpen> self(this);
    background_ = d.subscribe(DeviceNotice::Background, [self] {
        if (AppOpen* a = self.get()) a->OnAppStateChanged(false);
    });
    foreground_ = d.subscribe(DeviceNotice::Foreground, [self] {
        if (AppOpen* a = self.get()) a->OnAppStateChanged(true);
    });
}

void AppOpen::LoadAd() {
    AdRequest req = request();
    loadSub_.reset();
    AdView.destroy();
    AdView = {};
    AdLoading = true;
    std::string id;
    if (!currentId(id, "AppOpen")) {
        AdLoading = false;
        AdCount = 0;
        return;
    }
    status("Open Ad Loading ID Number" + std::to_string(AdCount));
    Ref<AppOpen> self(this);
    // The stand-in network has no orientation to ask for; the game is landscape-left throughout.
    loadSub_ = net().load(AdFormat::AppOpen, id, req, [self](FullScreenAd ad, std::optional<AdError> error) {
        if (AppOpen* a = self.get()) a->loadCallback(std::move(ad), error);
    });
}

void AppOpen::loadCallback(FullScreenAd ad, std::optional<AdError> error) {
    if (error) {
        if (nextIdentifier()) LoadAd();
        else status("App Open Failed to Load");
        return;
    }
    status("Open Ad Loaded ID Number" + std::to_string(AdCount));
    AdView = std::move(ad);
}

void AppOpen::ShowAd() {
    if (!AdView.valid()) {
        if (!AdLoading) {
            AdCount = 0;
            LoadAd();
        }
        return;
    }
    status("Open Ad Showed");
    AdLoading = false;
    shownSubs_.clear();
    shown_.destroy();
    shown_ = AdView;
    AdView = {};
    // The dismissal handler belongs to the ad shown, not to the one loaded next.
    Ref<AppOpen> self(this);
    shownSubs_.add(shown_.onClosed([self] {
        if (AppOpen* a = self.get()) a->HandleAdDidDismissFullScreenContent();
    }));
    if (!shown_.show()) {
        // Refused (another full-screen ad is up): the ad, never seen, stays held for the next
        // return from the background, and the black screen stays the other ad's.
        shownSubs_.clear();
        AdView = shown_;
        shown_ = {};
        AdLoading = true;
        return;
    }
    // Up with the ad, in the same frame.
    if (AdsManagerWrapper* f = facade()) f->blckscreenOnOff(true);
    AdCount = 0;
    LoadAd();
}

void AppOpen::HandleAdDidDismissFullScreenContent() {
    Log::info("Closed app open ad");
    if (AdsManagerWrapper* f = facade()) f->blckscreenOnOff(false);
    shownSubs_.clear();
    shown_.destroy();
    shown_ = {};
}

bool AppOpen::isDealayCompleteForAds() const {
    // Both are ticks of years 1..9999, so the difference cannot overflow; a clock set back before
    // the last ask reads as not yet due.
    const int64_t now = engine().clock().utcNowTicks();
    return now - Time1ForAds > kMinTicksBetweenAds;
}

void AppOpen::setTime1ForAds() { Time1ForAds = engine().clock().utcNowTicks(); }

void AppOpen::OnAppStateChanged(bool foreground) {
    if (!foreground) return;
    AdsManagerWrapper* f = facade();
    if (!f || !f->InitSucceded) return;
    if (!f->AdShown && isDealayCompleteForAds()) {
        ShowAd();
        setTime1ForAds();
    }
    f->AdShown = false;
}

void AppOpen::fields(FieldVisitor& f) {
    commonFields(f);
    std::string t = formatDateTime(Time1ForAds);
    f("Time1ForAds", t);
}

void AppOpen::onDestroy() {
    loadSub_.reset();
    shownSubs_.clear();
    background_.reset();
    foreground_.reset();
}

// ---- BannerAd ---------------------------------------------------------------------------------

void BannerAd::dropView() {
    // Its events are no longer wanted: a removed view must not start a waterfall over the next.
    subs_.clear();
    AdView.destroy();
    AdView = {};
}

void BannerAd::ShowAd(BannerPosition position, BannerSize size) {
    if (AdLoading) return;
    BannerSize_ = size;
    BannerPos = position;
    AdHideCalled = false;
    AdCount = 0;
    LoadAd();
}

void BannerAd::LoadAd() {
    AdRequest req = request();
    AdLoading = true;
    dropView();
    if (TopBanner && AdCount == 2) BannerSize_ = BannerSize::Smart;
    std::string id;
    if (!currentId(id, "BannerAd")) {
        AdLoading = false;
        AdCount = 0;
        return;
    }
    status(name() + " Loading with ID Number" + std::to_string(AdCount));
    AdView = net().createBanner(id, BannerSize_, BannerPos);
    Ref<BannerAd> self(this);
    subs_.add(AdView.onFailedToLoad([self](const AdError&) {
        if (BannerAd* b = self.get()) b->AdFailedtoLoad();
    }));
    subs_.add(AdView.onLoaded([self] {
        if (BannerAd* b = self.get()) b->AdLoaded();
    }));
    AdView.load(req);
}

void BannerAd::AdLoaded() {
    status(name() + " Loaded with ID Number" + std::to_string(AdCount));
    if (AdHideCalled) {
        AdLoading = false;
        dropView();
    }
}

void BannerAd::AdFailedtoLoad() {
    if (nextIdentifier()) {
        LoadAd();
        return;
    }
    subs_.clear();
    status(name() + " Failed to Load");
}

void BannerAd::HideAd() {
    AdHideCalled = true;
    AdLoading = false;
    dropView();
}

void BannerAd::fields(FieldVisitor& f) {
    commonFields(f);
    f("BannerSize", BannerSize_);
    f("BannerPos", BannerPos);
    f("AdHideCalled", AdHideCalled);
    f("TopBanner", TopBanner);
}

void BannerAd::onDestroy() { dropView(); }

}  // namespace sw::game
