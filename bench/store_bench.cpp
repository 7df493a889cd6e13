// One committed, synced store write (the cost the game pays at every setInt).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/store.h"

static void BM_StoreSetInt(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "sw-bench-store-XXXXXX").string();
    const fs::path dir = mkdtemp(tmpl.data());
    {
        auto store = sw::Store::open(dir.string());
        int32_t n = 0;
        for (auto _ : state) store->setInt("Coin", ++n);
        benchmark::DoNotOptimize(store->getInt("Coin", 0));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_StoreSetInt);
