// The HUD's small behaviours: the results panel's star reveal, the pulse on a call to action, the
// first level's steering hints and the progress bar's label.
//
// Rules of use:
//  - Each reads only the handles in its fields and skips what reads empty; timings run on real
//    time, so a paused game still shows them.
#pragma once
#include <vector>

#include "game/effects/timed_effects.h"
#include "game/play/game_play_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sw::game::hud {

// Lights the results panel's stars one by one, in step with the star sounds the controller plays
// from the moment the panel opens, and on real time like them.
class StarReveal : public Component {
    SW_COMPONENT(StarReveal)
public:
    std::vector<Ref<GameObject>> stars;  // the lit faces, in order
    float interval = GamePlayController::kStarInterval;

    void fields(FieldVisitor& f) override;
    void onEnable() override;

private:
    Routine reveal();
};

// Breathes a call to action a little larger and back, on real time, while it shows.
class Pulse : public Component {
    SW_COMPONENT(Pulse)
public:
    float amount = 0.06f;  // extra scale at the peak
    float period = 1.0f;   // seconds per breath

    void fields(FieldVisitor& f) override;
    void update() override;
    void onDisable() override { gameObject().setLocalScale({1, 1, 1}); }
};

// On the first level of a mode, once the vehicle is handed over, the steering hints take turns over
// the right and then the left pad, and go out for good when the player steers or after a few
// seconds. The hints themselves are the tuthandler's two animators.
class SteerHintCoach : public Component {
    SW_COMPONENT(SteerHintCoach)
public:
    static constexpr float kTurn = 2.0f;  // seconds each hint plays, real time
    Ref<tuthandler> hints;
    std::vector<Ref<HoldControl>> steering;

    void fields(FieldVisitor& f) override;
    void onEnable() override;

private:
    bool steered() const;
    Routine coach();
    bool done_ = false;
};

// Writes the progress bar's share of the work into its label while the bar shows.
class ProgressLabel : public Component {
    SW_COMPONENT(ProgressLabel)
public:
    Ref<Slider> slider;
    std::vector<Ref<Text>> labels;  // the label and its shadow

    void fields(FieldVisitor& f) override;
    void update() override;

private:
    int shown_ = -1;
};

// The job's counter where the level's kind hides the progress bar (a dumper's tipping): a small
// card at the bar's place with "LOADS  n / N", shown while the level is played (the objective card
// closed, the level not completing), counting what the bar would have shown.
class JobCounter : public Component {
    SW_COMPONENT(JobCounter)
public:
    Ref<GameObject> card;
    std::vector<Ref<Text>> labels;  // the label and its shadow

    void fields(FieldVisitor& f) override;
    void update() override;

private:
    std::string shown_;
};

}  // namespace sw::game::hud
