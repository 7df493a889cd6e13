// The pictures painted in code, as a window pays for them: a scene's load registers them
// unpainted, and the first frame that draws them paints them. Each iteration builds a fresh
// engine and loads the scene (not timed), then paints every picture the load registered.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/scenes/scenes.h"
#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"

namespace {

void paintScene(benchmark::State& state, const char* scene) {
    sw::Log::setEcho(false);
    size_t pixels = 0, pictures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<sw::Engine>(sw::EngineConfig{"", 1, false});
        sw::registerGameScenes(*e);
        e->loadScene(scene);
        e->frame();
        e->frame();
        std::vector<std::shared_ptr<sw::Texture>> waiting;
        sw::Assets& assets = e->module<sw::Assets>();
        for (const std::string& name : assets.names())
            if (auto t = assets.get<sw::Texture>(name); t && !t->painted()) waiting.push_back(t);
        state.ResumeTiming();
        for (const auto& t : waiting) benchmark::DoNotOptimize(t->pixels().data());
        state.PauseTiming();
        pictures = waiting.size();
        pixels = 0;
        for (const auto& t : waiting) pixels += static_cast<size_t>(t->width()) * static_cast<size_t>(t->height());
        e.reset();
        state.ResumeTiming();
    }
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["pixels"] = static_cast<double>(pixels);
}

void BM_PaintMainMenuPictures(benchmark::State& state) { paintScene(state, "Main_Menu"); }
void BM_PaintGamePlayPictures(benchmark::State& state) { paintScene(state, "Game_Play"); }

}  // namespace

BENCHMARK(BM_PaintMainMenuPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintGamePlayPictures)->Unit(benchmark::kMillisecond);
