// The store and the one-game lock in folders a player can end up with: links, other programs'
// databases, folders the game cannot search, a log damaged after its commit, another program
// writing a key while the game kept its own write.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/engine/store_lock.h"
#include "tests/temp_dir.h"

using namespace sw;
namespace fs = std::filesystem;

namespace {

struct TempDir : sw::testing::TempDir {
    std::string db() const { return (path / "prefs.db").string(); }
};

// Creates the file if there is none and closes it again before returning, so the caller can
// compare or link a finished file. sqlite3_exec stops at the first statement that fails and
// returns its code.
int exec(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

std::string bytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t named(const fs::path& dir, const char* tag) {
    size_t n = 0;
    std::error_code ec;
    // With an error code, a folder that cannot be read yields an empty range, and the count is 0
    // instead of a throw.
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(tag) != std::string::npos) ++n;
    return n;
}

// fn in a child process as the nobody account (when run as root, after handing it the folder);
// its return is the exit status, 99 when it died (an exception out of the store aborts).
int unprivileged(const fs::path& dir, const std::function<int()>& fn) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            std::error_code ec;
            // lchown changes a link itself and not what it leads to, so files outside the folder
            // keep their owner.
            for (auto& e : fs::recursive_directory_iterator(dir, ec)) (void)!lchown(e.path().c_str(), 65534, 65534);
            (void)!chown(dir.c_str(), 65534, 65534);
            // Group before user, because without root the group could no longer be changed.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
        }
        _exit(fn());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

struct StoreHostile : ::testing::Test {
    StoreHostile() {
        Log::setEcho(false);
        Log::clear();
    }
    TempDir dir;
};

}  // namespace

