// AdsUnitModel: the ad unit identifiers of every format, as the facade's set-up hands them to its
// loaders (each loader reads only its own list). testUnits() is the set the game ships with
// here: three identifiers per format, so a failed first load still has somewhere to fall back
// to (and the top banner's third identifier, which forces the smart size, is reachable).
#pragma once
#include <string>
#include <vector>

namespace sw::game {

struct AdsUnitModel {
    std::vector<std::string> _inter;
    std::vector<std::string> _rewarded;
    std::vector<std::string> _banner;
    std::vector<std::string> _rectBanner;
    std::vector<std::string> _appOpen;
    std::vector<std::string> _rewardInter;

    static AdsUnitModel testUnits() {
        auto three = [](const std::string& kind) {
            return std::vector<std::string>{"siteworks-" + kind + "-high", "siteworks-" + kind + "-mid",
                                            "siteworks-" + kind + "-all"};
        };
        AdsUnitModel m;
        m._inter = three("interstitial");
        m._rewarded = three("rewarded");
        m._banner = three("banner");
        m._rectBanner = three("rect");
        m._appOpen = three("appopen");
        m._rewardInter = three("rewardinter");
        return m;
    }
};

}  // namespace sw::game
