// SaveNotice: tells the player, once and plainly, when progress cannot be saved ("Progress can't be
// saved: the disk is full"). The store keeps what it could not write and retries by itself; this
// only shows the banner, once for each spell of trouble the store reports, for kShowSeconds of real
// time (it runs on while the game is paused).
//
// Rules of use:
//  - One object made in the first scene by buildSaveNotice(); the first notice created becomes
//    instance and survives scene loads, a later one removes its own object.
//  - The banner is the child "SaveNoticeBanner" with its text on child "Label"; it draws above every
//    other canvas and takes no taps. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sw::game {

class SaveNotice : public Component {
    SW_COMPONENT(SaveNotice)
public:
    static inline Ref<SaveNotice> instance;
    static constexpr float kShowSeconds = 6.0f;
    static constexpr const char* kPrefix = "Progress can't be saved: ";

    Ref<GameObject> banner;
    Ref<Text> label;

    void awake() override;
    void update() override;
    void fields(FieldVisitor& f) override {
        f("banner", banner);
        f("label", label);
        f("shownProblems", shown_);
        f("message", message_);
        f("lossTold", lossTold_);
    }

private:
    int64_t shown_ = 0;      // the store's problem count already told
    bool lossTold_ = false;  // the store's loss notice (progress lost before this run), told once
    std::string message_;
    double hideAt_ = -1;
};

GameObject* buildSaveNotice(Engine& engine);

// What a player is told when progress is still unsaved at exit: the kinds of progress the kept
// keys hold ("your coins, unlocked levels"), the store's reason, and what they can do.
std::string unsavedProgressWords(const std::vector<std::string>& keptKeys, const std::string& problem);

}  // namespace sw::game
