/*
 * Decides at start-up whether the player must be asked for consent, then moves on to the main
 * menu. Both gates read the same stored key in start(), and either go on at once or leave the
 * dialog up until Yes or No arrives. ConsentScript sends each outcome through InitilizedSDKs,
 * which passes the answer to the ad facade before the delayed load; Consent stores the answer and
 * loads directly.
 */
#include "game/core/consent.h"

#include "game/core/game_constants.h"
#include "game/core/scene_flow.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"

namespace sw::game {
namespace {
const std::string kConsentKey(StoredKeys::ConsentAccepted);
}

void ConsentScript::fields(FieldVisitor& f) {
    f("PrivacyPolicyLink", PrivacyPolicyLink);
    f("TempPrivacyPolicyLink", TempPrivacyPolicyLink);
    f("TermConditionsLink", TermConditionsLink);
    f("consentDailouge", consentDailouge);
    f("isConsentShown", isConsentShown);
    f("consentValue", consentValue);
}

void ConsentScript::start() {
    consentDailouge = Ref<GameObject>(gameObject().child(0));
    if (!consentDailouge) Log::error("ConsentScript: no dialog (child 0) on " + gameObject().name);
    // Only 1 counts as agreement: a 2 stored by Consent::No reads as false here, so this gate does
    // not take it as settled.
    consentValue = engine().store().getInt(kConsentKey, 0) == 1;
    if (consentValue) {
        InitilizedSDKs(true);
        if (GameObject* d = consentDailouge.get()) d->setActive(false);
    } else if (isConsentShown) {
        InitilizedSDKs(false);
        if (GameObject* d = consentDailouge.get()) d->setActive(false);
    } else {
        if (PrivacyPolicyLink.empty()) PrivacyPolicyLink = TempPrivacyPolicyLink;
        isConsentShown = true;
        if (GameObject* d = consentDailouge.get()) d->setActive(true);
    }
}

void ConsentScript::Yes() {
    engine().store().setInt(kConsentKey, 1);
    consentValue = true;
    InitilizedSDKs(true);
    if (GameObject* d = consentDailouge.get()) d->setActive(false);
}

void ConsentScript::No() {
    InitilizedSDKs(false);
    if (GameObject* d = consentDailouge.get()) d->setActive(false);
}

void ConsentScript::openPrivacyPolicy() { ExternalLinks::openExternal(engine(), PrivacyPolicyLink); }
void ConsentScript::openTermPolicy() { ExternalLinks::openExternal(engine(), TermConditionsLink); }

// The facade is told on each call, but the load starts once: No followed by Yes passes false and
// then true, while the flag set by the first call keeps the second from starting another load.
void ConsentScript::InitilizedSDKs(bool consent) {
    if (auto& init = adFacadeLink().initialize) init(consent);
    if (sceneLoadStarted_) return;
    sceneLoadStarted_ = true;
    startRoutine(SceneLoad());
}

Routine ConsentScript::SceneLoad() {
    co_await Wait::seconds(1.0);
    engine().loadSceneAsync(SceneNames::MainMenu);
}

void Consent::start() {
    const int v = engine().store().getInt(kConsentKey, 0);
    // A missing key and a stored 0 both read as 0 and ask; 1 and 2 are both settled answers.
    if (v == 0) {
        gameObject().setActive(true);
    } else if (v == 1 || v == 2) {
        gameObject().setActive(false);
        engine().loadSceneAsync(SceneNames::MainMenu);
    }
}

void Consent::answer(int value) {
    engine().store().setInt(kConsentKey, value);
    engine().loadSceneAsync(SceneNames::MainMenu);
    gameObject().setActive(false);
}

void Consent::Yes() { answer(1); }
void Consent::No() { answer(2); }
void Consent::InitilizedSDKs(bool) { engine().loadSceneAsync(SceneNames::MainMenu); }
void Consent::openPrivacyPolicy() { ExternalLinks::openExternal(engine(), PrivacyPolicyLink); }
void Consent::openTermPolicy() { ExternalLinks::openExternal(engine(), TermConditionsLink); }

}  // namespace sw::game
