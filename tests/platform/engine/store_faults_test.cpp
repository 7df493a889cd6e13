// Key-value store under hostile conditions: writes that cannot be stored are reported, kept and
// written later; transactions land whole; companion files never cost a healthy file; foreign table
// shapes count as damage; locks at open are waited out; read-only stores show their progress.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "tests/temp_dir.h"

using namespace sw;
namespace fs = std::filesystem;

namespace {

// A test folder that also names the store file in it.
struct TempDir : sw::testing::TempDir {
    std::string db() const { return (path / "prefs.db").string(); }
};

// A second connection, as another program would hold one.
struct Outside {
    // sqlite3_open hands back a handle even when it fails, so the destructor closes it in either
    // case. A handle still null is a harmless no-op for sqlite3_close_v2.
    sqlite3* db = nullptr;
    explicit Outside(const std::string& file) { sqlite3_open(file.c_str(), &db); }
    ~Outside() { sqlite3_close_v2(db); }
    // Only the result code comes back, the error text is dropped. Closing the connection instead
    // of ending its transaction also gives up the locks it holds.
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // The value under key as committed on disk, or -1.
    int committed(const std::string& key) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // A failed prepare leaves st null, and stepping a null statement is an error rather than a
        // row, so a missing table gives -1 just as a missing key does. Finalizing ends the read,
        // so the next call sees what has been committed since.
        const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }
};

// Runs fn in a child process without root's power to ignore file modes (when run as root, the
// child takes the nobody account after handing it the folder). fn's return is the exit status.
int unprivileged(const fs::path& dir, const std::function<int()>& fn) {
    // The child works on a copy of memory: a gtest expectation that fails there would not reach
    // the parent. That is why fn reports by number, and why giving up root in the child leaves the
    // other tests as they were.
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            for (auto& e : fs::recursive_directory_iterator(dir)) (void)!lchown(e.path().c_str(), 65534, 65534);
            (void)!chown(dir.c_str(), 65534, 65534);
            // The group has to change first: once the user id is given up, the process may no
            // longer change its group. 90 stays apart from the small step numbers that the callers
            // return.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
        }
        // _exit skips the exit handlers and static destructors inherited from the parent. The
        // locals of fn are already destroyed by then, so a store opened inside it has been closed.
        _exit(fn());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 99 means that a signal ended the child, so that no exit status exists.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Looks at this folder only, not below it, and counts a companion file set aside under such a name
// as well as the main file.
size_t asideCount(const fs::path& dir) {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++n;
    return n;
}

// The log is shared by the whole process, so each test starts with it cleared; otherwise the exact
// message counts would include those of earlier tests.
struct StoreFaults : ::testing::Test {
    StoreFaults() {
        Log::setEcho(false);
        Log::clear();
    }
    TempDir dir;
    // The temporary store is destroyed at the end of the statement, so the file is closed before a
    // test spoils or locks it.
    void seed(int coins) { Store::open(dir.str())->setInt("Coin", coins); }
};

}  // namespace

TEST_F(StoreFaults, AWriteBlockedByALockIsReportedKeptAndWrittenWhenTheLockGoes) {
    const Log::Expected provoked("store: progress cannot be saved: database is locked");
    auto s = Store::open(dir.str());
    ASSERT_TRUE(s->setInt("Coin", 100).ok);
    Outside other(dir.db());
    // BEGIN IMMEDIATE takes the write lock at once without changing anything. The store's commits
    // then fail as busy until the ROLLBACK below.
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);

    const StoreResult r = s->setInt("Coin", 300);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("another program is using the save file"), std::string::npos) << r.error;
    EXPECT_EQ(s->getInt("Coin", 0), 300);  // the game goes on with what it could not write
    EXPECT_TRUE(s->hasKept());
    EXPECT_EQ(s->saveProblem(), "another program is using the save file");
    EXPECT_FALSE(s->deleteKey("name").ok);
    // The kept delete and this kept write concern the same key, and the later one must win: after
    // the reopen at the end, name reads Ada.
    EXPECT_FALSE(s->setString("name", "Ada").ok);
    EXPECT_EQ(s->problemCount(), 1u);  // one spell of trouble, however many writes
    EXPECT_EQ(Log::count("cannot be saved", true), 1);
    EXPECT_FALSE(s->flush().ok);

    ASSERT_EQ(other.exec("ROLLBACK"), SQLITE_OK);
    EXPECT_TRUE(s->flush().ok);
    EXPECT_FALSE(s->hasKept());
    EXPECT_EQ(s->saveProblem(), "");
    EXPECT_EQ(other.committed("Coin"), 300);
    // The store is closed before the file is opened again, so the value must come from disk and
    // not from what this object held in memory.
    s.reset();
    EXPECT_EQ(Store::open(dir.str())->getString("name", ""), "Ada");
}

