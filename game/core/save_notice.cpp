/*
 * Polls the store once per frame and puts its trouble into words on a banner. The builder makes a
 * canvas, a hidden bar and its text, then hands bar and text to the component, whose update fills,
 * shows and later hides them. A separate function words the message for progress still unsaved at
 * exit and shares no state with the banner.
 */
#include "game/core/save_notice.h"

#include <algorithm>

#include "game/kit/widgets.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace sw::game {

void SaveNotice::awake() {
    if (!instance) {
        instance = this;
        engine().dontDestroyOnLoad(&gameObject());
    } else if (instance.get() != this) {
        engine().destroy(&gameObject());
    }
}

void SaveNotice::update() {
    const Store& store = engine().store();
    const auto spells = static_cast<int64_t>(store.problemCount());
    const double now = engine().time().realtime;
    // The flag is set before the test, so the loss notice gets one chance. If a new problem is
    // waiting in that same frame, the loss text is dropped in its favour.
    if (!lossTold_) {
        lossTold_ = true;
        if (const std::string loss = store.lossNotice(); !loss.empty() && spells <= shown_) {
            message_ = "Sorry: " + loss;
            Log::info("SaveNotice: " + message_);
            if (Text* t = label.get()) t->text = message_;
            if (GameObject* b = banner.get()) b->setActive(true);
            hideAt_ = now + kShowSeconds;
        }
    }
    // Counts are compared, so a jump from 0 to 2 between two updates gives one banner; shown_
    // moves on even when the store has no text.
    if (spells > shown_) {
        shown_ = spells;
        const std::string problem = store.saveProblem();
        if (!problem.empty()) {
            message_ = kPrefix + problem;
            Log::info("SaveNotice: " + message_);
            if (Text* t = label.get()) t->text = message_;
            if (GameObject* b = banner.get()) b->setActive(true);
            hideAt_ = now + kShowSeconds;
        }
    }
    // A negative hideAt_ means that no banner is waiting to be hidden.
    if (hideAt_ >= 0 && now >= hideAt_) {
        hideAt_ = -1;
        if (GameObject* b = banner.get()) b->setActive(false);
    }
}

std::string unsavedProgressWords(const std::vector<std::string>& keys, const std::string& problem) {
    static const struct {
        const char* prefix;
        const char* words;
    } kinds[] = {
        {"Coin", "your coins"},
        {"unlockLevelPref", "unlocked levels"},
        {"WatchVideoforColorchange", "unlocked colours"},
        {"DAILY_BONUS", "the daily bonus"},
        {"name", "your profile"},
        {"Avatar", "your profile"},
        {"avatarindex", "your profile"},
    };
    std::vector<std::string> said;
    for (const std::string& k : keys) {
        std::string w = "settings";
        // Keys match by prefix, and with no break the last matching row wins.
        for (const auto& kind : kinds)
            if (k.rfind(kind.prefix, 0) == 0) w = kind.words;
        // Several keys can share words: name and Avatar together give one "your profile".
        if (std::find(said.begin(), said.end(), w) == said.end()) said.push_back(w);
    }
    std::string list;
    // Three kinds join as "your coins, unlocked levels and settings"; two get only the " and ".
    for (size_t i = 0; i < said.size(); ++i) list += (i == 0 ? "" : i + 1 == said.size() ? " and " : ", ") + said[i];
    if (list.empty()) list = "settings";
    return "Not saved: " + list + " (" + (problem.empty() ? "the save file cannot be written" : problem) +
           "). Free some space and try again, or quit and lose them.";
}

GameObject* buildSaveNotice(Engine& e) {
    GameObject* root = e.createObject("SaveNotice");
    root->addComponent<Canvas>()->sortOrder = 1000;
    const widgets::Kit k{e};
    GameObject* bar = k.rect(root, "SaveNoticeBanner", {0.5f, 1.0f}, {0, -24}, {1400, 110});
    k.image(bar, Color(0.55f, 0.08f, 0.06f, 0.92f), false);
    Text* t = k.text(bar, "Label", "", 44, Color::white());
    bar->setActive(false);
    auto* n = root->addComponent<SaveNotice>();
    n->banner = bar;
    n->label = t;
    return root;
}

}  // namespace sw::game
