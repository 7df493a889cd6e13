// The `--autoplay` run: plays every level of every mode (or the mode and level named) one after
// the other with the autoplay player and writes one line per level and a summary.
//
// Lines, to `out`:   mode M level L RESULT SECONDS     (RESULT: completed, timeout, no level)
//                    N passed, M failed
//
// Rules of use:
//  - mode and level are the option texts as given, empty when absent; anything but a whole
//    number in range is refused with a line on `err` and exit code 2.
//  - Each level is started as the menu starts it: the choice stored under "modeId" and
//    "levelNo" + mode (the one store write the player makes), then "Game_Play" loaded.
//  - The return value is the process's exit code: 0 only when every level played completed.
#pragma once
#include <ostream>
#include <string>

#include "game/autoplay/autoplay_player.h"

namespace sw::game {

// Game seconds a level may take before it counts as timed out.
inline constexpr double kAutoplayLevelLimit = 600;

int autoplayRun(Engine& engine, const std::string& mode, const std::string& level, const FrameRunner& runFrame,
                std::ostream& out, std::ostream& err);

}  // namespace sw::game
