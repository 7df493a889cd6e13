// The consent gate of the first scene and the older gate: what is stored, what the ad facade is
// told, and when "Main_Menu" loads.
#include <gtest/gtest.h>

#include <optional>

#include "game/bonus/time_management.h"
#include "game/core/consent.h"
#include "game/core/scene_flow.h"
#include "game/scenes/first_scene.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

using namespace sw;
using namespace sw::game;

namespace {

struct GateFixture {
    Engine e{EngineConfig{"", 1, false}};
    // The answers passed to the ad facade, in order; empty means it was never told anything.
    std::vector<bool> initialized;

    // The consent value and the facade link are shared by the whole process, so both are reset
    // here, or an earlier test's answer would leak into this one.
    GateFixture() {
        Log::setEcho(false);
        Log::clear();
        ConsentScript::consentValue = false;
        adFacadeLink() = {};
        e.registerScene("First", buildFirstScene);
        e.registerScene("Main_Menu", [](Engine& en) { en.createObject("MenuMarker"); });
    }
    // The link may hold a lambda that captures this fixture, so it is emptied before the fixture
    // goes away.
    ~GateFixture() { adFacadeLink() = {}; }
    // A stored answer must be in the store before this call, because the gate has decided by the
    // time it returns.
    void start() {
        e.loadScene("First");
        e.frame();
        // The scene's own facade has filled the link; the gate's answer is heard here instead.
        adFacadeLink().initialize = [this](bool agree) { initialized.push_back(agree); };
        e.frame();  // the gate decides before its first frame
    }
    // Counts 60 frames to the second, and the added 0.5 rounds to the nearest frame: 0.8 s is 48
    // frames, even if the product falls just under 48.
    void run(double s) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) e.frame();
    }
    bool dialogShown() {
        GameObject* d = e.resolvePath("ConsentScript/consentDailouge");
        return d && d->activeInHierarchy();
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on. The two frames let
    // the click take effect before the caller looks.
    void press(const char* button) {
        ASSERT_TRUE(e.module<Ui>().click(e.resolvePath(std::string("ConsentScript/consentDailouge/") + button)));
        e.frame();
        e.frame();
    }
};

}  // namespace

TEST(ConsentScript, DecisionAnswersAndSceneLoad) {
    struct C {
        const char* name;
        // No value means the key is absent from the store, which is a different case from any
        // stored number.
        std::optional<int> stored;
        const char* answer;  // nullptr: no answer given
        bool dialog;
        std::optional<int> storedAfter;
        std::vector<bool> init;
        bool menu;
    } cases[] = {
        {"first start waits", std::nullopt, nullptr, true, std::nullopt, {}, false},
        {"accept", std::nullopt, "Yes", true, 1, {true}, true},
        {"refuse stores nothing", std::nullopt, "No", true, std::nullopt, {false}, true},
        {"stored 1 skips the dialog", 1, nullptr, false, 1, {true}, true},
        {"stored 2 asks again", 2, nullptr, true, 2, {}, false},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        GateFixture f;
        if (c.stored) f.e.store().setInt("ConsentAccepted", *c.stored);
        f.start();
        EXPECT_EQ(f.dialogShown(), c.dialog);
        if (c.answer) f.press(c.answer);
        // Only binds the cases that give an answer: the dialog must be gone after the press.
        EXPECT_FALSE(f.dialogShown() && c.answer);
        // The two runs bracket the wait. An answer by button has used 2 frames, so this reaches
        // frame 50 of the 60 in a second, and the next 36 frames reach 86.
        f.run(0.8);
        EXPECT_EQ(f.e.currentScene(), "First") << "the menu waits 1 s after the answer";
        f.run(0.6);
        EXPECT_EQ(f.e.currentScene(), c.menu ? "Main_Menu" : "First");
        EXPECT_EQ(f.e.store().getInt("ConsentAccepted"), c.storedAfter);
        EXPECT_EQ(f.initialized, c.init);
        // An empty optional does not equal 1, so a refusal, a missing answer and a stored 2 must
        // all leave the value false.
        EXPECT_EQ(ConsentScript::consentValue, c.storedAfter == 1);
        if (c.menu) {
            for (const char* svc : {"SoundManager_Script", "AnalyticsLogger", "TimeManagement", "AdsManagerWrapper"})
                EXPECT_NE(f.e.find(svc), nullptr) << svc << " survives the load";
        }
        EXPECT_EQ(Log::count("", true), 0);
    }
}

