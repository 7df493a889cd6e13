#include "platform/paths/spline_path.h"

#include <algorithm>
#include <cmath>

namespace sw {

namespace {
constexpr float kMergeDistance = 1e-3f;
// Knot spacing floor: keeps the centripetal parameterisation finite when two control points
// coincide (a phantom end point can land on a real one on a very short path).
constexpr float kMinKnot = 1e-4f;
// Arc-length samples: about one every 10 cm, which keeps the speed error far below 1 % on any
// bend a car can take.
constexpr float kSampleSpacing = 0.1f;
constexpr int kMinSamples = 16;
constexpr int kMaxSamples = 4096;
}  // namespace

void SplinePath::build(const std::vector<Vec3>& points, bool closed, SplineKind kind) {
    pts_.clear();
    for (const Vec3& p : points)
        if (pts_.empty() || distance(p, pts_.back()) >= kMergeDistance) pts_.push_back(p);
    if (closed && pts_.size() > 1 && distance(pts_.front(), pts_.back()) < kMergeDistance) pts_.pop_back();
    closed_ = closed;
    alpha_ = kind == SplineKind::Centripetal ? 0.5f : 0.0f;
    segStart_.clear();
    table_.clear();
    knots_.clear();
    length_ = 0;

    const int n = waypointCount();
    const int segs = n < 2 ? 0 : (closed_ ? n : n - 1);
    for (int s = 0; s < segs; ++s) knots_.push_back(knotsOf(s));
    table_.push_back({0, 0, 0});
    for (int s = 0; s < segs; ++s) {
        segStart_.push_back(length_);
        // A first coarse pass measures the segment, so a bulging or tightly bent one gets as
        // many samples as its real length needs (its chord can be far shorter).
        float rough = 0;
        Vec3 prev = pts_[s];
        for (int k = 1; k <= kMinSamples; ++k) {
            Vec3 p = evaluate(s, static_cast<float>(k) / kMinSamples);
            rough += distance(p, prev);
            prev = p;
        }
        const int samples = std::clamp(static_cast<int>(std::ceil(rough / kSampleSpacing)), kMinSamples, kMaxSamples);
        prev = pts_[s];
        for (int k = 1; k <= samples; ++k) {
            float t = static_cast<float>(k) / samples;
            Vec3 p = evaluate(s, t);
            length_ += distance(p, prev);
            prev = p;
            table_.push_back({length_, s, t});
        }
    }
    segStart_.push_back(length_);
}

float SplinePath::distanceAtWaypoint(int i) const {
    if (i < 0 || i >= waypointCount()) return -1.0f;
    if (static_cast<size_t>(i) >= segStart_.size()) return 0.0f;  // a single waypoint
    return segStart_[i];
}

Vec3 SplinePath::control(int i) const {
    const int n = waypointCount();
    if (closed_) return pts_[((i % n) + n) % n];
    // Open ends get a mirrored phantom point, so the curve leaves the end waypoint heading
    // at its neighbour instead of bending away.
    if (i < 0) return pts_[0] * 2.0f - pts_[1];
    if (i >= n) return pts_[n - 1] * 2.0f - pts_[n - 2];
    return pts_[i];
}

SplinePath::Knots SplinePath::knotsOf(int seg) const {
    const Vec3 p0 = control(seg - 1), p1 = control(seg), p2 = control(seg + 1), p3 = control(seg + 2);
    auto knot = [&](const Vec3& a, const Vec3& b) { return std::max(std::pow(distance(a, b), alpha_), kMinKnot); };
    Knots k;
    k.t1 = knot(p0, p1);
    k.t2 = k.t1 + knot(p1, p2);
    k.t3 = k.t2 + knot(p2, p3);
    return k;
}

Vec3 SplinePath::evaluate(int seg, float u) const {
    const Vec3 p0 = control(seg - 1), p1 = control(seg), p2 = control(seg + 1), p3 = control(seg + 2);
    const Knots k = static_cast<size_t>(seg) < knots_.size() ? knots_[static_cast<size_t>(seg)] : knotsOf(seg);
    const float t0 = 0, t1 = k.t1, t2 = k.t2, t3 = k.t3;
    const float t = t1 + (t2 - t1) * u;
    // Barry and Goldman's pyramid: works for any knot spacing.
    Vec3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
    Vec3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
    Vec3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
    Vec3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
    Vec3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
    return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

float SplinePath::wrapDistance(float d) const {
    if (!(d == d)) return 0.0f;  // NaN
    if (closed_ && length_ > 0) {
        d = std::fmod(d, length_);
        if (d < 0) d += length_;
        return d;
    }
    return clampf(d, 0.0f, length_);
}

void SplinePath::locate(float d, int& seg, float& t) const {
    d = wrapDistance(d);
    auto it = std::upper_bound(table_.begin(), table_.end(), d, [](float v, const Sample& s) { return v < s.dist; });
    if (it == table_.begin()) {
        seg = 0;
        t = 0;
        return;
    }
    if (it == table_.end()) {
        seg = table_.back().seg;
        t = table_.back().t;
        return;
    }
    const Sample& hi = *it;
    const Sample& lo = *(it - 1);
    float loT = lo.seg == hi.seg ? lo.t : 0.0f;  // the sample before a segment's first is its start
    float span = hi.dist - lo.dist;
    float k = span > 0 ? (d - lo.dist) / span : 0.0f;
    seg = hi.seg;
    t = loT + (hi.t - loT) * k;
}

Vec3 SplinePath::pointAt(float d) const {
    if (pts_.empty()) return {};
    if (pts_.size() == 1) return pts_[0];
    int seg;
    float t;
    locate(d, seg, t);
    return evaluate(seg, t);
}

Vec3 SplinePath::tangentAt(float d) const {
    if (pts_.size() < 2 || length_ <= 0) return {};
    int seg;
    float t;
    locate(d, seg, t);
    constexpr float h = 1e-3f;
    Vec3 dir = evaluate(seg, std::min(t + h, 1.0f)) - evaluate(seg, std::max(t - h, 0.0f));
    return dir.normalized();
}

}  // namespace sw
