#include "app/runner.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/autoplay_hook.h"
#include "app/driver.h"
#include "game/core/save_notice.h"
#include "game/scenes/scenes.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/store.h"
#include "platform/engine/store_lock.h"

namespace sw {

bool parseOptions(const std::vector<std::string>& args, RunnerOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--drive") o.drive = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--ads-test") o.adsTest = true;
        else if (a == "--strict") o.strict = true;
        else if (a == "--expect-error") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--expect-error is empty";
                return false;
            }
            o.expectErrors.push_back(v);
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
            if (o.dataDir.empty()) {
                error = "--data-dir is empty";
                return false;
            }
        } else if (a == "--seed") {
            if (!value(v)) return false;
            int64_t s = 0;
            if (!parseInt64(v, 0, INT64_MAX, s)) {
                error = "bad --seed: " + v;
                return false;
            }
            o.seed = static_cast<uint64_t>(s);
        } else if (a == "--trace-physics" || a == "--trace-physics-full") {
            if (!value(o.tracePhysics)) return false;
            o.traceDetail = a == "--trace-physics" ? 1 : 2;
        } else if (a == "--clock" || a == "--tz" || a == "--mode" || a == "--level") {
            std::string& into = a == "--clock" ? o.clock : a == "--tz" ? o.zone : a == "--mode" ? o.mode : o.level;
            if (!value(into)) return false;
            if (into.empty()) {
                error = a + " is empty";
                return false;
            }
        } else {
            error = "unknown option: " + a;
            return false;
        }
    }
    if (o.drive && o.autoplay) {
        error = "--drive and --autoplay exclude each other";
        return false;
    }
    // The driver chooses its levels with commands; taking these silently would ignore them.
    if (o.drive && (!o.mode.empty() || !o.level.empty())) {
        error = "--mode and --level go with --autoplay, not --drive";
        return false;
    }
    if (o.headless && !o.drive && !o.autoplay) {
        error = "--headless needs --drive or --autoplay";
        return false;
    }
    return true;
}

void beginStrict(const RunnerOptions& o) {
    if (!o.strict) return;
    // Held for the whole run, as long as the log itself.
    static std::vector<std::unique_ptr<Log::Expected>> expected;
    for (const std::string& needle : o.expectErrors) expected.push_back(std::make_unique<Log::Expected>(needle));
    Log::setStrict(true);
}

int strictVerdict(int rc) {
    if (!Log::strict()) return rc;
    const std::vector<std::string> lines = Log::unexpected();
    if (lines.empty()) return rc;
    std::fprintf(stderr, "siteworks: strict run: %zu unexpected error line(s):\n", lines.size());
    for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
    return rc == 0 ? kExitStrict : rc;
}

// The engine as the game starts it: the store in the data dir, the seeded generator, the wall
// clock from --clock/--tz, the game's scenes, and the first scene loaded.
std::unique_ptr<Engine> startEngine(const RunnerOptions& o, std::string& error, int* exitCode) {
    if (exitCode) *exitCode = kExitBadStart;
    EngineConfig cfg;
    cfg.dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    // Held until the process ends, so it outlives the engine and its store whichever way the
    // run ends.
    static std::unique_ptr<DataDirLock> lock;
    if (!lock) {
        DataDirLock::Outcome outcome{};
        std::string why;
        lock = DataDirLock::acquire(cfg.dataDir, &outcome, &why);
        if (outcome == DataDirLock::Outcome::HeldElsewhere) {
            error = why;
            if (exitCode) *exitCode = kExitAlreadyRunning;
            return nullptr;
        }
        if (outcome == DataDirLock::Outcome::NotLockable) {
            error = why;
            if (exitCode) *exitCode = kExitAlreadyRunning;
            return nullptr;
        }
    }
    if (!o.tracePhysics.empty()) {
        // Lives to the end of the process, as the steps it traces may.
        static std::FILE* trace = nullptr;
        if (!trace) trace = std::fopen(o.tracePhysics.c_str(), "w");
        if (!trace) {
            error = "cannot write the physics trace to " + o.tracePhysics;
            return nullptr;
        }
        Physics::traceTo(trace, o.traceDetail);
    }
    cfg.seed = o.seed;
    cfg.echoLog = true;  // the log echoes to stderr; stdout carries answers only
    auto engine = std::make_unique<Engine>(cfg);
    if (o.attach) o.attach(*engine);
    Clock& clock = engine->clock();
    if (!o.zone.empty() && !clock.setZone(o.zone)) {
        error = "unknown time zone: " + o.zone;
        return nullptr;
    }
    if (!o.clock.empty()) {
        if (std::string why = setWallClock(clock, o.clock); !why.empty()) {
            error = "bad --clock: " + why;
            return nullptr;
        }
    }
    registerGameScenes(*engine);
    const std::string first = o.adsTest ? std::string("Ads_Test") : engine->firstSceneName();
    if (first.empty() || !engine->hasScene(first)) {
        error = "no scene registered: " + first;
        return nullptr;
    }
    // A load lands at the end of a frame: the runner's first frame brings the first scene in.
    engine->loadScene(first);
    for (int i = 0; i < 600 && (engine->sceneLoadCount() == 0 || engine->sceneLoadPending()); ++i)
        engine->frame(Driver::kFrame);
    return engine;
}

