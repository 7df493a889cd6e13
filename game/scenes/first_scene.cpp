#include "game/scenes/first_scene.h"

#include <functional>
#include <string>

#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_board_setup.h"
#include "game/bonus/time_management.h"
#include "game/core/consent.h"
#include "game/core/scene_flow.h"
#include "game/scenes/art.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

GameObject* rect(Engine& e, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
    GameObject* o = e.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
}

Text* label(Engine& e, GameObject* parent, const std::string& text, float size, const Color& c,
            const std::string& name = "Label") {
    GameObject* o = e.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* t = o->addComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    return t;
}

void button(Engine& e, GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
            const Color& c, std::function<void()> action) {
    GameObject* o = rect(e, parent, name, pos, size);
    auto* img = o->addComponent<Image>();
    img->color = c;
    img->sprite = art::buttonSprite(e, size);
    o->addComponent<Button>()->onClick.push_back(std::move(action));
    label(e, o, text, 40, Color::bytes(30, 30, 30));
}

}  // namespace

void buildFirstScene(Engine& e) {
    buildSoundBoard(e);
    buildAnalyticsLogger(e);
    buildTimeManagement(e);

    art::applyDaylight(e);
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    // The site behind the gate and the game's name above the dialog; neither takes a tap.
    GameObject* backdrop = e.createObject("Backdrop", canvas);
    auto* brt = backdrop->addComponent<RectTransform>();
    brt->anchorMin = {0, 0};
    brt->anchorMax = {1, 1};
    brt->sizeDelta = {0, 0};
    auto* bimg = backdrop->addComponent<Image>();
    bimg->color = Color::gray(0.8f);
    bimg->sprite = art::backdropSprite(e);
    bimg->raycastTarget = false;
    GameObject* title = rect(e, canvas, "Title", {0, 430}, {1200, 160});
    label(e, title, "SITE WORKS", 120, Color(0, 0, 0, 0.55f), "Shadow")
        ->gameObject().getComponent<RectTransform>()->anchoredPosition = {6, -7};
    label(e, title, "SITE WORKS", 120, art::kYellow);
    GameObject* gateObj = e.createObject("ConsentScript", canvas);
    auto* grt = gateObj->addComponent<RectTransform>();
    grt->anchorMin = {0, 0};
    grt->anchorMax = {1, 1};
    grt->sizeDelta = {0, 0};
    auto* gate = gateObj->addComponent<ConsentScript>();
    gate->PrivacyPolicyLink = ExternalLinks::privacyPolicy(e);
    gate->TempPrivacyPolicyLink = std::string(ExternalLinks::PrivacyPolicyDefault);
    gate->TermConditionsLink = ExternalLinks::terms(e);

    // The dialog stays hidden until the gate decides to ask.
    GameObject* dialog = rect(e, gateObj, "consentDailouge", {0, 0}, {1200, 640});
    auto* dimg = dialog->addComponent<Image>();
    dimg->color = Color(0.09f, 0.11f, 0.16f, 0.94f);
    dimg->sprite = art::panelSprite(e, {1200, 640});
    GameObject* body = rect(e, dialog, "Message", {0, 150}, {1100, 260});
    label(e, body, "We use your data to show ads that suit you.\nRead how in our privacy policy and terms.", 40,
          Color::white());
    Ref<ConsentScript> g(gate);
    auto call = [g](void (ConsentScript::*fn)()) {
        return [g, fn] {
            if (ConsentScript* c = g.get()) (c->*fn)();
        };
    };
    const Color link = Color::bytes(120, 170, 255);
    const Color answer = Color::bytes(245, 176, 20);
    button(e, dialog, "openPrivacyPolicy", "Privacy policy", {-280, -40}, {440, 90}, link,
           call(&ConsentScript::openPrivacyPolicy));
    button(e, dialog, "openTermPolicy", "Terms", {280, -40}, {440, 90}, link, call(&ConsentScript::openTermPolicy));
    button(e, dialog, "No", "NO", {-280, -220}, {400, 120}, Color::gray(0.75f), call(&ConsentScript::No));
    button(e, dialog, "Yes", "YES", {280, -220}, {400, 120}, answer, call(&ConsentScript::Yes));
    dialog->setActive(false);

    e.createObject("EventSystem")->addComponent<EventSystem>();
}

}  // namespace sw::game
