// Plugs the autoplay player into the runner: the driver's `autoplay [S]` and `--autoplay`.
#include <iostream>

#include "app/autoplay_hook.h"
#include "game/autoplay/autoplay_player.h"
#include "game/autoplay/autoplay_run.h"

namespace sw {
namespace {

const bool registered = [] {
    AutoplayHooks& hooks = autoplayHooks();
    hooks.drive = [](Engine& engine, double limitSeconds, const std::function<void()>& runFrame) {
        game::AutoplayLevelResult r = game::playLevel(engine, limitSeconds, runFrame);
        return AutoplayOutcome{r.ok, r.error, r.result, r.gameSeconds};
    };
    hooks.cli = [](Engine& engine, const AutoplayCliOptions& options, const std::function<void()>& runFrame,
                   std::ostream& out) {
        return game::autoplayRun(engine, options.mode, options.level, runFrame, out, std::cerr);
    };
    return true;
}();

}  // namespace
}  // namespace sw