TEST_F(StoreFaults, ATransactionCommitsOnceAndLandsWholeOrNotAtAll) {
    const Log::Expected provoked("store: progress cannot be saved: database is locked");
    auto s = Store::open(dir.str());
    Outside other(dir.db());
    {
        Store::Transaction t(*s);
        EXPECT_TRUE(s->setInt("unlockLevelPref1", 1).ok);
        {
            Store::Transaction inner(*s);  // joins the outer one
            // Coin is not stored yet, so the default counts: 100 + 200 = 300. The inner
            // transaction ends without a commit call, yet the outer one still reads 300 and the
            // disk still has nothing.
            s->setInt("Coin", s->getInt("Coin", 100) + 200);
        }
        EXPECT_EQ(s->getInt("Coin", 0), 300);    // reads inside see the transaction
        EXPECT_EQ(other.committed("Coin"), -1);  // nothing on disk yet
        EXPECT_TRUE(t.commit().ok);
    }
    EXPECT_EQ(other.committed("Coin"), 300);
    EXPECT_EQ(other.committed("unlockLevelPref1"), 1);

    // Blocked: neither write lands, both are kept, and both land together later.
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    {
        Store::Transaction t(*s);
        s->setInt("unlockLevelPref1", 2);
        s->setInt("Coin", 500);
        EXPECT_FALSE(t.commit().ok);
    }
    other.exec("ROLLBACK");
    // Releasing the lock writes nothing by itself: the disk still holds 300 and 1 while 500 and 2
    // are kept in memory.
    EXPECT_EQ(other.committed("Coin"), 300);
    EXPECT_EQ(other.committed("unlockLevelPref1"), 1);
    {
        // The next write takes everything kept with it.
        Store::Transaction t(*s);
        // No commit is called here: the end of the scope commits, and the kept 500 and 2 reach the
        // disk together with this 1.
        s->setInt("DAILY_BONUS_NUMBER_", 1);
    }
    EXPECT_EQ(other.committed("Coin"), 500);
    EXPECT_EQ(other.committed("unlockLevelPref1"), 2);
    EXPECT_EQ(other.committed("DAILY_BONUS_NUMBER_"), 1);
}

TEST_F(StoreFaults, DeleteAllClearsWhatIsKeptAndWhatIsStored) {
    const Log::Expected provoked("store: progress cannot be saved: database is locked");
    auto s = Store::open(dir.str());
    s->setInt("a", 1);
    Outside other(dir.db());
    other.exec("BEGIN IMMEDIATE");
    s->setInt("b", 2);
    // At this point a is on disk and b is only kept. The clear cannot be stored either, but reads
    // must already show both as gone.
    EXPECT_FALSE(s->deleteAll().ok);
    EXPECT_FALSE(s->has("a"));
    EXPECT_FALSE(s->has("b"));
    // Written after the kept clear, so the flush has to apply the clear first and then this key;
    // the other way round c would be lost along with a.
    s->setInt("c", 3);
    other.exec("ROLLBACK");
    EXPECT_TRUE(s->flush().ok);
    EXPECT_EQ(other.committed("a"), -1);
    EXPECT_EQ(other.committed("c"), 3);
}

