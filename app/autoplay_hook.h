// Where the autoplay player plugs into the runner. The runner owns the engine and the frames;
// the player, once it exists, sets these functions from a file of its own (for example a static
// registration in an app/*.cpp, or from the code that registers the game's scenes). While a hook
// is empty the runner answers that autoplay is not available.
//
// Rules of use:
//  - Both hooks run on the main thread and advance the game only through `runFrame`, which runs
//    one runner frame (1/60 s of real time), so an autoplayed run stays deterministic.
//  - The driver hook takes over the level in play with a player's inputs until the level starts
//    completing, or until `limitSeconds` of game time have passed, then hands back.
//  - The command-line hook plays every level of every mode (or the one named by --mode/--level,
//    passed as given, empty when absent) from the menu, writes one line per level and a summary
//    to `out`, and returns the process's exit code.
#pragma once
#include <functional>
#include <ostream>
#include <string>

namespace sw {

class Engine;

struct AutoplayOutcome {
    bool ok = false;
    std::string error;       // why it could not play (ok false)
    std::string result;      // e.g. "completed" or "timeout"
    double gameSeconds = 0;  // game time it took
};

struct AutoplayCliOptions {
    std::string mode;   // --mode, empty when absent
    std::string level;  // --level, empty when absent
};

using AutoplayDriveHook =
    std::function<AutoplayOutcome(Engine& engine, double limitSeconds, const std::function<void()>& runFrame)>;
using AutoplayCliHook = std::function<int(Engine& engine, const AutoplayCliOptions& options,
                                          const std::function<void()>& runFrame, std::ostream& out)>;

struct AutoplayHooks {
    AutoplayDriveHook drive;  // the driver's `autoplay [S]`
    AutoplayCliHook cli;      // `siteworks --headless --autoplay`
};

// The process's one registry (a function-local static, safe to use from static initialisers).
inline AutoplayHooks& autoplayHooks() {
    static AutoplayHooks hooks;
    return hooks;
}

}  // namespace sw
