// What the autoplay player works towards with the machine it has, as data: which targets in the
// open level it takes in turn (the live trigger zones or the work pieces of some tags), which tool
// of the machine has to reach them, and which arrow controls raise and lower that tool.
//
// Rules of use:
//  - planFor() reads the machine in play (its parts, tags and tools) and, for a dumper, whether
//    the live zones lie above it (tip spots) or on the ground (bays); everything else is found in
//    the scene while playing, so a level laid out differently still plays as long as its machine
//    works the same way. A hand-over gives a new machine and so a new plan.
#pragma once
#include <string>
#include <vector>

namespace sw {
class GameObject;
}

namespace sw::game {

enum class TargetKind {
    Zones,   // live trigger zones (CollisionDetector) of the level
    Pieces,  // live colliders of the level carrying one of pieceTags
};

struct LevelPlan {
    const char* kind = "park";
    TargetKind target = TargetKind::Zones;
    bool handZones = false;       // Zones: the hand's carry zones, else the others
    float zoneBottomMin = -1e9f;  // Zones: only zones whose volume starts in this band
    float zoneBottomMax = 1e9f;
    std::vector<std::string> pieceTags;  // Pieces: in any order, nearest first
    std::string toolComponent;           // the tool: an object of the machine with this component
    std::string toolTag = "body";        // ... or, failing that, with this tag
    bool drill = false;                  // switch the drill on before working
    std::string raise, lower;            // arrow controls that raise and lower the tool
    bool carryHigh = false;              // keep the tool raised while driving (a crane's load)
    bool doneOnProgress = false;         // a zone is done once the bar rises with the tool in it
    float heightMargin = 0.15f;          // how far inside the target's height band the tool stays
    float arriveMargin = -0.3f;          // tool this far inside the footprint counts as arrived
};

// `tipSpots`: the level has live zones above a machine's reach from the ground (a dumper tips there).
LevelPlan planFor(const GameObject& vehicle, bool tipSpots);

// The bottom of a zone volume above which only a raised tool reaches.
inline constexpr float kTipZoneBottom = 2.0f;

}  // namespace sw::game
