// The ad facade's scene set-up and the ad test scene.
//
// buildAdsManager() makes the root object "AdsManagerWrapper" with one child per loader, named
// after the facade's fields (_inter, _cp, _rewarded, _rewardInter, _banner with TopBanner set,
// _rectBanner, _appOpen), and a canvas of its own, drawn over the game and under the network's
// ad overlay, holding the black screen (blckscreen), the countdown panel (RewardPanel: msg,
// RewardMsg and the decline button Nothanks) and the log line (_log, shown only in the test
// scene). The countdown panel and the black screen cover the whole screen and take every press,
// as a full-screen ad does on a phone. Put it in the first scene, before the consent gate.
//
// buildAdsTestScene() is the scene "Ads_Test" (started with `--ads-test`): the facade, its log
// line on screen, and SampleScript with one button per operation, named after it
// (initialize_1, initialize_0, ShowInterstitial, ShowRewardedVideo,
// ShowRewardedInterStitialHandler, ShowBanner, ShowRectBanner, HideRectBanner, HideBanner,
// ShowAppOpen).
#pragma once
#include "game/ads/ads_unit_model.h"
#include "platform/adnet/adnet.h"

namespace sw {
class Engine;
class GameObject;
}  // namespace sw

namespace sw::game {

inline constexpr const char* kAdsTestScene = "Ads_Test";
inline constexpr int kAdsCanvasSortOrder = 29500;  // over the game and banners, under the ad overlay
// The strip along the top of the screen that the top banner of the menu and the level covers:
// those screens keep their controls and titles below it.
inline constexpr float kTopBannerStrip = AdNetwork::kSmartBannerHeight;

GameObject* buildAdsManager(Engine& e, const AdsUnitModel& units = AdsUnitModel::testUnits());
void buildAdsTestScene(Engine& e);

}  // namespace sw::game
