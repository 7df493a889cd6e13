// The level's progress bar as the work-site zones and tools use it: adding work, reading whether
// the bar is full, completing the level once, and remembering which pieces a zone or tool has
// already counted.
//
// Rules of use:
//  - Everything goes through GamePlayController::instance; with no controller (or no bar) the
//    calls do nothing and read the bar as not full.
//  - The bar is full when its value is within kFullTolerance of its max value, so float sums such
//    as ten times 0.3 on a bar of 3 count as full.
//  - addProgress() of a positive amount buzzes the phone or pad (kTaskPulseMs) when vibration is on.
//  - completeLevel() calls LevelComplete only while levelcompletecheck is false.
//  - A PieceLedger belongs to one zone or tool: a piece (the object the entering collider sits on,
//    whose tag is the one read) counts once per ledger, however often it enters and however many
//    colliders it has.
#pragma once
#include <vector>

#include "platform/engine/engine.h"

namespace sw {
class Collider;
}

namespace sw::game {

class GamePlayController;

namespace work {
inline constexpr float kFullTolerance = 1e-4f;
// The buzz (when the player keeps vibration on) for each piece of work a zone or tool counts.
inline constexpr int kTaskPulseMs = 40;

GamePlayController* controller();
void addProgress(float v);
void setProgress(float v);
bool barFull();
// Completes the level once, passing the level record's levelend_cutscenetime.
void completeLevel();

class PieceLedger {
public:
    // True the first time a piece is seen; false for a piece already counted.
    bool first(const Collider& entering);
    // The object that stands for a piece: the entering collider's own object.
    static GameObject* pieceOf(const Collider& entering);

private:
    std::vector<Ref<GameObject>> counted_;
};
}  // namespace work

}  // namespace sw::game
