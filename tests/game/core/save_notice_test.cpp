// The "can't be saved" notice: shown once for each spell of trouble, over every scene, and gone by
// itself; the store keeps what it could not write and writes it when the trouble ends.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/core/save_notice.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "tests/temp_dir.h"

using namespace sw;
using namespace sw::game;
namespace fs = std::filesystem;

namespace {

using sw::testing::TempDir;

struct NoticeFixture {
    TempDir dir;
    std::unique_ptr<Engine> e;
    explicit NoticeFixture(const fs::path& data) {
        Log::setEcho(false);
        Log::clear();
        e = std::make_unique<Engine>(EngineConfig{data.string(), 1, false});
        e->registerScene("First", [](Engine& en) { buildSaveNotice(en); });
        e->registerScene("Main_Menu", [](Engine& en) { en.createObject("MenuMarker"); });
        e->loadScene("First");
        e->frame();
        e->frame();
    }
    bool shown() { return SaveNotice::instance->banner->activeSelf(); }
    std::string text() { return SaveNotice::instance->label->text; }
    void run(double s) {
        for (double t = 0; t < s; t += 0.1) e->frame(0.1);
    }
};

}  // namespace

TEST(SaveNotice, AFolderThatCannotHoldAStoreIsToldOnceAtStart) {
    const Log::Expected provoked(
        {"(Not a directory)", "store: 1 unsaved setting(s) lost at exit (the save folder cannot be used)"});
    TempDir d;
    std::ofstream(d.path / "file") << "x";
    NoticeFixture f(d.path / "file" / "data");
    ASSERT_TRUE(SaveNotice::instance);
    EXPECT_TRUE(f.shown());
    EXPECT_EQ(f.text(), "Progress can't be saved: the save folder cannot be used");
    // It rides over scene loads and goes by itself, even while the game is paused.
    f.e->setTimeScale(0);
    f.e->loadScene("Main_Menu");
    f.e->frame();
    EXPECT_TRUE(f.shown());
    f.run(SaveNotice::kShowSeconds);
    EXPECT_FALSE(f.shown());
    // More writes failing for the same reason say nothing more.
    EXPECT_FALSE(f.e->store().setInt("Coin", 300).ok);
    f.run(1);
    EXPECT_FALSE(f.shown());
    EXPECT_EQ(f.e->store().getInt("Coin", 100), 300);
}

TEST(SaveNotice, EachNewSpellOfTroubleIsToldAgain) {
    const Log::Expected provoked("store: progress cannot be saved: database is locked");
    TempDir d;
    NoticeFixture f(d.path);
    EXPECT_FALSE(f.shown());
    sqlite3* other = nullptr;
    sqlite3_open((d.path / "prefs.db").c_str(), &other);
    auto spell = [&] {
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        EXPECT_FALSE(f.e->store().setInt("Coin", 500).ok);
        f.e->frame();
        EXPECT_TRUE(f.shown());
        EXPECT_EQ(f.text(), "Progress can't be saved: another program is using the save file");
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        f.run(SaveNotice::kShowSeconds);  // the engine's retry writes what was kept meanwhile
        EXPECT_FALSE(f.shown());
        EXPECT_FALSE(f.e->store().hasKept());
    };
    spell();
    spell();
    sqlite3_close(other);
    EXPECT_EQ(Store::open(d.path.string())->getInt("Coin", 0), 500);
}