TEST(ConsentScript, WithoutAnAdFacadeTheMenuStillLoads) {
    GateFixture f;
    adFacadeLink() = {};
    f.e.store().setInt("ConsentAccepted", 1);
    f.start();
    f.run(1.2);
    EXPECT_EQ(f.e.currentScene(), "Main_Menu");
}

TEST(ConsentScript, LinksOpenTheirAddressesWithDefaults) {
    GateFixture f;
    // Only the terms address is stored, so that link must open the stored one while the privacy
    // link falls back to the built-in one.
    f.e.store().setString(std::string(ExternalLinks::TermsKey), "https://terms.example.org/t");
    f.e.loadScene("First");
    f.e.frame();
    // One frame after the load the gate exists but has not yet had its own first frame, so a link
    // cleared now is still empty when the gate fills in defaults.
    ConsentScript* gate = f.e.find("ConsentScript")->getComponent<ConsentScript>();
    gate->PrivacyPolicyLink.clear();  // left empty by a scene: the built-in address once shown
    f.e.frame();
    EXPECT_EQ(gate->PrivacyPolicyLink, std::string(ExternalLinks::PrivacyPolicyDefault));
    f.press("openPrivacyPolicy");
    f.press("openTermPolicy");
    EXPECT_EQ(Log::count(std::string("open address: ") + std::string(ExternalLinks::PrivacyPolicyDefault)), 1);
    EXPECT_EQ(Log::count("open address: https://terms.example.org/t"), 1);
}

// Differs from the first scene's gate in two ways: a refusal is stored as 2, and a stored 2 counts
// as an answer, so the menu loads without asking again.
TEST(Consent, OlderGate) {
    struct C {
        std::optional<int> stored;
        const char* answer;
        bool shown;
        std::optional<int> after;
        bool menu;
    } cases[] = {
        {std::nullopt, nullptr, true, std::nullopt, false},
        {std::nullopt, "Yes", true, 1, true},
        {std::nullopt, "No", true, 2, true},
        {1, nullptr, false, 1, true},
        {2, nullptr, false, 2, true},
        {5, nullptr, true, 5, false},  // other values: nothing happens
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        SCOPED_TRACE(c.answer ? c.answer : "-");
        Engine e{EngineConfig{"", 1, false}};
        Log::setEcho(false);
        e.registerScene("Old", [](Engine& en) { en.createObject("Dialog")->addComponent<Consent>(); });
        e.registerScene("Main_Menu", [](Engine&) {});
        if (c.stored) e.store().setInt("ConsentAccepted", *c.stored);
        e.loadScene("Old");
        // Two frames are enough for the gate to hide its dialog when an answer is stored, while
        // the old scene is still in place. With more frames the menu could replace it and the
        // lookup below would find nothing.
        e.frame();
        e.frame();
        GameObject* dialog = e.find("Dialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->activeSelf(), c.shown);
        if (c.answer) {
            Consent* g = dialog->getComponent<Consent>();
            // The answers are called directly, without going through buttons.
            std::string(c.answer) == "Yes" ? g->Yes() : g->No();
        }
        for (int i = 0; i < 10; ++i) e.frame();  // no 1 s wait on this gate
        EXPECT_EQ(e.currentScene(), c.menu ? "Main_Menu" : "Old");
        EXPECT_EQ(e.store().getInt("ConsentAccepted"), c.after);
    }
}