TEST_F(StoreHostile, AFolderThatCannotBeSearchedNeverThrowsNorLosesWhatItHolds) {
    // The modes are 0000, 0200, 0600 and 0644. None has the owner's execute bit, which a folder
    // needs before a file in it can be looked up, even where listing is allowed.
    for (const fs::perms mode :
         {fs::perms::none, fs::perms::owner_write, fs::perms::owner_read | fs::perms::owner_write, fs::perms(0644)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TempDir d;
        Store::open(d.str())->setInt("Coin", 700);
        const int status = unprivileged(d.path, [&] {
            fs::permissions(d.path, mode);  // as the player: root would search it anyway
            auto s = Store::open(d.str());
            // The store cannot reach its file, so this write has to report failure; success here
            // makes the child return 1.
            const bool failed = !s->setInt("Coin", 900).ok;  // the first save
            s->flush();
            s->retryKept(10.0);
            fs::permissions(d.path, fs::perms(0755));
            // Searchable again: the store it never read is not written over from memory.
            s->retryKept(20.0);
            s.reset();
            return failed ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << "a throw out of the store ends the child (99)";
        // The 900 was set by a store that never saw the 700, so it must not replace it, not even
        // by the retry after the folder opened up again.
        EXPECT_EQ(Store::open(d.str())->getInt("Coin", 0), 700);
    }
}

TEST_F(StoreHostile, ALinkInTheFilesPlaceIsSetAsideAndWhatItLeadsToIsNeverTouched) {
    const Log::Expected provoked("is a link, not the game's own file; the link is set aside as");
    TempDir elsewhere;
    const fs::path theirs = elsewhere.path / "theirs.db";
    ASSERT_EQ(exec(theirs.string(),
                   "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                   "INSERT INTO prefs VALUES('Coin', 5)"),
              SQLITE_OK);
    const std::string before = bytes(theirs);
    const struct {
        const char* name;
        // A relative target is resolved from the link's own folder, so the link named prefs.db
        // that leads to prefs.db points at itself. The last target does not exist, which would let
        // a careless open create it.
        fs::path target;
    } cases[] = {{"a database outside", theirs}, {"a loop", "prefs.db"}, {"nowhere", elsewhere.path / "missing.db"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        fs::create_symlink(c.target, d.db());
        Log::clear();
        auto s = Store::open(d.str());
        // The outside database holds 5 for this key, so a 5 here would show that the link was
        // followed; 100 is the default of an empty store.
        EXPECT_EQ(s->getInt("Coin", 100), 100) << "what the link leads to is not read";
        EXPECT_TRUE(s->setInt("Coin", 300).ok);
        s.reset();
        EXPECT_EQ(Log::count("is a link", true), 1);
        // is_symlink looks at the entry itself, so this proves that the link was renamed and not
        // replaced by a copy of its target.
        EXPECT_TRUE(fs::is_symlink(d.path / "prefs.db.foreign-1"));
        EXPECT_FALSE(fs::is_symlink(d.db()));
        EXPECT_EQ(Store::open(d.str())->getInt("Coin", 0), 300);
        EXPECT_FALSE(fs::exists(elsewhere.path / "missing.db"));
    }
    EXPECT_EQ(bytes(theirs), before);
}

TEST_F(StoreHostile, AnotherProgramsDatabaseIsSetAsideUntouched) {
    const Log::Expected provoked("not the game's save; set aside untouched as");
    // The first file lacks the prefs table. The other two have the very table the store uses and
    // differ only in application_id or user_version, so the shape alone does not make a file the
    // game's own.
    const char* theirs[] = {
        "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes(text) VALUES('x')",
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID; PRAGMA application_id = 77",
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID; PRAGMA user_version = 3",
    };
    for (const char* sql : theirs) {
        SCOPED_TRACE(sql);
        TempDir d;
        ASSERT_EQ(exec(d.db(), sql), SQLITE_OK);
        const std::string before = bytes(d.db());
        Log::clear();
        auto s = Store::open(d.str());
        EXPECT_TRUE(s->setInt("Coin", 300).ok);
        s.reset();
        EXPECT_EQ(Log::count("not the game's save", true), 1);
        EXPECT_EQ(bytes(d.path / "prefs.db.foreign-1"), before) << "set aside byte for byte";
        EXPECT_EQ(Store::open(d.str())->getInt("Coin", 0), 300);
    }
    // A store made before files carried the game's id is still the game's own.
    TempDir old;
    ASSERT_EQ(exec(old.db(),
                   "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                   "INSERT INTO prefs VALUES('Coin', 1300)"),
              SQLITE_OK);
    Log::clear();
    EXPECT_EQ(Store::open(old.str())->getInt("Coin", 0), 1300);
    EXPECT_EQ(Log::count("", true), 0);
}

TEST_F(StoreHostile, NulBytesAreRefusedAndNothingIsKept) {
    auto s = Store::open(dir.str());
    // The lengths are given because a string built from a bare literal would end at the first NUL.
    // They count it too: 2 + 1 + 2 = 5 and 3 + 1 + 8 = 12.
    const std::string nulKey("Co\0in", 5), nulValue("Ada\0Lovelace", 12);
    for (StoreResult r : {s->setInt(nulKey, 1), s->setString("name", nulValue), s->deleteKey(nulKey)}) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("NUL"), std::string::npos);
    }
    EXPECT_FALSE(s->hasKept());
    EXPECT_EQ(s->saveProblem(), "") << "a refused write is the caller's fault, not a save problem";
    // Had the key been cut at its NUL instead of refused, it would be found here as Co.
    EXPECT_FALSE(s->has("Co"));
    EXPECT_FALSE(s->has("name"));
}

TEST_F(StoreHostile, KeptProgressJoinsWhatAnotherProgramStoredMeanwhile) {
    const Log::Expected provoked("store: progress cannot be saved: database is locked");
    {
        auto s = Store::open(dir.str());
        s->setInt("Coin", 400);
        s->setInt("unlockLevelPref1", 2);
        s->setString("name", "Ada");
    }
    auto s = Store::open(dir.str());
    s->setMergeRule("Coin", Merge::Add, 100);
    // The rule is set for the start of a key: it also governs unlockLevelPref1, as the 4 read at
    // the end shows.
    s->setMergeRule("unlockLevelPref", Merge::Raise);
    sqlite3* other = nullptr;
    sqlite3_open(dir.db().c_str(), &other);
    // The lock is taken before the store writes, and the other program's updates later run inside
    // this same transaction, so they commit while the store's own writes are kept.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        Store::Transaction t(*s);  // a level: the unlock and the pay, kept while the lock is held
        s->setInt("unlockLevelPref1", 3);
        // Coin stood at 400, so what this action earns is 600 - 400 = 200, and that difference is
        // what the Add rule has to preserve.
        s->setInt("Coin", 600);
        s->setString("name", "Bea");
        EXPECT_FALSE(t.commit().ok);
    }
    // Meanwhile the other program pays 50 coins and opens a level beyond ours.
    ASSERT_EQ(sqlite3_exec(other,
                           "UPDATE prefs SET value = 450 WHERE key = 'Coin';"
                           "UPDATE prefs SET value = 4 WHERE key = 'unlockLevelPref1';"
                           "UPDATE prefs SET value = 'Cy' WHERE key = 'name'; COMMIT",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    ASSERT_TRUE(s->flush().ok);
    s.reset();
    auto again = Store::open(dir.str());
    // 450 + 200 = 650. Writing the kept 600 would lose the other program's 50, and leaving 450
    // would lose the 200 earned here.
    EXPECT_EQ(again->getInt("Coin", 0), 650) << "the 200 earned is added to what is there";
    EXPECT_EQ(again->getInt("unlockLevelPref1", 0), 4) << "an unlock never goes down";
    EXPECT_EQ(again->getString("name", ""), "Bea") << "no rule: the player's last word stands";
}

// A game killed after five acknowledged commits leaves its log behind; the log is then damaged
// (a page inside it, its header). SQLite alone would stop at the damage and take the older frames
// before it; here at most the last commit may go, and then the player is told.
TEST_F(StoreHostile, ADamagedLogNeverRollsProgressBackBeyondTheLastAction) {
    const Log::Expected provoked("-wal is damaged (");
    const struct {
        const char* name;
        std::function<void(std::fstream&)> spoil;
    } cases[] = {
        {"a page in the first frame",
         [](std::fstream& f) {
             // Skips the 32-byte log header and the 24-byte frame header to land 300 bytes into
             // the first page. Frame checksums build on each other, so SQLite would stop accepting
             // the log from this frame on.
             f.seekp(32 + 24 + 300);
             f << "damage";
         }},
        {"the header's salt",
         [](std::fstream& f) {
             // The first salt sits at bytes 16 to 19 of the log header. Each frame repeats the
             // salts, so after this the frames no longer match their header.
             f.seekp(16);
             f << "salt";
         }},
        {"garbage over the start",
         [](std::fstream& f) {
             f.seekp(0);
             // With 4096-byte pages the header and first frame take 32 + 24 + 4096 = 4152 bytes,
             // so 6000 bytes also run into the second frame.
             f << std::string(6000, '\x7f');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        // The child opens the store itself, as an SQLite connection must not be carried across a
        // fork.
        const pid_t child = fork();
        if (child == 0) {
            auto s = Store::open(d.str());
            // Actions a player makes, some time apart: the checkpointer keeps up between them.
            for (int i = 1; i <= 5; ++i) {
                if (!s->setInt("Coin", 100 * i).ok) _exit(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
            _exit(0);  // killed: no close, the log stays
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(fs::exists(d.db() + "-wal"));
        {
            std::fstream wal(d.db() + "-wal", std::ios::in | std::ios::out | std::ios::binary);
            c.spoil(wal);
        }
        Log::clear();
        auto s = Store::open(d.str());
        const int coins = s->getInt("Coin", 0);
        // The commits were 100, 200, 300, 400 and 500, so losing the last one leaves 400; anything
        // lower would mean that an older action was lost too.
        EXPECT_GE(coins, 400) << "at most the last action is lost";
        if (coins != 500) { EXPECT_NE(s->lossNotice(), "") << "a lost action is told"; }
        EXPECT_EQ(Log::count("-wal is damaged", true), 1);
        EXPECT_TRUE(s->setInt("Coin", 700).ok);
    }
}

TEST_F(StoreHostile, ALogDamagedInItsLastCommitLosesOnlyThatAndSaysSo) {
    const Log::Expected provoked("-wal is damaged (");
    Store::open(dir.str())->setInt("Coin", 400);
    // The next commit stays in the log, as a run killed before moving it on leaves it.
    TempDir scratch;
    // The copy keeps the WAL mode recorded in the database header, and being byte for byte the
    // same, its log will fit the original file.
    fs::copy_file(dir.db(), scratch.db());
    sqlite3* db = nullptr;
    sqlite3_open(scratch.db().c_str(), &db);
    // Without automatic checkpoints the 600 stays in the log and does not move into the main file.
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; UPDATE prefs SET value = 600 WHERE key = 'Coin'", nullptr, nullptr,
                 nullptr);
    // Copied while the scratch connection is still open, since closing the last connection would
    // checkpoint the log and delete it.
    fs::copy_file(scratch.db() + "-wal", dir.db() + "-wal", fs::copy_options::overwrite_existing);
    sqlite3_close(db);
    {
        std::fstream wal(dir.db() + "-wal", std::ios::in | std::ios::out | std::ios::binary);
        // Offset 256 lies inside the page of the first frame. This log holds a single commit, so
        // only the 400 in the main file remains.
        wal.seekp(32 + 24 + 200);
        wal << "damage";
    }
    Log::clear();
    auto s = Store::open(dir.str());
    EXPECT_EQ(s->getInt("Coin", 0), 400) << "the commit before the damaged one stands";
    EXPECT_EQ(Log::count("-wal is damaged", true), 1);
    EXPECT_NE(s->lossNotice(), "");
    EXPECT_EQ(named(dir.path, "-wal.corrupt-"), 1u) << "the damaged log is kept aside";
    EXPECT_TRUE(s->setInt("Coin", 800).ok);
}

TEST(DataDirLock, NothingInTheFolderLetsASecondGameIn) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    } cases[] = {
        {"nothing there", [](const fs::path&) {}},
        {"a folder named like the lock", [](const fs::path& d) { fs::create_directories(d / "siteworks.lock" / "x"); }},
        {"a read-only lock file",
         [](const fs::path& d) {
             std::ofstream(d / "siteworks.lock") << "";
             fs::permissions(d / "siteworks.lock", fs::perms::owner_read);
         }},
        {"a dangling link",
         [](const fs::path& d) { fs::create_symlink(d / "elsewhere" / "lock", d / "siteworks.lock"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        c.spoil(d.path);
        DataDirLock::Outcome first{}, second{};
        std::string why;
        auto held = DataDirLock::acquire(d.str(), &first, &why);
        EXPECT_EQ(first, DataDirLock::Outcome::Held) << why;
        // Asked for by the same process while the first lock is alive. Locks that belong to a
        // whole process, such as those of fcntl, would be granted again here.
        auto again = DataDirLock::acquire(d.str(), &second, &why);
        EXPECT_EQ(second, DataDirLock::Outcome::HeldElsewhere);
        EXPECT_EQ(again, nullptr);
        EXPECT_FALSE(fs::exists(d.path / "elsewhere")) << "nothing is made through the link";
        // Destroying the object is what frees the lock, so held has to live through the checks
        // above.
        held.reset();
        auto after = DataDirLock::acquire(d.str(), &second, &why);
        EXPECT_EQ(second, DataDirLock::Outcome::Held) << "freed with the first game";
    }
}
