// Animator triggers, default clip, reset to the starting pose, and the one-shot clip player.
#include <gtest/gtest.h>

#include "platform/engine/animator.h"
#include "platform/engine/log.h"

using namespace sw;

namespace {
// Steps clips through the engine's own frame loop and checks the poses they leave on real objects.
// The fixture builds a chain of three objects whose starting pose differs from moveClip's first
// keys, so an untouched pose can be told from one written at time 0. Tests attach an Animator or
// ClipPlayer, hand it clips, move time on with seconds() and read the local transforms back. The
// frame that starts an Animator's clip samples time 0, so reaching clip time t takes one frame
// more than t / kDt.
constexpr double kDt = 1.0 / 60.0;

struct AnimatorTest : ::testing::Test {
    // The log is emptied first because tests count its lines. Arm x = 5 and hand z = 10 degrees
    // are values moveClip never writes, so finding them again proves that the starting pose was
    // kept or restored.
    AnimatorTest() {
        Log::setEcho(false);
        Log::clear();
        root = e.createObject("Excavator");
        arm = e.createObject("arm", root);
        hand = e.createObject("hand", arm);
        arm->setLocalPosition({5, 0, 0});
        hand->setLocalEulerAngles({0, 0, 10});
    }
    void seconds(double s) {
        // The added 0.5 rounds to the nearest whole frame. Without it, a quotient such as 0.2 /
        // kDt landing just under 12 would be cut to 11 frames.
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5); i < n; ++i) e.frame(kDt);
    }
    Engine e{EngineConfig{"", 1, false}};
    GameObject* root;
    GameObject* arm;
    GameObject* hand;
};

std::shared_ptr<AnimationClip> moveClip() {
    auto c = std::make_shared<AnimationClip>("exmove");
    // Paths start below the object that carries the component, so this clip belongs on root. Half
    // way through its one second, arm is at x = 1 and hand at y = 45 degrees.
    c->key("arm", AnimProperty::Position, 0, {0, 0, 0}).key("arm", AnimProperty::Position, 1, {2, 0, 0});
    c->key("arm/hand", AnimProperty::Euler, 0, {0, 0, 0}).key("arm/hand", AnimProperty::Euler, 1, {0, 90, 0});
    return c;
}

std::shared_ptr<AnimationClip> bobClip() {
    auto c = std::make_shared<AnimationClip>("bob", true);
    // Rises one unit in half a second and returns to its first value, so a loop has no jump. It
    // moves the object that carries the Animator: arm in the default clip test, hint in the time
    // scale test.
    c->key("", AnimProperty::Position, 0, {0, 0, 0}).key("", AnimProperty::Position, 0.5f, {0, 1, 0});
    c->key("", AnimProperty::Position, 1, {0, 0, 0});
    return c;
}
}  // namespace

TEST(AnimTrackTest, SamplesLinearlyAndStepsActiveFlags) {
    AnimationClip c("c");
    // The key at time 1 is added before the key at time 0, so sampling is right only if the track
    // orders its keys by time.
    c.key("a", AnimProperty::Position, 1, {10, 0, 0}).key("a", AnimProperty::Position, 0, {0, 0, 0});
    c.activeKey("b", 0, true).activeKey("b", 0.6f, false);
    const AnimTrack& pos = c.tracks[0];
    struct {
        float t, x;
    } rows[] = {{-1, 0}, {0, 0}, {0.25f, 2.5f}, {1, 10}, {3, 10}};
    // Times outside the keys clamp to the nearest one (-1 gives 0, 3 gives 10). Between them the
    // value is linear: a quarter of the way to 10 is 2.5.
    for (auto& r : rows) EXPECT_NEAR(pos.sample(r.t).x, r.x, 1e-5f) << "t=" << r.t;
    EXPECT_GT(c.tracks[1].sample(0.59f).x, 0.5f);
    // Active flags switch exactly on their key. Blending would already have brought the value at
    // 0.59 close to 0, and the check above would fail.
    EXPECT_LT(c.tracks[1].sample(0.6f).x, 0.5f);
    EXPECT_FLOAT_EQ(c.length(), 1.0f);
}

TEST_F(AnimatorTest, TriggerPlaysItsClipAndRebindReturnsToTheStartingPose) {
    auto* an = root->addComponent<Animator>();
    an->addClip(moveClip());
    an->addTrigger("exmoveright", "exmove");
    seconds(0.2);
    EXPECT_EQ(arm->localPosition(), (Vec3{5, 0, 0})) << "no default clip: nothing moves";

    an->setTrigger("exmoveright");
    EXPECT_TRUE(an->triggerSet("exmoveright"));
    e.frame(kDt);  // starts the clip and samples time 0
    EXPECT_FALSE(an->triggerSet("exmoveright")) << "consumed by its link";
    EXPECT_NEAR(arm->localPosition().x, 0.0f, 1e-4f);
    // Thirty frames after the one that sampled time 0, the clip stands at 0.5 s, half way along
    // both tracks.
    seconds(0.5);
    EXPECT_NEAR(arm->localPosition().x, 1.0f, 0.05f);
    EXPECT_NEAR(hand->localEulerAngles().y, 45.0f, 2.0f);
    seconds(1.0);
    EXPECT_NEAR(arm->localPosition().x, 2.0f, 1e-4f) << "holds the last pose";
    EXPECT_TRUE(an->clipFinished());

    an->rebind();
    // Compared exactly, without a tolerance: rebind() has to bring back the stored pose, not
    // something near it.
    EXPECT_EQ(arm->localPosition(), (Vec3{5, 0, 0}));
    EXPECT_NEAR(hand->localEulerAngles().z, 10.0f, 1e-3f);
    EXPECT_NEAR(hand->localEulerAngles().y, 0.0f, 1e-3f);
    seconds(0.5);
    EXPECT_EQ(arm->localPosition(), (Vec3{5, 0, 0})) << "the trigger does not fire again";
}

