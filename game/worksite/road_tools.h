// RoadPlainer: a trigger that sweeps over road pieces, flattening raised ones ("plainer") and
// raising sunken ones ("wetsand") to the level's finished-road mesh and material; every piece adds
// 1 to the progress. It works only while the machine's part switch is on (the roller's
// vibration, the paver's screed, the paint nozzle, the spray bar): driving over a piece with it
// off counts nothing, and switching it on over a piece counts that piece. ProgressEnabler: a trigger that shows the progress bar when the "tutorial"
// object reaches it.
//
// Rules of use:
//  - Put them on trigger colliders that meet the pieces (one side needs a body; kinematic counts).
//  - Each road piece counts once per plainer: its colliders are switched off when it is counted,
//    whether or not the level supplies `normalmesh` and `normaroadmat`; the mesh and material swaps
//    happen only as far as the level supplies them.
//  - Main thread only.
#pragma once
#include "game/worksite/work_progress.h"
#include "platform/engine/engine.h"

namespace sw::game {

class RoadPlainer : public Component {
    SW_COMPONENT(RoadPlainer)
public:
    static constexpr float kStepHeight = 0.55f;  // how far a piece moves to the finished level
    void onTriggerStay(Collider& other) override;

private:
    work::PieceLedger counted_;
};

class ProgressEnabler : public Component {
    SW_COMPONENT(ProgressEnabler)
public:
    void onTriggerEnter(Collider& other) override;
};

}  // namespace sw::game
