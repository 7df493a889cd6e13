// Tweens: timing (delay, loops, game vs real time), start values, sequences, shakes, ownership and
// kills from inside callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/tween.h"

using namespace sw;

namespace {
// Runs a hook once from its update(), so a test can make tweens in the middle of a frame.
struct Owner : Component {
    SW_COMPONENT(Owner)
    std::function<void()> once;
    void update() override {
        if (once) {
            // The hook is moved out and the member cleared before the call, because a moved-from
            // std::function is left in an unspecified state and could pass the check again next
            // frame. Clearing first also lets the hook set a new one from inside itself, which
            // then waits for the next update.
            auto f = std::move(once);
            once = nullptr;
            f();
        }
    }
};
struct Part : Component {  // a second component to tween on the same object
    SW_COMPONENT(Part)
    float value = 0;
};

constexpr double kDt = 0.125;  // exact in float: frame times sum without rounding

struct TweenTest : ::testing::Test {
    // Members are built before this body runs, in the order they are declared, so clear() also
    // drops whatever the engine logged while starting. The order of the members matters: tw and
    // obj need e, and owner needs obj.
    TweenTest() {
        Log::setEcho(false);
        Log::clear();
    }
    Engine e{EngineConfig{"", 1, false}};
    Tweens& tw = e.module<Tweens>();
    GameObject* obj = e.createObject("obj");
    Owner* owner = obj->addComponent<Owner>();

    // At the default step eight frames make one second, which is how the frame counts in the tests
    // turn into times.
    void frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
    // Makes tweens inside a frame's update, so their clock starts at that frame's time.
    double inFrame(std::function<void()> fn) {
        // The hook runs from the owner's update during the frame below, so the owner has to be
        // active. The clock does not move again after that frame, so the returned time is the one
        // the hook saw; callers can use it as the zero of what they made.
        owner->once = std::move(fn);
        e.frame(kDt);
        return e.time().time;
    }
};
}  // namespace

TEST_F(TweenTest, DelayThenStartValueReadWhenItStarts) {
    obj->setLocalPosition({0, 0, 0});
    int starts = 0;
    tw.moveLocal(owner, obj, {10, 0, 0}, 1).setDelay(0.5f).setEase(Ease::Linear).onStart([&] { ++starts; });
    frames(2);  // 0.25 s: still waiting
    EXPECT_EQ(obj->localPosition().x, 0);
    EXPECT_EQ(starts, 0);
    obj->setLocalPosition({4, 0, 0});  // moved before the delay ends: this is the start
    frames(2);                         // 0.5 s: starts
    EXPECT_EQ(starts, 1);
    EXPECT_FLOAT_EQ(obj->localPosition().x, 4);
    // Half of the way from 4 to 10 is 4 + 6 * 0.5 = 7. A start read when the tween was made would
    // have been 0 and given 5 here.
    frames(4);  // 1.0 s: half way
    EXPECT_FLOAT_EQ(obj->localPosition().x, 7);
    frames(4);
    EXPECT_FLOAT_EQ(obj->localPosition().x, 10);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, LoopKinds) {
    struct Case {
        LoopType type;
        float at1_25, at2_25, atEnd;
    };
    // After 1.25 s each tween is a quarter into its second loop: Restart is again at 2.5, Yoyo is
    // on its way back at 10 - 2.5, Incremental has added a loop at 10 + 2.5. At 2.25 s Yoyo runs
    // forward again, and with three loops, an odd number, it ends at 10 and not at 0.
    for (Case c : {Case{LoopType::Restart, 2.5f, 2.5f, 10}, Case{LoopType::Yoyo, 7.5f, 2.5f, 10},
                   Case{LoopType::Incremental, 12.5f, 22.5f, 30}}) {
        Part* p = obj->addComponent<Part>();
        int starts = 0, completes = 0;
        Tween t = tw.to(owner, p->value, 10.0f, 1)
                      .setEase(Ease::Linear)
                      .setLoops(3, c.type)
                      .onStart([&] { ++starts; })
                      .onComplete([&] { ++completes; });
        frames(10);  // 1.25 s
        EXPECT_FLOAT_EQ(p->value, c.at1_25) << int(c.type);
        frames(8);  // 2.25 s
        EXPECT_FLOAT_EQ(p->value, c.at2_25) << int(c.type);
        frames(6);  // 3 s
        EXPECT_FLOAT_EQ(p->value, c.atEnd) << int(c.type);
        EXPECT_FALSE(t.isActive());
        EXPECT_EQ(starts, 1) << "start runs once over all loops";
        EXPECT_EQ(completes, 1);
    }
}