TEST_F(AnimatorTest, DefaultClipLoopsWhileEnabledAndRestartsOnEnable) {
    auto* an = arm->addComponent<Animator>();
    an->addClip(bobClip());
    an->defaultClip = "bob";
    // 15 frames make 0.25 s, and the extra one is the starting frame at time 0. Bob is then half
    // way up, at y = 0.5.
    seconds(0.25 + kDt);
    EXPECT_NEAR(arm->localPosition().y, 0.5f, 0.05f);
    seconds(1.0);
    EXPECT_NEAR(arm->localPosition().y, 0.5f, 0.05f) << "looped once round";

    an->setEnabled(false);
    float y = arm->localPosition().y;
    seconds(0.3);
    EXPECT_FLOAT_EQ(arm->localPosition().y, y) << "a disabled animator writes nothing";

    an->setEnabled(true);
    e.frame(kDt);
    EXPECT_NEAR(arm->localPosition().y, 0.0f, 1e-4f) << "enabling starts the default clip from 0";
    EXPECT_EQ(an->currentClip(), "bob");
}

TEST_F(AnimatorTest, TriggerSetWhileDisabledFiresOnEnableAndResetTriggerClearsIt) {
    auto* an = root->addComponent<Animator>();
    an->addClip(moveClip());
    an->addTrigger("go", "exmove");
    an->setEnabled(false);
    an->setTrigger("go");
    EXPECT_TRUE(an->triggerSet("go"));
    an->resetTrigger("go");
    EXPECT_FALSE(an->triggerSet("go"));
    an->setTrigger("go");
    // Half a second passes with the trigger set but the animator disabled, so arm has to stay at
    // its starting x = 5.
    seconds(0.5);
    EXPECT_EQ(arm->localPosition(), (Vec3{5, 0, 0}));
    an->setEnabled(true);
    seconds(2);
    EXPECT_NEAR(arm->localPosition().x, 2.0f, 1e-4f);
}

TEST_F(AnimatorTest, ActiveTracksAndThenClipAndMissingTargets) {
    const Log::Expected provoked({"Animator on Excavator: no object at \"nowhere\" for clip flash",
                                  "Animator on Excavator: no trigger named unknown"});
    auto flash = std::make_shared<AnimationClip>("flash");
    // Hand is hidden at time 0 and shown again at 0.5, where the clip ends. The 0.6 s run below
    // therefore passes both the second key and the change to bob.
    flash->activeKey("arm/hand", 0, false).activeKey("arm/hand", 0.5f, true);
    flash->key("nowhere", AnimProperty::Scale, 0, {2, 2, 2});
    auto* an = root->addComponent<Animator>();
    an->addClip(flash);
    an->addClip(bobClip());
    an->addTrigger("flash", "flash", "bob");
    an->setTrigger("flash");
    e.frame(kDt);
    EXPECT_FALSE(hand->activeSelf());
    EXPECT_EQ(Log::count("nowhere", true), 1) << "a missing target is one error line";
    seconds(0.6);
    EXPECT_TRUE(hand->activeSelf());
    EXPECT_EQ(an->currentClip(), "bob") << "goes on to the link's next clip";
    an->setTrigger("unknown");
    EXPECT_EQ(Log::count("unknown", true), 1);
    an->rebind();
    EXPECT_TRUE(hand->activeSelf());
}

TEST_F(AnimatorTest, ClipPlayerPlaysOnceAndCanPlayAgain) {
    const Log::Expected provoked("ClipPlayer on Excavator: no clip named Missing");
    auto dump = std::make_shared<AnimationClip>("Dump");
    dump->key("arm", AnimProperty::Euler, 0, {0, 0, 0}).key("arm", AnimProperty::Euler, 0.5f, {-40, 0, 0});
    auto* player = root->addComponent<ClipPlayer>();
    player->addClip(dump);
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(player->play("Dump"));
    EXPECT_TRUE(player->isPlaying("Dump"));
    seconds(0.25);
    EXPECT_TRUE(player->isPlaying());
    seconds(0.5);
    EXPECT_FALSE(player->isPlaying()) << "plays once";
    // The last key is -40 degrees, which reads back as 360 - 40 = 320.
    EXPECT_NEAR(arm->localEulerAngles().x, 320.0f, 1e-3f) << "ends on its last pose";

    // Moves arm off the clip's last pose by hand. If the finished clip were still writing, 320
    // would come back during the next frames.
    arm->setLocalEulerAngles({0, 0, 0});
    seconds(0.2);
    EXPECT_NEAR(arm->localEulerAngles().x, 0.0f, 1e-3f) << "a finished clip writes nothing more";

    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->play("Missing"));
    EXPECT_EQ(Log::count("Missing", true), 1);
}

TEST_F(AnimatorTest, TimeScaleZeroHoldsGameTimeAnimatorsButNotUnscaledOnes) {
    auto* scaled = root->addComponent<Animator>();
    scaled->addClip(moveClip());
    scaled->defaultClip = "exmove";
    GameObject* hint = e.createObject("hint");
    auto* real = hint->addComponent<Animator>();
    real->addClip(bobClip());
    real->defaultClip = "bob";
    real->unscaledTime = true;
    e.setTimeScale(0);
    seconds(0.25 + kDt);
    // Arm is at 0, not at its starting 5: with game time stopped the default clip still starts and
    // writes its first key, but gets no further.
    EXPECT_NEAR(arm->localPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(hint->localPosition().y, 0.5f, 0.05f);
}
