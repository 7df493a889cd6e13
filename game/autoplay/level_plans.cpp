#include "game/autoplay/level_plans.h"

#include "game/play/level_handler.h"

namespace sw::game {

LevelPlan planFor(const LevelHandler& lh) {
    LevelPlan p;
    if (lh.IsDriller) {
        p.kind = "drill";
        p.target = TargetKind::Pieces;
        // The tunnel's tutorial object completes the level when the running drill meets it.
        p.pieceTags = {"stones", "plainroad", "tutorial"};
        p.toolComponent = "Driller";
        p.toolTag = "";
        p.drill = true;
        p.raise = "VerticalPressed_1";  // the arm pitches up as its angle falls towards 250
        p.lower = "VerticalPressed_-1";
        return p;
    }
    if (lh.IsRoller) {
        p.kind = "roll";
        p.target = TargetKind::Pieces;
        p.pieceTags = {"plainer", "wetsand"};
        p.toolComponent = "RoadPlainer";
        return p;
    }
    if (lh.IsCrane) {
        // The wall stones stand on the crane's way to the wall zone: driving the body at the wall
        // pushes them into it, where each one counts.
        p.kind = "push";
        p.target = TargetKind::Zones;
        return p;
    }
    if (lh.isEscavator || lh.IsEsacvatorHook || lh.IsForkLifter) {
        p.kind = "carry";
        p.target = TargetKind::Zones;
        p.handZones = true;
        p.toolTag = "hand";
        if (lh.IsForkLifter) {
            p.raise = "VerticalPressed_1";
            p.lower = "VerticalPressed_-1";
        }
        return p;
    }
    p.kind = "park";
    return p;
}

}  // namespace sw::game
