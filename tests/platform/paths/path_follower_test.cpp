/*
 * Drives a PathFollower through whole engine frames and checks where its object ends up against
 * distances worked out from speed and elapsed time. The fixture holds the engine, follower() puts
 * a configured component on a new object, and frames() advances the clock. Settings go in before
 * the first frame, because that frame both places the object and makes its first move. Later steps
 * change speed, pause state, waypoints or distance between frames and look at the follower, its
 * object, the log or physics again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/paths/path_follower.h"

namespace sw {
namespace {

// Sixty frames make one second, so a frame count in these tests is seconds times 60, and a
// follower at 5 m/s covers 5/60 = 0.083 m per frame.
constexpr double kFrame = 1.0 / 60.0;

// GoogleTest builds a new fixture for each test, so engine time and objects start afresh. Loops
// inside one test share a single engine, which is why they destroy their follower before the next
// case.
class PathFollowerTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{"", 1, false}};

    // The log is reached through static calls and outlives a fixture, so lines from an earlier
    // test would otherwise add to the counts checked here.
    void SetUp() override { Log::clear(); }

    // The object must be called "car", since the expected log lines name it. The returned pointer
    // belongs to the engine's object and is no longer usable once that object is destroyed.
    PathFollower* follower(std::vector<Vec3> pts, bool closed, float speed, PathEnd end = PathEnd::Loop) {
        GameObject* o = engine.createObject("car");
        auto* f = o->addComponent<PathFollower>();
        f->waypoints = std::move(pts);
        f->closed = closed;
        f->speed = speed;
        f->endMode = end;
        return f;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
};

// Sides of 10 m, so the perimeter is 40 m. The centre is (5, 0, 5) and each corner lies sqrt(50) =
// 7.07 m from it.
const std::vector<Vec3> kSquare{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};

TEST_F(PathFollowerTest, SquareLoopPassesEachCornerAtItsDistanceOverSpeed) {
    PathFollower* f = follower(kSquare, true, 6.0f);
    // The path can be read before any frame has run; the checks below rely on it being built by
    // then.
    const SplinePath& p = f->path();
    ASSERT_EQ(p.waypointCount(), 4);
    // The curve passes every corner and bulges outside the square, but stays inside the circle
    // through the corners.
    EXPECT_GT(p.length(), 40.0f);
    // The circle's circumference is 2 * pi * 7.07 = 44.4 m, so the lap must measure between 40 and
    // 44.4 m.
    EXPECT_LT(p.length(), 2 * kPi * std::sqrt(50.0f));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p.distanceAtWaypoint(i), p.length() * i / 4, 0.01f) << i;  // symmetric sides
        EXPECT_NEAR(distance(p.pointAt(p.distanceAtWaypoint(i)), kSquare[i]), 0, 1e-3f) << i;
    }
    // Valid indexes are 0 to 3. Even on a closed path, index 4 does not stand for the return to
    // the first corner; out of range on either side gives -1.
    EXPECT_EQ(p.distanceAtWaypoint(4), -1.0f);
    EXPECT_EQ(p.distanceAtWaypoint(-1), -1.0f);

    // Watch the object itself: nearest frame to each corner's expected time.
    std::vector<double> times;
    std::vector<Vec3> poses;
    // Nine seconds. A lap of 40 to 44.4 m at 6 m/s takes 6.7 to 7.4 s, so this covers one full lap
    // and the start of the second.
    for (int i = 0; i < 60 * 9; ++i) {
        engine.frame(kFrame);
        times.push_back(engine.time().time);
        poses.push_back(f->gameObject().position());
    }
    double lap = p.length() / 6.0;
    for (int lapNo = 0; lapNo < 2; ++lapNo)
        for (int i = 0; i < 4; ++i) {
            double due = lap * lapNo + p.distanceAtWaypoint(i) / 6.0;
            // A corner due before the first sample or after the last has no frame to compare with,
            // such as the later corners of the second lap.
            if (due < times.front() || due > times.back()) continue;
            size_t k = 0;
            for (size_t j = 1; j < times.size(); ++j)
                if (std::fabs(times[j] - due) < std::fabs(times[k] - due)) k = j;
            // At 6 m/s a frame covers 0.1 m, so the nearest frame is at most about 0.05 m from the
            // corner. The rest is slack.
            EXPECT_LT(distance(poses[k], kSquare[i]), 0.11f) << "corner " << i << " lap " << lapNo;
        }
}

TEST_F(PathFollowerTest, StraightPathTimesByHand) {
    // Collinear waypoints make a straight curve, so the times follow from the spacing alone.
    PathFollower* f = follower({{0, 0, 0}, {0, 0, 5}, {0, 0, 12}}, false, 4.0f, PathEnd::Once);
    frames(1);  // start places it; the first frame's move is done too
    EXPECT_NEAR(f->length(), 12.0f, 1e-3f);
    EXPECT_NEAR(f->path().distanceAtWaypoint(1), 5.0f, 1e-3f);
    // 75 frames in total, and 5 m / 4 m/s = 1.25 s. One frame is 0.067 m, so the 0.02 m tolerance
    // would catch being a single frame off.
    frames(74);  // 1.25 s
    EXPECT_NEAR(f->gameObject().position().z, 5.0f, 0.02f);
    EXPECT_NEAR(f->gameObject().position().x, 0.0f, 1e-4f);
    // 180 frames in total: 12 m / 4 m/s = 3 s, exactly the end of the path.
    frames(105);  // 3 s
    EXPECT_NEAR(f->gameObject().position().z, 12.0f, 0.02f);
}

struct ShapeCase {
    const char* name;
    std::vector<Vec3> pts;
    bool closed;
    SplineKind kind;
};

TEST_F(PathFollowerTest, SpeedAlongTheCurveIsEvenAndItLooksAlongIt) {
    // A 1 m side sits between a 2 m one and one of about 8.5 m, which is hard on even speed.
    const std::vector<Vec3> uneven{{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {10, 2, 3}, {11, 0, 12}, {0, 0, 8}};
    // Uniform knots loop back on themselves where a short side meets long ones, so they get
    // evenly spaced waypoints; centripetal ones take the uneven ones.
    const std::vector<Vec3> even{{0, 0, 0}, {8, 0, 2}, {14, 0, 9}, {10, 1, 16}, {2, 0, 14}, {-3, 0, 6}};
    const ShapeCase cases[] = {
        {"square centripetal", kSquare, true, SplineKind::Centripetal},
        {"square uniform", kSquare, true, SplineKind::Uniform},
        {"even uniform closed", even, true, SplineKind::Uniform},
        {"uneven centripetal closed", uneven, true, SplineKind::Centripetal},
        {"uneven centripetal open", uneven, false, SplineKind::Centripetal},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // PathEnd::Once gives the closed shapes an end too: finished() turns true after one lap,
        // which stops the loop below.
        PathFollower* f = follower(c.pts, c.closed, 5.0f, PathEnd::Once);
        f->kind = c.kind;
        GameObject& o = f->gameObject();
        // Taken before the first sample, so the jump from the object's initial position onto the
        // path is not measured as speed.
        frames(1);
        Vec3 prev = o.position();
        Vec3 prevFwd = o.forward();
        // All start at the ideal value 1, so the low and aim figures can only fall and the high
        // one only rise.
        float worstLow = 1, worstHigh = 1, worstAim = 1;
        // The 60 s limit counts engine time over all the cases together, not per case. It stops a
        // follower that never finishes from hanging the test; the finished() check then fails.
        while (!f->finished() && engine.time().time < 60) {
            frames(1);
            if (f->finished()) break;  // the last step stops short at the end
            Vec3 now = o.position();
            // The expected step is 5/60 = 0.083 m, so 1 means full speed and the 0.97 to 1.03 band
            // allows about 0.081 to 0.086 m.
            float ratio = distance(now, prev) / (5.0f / 60.0f);
            worstLow = std::min(worstLow, ratio);
            worstHigh = std::max(worstHigh, ratio);
            // On a bend the chord runs between the headings at its two ends.
            worstAim = std::min(worstAim, dot((o.forward() + prevFwd).normalized(), (now - prev).normalized()));
            prevFwd = o.forward();
            EXPECT_NEAR(o.right().y, 0.0f, 1e-3f);  // no roll: up stays up
            // Leaves room for pitch on the climbing parts: 0.8 is the cosine of about 37 degrees.
            EXPECT_GT(o.up().y, 0.8f);
            prev = now;
        }
        EXPECT_TRUE(f->finished());
        EXPECT_GT(worstLow, 0.97f);
        EXPECT_LT(worstHigh, 1.03f);
        // A cosine: the heading may differ from the direction of travel by about 8 degrees at
        // worst.
        EXPECT_GT(worstAim, 0.99f);
        engine.destroy(&o);
        frames(1);
    }
}

TEST_F(PathFollowerTest, PauseHoldsResumeContinues) {
    PathFollower* f = follower(kSquare, true, 5.0f);
    GameObject& o = f->gameObject();
    EXPECT_FALSE(f->isPaused());
    f->resume();  // never paused: nothing changes
    EXPECT_FALSE(f->isPaused());
    frames(60);
    float d1 = f->distance();
    EXPECT_NEAR(d1, 5.0f, 0.01f);  // start() places it, then the same frame's update moves it
    f->pause();
    f->pause();
    EXPECT_TRUE(f->isPaused());
    Vec3 held = o.position();
    Quat heldRot = o.rotation();
    // Five seconds, in which a moving follower would have gone 25 m.
    frames(300);  // no time limit on a pause
    EXPECT_EQ(o.position(), held);
    EXPECT_EQ(o.rotation(), heldRot);
    EXPECT_FLOAT_EQ(f->distance(), d1);
    f->resume();  // one resume undoes any number of pauses
    EXPECT_FALSE(f->isPaused());
    frames(60);
    EXPECT_NEAR(f->distance(), d1 + 5.0f, 0.01f);
    f->resume();  // resuming a moving follower leaves it moving at the same pace
    frames(30);
    EXPECT_NEAR(f->distance(), d1 + 7.5f, 0.01f);
    // Speed is read every move.
    f->speed = 10.0f;
    frames(60);
    EXPECT_NEAR(f->distance(), d1 + 17.5f, 0.02f);
    // Running backwards at this speed would lose 0.5 m in the ten frames, well outside the
    // tolerance.
    f->speed = -3.0f;  // reads as standing still
    frames(10);
    EXPECT_NEAR(f->distance(), d1 + 17.5f, 0.02f);
}

TEST_F(PathFollowerTest, GameTimeScaleZeroStallsBothTicks) {
    for (PathTick t : {PathTick::Update, PathTick::FixedUpdate}) {
        PathFollower* f = follower({{0, 0, 0}, {0, 0, 100}}, false, 3.0f, PathEnd::Once);
        f->tick = t;
        frames(1);
        float d0 = f->distance();
        frames(120);
        // Two seconds at 3 m/s is 6 m. One fixed step moves about 0.1 m, so the tolerance allows
        // for one step more or less falling inside the 120 frames.
        EXPECT_NEAR(f->distance() - d0, 6.0f, 0.15f) << static_cast<int>(t);  // fixed steps are 0.0334 s
        float d1 = f->distance();
        engine.setTimeScale(0);
        frames(120);
        EXPECT_FLOAT_EQ(f->distance(), d1);
        // The engine is shared with the next pass, whose follower would not move at all if the
        // scale stayed at 0.
        engine.setTimeScale(1);
        engine.destroy(&f->gameObject());
        frames(1);
    }
}

TEST_F(PathFollowerTest, EndModes) {
    // The expected state after the given time; ends counts the onReachedEnd calls. PingPong at 7 s
    // has travelled 35 m: 10 out, 10 back, 10 out and 5 back, which leaves it at 5 m, direction
    // -1, after 3 ends. Loop at 4.5 s has travelled 22.5 m: two full runs and 2.5 m, still in
    // direction 1.
    struct Case {
        PathEnd mode;
        float seconds;
        float distance;
        int direction;
        int ends;
        bool finished;
    };
    // 10 m open path at 5 m/s: an end every 2 s.
    const Case cases[] = {
        {PathEnd::Loop, 3, 5, 1, 1, false},      {PathEnd::Loop, 4.5f, 2.5f, 1, 2, false},
        {PathEnd::Once, 3, 10, 1, 1, true},      {PathEnd::Once, 9, 10, 1, 1, true},
        {PathEnd::PingPong, 3, 5, -1, 1, false}, {PathEnd::PingPong, 5, 5, 1, 2, false},
        {PathEnd::PingPong, 7, 5, -1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << " at " << c.seconds << " s");
        PathFollower* f = follower({{0, 0, 0}, {0, 0, 10}}, false, 5.0f, c.mode);
        int ends = 0;
        // The action holds a reference to this pass's counter, so the follower has to be destroyed
        // before the pass ends.
        f->onReachedEnd.push_back([&] { ++ends; });
        frames(static_cast<int>(std::lround(c.seconds * 60)));
        // Just over one frame's travel of 0.083 m.
        EXPECT_NEAR(f->distance(), c.distance, 0.1f);
        EXPECT_NEAR(f->gameObject().position().z, c.distance, 0.1f);
        EXPECT_EQ(f->direction(), c.direction);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(f->finished(), c.finished);
        // Faces the way it travels.
        EXPECT_NEAR(f->gameObject().forward().z, static_cast<float>(c.direction), 1e-3f);
        engine.destroy(&f->gameObject());
        frames(1);
    }
}

TEST_F(PathFollowerTest, FinishedFollowerRunsAgainAfterSetDistance) {
    PathFollower* f = follower({{0, 0, 0}, {0, 0, 10}}, false, 5.0f, PathEnd::Once);
    // The 10 m run takes 2 s, or 120 frames, so the follower is well past its end here.
    frames(200);
    ASSERT_TRUE(f->finished());
    f->resume();
    frames(10);
    EXPECT_TRUE(f->finished());  // resume does not restart a finished run
    f->setDistance(2);
    EXPECT_FALSE(f->finished());
    EXPECT_NEAR(f->gameObject().position().z, 2.0f, 1e-3f);  // placed at once
    frames(60);
    EXPECT_NEAR(f->distance(), 7.0f, 0.02f);
}

TEST_F(PathFollowerTest, EndActionMayPauseOrRemoveTheFollower) {
    PathFollower* f = follower({{0, 0, 0}, {0, 0, 10}}, false, 5.0f, PathEnd::Loop);
    // The raw pointer dangles once the object is gone, while the Ref turns false and can still be
    // tested.
    Ref<PathFollower> ref(f);
    f->onReachedEnd.push_back([&] { ref->pause(); });
    // The end comes at 2 s of these 2.5 s. Without the pause the follower would stand near 2.5 m.
    frames(150);
    EXPECT_TRUE(f->isPaused());
    EXPECT_LT(f->distance(), 0.2f);  // wrapped to the start, then held
    f->onReachedEnd.clear();
    // Destroys the object from inside the follower's own end action, so the follower must survive
    // its removal being asked for in the middle of a move.
    f->onReachedEnd.push_back([&] { engine.destroy(&ref->gameObject()); });
    f->resume();
    frames(150);
    EXPECT_FALSE(ref);
}

TEST_F(PathFollowerTest, WaypointObjectsWinAndEmptyOnesAreSkippedOnce) {
    const Log::Expected provoked("PathFollower on car: waypoint object 2 is empty or removed; skipped");
    GameObject* a = engine.createObject("wp0");
    GameObject* b = engine.createObject("wp1");
    GameObject* c = engine.createObject("wp2");
    a->setPosition({0, 0, 0});
    b->setPosition({5, 0, 0});
    c->setPosition({5, 0, 5});
    // These plain waypoints are decoys, far from the objects, so using them by mistake would show
    // in the position check.
    PathFollower* f = follower({{100, 0, 100}, {200, 0, 100}}, false, 5.0f, PathEnd::Once);
    f->waypointObjects = {Ref<GameObject>(a), Ref<GameObject>(b), Ref<GameObject>(), Ref<GameObject>(c)};
    frames(1);
    EXPECT_EQ(f->path().waypointCount(), 3);
    EXPECT_EQ(Log::count("waypoint object 2 is empty", true), 1);
    // The first frame has already moved it 0.083 m from the first waypoint.
    EXPECT_NEAR(distance(f->gameObject().position(), Vec3{0, 0, 0}), 0, 0.1f);
    frames(120);
    EXPECT_EQ(Log::count("waypoint object", true), 1);  // read once, not every frame

    // Moving a waypoint object changes the path once it is rebuilt.
    c->setPosition({5, 0, 20});
    f->rebuildPath();
    EXPECT_NEAR(distance(f->path().pointAt(f->length()), Vec3{5, 0, 20}), 0, 1e-3f);
}

TEST_F(PathFollowerTest, NoWaypointsOneErrorLineNoMove) {
    const Log::Expected provoked("PathFollower on car: no waypoints; the object stays put");
    PathFollower* f = follower({}, false, 5.0f);
    f->gameObject().setPosition({1, 2, 3});
    frames(120);
    EXPECT_EQ(f->gameObject().position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(Log::count("no waypoints", true), 1);
    // A single waypoint: it sits there.
    f->waypoints = {{4, 0, 4}};
    f->rebuildPath();
    // The path has zero length, so any distance asked for must land on the single point.
    f->setDistance(3);
    frames(30);
    EXPECT_EQ(f->gameObject().position(), (Vec3{4, 0, 4}));
    EXPECT_FLOAT_EQ(f->length(), 0.0f);
}

TEST_F(PathFollowerTest, BodyIsKinematicAndMovesWithTheObject) {
    const Log::Expected provoked("PathFollower on car: its Rigidbody was dynamic; made kinematic");
    GameObject* ground = engine.createObject("ground");
    // Rays below start at y = 10 and reach down to y = -10, far above this box, so they can hit
    // nothing but the follower's body.
    ground->setPosition({0, -50, 0});
    ground->addComponent<BoxCollider>(Vec3{1, 1, 1});
    PathFollower* f = follower({{0, 1, 0}, {20, 1, 0}}, false, 10.0f, PathEnd::Once);
    auto* rb = f->gameObject().addComponent<Rigidbody>(100.0f);  // left dynamic by mistake
    f->gameObject().addComponent<BoxCollider>(Vec3{2, 2, 2});
    frames(1);
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_EQ(Log::count("made kinematic", true), 1);
    frames(60);
    Physics& phys = engine.module<Physics>();
    // After 61 frames at 10 m/s the object is about 10 m along, so its box no longer covers x = 0.
    EXPECT_FALSE(phys.raycast({0, 10, 0}, {0, -1, 0}, 20));  // the body left the start...
    RaycastHit hit = phys.raycast({f->gameObject().position().x, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);  // ...and is where the object is
    EXPECT_EQ(&hit.collider->gameObject(), &f->gameObject());
    EXPECT_NEAR(f->gameObject().position().y, 1.0f, 1e-4f);  // no gravity on a kinematic body
}

TEST_F(PathFollowerTest, SameRunTwiceGivesTheSamePoses) {
    // Builds its own engine on each call, so nothing carries over from one run to the other.
    auto run = [] {
        Engine e{EngineConfig{"", 1, false}};
        auto* f = e.createObject("car")->addComponent<PathFollower>();
        f->waypoints = {{0, 0, 0}, {3, 0, 7}, {9, 1, 2}, {4, 0, -5}};
        f->closed = true;
        f->speed = 7.5f;
        f->endMode = PathEnd::PingPong;
        std::vector<float> out;
        for (int i = 0; i < 600; ++i) {
            e.frame(kFrame);
            // Takes effect from the next frame, at the same frame in both runs, so a change of
            // speed under way is covered as well.
            if (i == 200) f->speed = 3;
            Vec3 p = f->gameObject().position();
            Quat q = f->gameObject().rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    };
    // Compares 600 frames of 7 floats exactly, with no tolerance: the smallest rounding difference
    // between the runs fails.
    EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace sw
