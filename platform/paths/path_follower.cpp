/*
 * Moves an object along a spline by keeping one distance along the curve and turning it into a
 * pose. The curve is built lazily by path(), which the other methods go through, so edited
 * waypoints count only after rebuildPath(). start() sets the first distance; then update() or
 * fixedUpdate(), whichever `tick` selects, calls advance(), which applies the end mode and hands
 * over to place(). Direction is shared state: advance() sets it and place() uses it to face the
 * way of travel.
 */
#include "platform/paths/path_follower.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"

namespace sw {

namespace {
// Rotation whose forward is `f` and whose up leans towards world up; false when f is vertical
// (no heading to take), so the caller keeps the rotation it had.
bool lookRotation(const Vec3& fwd, Quat& out) {
    Vec3 f = fwd.normalized();
    Vec3 r = cross(Vec3::up(), f);
    float rl = r.length();
    // Tested before the division by rl: a vertical forward makes the cross product with up vanish.
    if (f.length() < 0.5f || rl < 1e-4f) return false;
    r = r / rl;
    Vec3 u = cross(f, r);
    // Columns r, u, f are the images of x, y, z.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times a quaternion component, picked so that s stays well away
    // from zero. Facing -z gives a diagonal of -1, 1, -1 and a trace of -1, so the m11 branch runs
    // with s = 4 and yields (0, 1, 0, 0), a half turn about y.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    out = q.normalized();
    return true;
}
}  // namespace

// The built path and the progress, pause and finished state keep their defaults, so the copy
// builds its own curve on first use.
PathFollower::PathFollower(const PathFollower& o)
    : Component(o),
      waypoints(o.waypoints),
      waypointObjects(o.waypointObjects),
      closed(o.closed),
      kind(o.kind),
      speed(o.speed),
      endMode(o.endMode),
      tick(o.tick),
      orientToPath(o.orientToPath),
      startDistance(o.startDistance),
      onReachedEnd(o.onReachedEnd) {}

const SplinePath& PathFollower::path() const {
    if (!built_) {
        built_ = true;
        std::vector<Vec3> pts;
        // One entry in waypointObjects is enough to ignore `waypoints`, even if that entry turns
        // out to be empty.
        if (waypointObjects.empty()) {
            pts = waypoints;
        } else {
            for (size_t i = 0; i < waypointObjects.size(); ++i) {
                if (GameObject* w = waypointObjects[i].get()) {
                    pts.push_back(w->position());
                } else {
                    Log::error("PathFollower on " + gameObject().path() + ": waypoint object " + std::to_string(i) +
                               " is empty or removed; skipped");
                }
            }
        }
        path_.build(pts, closed, kind);
    }
    return path_;
}

// Does not place the object: it moves onto the new curve at the next advance() that takes a step.
// Clearing reportedEmpty_ lets an empty new path be reported again.
void PathFollower::rebuildPath() {
    built_ = false;
    reportedEmpty_ = false;
    const SplinePath& p = path();
    distance_ = clampf(distance_, 0.0f, p.length());
}

float PathFollower::normalizedDistance() const {
    float len = length();
    return len > 0 ? distance_ / len : 0.0f;
}

void PathFollower::setDistance(float d) {
    const SplinePath& p = path();
    if (!(d == d)) d = 0;  // NaN
    if (p.closed() && p.length() > 0) {
        // fmod keeps the sign, so on a closed path of length 10 a distance of -3 stays -3 and
        // becomes 7 here, while 23 becomes 3.
        d = std::fmod(d, p.length());
        if (d < 0) d += p.length();
    }
    distance_ = clampf(d, 0.0f, p.length());
    finished_ = false;
    place();
}

void PathFollower::fields(FieldVisitor& f) {
    f("waypoints", waypoints);
    f("waypointObjects", waypointObjects);
    f("closed", closed);
    f("kind", kind);
    f("speed", speed);
    f("endMode", endMode);
    f("tick", tick);
    f("orientToPath", orientToPath);
    f("startDistance", startDistance);
    f("distance", distance_);
    f("paused", paused_);
    f("finished", finished_);
}

void PathFollower::start() {
    // Set before setDistance(), which places the object and reads the direction for its facing.
    direction_ = 1;
    setDistance(startDistance);
    placed_ = true;
}

void PathFollower::update() {
    if (tick == PathTick::Update) advance(engine().time().deltaTime);
}

void PathFollower::fixedUpdate() {
    // Fixed steps run before start() in a component's first frame; it is not on the path yet.
    if (tick == PathTick::FixedUpdate && placed_) advance(engine().time().deltaTime);
}

void PathFollower::advance(float dt) {
    if (paused_ || finished_ || !(dt > 0)) return;
    const SplinePath& p = path();
    const float len = p.length();
    if (len <= 0) return;  // no waypoints (reported when placed) or a single one: nowhere to go
    const float step = std::max(speed, 0.0f) * dt;
    if (!(step > 0)) return;

    bool reached = false;
    switch (endMode) {
    case PathEnd::Loop: {
        direction_ = 1;
        float d = distance_ + step;
        if (d >= len) {
            reached = true;
            // With length 10, distance 9 and step 3 give 12, which wraps to 2. A step of several
            // laps still counts as one arrival.
            d = std::fmod(d, len);
        }
        distance_ = d;
        break;
    }
    case PathEnd::Once:
        direction_ = 1;
        distance_ += step;
        if (distance_ >= len) {
            distance_ = len;
            // Stops further moves until setDistance() clears it.
            finished_ = true;
            reached = true;
        }
        break;
    case PathEnd::PingPong: {
        // Unfolded: 0..len out, len..2len back.
        float s = direction_ > 0 ? distance_ : 2.0f * len - distance_;
        float next = s + step;
        // An end is passed when the unfolded position enters a new multiple of len. With len 10, 9
        // + 3 = 12 goes from 0 to 1, and the object ends at 20 - 12 = 8 heading back. Landing
        // exactly on 10 reports at once, and the next step, starting from 10, does not report it
        // again.
        reached = std::floor(next / len) > std::floor(s / len);
        next = std::fmod(next, 2.0f * len);
        if (next <= len) {
            distance_ = next;
            direction_ = 1;
        } else {
            distance_ = 2.0f * len - next;
            direction_ = -1;
        }
        break;
    }
    }
    place();
    if (reached) {
        auto actions = onReachedEnd;  // an action may edit the list
        for (auto& fn : actions)
            if (fn) fn();
    }
}

// Checked at each placement, so a body switched back to dynamic later is caught too.
void PathFollower::keepKinematic() {
    auto* rb = gameObject().getComponent<Rigidbody>();
    if (rb && !rb->isKinematic()) {
        rb->setKinematic(true);
        Log::error("PathFollower on " + gameObject().path() + ": its Rigidbody was dynamic; made kinematic");
    }
}

void PathFollower::place() {
    const SplinePath& p = path();
    if (p.waypointCount() == 0) {
        if (!reportedEmpty_) {
            reportedEmpty_ = true;
            Log::error("PathFollower on " + gameObject().path() + ": no waypoints; the object stays put");
        }
        return;
    }
    keepKinematic();
    GameObject& self = gameObject();
    Vec3 pos = p.pointAt(distance_);
    Quat rot;
    // If orientation is off or the tangent is vertical, only the position is written and the old
    // rotation stays.
    if (orientToPath && lookRotation(p.tangentAt(distance_) * static_cast<float>(direction_), rot))
        self.setPositionAndRotation(pos, rot);
    else self.setPosition(pos);
}

}  // namespace sw
