// The headless driver's command lines from arbitrary bytes. Each input is a fresh game (in-memory
// store, fixed seed and wall clock, the game's scenes, first scene loaded) fed the input as stdin
// would be: split by the runner's LineReader, each line answered by Driver::handle, stopping after
// `quit`. Every answer must be one line of valid UTF-8 JSON, an object whose first member is "ok".
//
// Commands that would run many frames (a long `frames`, `seconds`, `until`, `autoplay` or `drag`)
// are not sent, and an input ends once it has run a few thousand frames: otherwise one line would
// spend the whole run on frames rather than on input handling. Their argument checks are still
// reached by the lines the driver refuses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/driver.h"
#include "fuzz/fuzz_check.h"
#include "game/scenes/scenes.h"
#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"

namespace {

// A frame of the menus costs a fraction of a millisecond; these keep one input well under a second
// while still letting a seed walk from the consent gate to a level.
constexpr int64_t kMaxFramesSent = 200;
constexpr double kMaxSecondsSent = 4;
constexpr int64_t kFrameBudget = 3000;  // frames per input, all lines together

// The driver's own word split: spaces and tabs.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) w.push_back(line.substr(start, i - start));
    }
    return w;
}

bool framesAbove(std::string_view s, int64_t most) {
    int64_t n = 0;
    return sw::parseInt64(s, INT64_MIN, INT64_MAX, n) && n > most;
}
bool secondsAbove(std::string_view s, double most) {
    double v = 0;
    return sw::parseDouble(s, -1e300, 1e300, v) && v > most;
}

// True when the line would be accepted and then run more frames than a fuzz input should.
bool runsTooLong(std::string_view line) {
    std::vector<std::string_view> w = words(line);
    if (w.empty()) return false;
    std::string_view cmd = w[0];
    if (cmd == "frames") return w.size() >= 2 && framesAbove(w[1], kMaxFramesSent);
    if (cmd == "seconds") return w.size() >= 2 && secondsAbove(w[1], kMaxSecondsSent);
    // Without a limit these wait up to a minute (or ten for autoplay) of game time.
    if (cmd == "until") return w.size() == 3 || (w.size() >= 4 && secondsAbove(w[3], kMaxSecondsSent));
    if (cmd == "autoplay") return w.size() == 1 || secondsAbove(w[1], kMaxSecondsSent);
    if (cmd == "drag") return w.size() >= 5 && framesAbove(w[4], kMaxFramesSent);
    return false;
}

void checkAnswer(const std::string& answer) {
    SW_FUZZ_CHECK(answer.find('\n') == std::string::npos, "answer spans more than one line");
    SW_FUZZ_CHECK(answer.rfind("{\"ok\":", 0) == 0, "answer does not start with {\"ok\":");
    SW_FUZZ_CHECK(sw::isValidUtf8(answer), "answer is not valid UTF-8");
    SW_FUZZ_CHECK(swfuzz::isJsonDocument(answer), "answer is not valid JSON");
}

// The game synthesises its sound clips and paints its sprites while it builds its scenes, which
// under the sanitizers is most of a start-up. Both are immutable once made, so the first game's
// are handed to every later one instead of being made again.
template <class T>
struct Made {
    std::vector<std::pair<std::string, std::shared_ptr<T>>> assets;
    std::set<std::string> names;
    void collect(sw::Assets& from) {
        for (const std::string& name : from.names())
            if (!names.count(name))
                if (auto a = from.get<T>(name)) {
                    names.insert(name);
                    assets.emplace_back(name, a);
                }
    }
    void handTo(sw::Assets& to) const {
        for (const auto& [name, a] : assets) to.add<T>(name, a);
    }
};
Made<sw::AudioClip> madeClips;
Made<sw::Texture> madeTextures;

std::unique_ptr<sw::Engine> startGame() {
    sw::EngineConfig cfg;
    cfg.dataDir = "";  // in memory: a fuzz run never touches the disk
    cfg.seed = 1;
    cfg.echoLog = false;
    auto engine = std::make_unique<sw::Engine>(cfg);
    // A fixed wall clock, so the daily bonus and every date-dependent answer repeat exactly.
    sw::Clock& clock = engine->clock();
    SW_FUZZ_CHECK(clock.setZone("UTC"), "no UTC zone");
    SW_FUZZ_CHECK(clock.setLocal("2024-05-01T12:00:00"), "clock refused a plain date");
    sw::Assets& assets = engine->module<sw::Assets>();
    madeClips.handTo(assets);
    madeTextures.handTo(assets);
    sw::registerGameScenes(*engine);
    engine->loadScene(engine->firstSceneName());
    for (int i = 0; i < 600 && (engine->sceneLoadCount() == 0 || engine->sceneLoadPending()); ++i)
        engine->frame(sw::Driver::kFrame);
    SW_FUZZ_CHECK(engine->sceneLoadCount() > 0, "first scene did not load");
    return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // SW_FUZZ_ECHO=1 shows each line sent and its answer (cut short), for looking at a seed.
    static const bool echo = std::getenv("SW_FUZZ_ECHO") != nullptr;
    sw::Log::setEcho(false);
    sw::Log::clear();
    std::unique_ptr<sw::Engine> engine = startGame();
    {
        sw::Driver driver(*engine);
        // An empty input is an empty stdin: no lines, and the run ends cleanly.
        std::FILE* in = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
        SW_FUZZ_CHECK(size == 0 || in != nullptr, "fmemopen failed");
        if (!in) return 0;
        sw::LineReader reader(in);
        std::string line;
        for (;;) {
            sw::LineReader::Result r = reader.next(line);
            if (r == sw::LineReader::Result::End) break;
            if (r == sw::LineReader::Result::TooLong) continue;  // the runner answers these itself
            SW_FUZZ_CHECK(line.size() <= sw::LineReader::kMaxLine, "LineReader returned an over-long line");
            if (runsTooLong(line)) continue;
            const std::string answer = driver.handle(line);
            if (echo) std::fprintf(stderr, "> %.200s\n< %.400s\n", line.c_str(), answer.c_str());
            checkAnswer(answer);
            if (driver.quitRequested()) break;
            if (engine->time().frameCount > kFrameBudget) break;
        }
        std::fclose(in);
    }
    // Scenes loaded by this input may have made assets the next start can reuse.
    madeClips.collect(engine->module<sw::Assets>());
    madeTextures.collect(engine->module<sw::Assets>());
    engine.reset();
    sw::Log::clear();
    return 0;
}
