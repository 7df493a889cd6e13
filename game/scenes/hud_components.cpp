/*
 * Drives the HUD's small animations and labels. StarReveal and SteerHintCoach start a routine when
 * enabled and then run by waiting, while Pulse, ProgressLabel and JobCounter work from the frame
 * update. The two labels remember what they last wrote and touch their texts only on a change.
 * SteerHintCoach and JobCounter reach the game through the single GamePlayController and cope with
 * its absence.
 */
#include "game/scenes/hud_components.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/play/game_play_controller.h"
#include "platform/engine/tween.h"

namespace sw::game::hud {

void StarReveal::fields(FieldVisitor& f) {
    f("stars", stars);
    f("interval", interval);
}

// Every star goes dark before the routine starts, so a panel opened again does not show the last
// run's stars.
void StarReveal::onEnable() {
    for (auto& s : stars)
        if (GameObject* o = s.get()) o->setActive(false);
    startRoutine(reveal());
}

Routine StarReveal::reveal() {
    for (size_t i = 0; i < stars.size(); ++i) {
        // The wait comes before the handle is checked, so an empty slot still uses up its turn and
        // later stars keep their time. With an interval of 0.5 the stars light at about 0.5, 1.0
        // and 1.5 seconds.
        co_await Wait::realSeconds(interval);
        GameObject* o = stars[i].get();
        if (!o) continue;
        o->setActive(true);
        o->setLocalScale({1.7f, 1.7f, 1});
        // OutBack overshoots its target, so the star dips slightly below full size before settling
        // at 1.
        engine().module<Tweens>().scale(this, o, Vec3{1, 1, 1}, 0.35f).setEase(Ease::OutBack).setRealTime();
    }
}

void Pulse::fields(FieldVisitor& f) {
    f("amount", amount);
    f("period", period);
}

void Pulse::update() {
    // The floor on the period prevents a division by zero. The phase comes from the shared clock,
    // so pulses of equal period move together.
    const double phase = engine().time().realtime / static_cast<double>(std::max(period, 0.05f));
    // Runs from 1 at the start of a breath to 1 + amount halfway through, so 0.06 peaks at 1.06
    // and the size never drops below 1 for a positive amount.
    const float s = 1 + amount * 0.5f * static_cast<float>(1 - std::cos(2 * M_PI * phase));
    gameObject().setLocalScale({s, s, 1});
}

void SteerHintCoach::fields(FieldVisitor& f) {
    f("hints", hints);
    f("steering", steering);
    f("done", done_);
}

void SteerHintCoach::onEnable() {
    const GamePlayController* gpc = GamePlayController::instance.get();
    if (done_ || !gpc || gpc->current_level != 0) return;
    // Set only once the coaching really starts: an enable without a controller or on another level
    // leaves the chance open.
    done_ = true;
    startRoutine(coach());
}

bool SteerHintCoach::steered() const {
    for (const auto& h : steering)
        if (const HoldControl* c = h.get(); c && c->pressed()) return true;
    return false;
}

Routine SteerHintCoach::coach() {
    co_await Wait::realSeconds(0.5);
    for (int turn = 0; turn < 2; ++turn) {
        // Fetched anew each turn, since the hints may have gone during the waits.
        tuthandler* t = hints.get();
        if (!t) co_return;
        if (turn == 0) t->setRightAnimator();
        else t->setLeftAnimator();
        const double until = engine().time().realtime + kTurn;
        while (engine().time().realtime < until && !steered()) co_await Wait::frame();
        // Steering ends both turns, not just the current one; untouched, the hints go out about
        // 4.5 seconds after enabling.
        if (steered()) break;
    }
    if (tuthandler* t = hints.get()) t->offallanimator();
}

void ProgressLabel::fields(FieldVisitor& f) {
    f("slider", slider);
    f("labels", labels);
}

void ProgressLabel::update() {
    const Slider* s = slider.get();
    if (!s) return;
    const int percent = static_cast<int>(std::lround(clampf(s->normalizedValue(), 0, 1) * 100));
    // The initial -1 is outside 0 to 100, so the first update always writes.
    if (percent == shown_) return;
    shown_ = percent;
    const std::string text = "PROGRESS  " + std::to_string(percent) + "%";
    for (auto& l : labels)
        if (Text* t = l.get()) t->text = text;
}

void JobCounter::fields(FieldVisitor& f) {
    f("card", card);
    f("labels", labels);
}

// The component sits on the card's holder, not on the card, so hiding the card leaves this update
// running to show it again.
void JobCounter::update() {
    GameObject* c = card.get();
    if (!c) return;
    GamePlayController* g = GamePlayController::instance.get();
    const Slider* bar = g ? g->progress_bar.get() : nullptr;
    const GameObject* objective = g ? g->Objective_Panel.get() : nullptr;
    // A missing objective panel counts as closed. The bar's own visibility is tested too, because
    // the card takes the same place on screen.
    const bool show = bar && g->progressBarRule() == false && !g->levelcompletecheck &&
                      !(objective && objective->activeInHierarchy()) && !bar->gameObject().activeInHierarchy() &&
                      g->driving_controls && g->driving_controls->activeInHierarchy();
    if (c->activeSelf() != show) c->setActive(show);
    if (!show) return;
    const int done = static_cast<int>(std::lround(bar->value()));
    const int of = static_cast<int>(std::lround(bar->maxValue()));
    const std::string text = "LOADS  " + std::to_string(done) + " / " + std::to_string(of);
    if (text == shown_) return;
    shown_ = text;
    for (auto& l : labels)
        if (Text* t = l.get()) t->text = text;
}

}  // namespace sw::game::hud
