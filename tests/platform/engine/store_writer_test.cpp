// The store's writer thread: a transaction handed to it is read at once, is on disk when its
// ticket settles, is never held back or split by a scope opened meanwhile, survives the store's
// end, and settles (kept, with the reason) when it cannot be written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "tests/temp_dir.h"

using namespace sw;
namespace fs = std::filesystem;

namespace {

using sw::testing::TempDir;

// A key as another connection reads the file: what is on disk, whatever the store keeps.
std::optional<int> onDisk(const fs::path& dir, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<int> out;
    if (sqlite3_open_v2((dir / "prefs.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

struct StoreWriterTest : ::testing::Test {
    StoreWriterTest() {
        Log::setEcho(false);
        Log::clear();
    }
    TempDir dir;
};

}  // namespace

TEST_F(StoreWriterTest, ReadAtOnceAndOnDiskOnceSettled) {
    auto s = Store::open(dir.str());
    const uint64_t before = s->commits();
    uint64_t ticket = 0;
    {
        Store::Transaction t(*s);
        s->setInt("Coin", 300);
        s->setInt("unlocked", 2);
        ticket = t.commitInBackground();
    }
    EXPECT_NE(ticket, 0u);
    EXPECT_EQ(s->getInt("Coin", 0), 300) << "reads see the writes before the writer has them on disk";
    s->waitSettled(ticket);
    EXPECT_TRUE(s->settled(ticket));
    EXPECT_EQ(onDisk(dir.path, "Coin"), 300);
    EXPECT_EQ(onDisk(dir.path, "unlocked"), 2);
    EXPECT_EQ(s->commits(), before + 1) << "one commit for the whole transaction";
    EXPECT_FALSE(s->hasKept());
    EXPECT_TRUE(s->settled(0));
}

TEST_F(StoreWriterTest, AScopeOpenedMeanwhileNeitherHoldsBackNorSplitsTheHandedCommit) {
    auto s = Store::open(dir.str());
    for (int i = 1; i <= 40; ++i) {
        uint64_t ticket = 0;
        {
            Store::Transaction t(*s);
            s->setInt("a", i);
            ticket = t.commitInBackground();
        }
        {
            // Opened at once, while the writer may not have begun: the handed writes must not
            // wait for this scope, nor this scope's writes go out half-done with them.
            Store::Transaction t(*s);
            EXPECT_TRUE(s->settled(ticket)) << "round " << i;
            s->setInt("b", i);
            EXPECT_EQ(onDisk(dir.path, "a"), i) << "round " << i;
            EXPECT_NE(onDisk(dir.path, "b"), std::optional<int>(i)) << "round " << i;
            t.commit();
        }
        EXPECT_EQ(onDisk(dir.path, "b"), i) << "round " << i;
    }
}

TEST_F(StoreWriterTest, NestedScopesLeaveTheCommitToTheOutermost) {
    auto s = Store::open(dir.str());
    Store::Transaction outer(*s);
    {
        Store::Transaction inner(*s);
        s->setInt("Coin", 5);
        EXPECT_EQ(inner.commitInBackground(), 0u);
    }
    EXPECT_EQ(onDisk(dir.path, "Coin"), std::nullopt) << "nothing goes out before the outermost scope ends";
    const uint64_t ticket = outer.commitInBackground();
    s->waitSettled(ticket);
    EXPECT_EQ(onDisk(dir.path, "Coin"), 5);
}

TEST_F(StoreWriterTest, HandedCommitsOutliveTheStore) {
    {
        auto s = Store::open(dir.str());
        for (int i = 1; i <= 20; ++i) {
            Store::Transaction t(*s);
            s->setInt("k" + std::to_string(i), i);
            t.commitInBackground();
        }
    }
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(onDisk(dir.path, "k" + std::to_string(i)), i) << i;
    EXPECT_EQ(Log::count("lost", true), 0);
}

TEST_F(StoreWriterTest, ACommitThatCannotBeWrittenSettlesKeptWithItsReason) {
    std::ofstream(dir.path / "file") << "x";
    Log::Expected errors{"cannot create the data folder", "lost at exit"};
    auto s = Store::open((dir.path / "file" / "sub").string());  // no folder: the store runs in memory
    Store::Transaction t(*s);
    s->setInt("Coin", 7);
    const uint64_t ticket = t.commitInBackground();
    s->waitSettled(ticket);
    EXPECT_TRUE(s->settled(ticket));
    EXPECT_TRUE(s->hasKept());
    EXPECT_EQ(s->saveProblem(), "the save folder cannot be used");
    EXPECT_EQ(s->getInt("Coin", 0), 7);
}
