#include "platform/engine/math.h"

namespace sw {

Quat Quat::axisAngle(const Vec3& axis, float degrees) {
    Vec3 a = axis.normalized();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::euler(const Vec3& d) {
    // yaw * pitch * roll multiplied out: one sine and cosine per half angle, no products of
    // quaternions; animated objects set this every frame.
    // Most turns are about one axis: a zero angle costs no sine (sin 0 and cos 0 are exact).
    const float h = kDeg2Rad * 0.5f;
    auto half = [h](float deg, float& s, float& c) {
        if (deg == 0.0f) {
            s = 0.0f;
            c = 1.0f;
            return;
        }
        s = std::sin(deg * h);
        c = std::cos(deg * h);
    };
    float sx, cx, sy, cy, sz, cz;
    half(d.x, sx, cx);
    half(d.y, sy, cy);
    half(d.z, sz, cz);
    return Quat{cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
                cy * cx * cz + sy * sx * sz}
        .normalized();
}

Vec3 Quat::toEuler() const {
    // Inverse of yaw * pitch * roll: pitch from the rotated forward's y, then yaw and roll.
    Quat q = normalized();
    float sinp = 2.0f * (q.w * q.x - q.y * q.z);
    sinp = clampf(sinp, -1.0f, 1.0f);
    float pitch, yaw, roll;
    if (std::fabs(sinp) > 0.99999f) {
        // Gimbal lock: fold roll into yaw.
        pitch = std::copysign(kPi / 2, sinp);
        yaw = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        roll = 0;
    } else {
        pitch = std::asin(sinp);
        yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    return {wrap360(pitch * kRad2Deg), wrap360(yaw * kRad2Deg), wrap360(roll * kRad2Deg)};
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(const Vec3& v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return {};
    return {x / l, y / l, z / l, w / l};
}

float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat slerp(Quat a, Quat b, float t) {
    float d = dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

float angleBetween(const Quat& a, const Quat& b) {
    float d = std::fabs(dot(a.normalized(), b.normalized()));
    return 2.0f * std::acos(clampf(d, 0.0f, 1.0f)) * kRad2Deg;
}

float wrap360(float d) {
    if (d >= 0.0f && d < 360.0f) return d;
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // -1e-8 + 360 rounds to 360 in float
    return r;
}

float deltaAngle(float a, float b) {
    float d = wrap360(b - a);
    return d > 180.0f ? d - 360.0f : d;
}

}  // namespace sw
