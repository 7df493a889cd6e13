// Every picture the game paints in code reads exactly as recorded: each sprite maker called
// directly with fixed arguments, and what the menus, the garage and every level's HUD and ground
// paint as they load. A painter made faster, lazier or differently arranged must hand back the
// same bytes (and the same size and sampling flags).
//
// The record is tests/game/scenes/pictures.golden, one "name hash" line per picture. Pictures made
// directly must all be there and match. A scene's pictures are named by what they are painted
// from (size, colours, radius), so a changed layout paints pictures of other names: those are
// not compared, and recorded ones a scene no longer makes are not missed; every recorded one that
// is made must match. When a picture is changed on purpose, run this test with
// SW_PICTURES_RECORD set to the record's path to write it anew, and look at the changed pictures
// before committing the record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "game/kit/art.h"
#include "game/scenes/levels.h"
#include "game/scenes/scenes.h"
#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"

namespace sw::game {
namespace {

uint64_t fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t pictureHash(const Texture& t) {
    uint64_t h = 14695981039346656037ull;
    const int head[4] = {t.width(), t.height(), t.repeat ? 1 : 0, t.filtered ? 1 : 0};
    h = fnv(h, head, sizeof head);
    return fnv(h, t.pixels().data(), t.pixels().size());
}

struct Painted {
    std::map<std::string, uint64_t> all;  // name -> hash
    std::set<std::string> direct;         // made by the direct calls
};

// Brings up every picture there is: the scenes as they load, then each maker directly.
Painted everyPicture() {
    Log::setEcho(false);
    Engine e{EngineConfig{"", 1, false}};
    registerGameScenes(e);
    auto load = [&](const char* scene) {
        e.loadScene(scene);
        e.frame();
        e.frame();
    };
    load("Main_Menu");
    for (int mode = 0; mode < 3; ++mode)
        for (int level = 0; level < static_cast<int>(levelsOfMode(mode).size()); ++level) {
            e.store().setInt("modeId", mode);
            e.store().setInt("levelNo" + std::to_string(mode), level);
            load("Game_Play");
        }
    Painted out;
    for (int i = 0; i < 6; ++i) out.direct.insert(art::avatarSprite(e, i));
    for (int i = 0; i < 4; ++i) out.direct.insert(art::modeSprite(e, i));
    for (const std::string& name :
         {art::backdropSprite(e), art::buttonSprite(e, {300, 100}), art::panelSprite(e, {600, 400}),
          art::frameSprite(e, {300, 200}), art::discSprite(e), art::coinSprite(e), art::hazardSprite(e),
          art::softEdgeSprite(e), art::shineSprite(e), art::starSprite(e)})
        out.direct.insert(name);
    Assets& assets = e.module<Assets>();
    for (const std::string& name : assets.names())
        if (auto t = assets.get<Texture>(name)) out.all[name] = pictureHash(*t);
    // Ground textures are held by their materials only.
    for (int k = 0; k <= static_cast<int>(art::Ground::Grass); ++k) {
        const auto t = art::groundMaterial(e, static_cast<art::Ground>(k))->mainTexture();
        out.direct.insert(t->name);
        out.all[t->name] = pictureHash(*t);
    }
    return out;
}

std::string hex(uint64_t v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

TEST(Pictures, EveryPaintedPictureReadsAsRecorded) {
    const Painted now = everyPicture();
    ASSERT_GT(now.all.size(), 40u) << "the scenes paint their pictures";
    if (const char* record = std::getenv("SW_PICTURES_RECORD")) {
        std::ofstream f(record);
        for (const auto& [name, h] : now.all) f << name << ' ' << hex(h) << '\n';
        GTEST_SKIP() << "recorded " << now.all.size() << " pictures to " << record;
    }
    const std::string path = std::string(SW_SOURCE_DIR) + "/tests/game/scenes/pictures.golden";
    std::ifstream f(path);
    ASSERT_TRUE(f) << "missing " << path;
    std::map<std::string, std::string> recorded;
    for (std::string name, h; f >> name >> h;) recorded[name] = h;
    for (const std::string& name : now.direct) {
        ASSERT_TRUE(now.all.count(name)) << name << " was made but is not registered";
        EXPECT_TRUE(recorded.count(name))
            << name << " is not recorded (retake the record: see the top of " << __FILE__ << ")";
    }
    int compared = 0;
    for (const auto& [name, h] : now.all) {
        auto it = recorded.find(name);
        if (it == recorded.end()) continue;
        ++compared;
        EXPECT_EQ(hex(h), it->second) << name
                                      << " reads differently (changed on purpose? retake the record: see the top of "
                                      << __FILE__ << ")";
    }
    EXPECT_GE(compared, static_cast<int>(now.direct.size()));
}

}  // namespace
}  // namespace sw::game
