/*
 * Builds the ad objects in code: the facade with its loaders, the canvas with its screens, and a
 * test scene around them. buildAdsManager creates each object and stores it in the facade field
 * that later requests go through, then leaves the screens hidden until the facade turns them on.
 * buildAdsTestScene reuses that set-up and adds a grid of buttons, each of which calls
 * SampleScript and through it the facade.
 */
#include "game/ads/ads_setup.h"

#include <functional>
#include <string>
#include <utility>

#include "game/ads/ads_manager.h"
#include "game/audio/sound_board_setup.h"
#include "game/kit/art.h"
#include "game/kit/widgets.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

// L must derive from AdUnitLoader, whose AdUnitID is set here. The list is copied, so the loader
// does not depend on the units argument, which may be a temporary from the default value.
template <class L>
L* loader(Engine& e, GameObject* parent, const char* name, const std::vector<std::string>& ids) {
    auto* l = e.createObject(name, parent)->addComponent<L>();
    l->AdUnitID = ids;
    return l;
}

// The size is used twice, for the sprite and for the button itself, so the picture is made for the
// area it fills.
GameObject* button(const widgets::Kit& k, GameObject* parent, const std::string& name, const std::string& caption,
                   Vec2 pos, Vec2 size, const Color& c, std::function<void()> action) {
    GameObject* b = k.button(parent, name, {0.5f, 0.5f}, pos, size, art::buttonSprite(k.e, size), c, std::move(action));
    k.label(b, caption, 38, art::kInk, 4);
    return b;
}

}  // namespace

GameObject* buildAdsManager(Engine& e, const AdsUnitModel& units) {
    GameObject* root = e.createObject("AdsManagerWrapper");
    auto* ads = root->addComponent<AdsManagerWrapper>();
    ads->_inter = loader<Interstitial>(e, root, "_inter", units._inter);
    // Takes the same identifiers as _inter but is a separate loader, with its own held ad and its
    // own place in the waterfall.
    ads->_cp = loader<Interstitial>(e, root, "_cp", units._inter);
    ads->_rewarded = loader<Rewarded>(e, root, "_rewarded", units._rewarded);
    ads->_rewardInter = loader<RewardedInterstitial>(e, root, "_rewardInter", units._rewardInter);
    BannerAd* top = loader<BannerAd>(e, root, "_banner", units._banner);
    top->TopBanner = true;
    ads->_banner = top;
    ads->_rectBanner = loader<BannerAd>(e, root, "_rectBanner", units._rectBanner);
    ads->_appOpen = loader<AppOpen>(e, root, "_appOpen", units._appOpen);

    const widgets::Kit k{e};
    // Parented to the facade's root, which survives scene loads, so the panel and the black screen
    // stay available in later scenes.
    GameObject* canvas = e.createObject("AdsCanvas", root);
    canvas->addComponent<Canvas>()->sortOrder = kAdsCanvasSortOrder;

    // What the player sees while a full-screen ad is on its way or up: nothing of the game.
    GameObject* black = k.panel(canvas, "blckscreen", Color(0, 0, 0, 1));
    ads->blckscreen = black;

    // The countdown covers the game as the ad will; only its own button takes a press.
    GameObject* panelObj = k.panel(canvas, "RewardPanel", Color(0.03f, 0.04f, 0.07f, 0.94f));
    auto* panel = panelObj->addComponent<RewardedInterPanel>();
    ads->RewardPanel = panel;
    // Offsets count from the card's centre. The button at -190 with height 110 reaches down to
    // -245, inside the card's lower edge at -310.
    GameObject* card = k.centred(panelObj, "Card", {0, 0}, {1100, 620});
    k.picture(card, art::panelSprite(e, {1100, 620}), art::kNight);
    GameObject* offer = k.centred(card, "RewardMsg", {0, 170}, {1000, 140});
    panel->RewardMsg = k.withShadow(offer, "Label", "Shadow", "", 96, art::kYellow, {5, -6});
    GameObject* line = k.centred(card, "msg", {0, 10}, {1000, 100});
    panel->msg = k.text(line, "Label", "", 56);
    // The press handler holds a handle, so a press after the panel is gone does nothing.
    Ref<RewardedInterPanel> p(panel);
    button(k, card, "Nothanks", "No thanks", {0, -190}, {420, 110}, Color::gray(0.78f), [p] {
        if (RewardedInterPanel* r = p.get()) r->Nothanks();
    });
    // Must end up inactive: the facade's setActive(true) is what triggers onEnable and with it the
    // countdown.
    panelObj->setActive(false);

    // The status line: written always, on screen only where a tester wants it (Ads_Test).
    GameObject* logObj = k.rect(canvas, "_log", {0.5f, 0}, {0, 20}, {1800, 60});
    auto* log = logObj->addComponent<Text>();
    log->fontSize = 34;
    log->color = Color(1, 1, 1, 0.9f);
    // The facade keeps writing to this text while its object is hidden, so showing the line takes
    // no more than activating the object.
    ads->_log = log;
    logObj->setActive(false);
    black->setActive(false);
    return root;
}