TEST_F(TweenTest, ForeverLoopStartsOnceAndNeverCompletes) {
    float v = 0;
    int starts = 0, completes = 0;
    Tween t = tw.to(owner, v, 1.0f, 0.5f)
                  .setLoops(-1, LoopType::Yoyo)
                  .setDelay(0.25f)
                  .onStart([&] { ++starts; })
                  .onComplete([&] { ++completes; });
    frames(200);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 0);
    // elapsed() runs on over the loops and leaves out the delay: 25 - 0.25 = 24.75 s.
    EXPECT_FLOAT_EQ(t.elapsed(), 200 * kDt - 0.25f);
}

TEST_F(TweenTest, RealTimeRunsAtTimeScaleZeroGameTimeStalls) {
    float game = 0, real = 0;
    tw.to(owner, game, 1.0f, 1).setEase(Ease::Linear);
    Tween r = tw.to(owner, real, 1.0f, 1).setEase(Ease::Linear).setRealTime();
    e.setTimeScale(0);
    frames(4);
    EXPECT_FLOAT_EQ(real, 0.5f);
    EXPECT_EQ(game, 0);
    frames(4);
    EXPECT_FLOAT_EQ(real, 1);
    EXPECT_FALSE(r.isActive());
    e.setTimeScale(0.5f);
    frames(4);
    EXPECT_FLOAT_EQ(game, 0.25f);
}

TEST_F(TweenTest, KillByTargetActsOnTheExactComponentAndSkipsCompletion) {
    Part* rect = obj->addComponent<Part>();
    Part* image = obj->addComponent<Part>();
    int rectDone = 0, imageDone = 0;
    // Getter and setter for one part. The tween reads and writes through these; the target passed
    // beside them is what killTweensOf() and isTweening() look up.
    auto valueOf = [](Part* p) {
        return std::pair{std::function<float()>([p] { return p->value; }),
                         std::function<void(float)>([p](float v) { p->value = v; })};
    };
    auto [rg, rs] = valueOf(rect);
    auto [ig, is] = valueOf(image);
    tw.value<float>(owner, rect, rg, rs, 1, 1).setEase(Ease::Linear).onComplete([&] { ++rectDone; });
    tw.value<float>(owner, image, ig, is, 1, 1).setEase(Ease::Linear).onComplete([&] { ++imageDone; });
    tw.moveLocal(owner, obj, {5, 0, 0}, 1);
    frames(2);
    // The count returned is of the tweens killed: the one on rect, though image is of the same
    // type and on the same object. Two frames had run, hence 0.25 below.
    EXPECT_EQ(tw.killTweensOf(rect), 1);
    EXPECT_FALSE(tw.isTweening(rect));
    EXPECT_TRUE(tw.isTweening(image)) << "the other component on the same object keeps its tween";
    EXPECT_TRUE(tw.isTweening(obj));
    // With the two before, 12 frames or 1.5 s, so the image tween and the move have both ended;
    // the kill further down then finds just the new move.
    frames(10);
    EXPECT_FLOAT_EQ(rect->value, 0.25f) << "left where it was";
    EXPECT_EQ(rectDone, 0);
    EXPECT_EQ(imageDone, 1);
    EXPECT_FLOAT_EQ(image->value, 1);

    int objDone = 0;
    tw.moveLocal(owner, obj, {9, 0, 0}, 1).onComplete([&] { ++objDone; });
    frames(1);
    EXPECT_EQ(tw.killTweensOf(obj, true), 1);
    EXPECT_EQ(objDone, 1) << "kill with complete jumps to the end";
    EXPECT_EQ(obj->localPosition().x, 9);
}