int saveBeforeExit(Engine& engine, const std::function<bool(const std::string&)>& ask) {
    Store& store = engine.store();
    if (!store.hasKept()) return 0;
    // The exit's own attempt, then one more.
    if (store.flush() || store.flush()) return 0;
    for (;;) {
        const std::string words = game::unsavedProgressWords(store.keptKeys(), store.saveProblem());
        if (!ask || !ask(words)) {
            std::string keys;
            for (const std::string& k : store.keptKeys()) keys += (keys.empty() ? "" : ", ") + k;
            std::fprintf(stderr, "siteworks: not saved at exit (%s): %s\n", store.saveProblem().c_str(), keys.c_str());
            store.abandonKept();  // said once, here
            return kExitNotSaved;
        }
        if (store.flush()) return 0;
    }
}

int runDriver(const RunnerOptions& opts) {
    // Answers get a descriptor of their own; descriptor 1 then points at stderr, so a stray
    // print anywhere in the process can never break the one-line-of-JSON protocol.
    int answerFd = ::dup(STDOUT_FILENO);
    if (answerFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "siteworks: cannot set up standard output\n");
        return 2;
    }
    std::FILE* answers = ::fdopen(answerFd, "w");
    if (!answers) {
        std::fprintf(stderr, "siteworks: cannot set up standard output\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a reader that went away ends the loop, not the process
    Driver::installStopSignals();

    std::string error;
    int status = kExitBadStart;
    std::unique_ptr<Engine> engine = startEngine(opts, error, &status);
    if (!engine) {
        std::fprintf(stderr, "siteworks: %s\n", error.c_str());
        std::fclose(answers);
        return status;
    }
    Driver driver(*engine);
    LineReader reader(stdin);
    std::string line;
    int rc = 0;
    for (;;) {
        LineReader::Result r = reader.next(line);
        if (r == LineReader::Result::End) break;
        std::string answer = r == LineReader::Result::TooLong ? std::string(R"({"ok":false,"error":"line too long"})")
                                                              : driver.handle(line);
        answer.push_back('\n');
        if (std::fwrite(answer.data(), 1, answer.size(), answers) != answer.size() || std::fflush(answers) != 0) {
            rc = 1;
            break;
        }
        if (driver.quitRequested()) break;
    }
    if (const int saved = saveBeforeExit(*engine); saved != 0 && rc == 0) rc = saved;
    if (const int sig = Driver::stopSignal()) {
        // The signal came while a line was awaited: the read ended as if the input had.
        std::fprintf(stderr, "siteworks: stopped by signal %d\n", sig);
        rc = 128 + sig;
    }
    engine.reset();  // scene torn down, modules joined, store closed
    std::fclose(answers);
    return rc;
}

int runAutoplay(const RunnerOptions& opts) {
    auto& hook = autoplayHooks().cli;
    if (!hook) {
        std::fprintf(stderr, "autoplay not available\n");
        return 2;
    }
    std::string error;
    int status = kExitBadStart;
    std::unique_ptr<Engine> engine = startEngine(opts, error, &status);
    if (!engine) {
        std::fprintf(stderr, "siteworks: %s\n", error.c_str());
        return status;
    }
    Engine& e = *engine;
    AutoplayCliOptions ao{opts.mode, opts.level};
    int rc = hook(
        e, ao, [&e] { e.frame(Driver::kFrame); }, std::cout);
    std::cout.flush();
    if (const int saved = saveBeforeExit(e); saved != 0 && rc == 0) rc = saved;
    return rc;
}

}  // namespace sw
