#include "game/scenes/first_scene.h"

#include <functional>
#include <string>
#include <utility>

#include "game/ads/ads_setup.h"
#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_board_setup.h"
#include "game/bonus/time_management.h"
#include "game/core/consent.h"
#include "game/core/save_notice.h"
#include "game/core/scene_flow.h"
#include "game/kit/art.h"
#include "game/kit/widgets.h"
#include "game/performance/device_adjusters.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

// The gate's buttons: a raised face tinted `c`, a dark caption.
void button(const widgets::Kit& k, GameObject* parent, const std::string& name, const std::string& text, Vec2 pos,
            Vec2 size, const Color& c, std::function<void()> action) {
    GameObject* o = k.button(parent, name, {0.5f, 0.5f}, pos, size, art::buttonSprite(k.e, size), c, std::move(action));
    k.label(o, text, 40, Color::bytes(30, 30, 30), 0);
}

}  // namespace

void buildFirstScene(Engine& e) {
    buildSoundBoard(e);
    buildAnalyticsLogger(e);
    buildTimeManagement(e);
    e.createObject("LowMemory")->addComponent<LowMemory>();  // survives: one handler for the run
    buildSaveNotice(e);
    // The gate hands its answer to the ad facade, so the facade must be there first.
    buildAdsManager(e);

    art::applyDaylight(e);
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    const widgets::Kit k{e};
    // The site behind the gate and the game's name above the dialog; neither takes a tap.
    k.panel(canvas, "Backdrop", Color::gray(0.8f), art::backdropSprite(e), false);
    GameObject* title = k.centred(canvas, "Title", {0, 430}, {1200, 160});
    k.withShadow(title, "Label", "Shadow", "SITE WORKS", 120, art::kYellow, {6, -7});
    GameObject* gateObj = k.fill(canvas, "ConsentScript");
    auto* gate = gateObj->addComponent<ConsentScript>();
    gate->PrivacyPolicyLink = ExternalLinks::privacyPolicy(e);
    gate->TempPrivacyPolicyLink = std::string(ExternalLinks::PrivacyPolicyDefault);
    gate->TermConditionsLink = ExternalLinks::terms(e);

    // The dialog stays hidden until the gate decides to ask.
    GameObject* dialog = k.centred(gateObj, "consentDailouge", {0, 0}, {1200, 640});
    k.picture(dialog, art::panelSprite(e, {1200, 640}), Color(0.09f, 0.11f, 0.16f, 0.94f));
    GameObject* body = k.centred(dialog, "Message", {0, 150}, {1100, 260});
    k.text(body, "Label", "We use your data to show ads that suit you.\nRead how in our privacy policy and terms.", 40);
    Ref<ConsentScript> g(gate);
    auto call = [g](void (ConsentScript::*fn)()) {
        return [g, fn] {
            if (ConsentScript* c = g.get()) (c->*fn)();
        };
    };
    const Color link = Color::bytes(120, 170, 255);
    const Color answer = Color::bytes(245, 176, 20);
    button(k, dialog, "openPrivacyPolicy", "Privacy policy", {-280, -40}, {440, 90}, link,
           call(&ConsentScript::openPrivacyPolicy));
    button(k, dialog, "openTermPolicy", "Terms", {280, -40}, {440, 90}, link, call(&ConsentScript::openTermPolicy));
    button(k, dialog, "No", "NO", {-280, -220}, {400, 120}, Color::gray(0.75f), call(&ConsentScript::No));
    button(k, dialog, "Yes", "YES", {280, -220}, {400, 120}, answer, call(&ConsentScript::Yes));
    dialog->setActive(false);

    e.createObject("EventSystem")->addComponent<EventSystem>();
}

}  // namespace sw::game