TEST_F(TweenTest, SequenceTimings) {
    // Times of each part's start and end, measured from the frame the sequence was made in.
    std::vector<std::pair<std::string, double>> events;
    double t0 = 0;
    auto mark = [&](std::string what) {
        return [&events, &t0, this, what] { events.push_back({what, e.time().time - t0}); };
    };
    float a = 0, b = 0, c = 0, d = 0;
    int seqDone = 0, bUpdates = 0;
    inFrame([&] {
        t0 = e.time().time;
        auto part = [&](float& v, float dur, const char* name) {
            return tw.to(owner, v, 1.0f, dur)
                .onStart(mark(std::string(name) + "+"))
                .onComplete(mark(std::string(name) + "-"));
        };
        // append() puts a part after what is there, join() beside the last appended one, insert()
        // at a fixed time from the start. A part's own delay becomes a pause in the sequence: c is
        // appended at 1.5 and starts at 2.5.
        tw.sequence(owner)
            .append(part(a, 1, "a"))                                 // 0 .. 1
            .join(part(b, 0.5f, "b").onUpdate([&] { ++bUpdates; }))  // 0 .. 0.5
            .appendInterval(0.5f)                                    // 1 .. 1.5
            .appendCallback(mark("call"))                            // 1.5
            .append(part(c, 1, "c").setDelay(1))                     // pause 1.5 .. 2.5, runs 2.5 .. 3.5
            .insert(0.25f, part(d, 0.25f, "d"))                      // 0.25 .. 0.5
            .onComplete([&] { ++seqDone; });
    });
    frames(40);
    std::vector<std::pair<std::string, double>> want{{"a+", 0}, {"b+", 0},     {"d+", 0.25}, {"b-", 0.5}, {"d-", 0.5},
                                                     {"a-", 1}, {"call", 1.5}, {"c+", 2.5},  {"c-", 3.5}};
    // Times are compared exactly, which works because each is a multiple of the 0.125 s step. The
    // order inside one frame counts too: b- before d-, both at 0.5.
    EXPECT_EQ(events, want);
    EXPECT_EQ(seqDone, 1);
    EXPECT_EQ(bUpdates, 5) << "0, 0.125 .. 0.5, then no more once it has ended";
    EXPECT_EQ(c, 1);
}

TEST_F(TweenTest, SequenceOfWaypointsWithGrowingDelays) {
    // Waypoint i: a move then a turn, each with a start delay of d * i: moves start at 0, 3, 8.
    std::vector<double> moveStarts, turnStarts;
    double t0 = inFrame([&] {
        Sequence s = tw.sequence(owner);
        for (int i = 0; i < 3; ++i) {
            float d = 1;
            // Delays add up along the sequence. Waypoint 0 moves from 0 to 1 and turns from 1 to
            // 2; waypoint 1 waits 1, moves from 3 to 4, waits 1 and turns from 5 to 6; waypoint 2
            // waits 2, moves from 8 to 9, waits 2 and turns at 11.
            s.append(tw.move(owner, obj, {float(i + 1), 0, 0}, d).setDelay(d * i).onStart([&] {
                moveStarts.push_back(e.time().time);
            }));
            s.append(tw.rotate(owner, obj, Vec3{0, 30.0f * (i + 1), 0}, d).setDelay(d * i).onStart([&] {
                turnStarts.push_back(e.time().time);
            }));
        }
    });
    frames(120);
    for (double& t : moveStarts) t -= t0;
    for (double& t : turnStarts) t -= t0;
    EXPECT_EQ(moveStarts, (std::vector<double>{0, 3, 8}));
    EXPECT_EQ(turnStarts, (std::vector<double>{1, 5, 11}));
    EXPECT_FLOAT_EQ(obj->position().x, 3);
}

TEST_F(TweenTest, SequenceRestartLoopReplaysFromStartAndKillTakesChildren) {
    obj->setLocalPosition({0, 0, 0});
    Tween m1, m2;
    Sequence s;
    float m2From = -1;
    inFrame([&] {
        // Inserted out of time order: the later move still reads its start after the first ends.
        m2 = tw.moveLocal(owner, obj, {2, 0, 0}, 1).setEase(Ease::Linear).onStart([&] {
            m2From = obj->localPosition().x;
        });
        m1 = tw.moveLocal(owner, obj, {1, 0, 0}, 1).setEase(Ease::Linear);
        // m1 fills 0.5 to 1.5 and m2 1.5 to 2.5. setLoops() without a kind replays from the start
        // values, as the position checks below show.
        s = tw.sequence(owner).insert(1.5f, m2).insert(0.5f, m1).setLoops(3);  // 2.5 s a loop
    });
    frames(16);  // 2 s: in the second move
    EXPECT_FLOAT_EQ(obj->localPosition().x, 1.5f);
    EXPECT_FLOAT_EQ(m2From, 1);
    frames(6);  // 2.75 s: second loop, in the pause before the first move: back at the start
    EXPECT_FLOAT_EQ(obj->localPosition().x, 0);
    // 0.75 s into the second loop, so 0.25 s into m1, which again runs from 0.
    frames(4);  // 3.25 s
    EXPECT_FLOAT_EQ(obj->localPosition().x, 0.25f);
    s.kill();
    EXPECT_FALSE(s.isActive());
    EXPECT_FALSE(m1.isActive());
    EXPECT_FALSE(m2.isActive());
    frames(4);
    EXPECT_FLOAT_EQ(obj->localPosition().x, 0.25f);
}

