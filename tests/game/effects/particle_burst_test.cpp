/*
 * Checks a burst of UI pieces from launch to clean-up: enabling the holder throws them from an
 * origin, they fan out, rise, fall and are switched off when their life ends. Pieces are children
 * of the holder and stay there after a burst, so the next one reuses them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/effects/particle_burst.h"
#include "platform/engine/log.h"

namespace sw::game {
namespace {

// The holder stretches over the whole canvas and stays off until a test enables it, so that count,
// and an origin if one is set, are in place before the pieces are made.
struct Burst : ::testing::Test {
    Engine e{EngineConfig{"", 7, false}};
    GameObject* canvas = nullptr;
    GameObject* holder = nullptr;
    ParticleBurst* burst = nullptr;
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
        canvas = e.createObject("Canvas");
        canvas->addComponent<Canvas>();
        holder = e.createObject("bonusparticles", canvas);
        auto* rt = holder->addComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        holder->setActive(false);
        burst = holder->addComponent<ParticleBurst>();
        burst->count = 12;
    }
    RectTransform* piece(int i) { return holder->child(i)->getComponent<RectTransform>(); }
};

TEST_F(Burst, PiecesLeaveTheOriginFanOutFallAndArePutAwayWithinTheirLifeEvenWhilePaused) {
    burst->setOrigin({400, 300});
    e.setTimeScale(0);  // a celebration behind a paused game still plays
    holder->setActive(true);
    // An ASSERT, because piece(i) below would otherwise reach for children that do not exist.
    ASSERT_EQ(holder->childCount(), 12);
    EXPECT_EQ(burst->flying(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(piece(i)->worldPivot().x, 400, 1e-3f);
        EXPECT_NEAR(piece(i)->worldPivot().y, 300, 1e-3f);
        EXPECT_FALSE(holder->child(i)->getComponent<Image>()->raycastTarget);
    }
    for (int f = 0; f < 12; ++f) e.frame();
    int left = 0, right = 0;
    for (int i = 0; i < 12; ++i) {
        const Vec2 p = piece(i)->worldPivot();
        EXPECT_GT(p.y, 300) << i;  // thrown upwards first
        (p.x < 400 ? left : right)++;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    for (int f = 0; f < 50; ++f) e.frame();
    // Starts far above the limit, so if no piece were still active the check would fail instead of
    // passing unseen.
    float lowest = 1e9f;
    for (int i = 0; i < 12; ++i)
        if (holder->child(i)->activeSelf()) lowest = std::min(lowest, piece(i)->worldPivot().y);
    EXPECT_LT(lowest, 300);  // and then they fall
    // 142 frames in all, about 2.4 s at 60 a second, which outlasts the longest life.
    for (int f = 0; f < 80; ++f) e.frame();
    EXPECT_EQ(burst->flying(), 0);  // every life is at most 2 s
}

TEST_F(Burst, EnablingAgainBurstsAgainFromTheElementCentreWhenNoOriginIsSet) {
    holder->setActive(true);
    const Vec2 centre = holder->getComponent<RectTransform>()->worldPivot();
    EXPECT_NEAR(piece(0)->worldPivot().x, centre.x, 1e-3f);
    for (int f = 0; f < 150; ++f) e.frame();
    EXPECT_EQ(burst->flying(), 0);
    holder->setActive(false);
    holder->setActive(true);
    EXPECT_EQ(burst->flying(), 12);
    EXPECT_EQ(holder->childCount(), 12);  // reused, not made again
}

// Does not use the fixture, whose holder has a RectTransform, so it has to prepare the log itself.
TEST(BurstSetUp, WithoutARectTransformItIsOneErrorLineAndNoPieces) {
    const Log::Expected provoked("ParticleBurst on burst: no RectTransform; nothing bursts");
    Log::setEcho(false);
    Log::clear();
    Engine e{EngineConfig{"", 1, false}};
    GameObject* o = e.createObject("burst");
    o->addComponent<ParticleBurst>();
    e.frame();
    EXPECT_EQ(o->childCount(), 0);
    EXPECT_EQ(Log::count("ParticleBurst", true), 1);
}

}  // namespace
}  // namespace sw::game