// No consent gate is built here; the two Init buttons give the answer. Until one is pressed and
// the start-up loads have been issued, most of the other buttons have no effect.
void buildAdsTestScene(Engine& e) {
    buildSoundBoard(e);
    GameObject* facade = buildAdsManager(e);
    if (Text* log = facade->getComponent<AdsManagerWrapper>()->_log.get()) log->gameObject().setActive(true);

    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    const widgets::Kit k{e};
    k.panel(canvas, "Backdrop", Color::gray(0.35f), {}, false);
    GameObject* title = k.centred(canvas, "Title", {0, 380}, {1400, 120});  // below a top banner
    k.text(title, "Label", "Ad test panel", 72, art::kYellow);

    GameObject* panelObj = k.fill(canvas, "SampleScript");
    auto* sample = panelObj->addComponent<SampleScript>();
    Ref<SampleScript> s(sample);
    // Turns a function on SampleScript into the argument-free action a button wants. The closure
    // owns its copy of fn, so it stays valid after the local entries array is gone.
    auto call = [s](std::function<void(SampleScript&)> fn) {
        return [s, fn = std::move(fn)] {
            if (SampleScript* x = s.get()) fn(*x);
        };
    };
    struct Entry {
        const char* name;
        const char* caption;
        std::function<void(SampleScript&)> fn;
    };
    const Entry entries[] = {
        {"initialize_1", "Init (consent)", [](SampleScript& x) { x.initialize(true); }},
        {"initialize_0", "Init (no consent)", [](SampleScript& x) { x.initialize(false); }},
        {"ShowInterstitial", "Interstitial", [](SampleScript& x) { x.ShowInterstitial(); }},
        {"ShowRewardedVideo", "Rewarded", [](SampleScript& x) { x.ShowRewardedVideo(); }},
        {"ShowRewardedInterStitialHandler", "Reward inter",
         [](SampleScript& x) { x.ShowRewardedInterStitialHandler(); }},
        {"ShowBanner", "Banner", [](SampleScript& x) { x.ShowBanner(); }},
        {"ShowRectBanner", "Rect banner", [](SampleScript& x) { x.ShowRectBanner(); }},
        {"HideRectBanner", "Hide rect", [](SampleScript& x) { x.HideRectBanner(); }},
        {"HideBanner", "Hide banner", [](SampleScript& x) { x.HideBanner(); }},
        {"ShowAppOpen", "App open", [](SampleScript& x) { x.ShowAppOpen(); }},
    };
    // Lays the buttons out four to a row, using integer division for the row. Entry 5 gets column
    // 1 and row 1, so x is -200 and y is 50; the ten entries fill two rows and half of a third.
    // Steps of 400 and 170 leave 40 between buttons of 360 by 130.
    int n = 0;
    for (const Entry& en : entries) {
        const float x = -600.0f + 400.0f * static_cast<float>(n % 4);
        const float y = 220.0f - 170.0f * static_cast<float>(n / 4);
        button(k, panelObj, en.name, en.caption, {x, y}, {360, 130}, art::kLink, call(en.fn));
        ++n;
    }
    e.createObject("EventSystem")->addComponent<EventSystem>();
}

}  // namespace sw::game