TEST_F(TweenTest, ShakeFadesOutReturnsToStartAndIsSeeded) {
    // One whole shake from a fixed seed, returning how far the value was from its start after each
    // frame. The 80 frames of 1/64 s are 1.25 s, longer than the 1 s shake, so it has ended before
    // v goes out of scope.
    auto run = [&](uint64_t seed) {
        e.random().seed(seed);
        Vec2 v{5, 5};
        std::vector<float> dev;
        tw.shake(
              owner, nullptr, [&] { return v; }, [&](Vec2 n) { v = n; }, 1, 10, 10, 90, true)
            .setEase(Ease::Linear);
        for (int i = 0; i < 80; ++i) {
            e.frame(1.0 / 64);
            dev.push_back(std::hypot(v.x - 5, v.y - 5));
        }
        EXPECT_EQ(v, (Vec2{5, 5})) << "ends where it started";
        return dev;
    };
    std::vector<float> dev = run(7);
    float early = 0, late = 0, most = 0;
    for (size_t i = 0; i < dev.size(); ++i) {
        most = std::max(most, dev[i]);
        // early covers the first 16 frames, a quarter of a second; late covers what follows 52/64
        // s, when a linear fade leaves under a fifth of the strength.
        if (i < 16) early = std::max(early, dev[i]);
        if (i >= 52) late = std::max(late, dev[i]);
    }
    EXPECT_GT(early, 7.0f);
    EXPECT_LT(late, 3.0f) << "the swings shrink";
    EXPECT_LE(most, 10.0f + 1e-3f);
    EXPECT_EQ(run(7), dev) << "same seed, same shake";
    EXPECT_NE(run(8), dev);

    obj->setLocalPosition({1, 2, 3});
    tw.shakeLocalPosition(owner, obj, 0.5f, 2);
    frames(2);
    EXPECT_NE(obj->localPosition(), (Vec3{1, 2, 3}));
    frames(4);
    EXPECT_EQ(obj->localPosition(), (Vec3{1, 2, 3}));
}

TEST_F(TweenTest, RemovalOfTargetOrOwnerKillsTheTweenWithoutCallbacks) {
    // OwnerParent: the owner sits on a child of the object asked to go.
    enum What { TargetObject, OwnerComponent, OwnerObject, OwnerParent };
    for (What what : {TargetObject, OwnerComponent, OwnerObject, OwnerParent}) {
        GameObject* holder = e.createObject("holder");
        Owner* own = (what == OwnerParent ? e.createObject("child", holder) : holder)->addComponent<Owner>();
        GameObject* target = e.createObject("target");
        int updates = 0, completes = 0;
        Tween t = tw.moveLocal(own, target, {1, 0, 0}, 1).onUpdate([&] { ++updates; }).onComplete([&] { ++completes; });
        frames(2);
        ASSERT_GT(updates, 0);
        if (what == TargetObject) e.destroy(target);
        if (what == OwnerComponent) e.destroy(own);
        if (what == OwnerObject || what == OwnerParent) e.destroy(holder);
        int before = updates;
        // 1.5 s, twice what the tween had left: one still running would have reached its end and
        // shown up in completes.
        frames(12);
        EXPECT_FALSE(t.isActive()) << what;
        if (what == TargetObject) {
            EXPECT_LE(updates, before + 1) << "at most the frame of the request";
        } else {
            EXPECT_EQ(updates, before) << what << ": an owner asked to go runs no callback";
        }
        EXPECT_EQ(completes, 0) << what;
        t.kill(true);  // a stale handle does nothing
        EXPECT_EQ(completes, 0);
        if (what == TargetObject || what == OwnerComponent) e.destroy(holder);
        if (what != TargetObject) e.destroy(target);
        frames(1);
    }
}

TEST_F(TweenTest, DeactivatingNeitherStopsNorPauses) {
    GameObject* target = e.createObject("target");
    tw.moveLocal(owner, target, {1, 0, 0}, 1).setEase(Ease::Linear);
    // A tween needs its target and owner to exist, not to be active: half of the 1 s gives 0.5
    // with both switched off.
    target->setActive(false);
    obj->setActive(false);  // the owner's object too
    frames(4);
    EXPECT_FLOAT_EQ(target->localPosition().x, 0.5f);
}

