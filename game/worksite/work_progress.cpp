/*
 * The work-site tools reach the level's bar and its ending through these functions, which look the
 * controller up afresh on each call. With no controller or bar, writes do nothing and barFull() is
 * false, so a tool can count a piece, add progress and test for the end without checks of its own.
 */
#include "game/worksite/work_progress.h"

#include "game/play/game_play_controller.h"
#include "game/settings/player_settings.h"
#include "platform/engine/physics.h"
#include "platform/engine/ui.h"

namespace sw::game::work {

GamePlayController* controller() { return GamePlayController::instance.get(); }

void addProgress(float v) {
    if (GamePlayController* g = controller())
        if (Slider* bar = g->progress_bar.get()) {
            bar->setValue(bar->value() + v);
            // A task of a zone done: a short buzz the player feels in the hand.
            if (v > 0) playerSettings(g->engine()).pulse(kTaskPulseMs);
        }
}

void setProgress(float v) {
    if (GamePlayController* g = controller())
        if (Slider* bar = g->progress_bar.get()) bar->setValue(v);
}

bool barFull() {
    GamePlayController* g = controller();
    Slider* bar = g ? g->progress_bar.get() : nullptr;
    return bar && bar->value() >= bar->maxValue() - kFullTolerance;
}

void completeLevel() {
    GamePlayController* g = controller();
    // Several tools may see the full bar; once levelcompletecheck is set, further calls do
    // nothing.
    if (!g || g->levelcompletecheck) return;
    g->LevelComplete(g->lh ? g->lh->levelend_cutscenetime : 0.0f);
}

// Identity is the object, not the collider, so a piece with two colliders counts once.
GameObject* PieceLedger::pieceOf(const Collider& entering) { return &entering.gameObject(); }

// Test and record in one step: true once per piece, false afterwards.
bool PieceLedger::first(const Collider& entering) {
    GameObject* piece = pieceOf(entering);
    for (const auto& r : counted_)
        if (r.get() == piece) return false;
    counted_.emplace_back(piece);
    return true;
}

}  // namespace sw::game::work
