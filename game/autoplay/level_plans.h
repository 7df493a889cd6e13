// What the autoplay player works towards on each kind of level, as data: which targets in the
// open level it takes in turn (the live trigger zones or the work pieces of some tags), which tool
// of the vehicle has to reach them, and which arrow controls raise and lower that tool.
//
// Rules of use:
//  - planFor() reads the level record's kind flags only; everything else is found in the scene
//    while playing (positions, live colliders, the active panel), so a level laid out differently
//    still plays as long as its kind works the same way.
#pragma once
#include <string>
#include <vector>

namespace sw::game {

class LevelHandler;

enum class TargetKind {
    Zones,   // live CollisionDetector zones of the level
    Pieces,  // live colliders of the level carrying one of pieceTags
};

struct LevelPlan {
    const char* kind = "drive";
    TargetKind target = TargetKind::Zones;
    bool handZones = false;               // Zones: the hand's carry zones, else the others (parking)
    std::vector<std::string> pieceTags;   // Pieces: in any order, nearest first
    std::string toolComponent;            // the tool: an object of the vehicle with this component
    std::string toolTag = "body";         // ... or, failing that, with this tag
    bool drill = false;                   // switch the drill on before working
    std::string raise, lower;             // arrow controls that raise and lower the tool
    float heightMargin = 0.15f;           // how far inside the target's height band the tool stays
    float arriveMargin = -0.3f;           // tool this far inside the footprint counts as arrived
};

LevelPlan planFor(const LevelHandler& lh);

}  // namespace sw::game