TEST_F(TweenTest, ZeroDurationSetsTheEndAndCompletesAtOnce) {
    Part* bar = obj->addComponent<Part>();
    bar->value = 0.8f;
    int done = 0;
    float seen = -1;
    inFrame([&] {
        tw.to(owner, bar->value, 0.0f, 0).onComplete([&] { ++done; });
        // Made after the instant one in the same frame: starts from its end value.
        tw.to(owner, bar->value, 0.5f, 1).setEase(Ease::Linear).onStart([&] { seen = bar->value; });
    });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(seen, 0);
    frames(4);
    // Half way from 0 to 0.5. Started from the old 0.8 it would read 0.65.
    EXPECT_FLOAT_EQ(bar->value, 0.25f);
}

TEST_F(TweenTest, IntegerTweenRoundsToNearest) {
    int v = 0;
    tw.to(owner, v, 3, 1).setEase(Ease::Linear);
    std::vector<int> seen;
    for (int i = 0; i < 8; ++i) {
        e.frame(kDt);
        seen.push_back(v);
    }
    // 0.375, 0.75, 1.125, 1.5, 1.875, 2.25, 2.625, 3
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 2, 2, 2, 3, 3}));

    std::vector<int> speeds;
    // 3 s at 0.125 s a frame is 24 calls, so the last six of the 30 frames add none. animate() is
    // given no variable to read: it hands each value to the callback.
    tw.animate<int>(owner, 3000, 0, 3, [&](int s) { speeds.push_back(s); }).setRealTime();
    e.setTimeScale(0);
    frames(30);
    ASSERT_EQ(speeds.size(), 24u) << "one step a frame of real time while paused";
    EXPECT_LT(speeds.front(), 3000);
    EXPECT_TRUE(std::is_sorted(speeds.rbegin(), speeds.rend()));
    EXPECT_EQ(speeds.back(), 0);
}

TEST_F(TweenTest, RotationTurnsTheShorterWay) {
    obj->setRotation(Quat::euler({0, 10, 0}));
    // From 10 to 350 the short way is 20 degrees down, half way at 0; the long way would be 340
    // up, half way at 180. deltaAngle() is used because the angle may read just under 360 instead
    // of 0.
    tw.rotate(owner, obj, Vec3{0, 350, 0}, 1).setEase(Ease::Linear);
    frames(4);
    EXPECT_NEAR(deltaAngle(obj->eulerAngles().y, 0), 0, 1e-3f) << "through 0, not through 180";
    frames(4);
    EXPECT_NEAR(deltaAngle(obj->eulerAngles().y, 350), 0, 1e-3f);
}

TEST_F(TweenTest, CallbacksKillThemselvesAndStartOthers) {
    float a = 0, b = 0, c = 0, y = 0;
    int aDone = 0, bDone = 0, cDone = 0, yUpdates = 0;
    Tween ta, tb, tc, ty;
    // ta is captured by reference, so the lambda sees the handle assigned here once the whole
    // chain has returned. That is in time, because the callbacks first run in frames().
    ta = tw.to(owner, a, 1.0f, 1).setEase(Ease::Linear).onComplete([&] { ++aDone; }).onUpdate([&] {
        if (a < 0.5f) return;
        ta.kill();
        tb = tw.to(owner, b, 1.0f, 0.25f).onComplete([&] { ++bDone; });
    });
    // Completes itself from its own update: one completion, at the end value.
    tc = tw.to(owner, c, 1.0f, 1)
             .onUpdate([&] {
                 // First true in the second frame, at 0.25. kill(true) jumps c to 1 and runs
                 // onComplete from inside onUpdate, and that must not complete the tween twice.
                 if (c > 0.2f) tc.kill(true);
             })
             .onComplete([&] {
                 ++cDone;
                 ty.kill();  // a tween later in this same walk
             });
    ty = tw.to(owner, y, 1.0f, 2).onUpdate([&] { ++yUpdates; });
    frames(4);  // a reaches 0.5: kills itself, b is made (first step next frame)
    EXPECT_FALSE(ta.isActive());
    EXPECT_TRUE(tb.isActive());
    EXPECT_EQ(b, 0);
    EXPECT_EQ(cDone, 1);
    EXPECT_EQ(c, 1);
    EXPECT_FALSE(ty.isActive());
    int yBefore = yUpdates;
    frames(4);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(aDone, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(bDone, 1);
    EXPECT_EQ(cDone, 1);
    EXPECT_EQ(yUpdates, yBefore);
    EXPECT_EQ(tw.activeCount(), 0);
}
