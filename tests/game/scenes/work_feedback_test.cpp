// What the player sees the moment work counts, on the shipped levels: a tipped spot retires with
// its load lying on it under a green beacon and the bed's load going down and then gone; the last
// carried load lands on the pile; dust and a thud for every rise of the bar; the bar on the hook
// and truck levels; a loads counter where a dumper's level hides the bar.
#include <gtest/gtest.h>

#include <string>

#include "game/play/game_play_controller.h"
#include "game/play/player_controls.h"
#include "game/worksite/collision_detector.h"
#include "game/worksite/work_feedback.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

void startPlaying(PlayFixture& f, int mode, int level) {
    f.load(mode, level);
    ASSERT_NE(f.gpc, nullptr);
    f.pastCutscene();
    f.typeOut();
    f.gpc->Ok_Dialogue_Btn();
    f.run(0.7);
}

GameObject* named(PlayFixture& f, const std::string& name) {
    return f.gpc && f.gpc->lh ? PlayFixture::find(&f.gpc->lh->gameObject(), name) : nullptr;
}

// The collider of the machine's part that carries `tag`, as the zones meet it.
Collider* colliderTagged(PlayFixture& f, const char* tag) {
    for (BoxCollider* b : f.vehicle()->getComponentsInChildren<BoxCollider>())
        if (b->gameObject().tag == tag && b->gameObject().activeInHierarchy()) return b;
    return nullptr;
}

TEST(WorkFeedback, ATippedSpotRetiresShowsItsLoadAndTheBedEmpties) {
    PlayFixture f;
    startPlaying(f, 0, 1);  // road 2: the dumper tips on two spots
    PlayerControls* pc = f.gpc->currentPlayerControl.get();
    ASSERT_TRUE(pc && pc->stones && pc->stones->activeSelf());
    GameObject* counter = f.e.find("job_counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->activeInHierarchy()) << "the bar is hidden on a dumper's level: the card counts";
    EXPECT_FALSE(f.gpc->progress_bar->gameObject().activeInHierarchy());
    Collider* spill = colliderTagged(f, "garbage");
    ASSERT_NE(spill, nullptr);
    const float bedLoad = pc->stones->localPosition().y;
    const int puffsBefore = static_cast<int>(f.e.componentsOfType<DustPuff>().size());

    GameObject* spot = named(f, "tip_zone_0");
    ASSERT_NE(spot, nullptr);
    spot->getComponent<CollisionDetector>()->onTriggerEnter(*spill);
    f.run(0.1);
    EXPECT_FLOAT_EQ(f.gpc->progress_bar->value(), 1);
    EXPECT_FALSE(spot->getComponent<BoxCollider>()->enabled()) << "the spot retires at once";
    EXPECT_FALSE(spot->getComponent<MeshRenderer>()->enabled()) << "its red bay goes";
    EXPECT_FALSE(spot->child(0)->activeSelf()) << "and its red arrow";
    EXPECT_TRUE(named(f, "tip_done_0")->activeInHierarchy()) << "a green beacon in its place";
    EXPECT_TRUE(named(f, "tipped_0")->activeInHierarchy()) << "the load lies on the spot";
    EXPECT_FALSE(named(f, "tipped_1")->activeInHierarchy());
    EXPECT_LT(pc->stones->localPosition().y, bedLoad - 0.2f) << "half the load has left the bed";
    EXPECT_TRUE(pc->stones->activeSelf());
    EXPECT_GT(static_cast<int>(f.e.componentsOfType<DustPuff>().size()), puffsBefore) << "dust where it fell";
    auto* feedback = named(f, "work_feedback")->getComponent<WorkFeedback>();
    EXPECT_EQ(feedback->counted(), 1);
    EXPECT_TRUE(named(f, "work_feedback")->getComponent<AudioSource>()->isPlaying()) << "a thud";
    EXPECT_EQ(counter->findChild("Label")->getComponent<Text>()->text, "LOADS  1 / 2");

    named(f, "tip_zone_1")->getComponent<CollisionDetector>()->onTriggerEnter(*spill);
    f.run(0.1);
    EXPECT_FALSE(pc->stones->activeSelf()) << "the last spot takes the rest of the load";
    EXPECT_TRUE(named(f, "tipped_1")->activeInHierarchy());
    EXPECT_TRUE(f.gpc->levelcompletecheck);
    EXPECT_FALSE(counter->activeInHierarchy()) << "the level is completing";
    // The dust puffs clear themselves away.
    f.run(DustPuff::kLife + 0.2);
    EXPECT_TRUE(f.e.componentsOfType<DustPuff>().empty());
}

TEST(WorkFeedback, TheLastCarriedLoadLandsOnThePile) {
    PlayFixture f;
    startPlaying(f, 0, 0);  // road 1: the excavator carries three loads
    Collider* hand = colliderTagged(f, "hand");
    ASSERT_NE(hand, nullptr);
    auto* pick = named(f, "pickup_zone")->getComponent<CollisionDetector>();
    auto* drop = named(f, "drop_zone")->getComponent<CollisionDetector>();
    LevelHandler& lh = *f.gpc->lh;
    PlayerControls* pc = f.gpc->currentPlayerControl.get();
    for (int i = 0; i < lh.total_garbage_collection; ++i) {
        pick->onTriggerEnter(*hand);
        EXPECT_TRUE(pc->stones->activeSelf()) << "load " << i << " in the bucket";
        drop->onTriggerEnter(*hand);
        f.run(0.05);
        EXPECT_TRUE(lh.dumperstone[i]->activeSelf()) << "load " << i << " on the pile";
    }
    EXPECT_FALSE(pc->stones->activeSelf()) << "the bucket is empty at the end";
    EXPECT_TRUE(f.gpc->levelcompletecheck);
}

TEST(WorkFeedback, EveryLevelShowsWhatIsLeft) {
    // The hook excavator's and the truck's levels show the bar as their machine rolls off.
    const struct { int mode, level; } bar[] = {{2, 4}, {2, 5}};
    for (const auto& c : bar) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.level));
        PlayFixture f;
        startPlaying(f, c.mode, c.level);
        f.gpc->EnableProgressBar();
        EXPECT_TRUE(f.gpc->progress_bar->gameObject().activeInHierarchy());
    }
}

}  // namespace
}  // namespace sw::game