TEST_F(StoreFaults, CompanionFilesThatCannotBeUsedNeverCostAHealthyStore) {
    struct Case {
        const char* name;
        std::function<void(const std::string& db)> spoil;
    };
    const Case cases[] = {
        {"shm is a directory", [](const std::string& db) { fs::create_directory(db + "-shm"); }},
        {"wal is a directory", [](const std::string& db) { fs::create_directory(db + "-wal"); }},
        {"shm of mode 000",
         [](const std::string& db) {
             std::ofstream(db + "-shm") << std::string(32768, '\0');
             fs::permissions(db + "-shm", fs::perms::none);
         }},
        {"wal of mode 000",
         [](const std::string& db) {
             std::ofstream(db + "-wal") << "";
             fs::permissions(db + "-wal", fs::perms::none);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        // This store is closed before the spoiling, so the main file alone holds the 700 and
        // nothing of value sits in the companions.
        Store::open(d.str())->setInt("Coin", 700);
        c.spoil(d.db());
        // Has to run without root, for whom mode 000 would be no obstacle. The number returned
        // tells which step failed.
        const int status = unprivileged(d.path, [&] {
            Log::clear();
            auto s = Store::open(d.str());
            // The default of 100 differs from the stored 700, so a store that started empty would
            // be noticed here.
            if (s->getInt("Coin", 100) != 700) return 1;
            if (s->readOnly()) return 2;
            if (!s->setInt("Coin", 900).ok) return 3;
            s.reset();
            if (Store::open(d.str())->getInt("Coin", 0) != 900) return 4;
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(asideCount(d.path), 0u);
    }
}

TEST_F(StoreFaults, ATableOfAForeignShapeIsDamageAndMovedAside) {
    const Log::Expected provoked("is damaged (the prefs table is not of this game's shape); moved aside to");
    // Each shape answers to the name prefs but would spoil writes: without a key a replaced value
    // gets a second row, the CHECK refuses small numbers, the INTEGER column turns text into
    // numbers, the trigger empties the table after an insert, and a view takes no writes.
    const char* shapes[] = {
        "CREATE TABLE prefs(key TEXT, value)",  // no key
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value CHECK(value > 5)) WITHOUT ROWID",
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER)",  // converts text
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
        "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END",
        "CREATE VIEW prefs AS SELECT 1 AS key, 2 AS value",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        TempDir d;
        {
            Outside o(d.db());
            ASSERT_EQ(o.exec(shape), SQLITE_OK);
        }
        Log::clear();
        auto s = Store::open(d.str());
        EXPECT_EQ(Log::count("moved aside", true), 1);
        EXPECT_EQ(asideCount(d.path), 1u);
        // The text 12 looks like a number on purpose: a column with INTEGER affinity would store
        // it as 12, and the string read after the reopen would give the default.
        ASSERT_TRUE(s->setString("Coin", "12").ok);
        s.reset();
        EXPECT_EQ(Store::open(d.str())->getString("Coin", ""), "12");
    }
    // The shape this store makes is accepted as it is, with other tables beside it.
    seed(1);
    {
        Outside o(dir.db());
        o.exec("CREATE TABLE other(x)");
    }
    Log::clear();
    EXPECT_EQ(Store::open(dir.str())->getInt("Coin", 0), 1);
    EXPECT_EQ(Log::count("", true), 0);
}

TEST_F(StoreFaults, ALockHeldAtOpenIsWaitedOutInsteadOfStartingInMemory) {
    seed(450);
    auto other = std::make_unique<Outside>(dir.db());
    // Exclusive locking keeps even readers out until the connection closes.
    ASSERT_EQ(other->exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = 451; COMMIT"),
              SQLITE_OK);
    std::thread release([&] {
        // The opening store has to outlast this wait. The main thread leaves the other connection
        // alone until the join, so only this thread touches it.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other.reset();
    });
    auto s = Store::open(dir.str());
    release.join();
    // A store that had fallen back to memory would have an empty path.
    EXPECT_EQ(s->path(), dir.db());
    EXPECT_EQ(s->getInt("Coin", 100), 451);
    EXPECT_TRUE(s->setInt("Coin", 650).ok);
    EXPECT_EQ(Log::count("", true), 0);
}

TEST_F(StoreFaults, AReadOnlyStoreShowsItsProgressAndSaysItCannotBeSaved) {
    struct Case {
        const char* name;
        bool fileReadOnly, folderReadOnly;
    };
    const Case cases[] = {{"file", true, false}, {"folder", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        Store::open(d.str())->setInt("Coin", 1300);
        const int status = unprivileged(d.path, [&] {
            // The modes change in the child, after the folder was handed over, because only a
            // file's owner or root may change them. The seeding above needed full rights.
            if (c.fileReadOnly) fs::permissions(d.db(), fs::perms::owner_read);
            // Files in the folder can still be opened, but none can be created, so SQLite cannot
            // make its log beside the database.
            if (c.folderReadOnly) fs::permissions(d.path, fs::perms::owner_read | fs::perms::owner_exec);
            Log::clear();
            auto s = Store::open(d.str());
            if (s->getInt("Coin", 100) != 1300) return 1;
            if (!s->readOnly()) return 2;
            if (s->saveProblem() != "the save file is read-only") return 3;
            const StoreResult r = s->setInt("Coin", 1500);
            if (r.ok || s->getInt("Coin", 0) != 1500) return 4;
            // The read-only open and the refused write together may log just one message.
            if (Log::count("", true) != 1) return 5;
            // Writable again: what was kept is written at the next chance.
            fs::permissions(d.path, fs::perms::owner_all);
            fs::permissions(d.db(), fs::perms::owner_read | fs::perms::owner_write);
            // The same store object must regain its write access here; the caller does not reopen
            // it.
            if (!s->flush().ok) return 6;
            s.reset();
            if (Store::open(d.str())->getInt("Coin", 0) != 1500) return 7;
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(asideCount(d.path), 0u);
    }
}

TEST(StoreProblem, PlayerFacingReasons) {
    EXPECT_EQ(storeProblemFor(SQLITE_FULL), "the disk is full");
    // This and the next two are extended codes, with the primary code in the low byte: 1032 & 0xff
    // is 8 (READONLY), 517 & 0xff is 5 (BUSY) and 1034 & 0xff is 10 (IOERR).
    EXPECT_EQ(storeProblemFor(SQLITE_READONLY_DBMOVED), "the save file is read-only");
    EXPECT_EQ(storeProblemFor(SQLITE_BUSY_SNAPSHOT), "another program is using the save file");
    EXPECT_EQ(storeProblemFor(SQLITE_IOERR_FSYNC), "the save file cannot be written");
}

TEST_F(StoreFaults, AFolderWhereTheStoreGoesIsSetAsideAndTheStoreIsOnDisk) {
    const Log::Expected provoked("is not a file; moved aside to");
    // The inner folder makes prefs.db a directory that is not empty, so a plain remove would fail
    // and a rename is what keeps its content.
    fs::create_directories(dir.path / "prefs.db" / "inside");
    auto s = Store::open(dir.str());
    EXPECT_EQ(s->path(), dir.db());
    EXPECT_FALSE(s->readOnly());
    EXPECT_TRUE(s->setInt("Coin", 300).ok);
    EXPECT_EQ(Log::count("not a file", true), 1);
    EXPECT_TRUE(fs::exists(dir.path / "prefs.db.corrupt-1" / "inside"));  // kept, not deleted
    s.reset();
    EXPECT_EQ(Store::open(dir.str())->getInt("Coin", 0), 300);
}

TEST_F(StoreFaults, AHeaderThatRefusesWritesCostsNoProgress) {
    const Log::Expected provoked("refuses writes (its header)");
    seed(1300);
    {
        // Opened for both reading and writing, since output alone would truncate the file and lose
        // the seeded value.
        std::fstream f(dir.db(), std::ios::in | std::ios::out | std::ios::binary);
        // Byte 18 of an SQLite header is the write version and byte 19 the read version. Only the
        // first is changed, so the content can still be read.
        f.seekp(18);
        f.put(3);  // a write version SQLite may only read
    }
    Log::clear();
    auto s = Store::open(dir.str());
    EXPECT_EQ(s->getInt("Coin", 100), 1300);
    // The store is writable although the old file is not: its 1300 was carried over into a fresh
    // file.
    EXPECT_FALSE(s->readOnly());
    EXPECT_EQ(s->saveProblem(), "");
    EXPECT_TRUE(s->setInt("Coin", 1500).ok);
    EXPECT_EQ(Log::count("", true), 1);
    EXPECT_EQ(asideCount(dir.path), 1u);  // the old file is kept
    s.reset();
    EXPECT_EQ(Store::open(dir.str())->getInt("Coin", 0), 1500);
}
