// The start-up consent gate of the first scene.
//
// ConsentScript sits on the gate's root object; its dialog is child 0 of that object, with the
// privacy and terms links and the two answers bound to openPrivacyPolicy, openTermPolicy, Yes and
// No. Before its first frame it decides: a stored "ConsentAccepted" of 1 skips the dialog and starts
// at once; anything else shows the dialog and waits for an answer. Settling hands the answer to the
// ad facade (when one exists) and loads "Main_Menu" in the background 1 s of game time later.
// A refusal stores nothing, so the dialog comes back at the next start.
//
// Consent is the older gate, a component on the dialog object itself: it stores both answers
// (1 yes, 2 no), starts no services and loads "Main_Menu" without a wait.
//
// Rules of use: the links are opened through ExternalLinks (scene_flow.h); an empty
// PrivacyPolicyLink falls back to TempPrivacyPolicyLink when the dialog is shown. Main thread only.
#pragma once
#include <string>

#include "platform/engine/engine.h"

namespace sw::game {

class ConsentScript : public Component {
    SW_COMPONENT(ConsentScript)
public:
    std::string PrivacyPolicyLink;
    std::string TermConditionsLink;
    static inline bool consentValue = false;

    void Yes();
    void No();
    void openPrivacyPolicy();
    void openTermPolicy();
    void InitilizedSDKs(bool consent);

    void start() override;
    void fields(FieldVisitor& f) override;

    // Built-in default privacy address, used when PrivacyPolicyLink is empty.
    std::string TempPrivacyPolicyLink;

private:
    Routine SceneLoad();
    Ref<GameObject> consentDailouge;
    bool isConsentShown = false;
    bool sceneLoadStarted_ = false;  // one load per gate, however often an answer arrives
};

class Consent : public Component {
    SW_COMPONENT(Consent)
public:
    std::string TermConditionsLink;
    std::string PrivacyPolicyLink;  // the built-in privacy address

    void Yes();
    void No();
    void openPrivacyPolicy();
    void openTermPolicy();
    void InitilizedSDKs(bool consent);

    void start() override;
    void fields(FieldVisitor& f) override {
        f("TermConditionsLink", TermConditionsLink);
        f("PrivacyPolicyLink", PrivacyPolicyLink);
    }

private:
    void answer(int value);
};

}  // namespace sw::game
