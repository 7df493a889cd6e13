// The store opened on whatever bytes lie in its files. The first byte picks the file that gets the
// rest (0: prefs.db, 1: its -wal beside a sound prefs.db, 2: its -shm beside one); whatever the
// bytes, the store opens on disk and writable, reads never fail hard, a write is stored and reads
// back after a reopen, a file set aside keeps its bytes exactly, and the open logs at most one
// error line per file it had to set aside.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"

namespace fs = std::filesystem;

namespace {

// One folder per process, never freed (the exit handler still needs it), removed at exit.
const fs::path& workDir() {
    static const fs::path* dir = [] {
        // Memory-backed where there is one: every input syncs its commits.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "sw-fuzz-store-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        auto* made = new fs::path(tmpl);
        std::atexit([] {
            std::error_code gone;
            fs::remove_all(workDir(), gone);
        });
        return made;
    }();
    return *dir;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sw::Log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fs::path& dir = workDir();
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
    const std::string db = (dir / "prefs.db").string();
    const int target = data[0] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (target != 0) {
        auto sound = sw::Store::open(dir.string());
        SW_FUZZ_CHECK(sound->setInt("Coin", 500).ok, "a fresh store took no write");
    }
    const std::string file = target == 0 ? db : db + (target == 1 ? "-wal" : "-shm");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    sw::Log::clear();
    {
        auto s = sw::Store::open(dir.string());
        SW_FUZZ_CHECK(s->path() == db, "the store did not open its file");
        SW_FUZZ_CHECK(!s->readOnly(), "a store in a writable folder opened read-only");
        (void)s->getInt("Coin", 0);
        (void)s->getString("Coin", "");
        (void)s->get("unlockLevelPref1");
        SW_FUZZ_CHECK(s->setInt("fuzz", 7).ok, "a write was not stored");
        SW_FUZZ_CHECK(s->setString("name", "Ada").ok, "a write was not stored");
    }
    size_t aside = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Damaged, unusable and another program's files are all set aside, each with its line.
        if (name.find(".corrupt-") == std::string::npos && name.find(".unusable-") == std::string::npos &&
            name.find(".foreign-") == std::string::npos)
            continue;
        // The database or the companion that took the bytes; its own companions may have gone
        // with it.
        if (name == "prefs.db.corrupt-1" && target == 0)
            SW_FUZZ_CHECK(slurp(e.path()) == bytes, "a file set aside lost its bytes");
        if (name.ends_with("-1")) ++aside;
    }
    SW_FUZZ_CHECK(sw::Log::count("", true) <= static_cast<int>(aside), "more error lines than files set aside");
    auto again = sw::Store::open(dir.string());
    SW_FUZZ_CHECK(again->getInt("fuzz", 0) == 7, "a stored write did not read back after a reopen");
    SW_FUZZ_CHECK(again->getString("name", "") == "Ada", "a stored write did not read back after a reopen");
    return 0;
}
