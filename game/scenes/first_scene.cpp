#include "game/scenes/first_scene.h"

#include <functional>
#include <string>

#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_board_setup.h"
#include "game/bonus/time_management.h"
#include "game/core/consent.h"
#include "game/core/scene_flow.h"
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

void label(Engine& e, GameObject* parent, const std::string& text, float size, const Color& c) {
    GameObject* o = e.createObject("Label", parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* t = o->addComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
}

void button(Engine& e, GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
            const Color& c, std::function<void()> action) {
    GameObject* o = rect(e, parent, name, pos, size);
    o->addComponent<Image>()->color = c;
    o->addComponent<Button>()->onClick.push_back(std::move(action));
    label(e, o, text, 40, Color::bytes(30, 30, 30));
}

}  // namespace

void buildFirstScene(Engine& e) {
    buildSoundBoard(e);
    buildAnalyticsLogger(e);
    buildTimeManagement(e);

    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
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
    dialog->addComponent<Image>()->color = Color(0.08f, 0.09f, 0.11f, 0.92f);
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
