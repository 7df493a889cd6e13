// The headless runner: the command line of `siteworks`, the engine set-up shared by the driver
// and autoplay, and the driver's read-answer loop.
//
// Rules of use: parseOptions() never exits; it says what is wrong in `error`. runDriver() gives
// standard output to the answers alone (everything else the process writes to its descriptor 1
// lands on stderr) and returns the exit code: 0 on quit or end of input.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sw {

class Engine;

struct RunnerOptions {
    bool headless = false;
    bool drive = false;
    bool autoplay = false;
    std::string dataDir;  // empty: the default data dir
    uint64_t seed = 1;
    std::string clock;     // YYYY-MM-DDTHH:MM:SS, empty: the real wall clock
    std::string zone;      // IANA name, empty: the system's
    std::string mode;      // autoplay
    std::string level;     // autoplay
    bool adsTest = false;  // start in the ad test scene instead of the first scene
    // The driver's CI runs: the log is strict (platform/engine/log.h), and an error line none of
    // `expectErrors` is part of makes the run end with kExitStrict (--strict, --expect-error TEXT).
    bool strict = false;
    std::vector<std::string> expectErrors;
    // Hidden, for comparing builds: a line per physics step into this file (--trace-physics;
    // --trace-physics-full adds every body's values).
    std::string tracePhysics;
    int traceDetail = 1;
    // Called as soon as the engine exists, before the first scene (the desktop window attaches here).
    std::function<void(Engine&)> attach;
};

// Exit statuses besides 0: bad command line or start (2), another game running on the data
// folder, or a folder that cannot be locked against one (3): one game per data folder, and a second
// start says so and ends rather than wait; progress the player earned that could not be saved at
// exit (5), named in one stderr line.
inline constexpr int kExitBadStart = 2;
inline constexpr int kExitAlreadyRunning = 3;
// A strict run that logged an error line it did not expect, and would otherwise have ended with 0.
inline constexpr int kExitStrict = 4;
inline constexpr int kExitNotSaved = 5;

bool parseOptions(const std::vector<std::string>& args, RunnerOptions& out, std::string& error);
// Turns strict mode on for the run when the options ask for it; call once, after parseOptions.
void beginStrict(const RunnerOptions& o);
// The run's exit status in strict mode: `rc`, or kExitStrict (the unexpected lines on stderr)
// when the run logged an error line it did not expect and `rc` is 0.
int strictVerdict(int rc);
// The engine with the game's scenes and the first scene loaded; null with the reason in `error`
// and the process's exit status in `exitCode`. Takes the data folder's lock for the rest of the
// process first.
std::unique_ptr<Engine> startEngine(const RunnerOptions& opts, std::string& error, int* exitCode = nullptr);
int runDriver(const RunnerOptions& opts);
// Before the engine goes: progress still kept in memory is written once more; when it still cannot
// be, `ask` (the window's dialog; none headless) is given the player-facing words and says whether
// to try again (the player freed space). 0, or kExitNotSaved after the one stderr line.
int saveBeforeExit(Engine& engine, const std::function<bool(const std::string& words)>& ask = {});
int runAutoplay(const RunnerOptions& opts);

}  // namespace sw
