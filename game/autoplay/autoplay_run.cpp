#include "game/autoplay/autoplay_run.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "game/autoplay/menu_route.h"
#include "game/core/game_constants.h"
#include "game/play/game_play_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/store.h"

namespace sw::game {
namespace {

constexpr int kModes = 3;
constexpr int kMaxLevels = 9;  // a mode's level page holds nine levels
constexpr int kLoadFrameLimit = 600;

std::optional<int> wholeNumber(std::string_view s, int lo, int hi) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// Stores the choice as the menu does and loads the gameplay scene; true once it is in place.
bool storedStart(Engine& e, int mode, int level, const FrameRunner& runFrame) {
    e.store().setInt(GameConstants::modeId, mode);
    e.store().setInt(GameConstants::levelNoKey(mode), level);
    const int loads = e.sceneLoadCount();
    e.loadScene("Game_Play");
    for (int i = 0; i < kLoadFrameLimit && (e.sceneLoadCount() == loads || e.sceneLoadPending()); ++i) runFrame();
    return e.sceneLoadCount() != loads && e.currentScene() == "Game_Play";
}

// Reaches the level through the menu when the game has one; a locked level is opened by playing
// the levels before it, as a player has to. Empty when the level runs, else why not.
std::string startLevel(Engine& e, int mode, int level, const FrameRunner& runFrame) {
    if (!menuRouteAvailable(e)) return storedStart(e, mode, level, runFrame) ? "" : "no level";
    RouteOutcome r = routeToLevel(e, mode, level, runFrame);
    if (r.started || r.why != "locked") return r.started ? "" : r.why;
    for (int earlier = 0; earlier < level; ++earlier) {
        RouteOutcome before = routeToLevel(e, mode, earlier, runFrame);
        if (!before.started) continue;  // still locked: the next one will say so
        playLevel(e, kAutoplayLevelLimit, runFrame);
    }
    r = routeToLevel(e, mode, level, runFrame);
    return r.started ? "" : r.why;
}

// The number of levels the loaded gameplay scene holds for a mode (0 when it has none).
int levelCount(int mode) {
    GamePlayController* gpc = GamePlayController::instance.get();
    if (!gpc || mode < 0 || mode >= static_cast<int>(gpc->Modes.size())) return 0;
    GameObject* container = gpc->Modes[mode].get();
    return container ? container->childCount() : 0;
}

}  // namespace

int autoplayRun(Engine& engine, const std::string& mode, const std::string& level, const FrameRunner& runFrame,
                std::ostream& out, std::ostream& err) {
    std::optional<int> onlyMode, onlyLevel;
    if (!mode.empty() && !(onlyMode = wholeNumber(mode, 0, kModes - 1))) {
        err << "autoplay: bad --mode (0.." << kModes - 1 << "): " << mode << "\n";
        return 2;
    }
    if (!level.empty() && !(onlyLevel = wholeNumber(level, 0, kMaxLevels - 1))) {
        err << "autoplay: bad --level (0.." << kMaxLevels - 1 << "): " << level << "\n";
        return 2;
    }
    int passed = 0, failed = 0;
    for (int m = onlyMode.value_or(0); m <= onlyMode.value_or(kModes - 1); ++m) {
        int count = onlyLevel ? *onlyLevel + 1 : kMaxLevels;
        for (int l = onlyLevel.value_or(0); l < count; ++l) {
            AutoplayLevelResult r;
            const std::string notStarted = startLevel(engine, m, l, runFrame);
            if (!notStarted.empty()) {
                r.result = notStarted == "no level" ? notStarted : "not started";
                if (notStarted != "no level")
                    err << "autoplay: mode " << m << " level " << l << ": " << notStarted << "\n";
                if (notStarted == "no level" && !onlyLevel && l > 0) break;  // past the mode's last level
            } else {
                const int has = levelCount(m);
                if (!onlyLevel) count = std::min(count, has);
                GamePlayController* gpc = GamePlayController::instance.get();
                // A level the scene lacks falls back to another one: that is not the level asked for.
                if (l >= has || !gpc || gpc->modeindex != m || gpc->current_level != l) r.result = "no level";
                else r = playLevel(engine, kAutoplayLevelLimit, runFrame);
            }
            char secs[32];
            std::snprintf(secs, sizeof secs, "%.2f", r.gameSeconds);
            out << "mode " << m << " level " << l << " " << r.result << " " << secs << "\n";
            out.flush();
            (r.result == "completed" ? passed : failed) += 1;
        }
    }
    out << passed << " passed, " << failed << " failed\n";
    return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace sw::game
