// AdsManagerWrapper: the one object through which the game asks for ads, and the countdown panel
// RewardedInterPanel that announces a rewarded interstitial. SampleScript is the test panel with
// one button per operation.
//
// The facade lives in the first scene and survives scene loads; a second copy brought by a later
// scene removes its own object at creation. It forwards each request to one of its loaders
// (ad_loaders.h) once the SDK has been initialised: until the start-up loads of OnInitSuccess
// have been issued, every show, hide and availability call does nothing (or answers false), except
// ShowRewardedInterStitialHandler, Log and blckscreenOnOff.
//
// Consent: initialize(agree) takes the consent gate's answer (true only when the player accepted).
// It goes to the SDK's request configuration and to the mediation partners at initialisation, and
// every loader sends it with each request, so a refusal means non-personalised ads throughout.
//
// Rules of use:
//  - Reach it through AdsManagerWrapper::Instance (a handle, empty once it is gone); callers in the
//    menu, the level and the gate go through adFacadeLink() (scene_flow.h), which the facade fills
//    while it is the Instance.
//  - Rewards are called on the main thread, once, only when the player has earned them. They may
//    run after the scene that asked for them is gone: callers hand in actions that hold handles
//    and still store what was earned when their controller is gone.
//  - The countdown panel belongs to the surviving facade: a scene load closes it without an ad.
//  - Main thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game/ads/ad_loaders.h"
#include "platform/engine/engine.h"

namespace sw {
class Text;
}

namespace sw::game {

class RewardedInterPanel;

class AdsManagerWrapper : public Component {
    SW_COMPONENT(AdsManagerWrapper)
public:
    static inline Ref<AdsManagerWrapper> Instance;
    static constexpr float kStartUpLoadGap = 0.2f;  // game time between the start-up loads

    AdsManagerWrapper() = default;
    // A copy keeps the set-up (loaders, panel, screens, test devices), never the SDK state.
    AdsManagerWrapper(const AdsManagerWrapper& o)
        : Component(o),
          _inter(o._inter),
          _cp(o._cp),
          _rewarded(o._rewarded),
          _rewardInter(o._rewardInter),
          _banner(o._banner),
          _rectBanner(o._rectBanner),
          _appOpen(o._appOpen),
          RewardPanel(o.RewardPanel),
          blckscreen(o.blckscreen),
          _log(o._log),
          testDeviceIds(o.testDeviceIds) {}

    Ref<Interstitial> _inter;
    Ref<Interstitial> _cp;
    Ref<Rewarded> _rewarded;
    Ref<RewardedInterstitial> _rewardInter;
    Ref<BannerAd> _banner;
    Ref<BannerAd> _rectBanner;
    Ref<AppOpen> _appOpen;
    Ref<RewardedInterPanel> RewardPanel;
    Ref<GameObject> blckscreen;
    Ref<Text> _log;
    std::vector<std::string> testDeviceIds;

    bool InitSucceded = false;
    bool AdShown = false;

    void initialize(bool agree);
    void ShowInterstitial();
    void ShowCpinterstitial();
    bool IsInterstitialAvailable();
    void ShowRewardedVideo(std::function<void()> reward);
    bool IsRewardedVideoAvailable();
    void ShowRewardedInterStitial(std::function<void()> reward);
    void ShowRewardedInterStitialHandler(std::function<void()> Reward, const std::string& msg, bool NoThanksAd);
    void ShowBanner(BannerPosition position, BannerSize size);
    void HideBanner();
    void ShowRectBanner(BannerPosition position, BannerSize size);
    void HideRectBanner();
    void ShowAppOpen();
    void Log(const std::string& text);
    void blckscreenOnOff(bool state);

    // The consent answer every request carries (false until initialize says otherwise).
    bool personalizedAds() const { return consent_; }
    bool initStarted() const { return initSub_.active() || initCalled_; }

    void awake() override;
    void onEnable() override;
    void onDestroy() override;
    void fields(FieldVisitor& f) override;

private:
    void InitCompleted(const InitializationStatus& status);
    Routine OnInitSuccess();
    void fillLink();

    bool consent_ = false;
    bool initCalled_ = false;
    AdSubscription initSub_;
};

class RewardedInterPanel : public Component {
    SW_COMPONENT(RewardedInterPanel)
public:
    static constexpr int kCountFrom = 5;

    Ref<Text> msg;
    Ref<Text> RewardMsg;
    std::function<void()> Reward;
    bool NothankAd = true;

    // The decline button.
    void Nothanks();

    int secondsLeft() const { return i; }
    void onEnable() override;
    void update() override;
    void fields(FieldVisitor& f) override;

private:
    Routine StartTimer();
    void close();

    int i = kCountFrom;
    int sceneLoadsAtOpen_ = 0;
    RoutineHandle timer_;
};

// The test panel: each button calls one facade operation.
class SampleScript : public Component {
    SW_COMPONENT(SampleScript)
public:
    void initialize(bool agree);
    void ShowInterstitial();
    void ShowRewardedVideo();
    void ShowRewardedInterStitialHandler();
    void ShowBanner();
    void ShowRectBanner();
    void HideRectBanner();
    void HideBanner();
    void ShowAppOpen();
};

}  // namespace sw::game
