/*
 * Forwards the game's ad requests to the loaders and runs the countdown that announces a rewarded
 * interstitial. The consent answer enters through initialize, which starts the SDK; its completion
 * callback reaches InitCompleted, which starts the OnInitSuccess routine, and that routine sets
 * InitSucceded, the flag most requests check first. Callers elsewhere reach the same methods
 * through the functions stored in adFacadeLink(). An offer passes from the facade to
 * RewardedInterPanel and, once the count runs out, back to the facade with its reward.
 */
#include "game/ads/ads_manager.h"

#include <utility>

#include "game/core/scene_flow.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

namespace sw::game {

// ---- AdsManagerWrapper ------------------------------------------------------------------------

void AdsManagerWrapper::awake() {
    // A second copy returns before it touches Instance or the link, so handles already given out
    // keep pointing at the first facade.
    if (Instance && Instance.get() != this) {
        engine().destroy(&gameObject());
        return;
    }
    Instance = this;
    engine().dontDestroyOnLoad(&gameObject());
    fillLink();
}

void AdsManagerWrapper::onEnable() { blckscreenOnOff(false); }

void AdsManagerWrapper::onDestroy() {
    // A rejected copy is destroyed through here too; without this test it would empty the link
    // that the surviving facade filled.
    if (Instance.get() != this) return;
    Instance.reset();
    adFacadeLink() = {};
}

// Each function captures a Ref instead of this and looks it up at call time. A caller that kept a
// copy of a function after the facade went gets no action, or false from the availability
// question.
void AdsManagerWrapper::fillLink() {
    Ref<AdsManagerWrapper> self(this);
    AdFacadeLink& l = adFacadeLink();
    l.initialize = [self](bool agree) {
        if (AdsManagerWrapper* a = self.get()) a->initialize(agree);
    };
    l.HideBanner = [self] {
        if (AdsManagerWrapper* a = self.get()) a->HideBanner();
    };
    l.HideRectBanner = [self] {
        if (AdsManagerWrapper* a = self.get()) a->HideRectBanner();
    };
    l.ShowBanner = [self](BannerPosition p, BannerSize s) {
        if (AdsManagerWrapper* a = self.get()) a->ShowBanner(p, s);
    };
    l.ShowRectBanner = [self](BannerPosition p, BannerSize s) {
        if (AdsManagerWrapper* a = self.get()) a->ShowRectBanner(p, s);
    };
    l.ShowInterstitial = [self] {
        if (AdsManagerWrapper* a = self.get()) a->ShowInterstitial();
    };
    l.ShowRewardedVideo = [self](std::function<void()> reward) {
        if (AdsManagerWrapper* a = self.get()) a->ShowRewardedVideo(std::move(reward));
    };
    l.IsRewardedVideoAvailable = [self] {
        AdsManagerWrapper* a = self.get();
        return a && a->IsRewardedVideoAvailable();
    };
    l.ShowRewardedInterStitialHandler = [self](std::function<void()> reward, const std::string& msg, bool noThanks) {
        if (AdsManagerWrapper* a = self.get()) a->ShowRewardedInterStitialHandler(std::move(reward), msg, noThanks);
    };
}

void AdsManagerWrapper::initialize(bool agree) {
    Log("Init Called");
    consent_ = agree;
    AdNetwork& net = engine().module<AdNetwork>();
    // Starts from the configuration the SDK already has, so only the test devices and the
    // personalisation setting are replaced.
    RequestConfiguration config = net.requestConfiguration();
    config.testDeviceIds = testDeviceIds;
    // The player's answer, not a constant: without consent every request is non-personalised.
    config.personalized = agree;
    net.setRequestConfiguration(config);
    net.setMediationConsent(agree);
    // A second answer (the gate asked again) only updates the consent; the SDK starts once.
    if (initCalled_) return;
    initCalled_ = true;
    Ref<AdsManagerWrapper> self(this);
    initSub_ = net.initialize([self](const InitializationStatus& status) {
        if (AdsManagerWrapper* a = self.get()) a->InitCompleted(status);
    });
}

void AdsManagerWrapper::InitCompleted(const InitializationStatus& status) {
    // Adapter states are only logged: an adapter that is not ready does not hold back the start-up
    // loads.
    for (const AdapterStatus& a : status.adapters) {
        if (a.state == AdapterStatus::kReady) sw::Log::info("Adapter: " + a.name + " is initialized.");
        else sw::Log::info("Adapter: " + a.name + " not ready.");
    }
    startRoutine(OnInitSuccess());
}

// Spreads the start-up loads over game time: interstitial at once, rewarded after 0.2 s, rewarded
// interstitial after 0.4 s, app-open after 0.6 s. InitSucceded is set after the last request is
// issued, not when ads have arrived, so a show can still find its loader empty. The _cp loader and
// both banners get no load here.
Routine AdsManagerWrapper::OnInitSuccess() {
    Log("Init Success");
    // Sends consent_ as it stands now, so an answer changed while the SDK was starting is the one
    // passed on.
    engine().module<AdNetwork>().setMediationConsent(consent_);
    if (Interstitial* i = _inter.get()) i->LoadAd();
    co_await Wait::seconds(kStartUpLoadGap);
    if (Rewarded* r = _rewarded.get()) r->LoadAd();
    co_await Wait::seconds(kStartUpLoadGap);
    if (RewardedInterstitial* r = _rewardInter.get()) r->LoadAd();
    co_await Wait::seconds(kStartUpLoadGap);
    if (AppOpen* a = _appOpen.get()) a->LoadAd();
    InitSucceded = true;
}

void AdsManagerWrapper::ShowInterstitial() {
    if (!InitSucceded) return;
    if (Interstitial* i = _inter.get()) i->ShowAd();
}

void AdsManagerWrapper::ShowCpinterstitial() {
    if (!InitSucceded) return;
    if (Interstitial* i = _cp.get()) i->ShowAd();
}

// Asks _inter alone, not _cp. The flag is tested first because a loader's availability check can
// itself start a load, which must not happen before the SDK is ready.
bool AdsManagerWrapper::IsInterstitialAvailable() {
    Interstitial* i = _inter.get();
    return InitSucceded && i && i->isAdAvailable();
}

void AdsManagerWrapper::ShowRewardedVideo(std::function<void()> reward) {
    if (!InitSucceded) return;
    if (Rewarded* r = _rewarded.get()) r->ShowAd(std::move(reward));
}

bool AdsManagerWrapper::IsRewardedVideoAvailable() {
    Rewarded* r = _rewarded.get();
    return InitSucceded && r && r->isAdAvailable();
}

// The countdown ends here. If the flag is unset or the loader is gone, the reward is dropped
// without being called.
void AdsManagerWrapper::ShowRewardedInterStitial(std::function<void()> reward) {
    if (!InitSucceded) return;
    if (RewardedInterstitial* r = _rewardInter.get()) r->ShowAd(std::move(reward));
}

// Makes the offer only when the loader, the panel and a ready ad are all there. Otherwise Reward
// is discarded uncalled, and NoThanksAd decides whether an interstitial is tried instead. That
// fallback calls the loader directly, so InitSucceded is not consulted on this path.
void AdsManagerWrapper::ShowRewardedInterStitialHandler(std::function<void()> Reward, const std::string& msg,
                                                        bool NoThanksAd) {
    RewardedInterstitial* ri = _rewardInter.get();
    RewardedInterPanel* panel = RewardPanel.get();
    if (ri && panel && ri->IsAdAvailable()) {
        // The offer is filled in before setActive(true), because activating a hidden panel runs
        // its onEnable and starts the count.
        panel->Reward = std::move(Reward);
        if (Text* t = panel->RewardMsg.get()) t->text = msg;
        panel->NothankAd = NoThanksAd;
        // Already counting: the new offer replaces the old one and the count goes on.
        panel->gameObject().setActive(true);
        return;
    }
    if (NoThanksAd)
        if (Interstitial* i = _inter.get()) i->ShowAd();
}

void AdsManagerWrapper::ShowBanner(BannerPosition position, BannerSize size) {
    if (!InitSucceded) return;
    if (BannerAd* b = _banner.get()) b->ShowAd(position, size);
}

void AdsManagerWrapper::HideBanner() {
    if (!InitSucceded) return;
    if (BannerAd* b = _banner.get()) b->HideAd();
}

void AdsManagerWrapper::ShowRectBanner(BannerPosition position, BannerSize size) {
    if (!InitSucceded) return;
    if (BannerAd* b = _rectBanner.get()) b->ShowAd(position, size);
}

void AdsManagerWrapper::HideRectBanner() {
    if (!InitSucceded) return;
    if (BannerAd* b = _rectBanner.get()) b->HideAd();
}

void AdsManagerWrapper::ShowAppOpen() {
    if (!InitSucceded) return;
    if (AppOpen* a = _appOpen.get()) a->ShowAd();
    AdShown = true;
}

// The on-screen text holds just the latest line, while the debug log receives them all. The sw::
// prefix is needed since plain Log names this method inside the class.
void AdsManagerWrapper::Log(const std::string& text) {
    if (Text* t = _log.get()) t->text = text;
    // The status lines also reach the debug log, where the driver and the tests read them.
    sw::Log::info(text);
}

void AdsManagerWrapper::blckscreenOnOff(bool state) {
    if (GameObject* b = blckscreen.get()) b->setActive(state);
}

void AdsManagerWrapper::fields(FieldVisitor& f) {
    f("_inter", _inter);
    f("_cp", _cp);
    f("_rewarded", _rewarded);
    f("_rewardInter", _rewardInter);
    f("_banner", _banner);
    f("_rectBanner", _rectBanner);
    f("_appOpen", _appOpen);
    f("RewardPanel", RewardPanel);
    f("blckscreen", blckscreen);
    f("_log", _log);
    f("testDeviceIds", testDeviceIds);
    f("InitSucceded", InitSucceded);
    f("AdShown", AdShown);
    f("consent", consent_);
}

// ---- RewardedInterPanel -----------------------------------------------------------------------

void RewardedInterPanel::onEnable() {
    // The count of scene loads is the mark update() compares against to notice a scene change.
    // Stopping the old timer keeps a single countdown running; i is not reset here, since close()
    // has already done so.
    sceneLoadsAtOpen_ = engine().sceneLoadCount();
    stopRoutine(timer_);
    timer_ = startRoutine(StartTimer());
}

void RewardedInterPanel::update() {
    // The offer belongs to the screen it was made on: a scene load takes it away, with no ad.
    if (engine().sceneLoadCount() != sceneLoadsAtOpen_) close();
}

// Shared by the three ways an offer ends: count finished, declined, or scene changed. It clears
// Reward, so a caller that still needs the reward must take it out first, and it puts i back to 5
// for the next offer.
void RewardedInterPanel::close() {
    stopRoutine(timer_);
    i = kCountFrom;
    Reward = nullptr;
    gameObject().setActive(false);
}

// From 5 the text shows 5, 4, 3, 2, 1 for one second each, and the pass that finds i at 0 asks for
// the ad, about five seconds after opening. The waits use real seconds, so paused game time does
// not freeze the offer.
Routine RewardedInterPanel::StartTimer() {
    for (;;) {
        if (i <= 0) {
            // Moved into a local first, because close() sets Reward to null and the ad request
            // below still needs it.
            std::function<void()> reward = std::move(Reward);
            close();
            if (AdsManagerWrapper* a = AdsManagerWrapper::Instance.get())
                a->ShowRewardedInterStitial(std::move(reward));
            co_return;
        }
        if (Text* t = msg.get()) t->text = "Ads Starting in " + std::to_string(i) + " sec";
        co_await Wait::realSeconds(1.0);
        --i;
    }
}

void RewardedInterPanel::Nothanks() {
    // Declining drops the reward uncalled. The panel is closed before the interstitial is
    // requested, and unlike the fallback in ShowRewardedInterStitialHandler this request goes
    // through the InitSucceded check.
    const bool interstitial = NothankAd;
    close();
    if (interstitial)
        if (AdsManagerWrapper* a = AdsManagerWrapper::Instance.get()) a->ShowInterstitial();
}

void RewardedInterPanel::fields(FieldVisitor& f) {
    f("msg", msg);
    f("RewardMsg", RewardMsg);
    f("i", i);
    f("NothankAd", NothankAd);
}

// ---- SampleScript -----------------------------------------------------------------------------

namespace {
// Looked up at every press, so the test buttons do nothing while no facade exists.
AdsManagerWrapper* facadeOrNull() { return AdsManagerWrapper::Instance.get(); }
}  // namespace

void SampleScript::initialize(bool agree) {
    if (auto* a = facadeOrNull()) a->initialize(agree);
}
void SampleScript::ShowInterstitial() {
    if (auto* a = facadeOrNull()) a->ShowInterstitial();
}
void SampleScript::ShowRewardedVideo() {
    if (auto* a = facadeOrNull()) a->ShowRewardedVideo(nullptr);
}
void SampleScript::ShowRewardedInterStitialHandler() {
    // The final true asks for an interstitial both when no rewarded interstitial is ready and when
    // the tester declines the offer.
    if (auto* a = facadeOrNull()) a->ShowRewardedInterStitialHandler(nullptr, "", true);
}
void SampleScript::ShowBanner() {
    if (auto* a = facadeOrNull()) a->ShowBanner(BannerPosition::Top, BannerSize::Smart);
}
void SampleScript::ShowRectBanner() {
    if (auto* a = facadeOrNull()) a->ShowRectBanner(BannerPosition::BottomRight, BannerSize::MediumRectangle);
}
void SampleScript::HideRectBanner() {
    if (auto* a = facadeOrNull()) a->HideRectBanner();
}
void SampleScript::HideBanner() {
    if (auto* a = facadeOrNull()) a->HideBanner();
}
void SampleScript::ShowAppOpen() {
    if (auto* a = facadeOrNull()) a->ShowAppOpen();
}

}  // namespace sw::game
