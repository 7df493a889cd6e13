// The headless driver: one command per line in, one line of JSON out (docs/driver.md lists the
// commands and their answers).
//
// Rules of use:
//  - handle() takes one line (without its newline) and always returns exactly one JSON object
//    as text, {"ok":true,...} or {"ok":false,"error":"..."}; it never throws and never writes
//    anywhere itself.
//  - Every frame the driver runs is 1/60 s of real time unless a command names its own step.
//  - LineReader reads lines of at most kMaxLine bytes; a longer line is consumed whole and
//    reported as too long, so one bad line never ends the run.
//  - Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/json.h"

namespace sw {

class Clock;

class Driver {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit Driver(Engine& engine);
    std::string handle(std::string_view line);
    bool quitRequested() const { return quit_; }
    // One runner frame. After SIGTERM or SIGINT (installStopSignals) it ends the process instead,
    // before the frame: what is committed is on disk, and what is kept gets one last try.
    void runFrame(double dt = kFrame);
    // SIGTERM and SIGINT end the run within a frame, also while a command runs or a line is
    // awaited (the read is interrupted and counts as the end of input). Install before any
    // window opens, so the window's library keeps our handlers.
    static void installStopSignals();
    static int stopSignal();

private:
    struct Args;
    Json dispatch(Args& a);
    Json timeAnswer();
    Json cmdLoad(Args& a);
    Json cmdFrames(Args& a);
    Json cmdSeconds(Args& a);
    Json cmdUntil(Args& a);
    Json cmdGet(Args& a);
    Json cmdFind(Args& a);
    Json cmdPointer(Args& a, const std::string& verb);
    Json cmdDrag(Args& a);
    Json cmdType(Args& a);
    Json cmdKey(Args& a);
    Json cmdWheel(Args& a);
    Json cmdPref(Args& a);
    Json cmdEvents(Args& a);
    Json cmdLog(Args& a);
    Json cmdDevice(Args& a);
    Json cmdClock(Args& a);
    Json cmdTelemetry(Args& a);
    Json cmdAds(Args& a);
    Json cmdAutoplay(Args& a);
    Json cmdScreenshot(Args& a);
    Json cmdSettings(Args& a);
    Json cmdPad(Args& a);
    // Runs frames until the UI has consumed the pointer events queued by a command.
    int runUntilInputDone();

    Engine& engine_;
    bool quit_ = false;
    struct Press {
        Ref<GameObject> object;
        std::string path;
        int finger = 0;
    };
    std::vector<Press> presses_;
};

class LineReader {
public:
    static constexpr size_t kMaxLine = 64 * 1024;
    enum class Result { Line, TooLong, End };

    explicit LineReader(std::FILE* in) : in_(in) {}
    // The next line without its "\n" (and "\r\n"); a last line without a newline counts too.
    Result next(std::string& line);

private:
    std::FILE* in_;
};

// Strict number parsing for the driver and the command line: the whole text must be the number.
bool parseInt64(std::string_view s, int64_t lo, int64_t hi, int64_t& out);
bool parseDouble(std::string_view s, double lo, double hi, double& out);
// Sets the wall clock to local time `text` (YYYY-MM-DDTHH:MM:SS) in its zone; empty on success,
// else why not: not a date-time, or a moment outside the calendar once the zone's offset is
// taken (9999-12-31T23:59:59 twelve hours behind UTC), which is refused rather than clamped.
std::string setWallClock(Clock& clock, std::string_view text);

}  // namespace sw
