// A smooth curve through waypoints, measured by distance along it: the shape a path follower
// moves on.
//
// The curve is a Catmull-Rom spline through every waypoint, either centripetal (no cusps or
// loops at sharp corners, the default) or uniform. An open path starts at the first waypoint
// and ends at the last; a closed one also joins the last back to the first, smoothly.
// Positions are looked up by arc length, so equal steps of distance are equal steps along the
// curve whatever the spacing of the waypoints.
//
// Rules of use: build() takes a copy of the points; waypoints closer than 1 mm to the one before
// are merged. Distances given to the lookups are clamped into [0, length()] (closed paths wrap).
// With no waypoint every lookup reads the origin; with one, that point.
#pragma once
#include <vector>

#include "platform/engine/math.h"

namespace sw {

enum class SplineKind { Centripetal, Uniform };

class SplinePath {
public:
    void build(const std::vector<Vec3>& points, bool closed, SplineKind kind = SplineKind::Centripetal);

    bool closed() const { return closed_; }
    float length() const { return length_; }
    // Waypoints kept after merging duplicates.
    int waypointCount() const { return static_cast<int>(pts_.size()); }
    // Distance along the path at which it passes waypoint i; -1 when i is out of range.
    float distanceAtWaypoint(int i) const;

    Vec3 pointAt(float distance) const;
    // Unit direction of travel at that distance (zero for a path of length 0).
    Vec3 tangentAt(float distance) const;

private:
    struct Sample {
        float dist;
        int seg;
        float t;
    };
    // Knots of the segment's four control points (t0 = 0), kept from build(): a position is
    // looked up every frame by every car, and the knots cost three powers each time.
    struct Knots {
        float t1, t2, t3;
    };
    Vec3 control(int i) const;
    Knots knotsOf(int seg) const;
    Vec3 evaluate(int seg, float t) const;
    void locate(float distance, int& seg, float& t) const;
    float wrapDistance(float d) const;

    std::vector<Vec3> pts_;
    std::vector<float> segStart_;  // distance where each segment starts, plus the total at the end
    std::vector<Sample> table_;
    std::vector<Knots> knots_;  // per segment
    bool closed_ = false;
    float alpha_ = 0.5f;
    float length_ = 0;
};

}  // namespace sw
