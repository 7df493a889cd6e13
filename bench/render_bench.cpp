// Frames per second of the windowed game drawn offscreen at 1280x720 (Mesa's software renderer;
// LP_NUM_THREADS defaults to 2 here, as on the phones we aim at), 600 frames of each mode's
// levels of "Game_Play" in play (objective confirmed, gas held): the whole frame, game code and
// physics included, finished on the GPU.
// SW_BENCH_QUALITY=0|1|2 sets the device's quality level (the render scale follows it).
#ifdef SW_HAVE_DESKTOP
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/core/game_constants.h"
#include "game/scenes/scenes.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

static void BM_RenderGamePlay720p(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    sw::Log::setEcho(false);
    const int mode = static_cast<int>(state.range(0)), level = static_cast<int>(state.range(1));
    sw::Engine e(sw::EngineConfig{"", 1, false});
    e.store().setInt(sw::game::GameConstants::modeId, mode);
    e.store().setInt(sw::game::GameConstants::levelNoKey(mode), level);
    sw::DesktopOptions o;
    o.rememberGeometry = false;
    o.audio = false;
    std::string why;
    auto session = sw::DesktopSession::open(e, o, &why);
    if (!session) {
        state.SkipWithError(("no GL context: " + why).c_str());
        return;
    }
    if (getenv("SW_BENCH_QUALITY")) e.device().setQualityLevel(atoi(getenv("SW_BENCH_QUALITY")));
    sw::registerGameScenes(e);
    e.loadScene("Game_Play");
    // Measure the level as it is played: past the opening cutscene and the objective, the
    // player camera on, the vehicle driving with the gas held.
    auto* ok = [&]() -> sw::GameObject* {
        for (int i = 0; i < 1200; ++i) {
            e.frame(1.0 / 60.0);
            if (sw::GameObject* b = e.find("ok_dialogue_btn"); b && b->activeInHierarchy()) return b;
        }
        return nullptr;
    }();
    auto& ui = e.module<sw::Ui>();
    if (ok && ui.click(ok)) {
        for (int i = 0; i < 10 && ui.busy(); ++i) e.frame(1.0 / 60.0);
        int finger = 0;
        if (sw::GameObject* gas = e.resolvePath("driving_controls/gas")) ui.press(gas, &finger);
    }
    for (int i = 0; i < 30; ++i) e.frame(1.0 / 60.0);
    session->finish();
    size_t items = 0;
    for (auto _ : state) {
        session->pumpEvents();
        e.frame(1.0 / 60.0);
        session->finish();
    }
    items = e.module<sw::Rendering>().gather().items.size();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["renderers"] = static_cast<double>(items);
}
BENCHMARK(BM_RenderGamePlay720p)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif
