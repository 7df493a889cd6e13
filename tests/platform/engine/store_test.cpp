// Key-value store: typed reads, persistence, odd keys and values, a corrupt file, and durability of
// acknowledged writes when the writer is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "tests/temp_dir.h"

using namespace sw;
namespace fs = std::filesystem;

namespace {

using sw::testing::TempDir;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct StoreTest : ::testing::Test {
    StoreTest() {
        Log::setEcho(false);
        Log::clear();
    }
    TempDir dir;
};

// The same behaviour is expected of the file store and of its in-memory twin.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<Store>(const std::string&)> make;
};
const Backend kBackends[] = {
    {"file", [](const std::string& d) { return Store::open(d); }},
    {"memory", [](const std::string&) { return Store::inMemory(); }},
};

}  // namespace

TEST_F(StoreTest, TypedReadsDefaultsHasAndDelete) {
    for (const Backend& b : kBackends) {
        SCOPED_TRACE(b.name);
        TempDir d;
        auto s = b.make(d.str());
        EXPECT_EQ(s->getInt("Coin", 100), 100);
        EXPECT_FALSE(s->has("Coin"));
        EXPECT_FALSE(s->get("Coin").has_value());

        s->setInt("Coin", 300);
        s->setString("name", "Ada");
        EXPECT_EQ(s->getInt("Coin", 100), 300);
        EXPECT_EQ(s->getString("name", "x"), "Ada");
        EXPECT_EQ(s->getInt("Coin"), std::optional<int32_t>(300));
        // A read of the other type returns the default, and does not change the stored value.
        EXPECT_EQ(s->getString("Coin", "def"), "def");
        EXPECT_FALSE(s->getString("Coin").has_value());
        EXPECT_EQ(s->getInt("name", -7), -7);
        EXPECT_EQ(s->get("name"), std::optional<StoredValue>(std::string("Ada")));
        EXPECT_EQ(s->get("Coin"), std::optional<StoredValue>(int32_t{300}));

        // Overwriting with the other type replaces the value.
        s->setString("Coin", "lots");
        EXPECT_EQ(s->getInt("Coin", 1), 1);
        EXPECT_EQ(s->getString("Coin", ""), "lots");
        s->setInt("Coin", INT32_MIN);
        EXPECT_EQ(s->getInt("Coin", 0), INT32_MIN);
        s->setInt("max", INT32_MAX);
        EXPECT_EQ(s->getInt("max", 0), INT32_MAX);

        EXPECT_TRUE(s->has("name"));
        s->deleteKey("name");
        EXPECT_FALSE(s->has("name"));
        EXPECT_EQ(s->getString("name", "gone"), "gone");
        s->deleteKey("never-there");  // no error
        EXPECT_TRUE(s->has("Coin"));
        s->deleteAll();
        EXPECT_FALSE(s->has("Coin"));
        EXPECT_FALSE(s->has("max"));
        EXPECT_EQ(Log::count("", true), 0);
    }
}

TEST_F(StoreTest, ValuesSurviveReopenInWalMode) {
    {
        auto s = Store::open(dir.str());
        EXPECT_EQ(s->path(), (dir.path / "prefs.db").string());
        s->setInt("unlockLevelPref1", 4);
        s->setString("DAILY_BONUS_LAST_TIME_", "-8584391210463014192");
        s->setInt("gone", 1);
        s->deleteKey("gone");
        EXPECT_TRUE(fs::exists(dir.path / "prefs.db-wal"));
    }
    auto s = Store::open(dir.str());
    EXPECT_EQ(s->getInt("unlockLevelPref1", 0), 4);
    EXPECT_EQ(s->getString("DAILY_BONUS_LAST_TIME_", ""), "-8584391210463014192");
    EXPECT_FALSE(s->has("gone"));
    EXPECT_EQ(Log::count("", true), 0);
}

TEST_F(StoreTest, OddKeysAndValuesAreStoredAsGiven) {
    std::string allBytes;
    for (int c = 1; c < 256; ++c) allBytes.push_back(static_cast<char>(c));
    const std::string big(1 << 20, 'x');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'", "\""},         {"a'); DROP TABLE prefs; --", "'); DELETE FROM prefs; --"},
        {"?1", "?2"},        {"", "empty key"},
        {"empty value", ""}, {allBytes, allBytes},
        {"Grüße 😀", "名前"}, {"big", big + "end"},
    };
    {
        auto s = Store::open(dir.str());
        for (auto& [k, v] : cases) s->setString(k, v);
        s->setInt(allBytes + "int", 42);
    }
    auto s = Store::open(dir.str());
    for (auto& [k, v] : cases) {
        SCOPED_TRACE(k.substr(0, 30));
        EXPECT_EQ(s->getString(k, "<missing>"), v);
    }
    EXPECT_EQ(s->getInt(allBytes + "int", 0), 42);
    // Keys differ by their bytes only: no trimming or case folding.
    EXPECT_FALSE(s->has("big "));
    EXPECT_FALSE(s->has("BIG"));
    EXPECT_EQ(Log::count("", true), 0);
}

TEST_F(StoreTest, CorruptFileIsMovedAsideKeptAndTheStoreStartsEmpty) {
    const Log::Expected provoked("is damaged (file is not a database); moved aside to");
    const fs::path file = dir.path / "prefs.db";
    std::string garbage;
    for (int i = 0; i < 8192; ++i) garbage.push_back(static_cast<char>((i * 7919 + 13) & 0xff));
    writeFile(file, garbage);

    {
        auto s = Store::open(dir.str());
        EXPECT_EQ(Log::count("", true), 1);
        EXPECT_EQ(Log::count("moved aside", true), 1);
        EXPECT_EQ(readFile(dir.path / "prefs.db.corrupt-1"), garbage);
        EXPECT_EQ(s->getInt("Coin", 100), 100);
        s->setInt("Coin", 5);  // the fresh file works
        EXPECT_EQ(s->path(), file.string());
    }
    {
        auto s = Store::open(dir.str());
        EXPECT_EQ(s->getInt("Coin", 100), 5);
        EXPECT_EQ(Log::count("", true), 1);  // a good file raises nothing
    }

    // A second corruption keeps the first copy and takes the next number.
    writeFile(file, "not a database at all, just text of some length to fill a header............");
    fs::remove(dir.path / "prefs.db-wal");
    fs::remove(dir.path / "prefs.db-shm");
    auto s = Store::open(dir.str());
    EXPECT_EQ(Log::count("", true), 2);
    EXPECT_EQ(readFile(dir.path / "prefs.db.corrupt-1"), garbage);
    EXPECT_TRUE(fs::exists(dir.path / "prefs.db.corrupt-2"));
    EXPECT_FALSE(s->has("Coin"));
}

TEST_F(StoreTest, DamagedPagesInAValidFileAreDetected) {
    const Log::Expected provoked("is damaged (database disk image is malformed); moved aside to");
    const fs::path file = dir.path / "prefs.db";
    {
        auto s = Store::open(dir.str());
        for (int i = 0; i < 2000; ++i) s->setString("key" + std::to_string(i), std::string(100, 'v'));
    }  // closing checkpoints the log into the main file
    std::string bytes = readFile(file);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Keep the header page, scribble over the pages after it.
    for (size_t i = 4096; i < bytes.size(); i += 3) bytes[i] = static_cast<char>(0xA5);
    writeFile(file, bytes);

    auto s = Store::open(dir.str());
    EXPECT_EQ(Log::count("moved aside", true), 1);
    EXPECT_TRUE(fs::exists(dir.path / "prefs.db.corrupt-1"));
    EXPECT_FALSE(s->has("key5"));
}

// Keys out of order in the table's tree pass SQLite's quick check, yet a replaced key goes in beside
// its old row and the old one is what reads back: such a file is damage, never a place for writes.
TEST_F(StoreTest, KeysOutOfOrderAreDamageAndEveryWriteReadsBack) {
    const Log::Expected provoked("is damaged (integrity check failed: row not in PRIMARY KEY order for prefs)");
    const fs::path file = dir.path / "prefs.db";
    const std::string keys[] = {"aaaa", "bbbb", "cccc", "dddd"};
    {
        auto s = Store::open(dir.str());
        for (const auto& k : keys) s->setInt(k, 1);
    }  // closing checkpoints the log into the main file
    // The first and last keys trade places in the page: the tree reads dddd, bbbb, cccc, aaaa.
    std::string bytes = readFile(file);
    const size_t a = bytes.find("aaaa"), d = bytes.find("dddd");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(d, std::string::npos);
    bytes.replace(a, 4, "dddd");
    bytes.replace(d, 4, "aaaa");
    writeFile(file, bytes);

    {
        auto s = Store::open(dir.str());
        EXPECT_EQ(Log::count("moved aside", true), 1);
        EXPECT_TRUE(readFile(dir.path / "prefs.db.corrupt-1") == bytes) << "the file set aside lost its bytes";
        for (const auto& k : keys) EXPECT_TRUE(s->setInt(k, 2).ok) << k;
    }
    auto s = Store::open(dir.str());
    for (const auto& k : keys) EXPECT_EQ(s->getInt(k, 0), 2) << k;
}

TEST_F(StoreTest, UnusableFolderFallsBackToMemoryAndSaysWritesAreNotStored) {
    const Log::Expected provoked(
        {"(Not a directory)", "store: 1 unsaved setting(s) lost at exit (the save folder cannot be used)"});
    writeFile(dir.path / "file", "x");
    auto s = Store::open((dir.path / "file" / "sub").string());
    EXPECT_EQ(Log::count("", true), 1);
    EXPECT_EQ(s->path(), "");
    EXPECT_TRUE(s->readOnly());
    EXPECT_EQ(s->saveProblem(), "the save folder cannot be used");
    const StoreResult r = s->setInt("Coin", 7);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(s->getInt("Coin", 0), 7);  // kept for the run
    EXPECT_EQ(s->problemCount(), 1u);
}

TEST_F(StoreTest, NoAcknowledgedWriteIsLostWhenTheWriterIsKilled) {
    int ack[2];
    ASSERT_EQ(pipe(ack), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ack[0]);
        auto s = Store::open(dir.str());
        for (int32_t i = 0;; ++i) {
            s->setInt("k" + std::to_string(i), i);
            s->setString("s" + std::to_string(i), std::to_string(i * 3));
            if (write(ack[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    close(ack[1]);
    // Kill the writer part-way, at whatever point of a write it happens to be.
    int32_t last = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (last < 150 && std::chrono::steady_clock::now() < deadline) {
        int32_t v = 0;
        if (read(ack[0], &v, sizeof v) != sizeof v) break;
        last = v;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Acknowledgements already in the pipe count too.
    int32_t v = 0;
    while (read(ack[0], &v, sizeof v) == sizeof v) last = v;
    close(ack[0]);
    ASSERT_GE(last, 10);

    auto s = Store::open(dir.str());
    EXPECT_EQ(Log::count("", true), 0);
    for (int32_t i = 0; i <= last; ++i) {
        ASSERT_EQ(s->getInt("k" + std::to_string(i), -1), i) << "write " << i << " of " << last;
        ASSERT_EQ(s->getString("s" + std::to_string(i), ""), std::to_string(i * 3)) << i;
    }
}

TEST(DefaultDataDir, FollowsXdgThenHome) {
    auto keep = [](const char* n) {
        const char* v = std::getenv(n);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = keep("XDG_DATA_HOME");
    const auto home = keep("HOME");
    setenv("XDG_DATA_HOME", "/data/x", 1);
    setenv("HOME", "/nonexistent/home", 1);
    EXPECT_EQ(defaultDataDir(), "/data/x/siteworks");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(defaultDataDir(), "/nonexistent/home/.local/share/siteworks");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultDataDir(), "/nonexistent/home/.local/share/siteworks");
    auto restore = [](const char* n, const std::optional<std::string>& v) {
        if (v) setenv(n, v->c_str(), 1);
        else unsetenv(n);
    };
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}
