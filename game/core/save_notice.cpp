#include "game/core/save_notice.h"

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
    if (hideAt_ >= 0 && now >= hideAt_) {
        hideAt_ = -1;
        if (GameObject* b = banner.get()) b->setActive(false);
    }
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
