// One committed, synced store write (the cost the game pays at every setInt).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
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

// A write while another program holds the write lock: it must come back within a frame (kept and
// retried later), not wait the lock out.
static void BM_StoreWriteAgainstAHeldLock(benchmark::State& state) {
    namespace fs = std::filesystem;
    sw::Log::setEcho(false);
    std::string tmpl = (fs::temp_directory_path() / "sw-bench-store-XXXXXX").string();
    const fs::path dir = mkdtemp(tmpl.data());
    {
        auto store = sw::Store::open(dir.string());
        store->setInt("Coin", 1);
        sqlite3* other = nullptr;
        sqlite3_open((dir / "prefs.db").c_str(), &other);
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        int32_t n = 0;
        for (auto _ : state) benchmark::DoNotOptimize(store->setInt("Coin", ++n).ok);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        store->flush();
    }
    sw::Log::clear();
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_StoreWriteAgainstAHeldLock)->Unit(benchmark::kMillisecond);
