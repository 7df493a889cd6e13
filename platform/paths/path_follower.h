// The path follower package: moves its object along a smooth path through waypoints at a set
// speed, turned to look along the path (traffic cars, moving props).
//
// Rules of use:
//  - Waypoints are world positions (`waypoints`) or scene objects (`waypointObjects`, which win
//    when any is set; their positions are read when the path is built). The path is built when
//    first needed (start() at the latest) and again at rebuildPath(); edit the lists, then call it.
//  - Movement runs on game time, in update() or in fixedUpdate() (`tick`), so a time scale of 0
//    stalls it. `speed` is metres per second along the curve and may change while moving;
//    negative reads as 0.
//  - pause() holds the object where it is until resume(); there is no time limit. resume() on a
//    follower that is moving (or was never paused) changes nothing, so it may be called freely.
//  - At the end: Loop starts over (a closed path runs on seamlessly, an open one jumps back to
//    its start), Once stops there for good (finished()), PingPong turns back. onReachedEnd runs
//    each time an end is reached (at most once per move), after the object has been placed.
//  - A Rigidbody on the object must be kinematic: the follower writes the transform and the
//    physics module moves the body with it. A dynamic one is made kinematic, with one error line.
//  - Deterministic: the same waypoints, speed and frame times give the same poses.
#pragma once
#include <functional>
#include <vector>

#include "platform/engine/object.h"
#include "platform/paths/spline_path.h"

namespace sw {

enum class PathEnd { Loop, Once, PingPong };
enum class PathTick { Update, FixedUpdate };

class PathFollower : public Component {
    SW_COMPONENT(PathFollower)
public:
    std::vector<Vec3> waypoints;
    std::vector<Ref<GameObject>> waypointObjects;
    bool closed = false;
    SplineKind kind = SplineKind::Centripetal;
    float speed = 5.0f;
    PathEnd endMode = PathEnd::Loop;
    PathTick tick = PathTick::Update;
    bool orientToPath = true;    // look along the direction of travel, keeping world up
    float startDistance = 0.0f;  // where start() places the object
    std::vector<std::function<void()>> onReachedEnd;

    PathFollower() = default;
    PathFollower(const PathFollower& o);  // set-up fields only: a copy starts at its own start

    // Re-reads the waypoints and keeps the follower at the same distance (clamped to the new length).
    void rebuildPath();
    const SplinePath& path() const;
    float length() const { return path().length(); }

    // Distance travelled along the path from its start, in [0, length()].
    float distance() const { return distance_; }
    float normalizedDistance() const;
    // Moves the object there at once; a finished follower may move again afterwards.
    void setDistance(float d);
    // +1 while running towards the end, -1 on the way back of a ping-pong.
    int direction() const { return direction_; }

    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    bool finished() const { return finished_; }  // a Once follower that reached its end

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;
    void fixedUpdate() override;

private:
    void advance(float dt);
    void place();
    void keepKinematic();

    mutable SplinePath path_;
    mutable bool built_ = false;
    float distance_ = 0;
    int direction_ = 1;
    bool paused_ = false;
    bool finished_ = false;
    bool reportedEmpty_ = false;
    bool placed_ = false;
};

}  // namespace sw
