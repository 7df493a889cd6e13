// Scene flow: the scene names, the web addresses the game opens, and the link to the ad facade
// through which the start-up gate and the menu place their ad calls.
//
// Rules of use:
//  - Scene names are compared character for character; load scenes by these constants.
//  - The privacy, terms and store addresses are settings with defaults: a stored string under the
//    key named beside each default replaces it (empty or missing: the default). They are opened
//    with openExternal(), which hands them to the platform's opener (logged when headless).
//  - AdFacadeLink: each member is empty until the ad facade (game/ads) exists and fills it in;
//    every call site skips an empty member, so the game runs without ads. Main thread only.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace sw {
class Engine;
// The ad network's banner positions and sizes (platform/adnet/adnet.h).
enum class BannerPosition;
enum class BannerSize;
}  // namespace sw

namespace sw::game {

namespace SceneNames {
inline constexpr const char* First = "First";
inline constexpr const char* MainMenu = "Main_Menu";
inline constexpr const char* GamePlay = "Game_Play";
}  // namespace SceneNames

namespace ExternalLinks {
inline constexpr std::string_view PrivacyPolicyDefault = "https://siteworks.example.com/privacy";
inline constexpr std::string_view TermsDefault = "https://siteworks.example.com/terms";
inline constexpr std::string_view StorePageDefault = "https://siteworks.example.com/store";
// Stored-settings keys that override the defaults above.
inline constexpr std::string_view PrivacyPolicyKey = "PrivacyPolicyAddress";
inline constexpr std::string_view TermsKey = "TermsAddress";
inline constexpr std::string_view StorePageKey = "StorePageAddress";

std::string privacyPolicy(Engine& e);
std::string terms(Engine& e);
std::string storePage(Engine& e);
// Opens an address in the device's browser (only http/https; headless: the address is logged).
bool openExternal(Engine& e, std::string_view url);
}  // namespace ExternalLinks

struct AdFacadeLink {
    std::function<void(bool agree)> initialize;
    std::function<void()> HideBanner;
    std::function<void()> HideRectBanner;
    std::function<void(BannerPosition, BannerSize)> ShowBanner;
    std::function<void(BannerPosition, BannerSize)> ShowRectBanner;
    std::function<void()> ShowInterstitial;
    // Calls onReward once, on the main thread, when the player has earned the reward.
    std::function<void(std::function<void()> onReward)> ShowRewardedVideo;
    // Whether a rewarded video is ready now (asking starts a load when none is on its way).
    std::function<bool()> IsRewardedVideoAvailable;
    // The announced rewarded interstitial: a countdown panel with `msg`, then the ad; declining
    // (or none ready) shows an interstitial when `noThanksAd` is set.
    std::function<void(std::function<void()> onReward, const std::string& msg, bool noThanksAd)>
        ShowRewardedInterStitialHandler;
};
AdFacadeLink& adFacadeLink();

}  // namespace sw::game
