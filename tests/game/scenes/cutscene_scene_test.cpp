// The levels' cutscenes as the kit builds them: the opening camera flies through more than one
// shot, the road levels close on the finished road, and the tunnel levels close on a cleared bore
// even when the level ended with rocks still standing.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/effects/cutscene_tweener.h"
#include "game/play/level_handler.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

TEST(LevelCutscenes, OpeningCameraFliesThroughItsShots) {
    PlayFixture f;
    f.load(0, 0);
    ASSERT_TRUE(f.gpc && f.gpc->lh && f.gpc->lh->cutscene);
    auto* tweener = f.gpc->lh->cutscene->getComponent<CutsceneTweener>();
    ASSERT_NE(tweener, nullptr);
    GameObject* cam = tweener->cameraObject.get();
    ASSERT_NE(cam, nullptr);
    std::set<int> shots;
    Vec3 last = cam->position();
    float travelled = 0;
    for (int i = 0; i < static_cast<int>(f.gpc->lh->cutscene_time * 60) - 2; ++i) {
        f.e.frame();
        shots.insert(tweener->shot());
        const Vec3 p = cam->position();
        travelled += std::sqrt(dot(p - last, p - last));
        last = p;
    }
    EXPECT_GE(shots.size(), 2u);
    EXPECT_GT(travelled, 5.0f);
}

TEST(LevelCutscenes, ClosingShowsTheFinishedWork) {
    struct C {
        int mode, level;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const C& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        PlayFixture f;
        f.load(c.mode, c.level);
        ASSERT_TRUE(f.gpc && f.gpc->lh && f.gpc->lh->LevelEndCutScene);
        GameObject* end = f.gpc->lh->LevelEndCutScene.get();
        GameObject* level = &f.gpc->lh->gameObject();
        if (c.mode == 0) {
            GameObject* done = end->findChild("FinishedWork");
            ASSERT_NE(done, nullptr);
            EXPECT_FALSE(done->activeInHierarchy());  // only with the closing cutscene
            end->setActive(true);
            EXPECT_TRUE(done->activeInHierarchy());
            continue;
        }
        auto standing = [&](const char* tag) {
            int n = 0;
            std::function<void(GameObject*)> walk = [&](GameObject* o) {
                for (int i = 0; i < o->childCount(); ++i) {
                    GameObject* ch = o->child(i);
                    if (ch->tag == tag && ch->activeSelf()) ++n;
                    walk(ch);
                }
            };
            walk(level);
            return n;
        };
        const int rocks = standing("stones");
        end->setActive(true);
        EXPECT_EQ(standing("stones"), 0) << rocks << " rocks before";
        EXPECT_EQ(standing("tutorial"), 0);
    }
}

}  // namespace
}  // namespace sw::game
