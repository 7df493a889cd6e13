// Compiled with -fno-builtin (platform/CMakeLists.txt): the compiler must neither turn the code
// below back into calls of the names it defines nor fold them with its own tables. No maths
// header is included, so these definitions declare the C names themselves.
#include "platform/engine/libm.h"

#include <cstdint>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr double kPio2 = 0x1.921fb54442d18p+0;
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPio4 = 0x1.921fb54442d18p-1;
constexpr double k3Pio4 = 0x1.2d97c7f3321d2p+1;
constexpr double kInvPio2 = 0x1.45f306dc9c883p-1;
// pi/2 in two parts, the first of 25 bits so that k * kPio2Hi is exact for k below 2^28.
constexpr double kPio2Hi = 0x1.921fb5p+0;
constexpr double kPio2Lo = 0x1.110b4611a6263p-26;
constexpr double kLn2Hi = 0x1.62e42feep-1;  // 32 bits: e * kLn2Hi is exact for any exponent
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;
// The bits of 2/pi after the binary point, for reducing the arguments too large for two parts.
constexpr uint64_t kTwoOverPi[] = {0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull,
                                   0xfe5163abdebbc561ull};

uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
uint64_t bitsOf(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
double doubleOf(uint64_t u) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}
bool isNan(double x) { return x != x; }
bool isInf(double x) { return x == __builtin_inf() || x == -__builtin_inf(); }
bool negative(float x) { return (bitsOf(x) >> 31) != 0; }  // -0 included
double fabsD(double x) { return doubleOf(bitsOf(x) & ~(uint64_t(1) << 63)); }
double sqrtD(double x) { return __builtin_sqrt(x); }
float nanF() { return __builtin_nanf(""); }

// Nearest integer, ties to even, for |x| < 2^51.
double roundToInt(double x) {
    constexpr double kShift = 0x1.8p52;
    return (x + kShift) - kShift;
}

// x * 2^e for a finite x, through powers of two that are exact.
double scaleByPow2(double x, int e) {
    while (e > 1023) {
        x *= 0x1p1023;
        e -= 1023;
    }
    while (e < -1022) {
        x *= 0x1p-1022;
        e += 1022;
    }
    return x * doubleOf(uint64_t(e + 1023) << 52);
}

// Taylor polynomials on |r| <= pi/4: the first omitted terms are below 1e-19.
double sinKernel(double r) {
    constexpr double c3 = -1.0 / 6, c5 = 1.0 / 120, c7 = -1.0 / 5040, c9 = 1.0 / 362880, c11 = -1.0 / 39916800,
                     c13 = 1.0 / 6227020800.0, c15 = -1.0 / 1307674368000.0, c17 = 1.0 / 355687428096000.0;
    double z = r * r;
    return r + r * z * (c3 + z * (c5 + z * (c7 + z * (c9 + z * (c11 + z * (c13 + z * (c15 + z * c17)))))));
}
double cosKernel(double r) {
    constexpr double c2 = -1.0 / 2, c4 = 1.0 / 24, c6 = -1.0 / 720, c8 = 1.0 / 40320, c10 = -1.0 / 3628800,
                     c12 = 1.0 / 479001600, c14 = -1.0 / 87178291200.0, c16 = 1.0 / 20922789888000.0,
                     c18 = -1.0 / 6402373705728000.0;
    double z = r * r;
    return 1 + z * (c2 + z * (c4 + z * (c6 + z * (c8 + z * (c10 + z * (c12 + z * (c14 + z * (c16 + z * c18))))))));
}

// x = r + q * pi/2 with |r| <= pi/4 (q taken modulo 4). Large arguments are reduced exactly
// with the bits of 2/pi: x = M * 2^E, and only the bits of 2/pi from E - 1 on matter modulo 4.
double reduce(float x, int& q) {
    double d = x;
    if (fabsD(d) <= kPio4) {
        q = 0;
        return d;
    }
    if (fabsD(d) < 0x1p28) {
        double k = roundToInt(d * kInvPio2);
        q = static_cast<int>(static_cast<int64_t>(k) & 3);
        return (d - k * kPio2Hi) - k * kPio2Lo;
    }
    uint32_t u = bitsOf(x);
    uint32_t mant = (u & 0x7fffff) | 0x800000;
    int e = static_cast<int>((u >> 23) & 0xff) - 150;  // x = mant * 2^e, e >= 5 here
    int off = e - 2;                                   // 0-based index of bit E - 1 of 2/pi
    int w = off / 64, sh = off % 64;
    auto word = [&](int i) { return kTwoOverPi[i]; };
    uint64_t hi = sh ? (word(w) << sh) | (word(w + 1) >> (64 - sh)) : word(w);
    uint64_t lo = sh ? (word(w + 1) << sh) | (word(w + 2) >> (64 - sh)) : word(w + 1);
    U128 window = (static_cast<U128>(hi) << 64) | lo;
    U128 prod = window * mant;  // x * 2/pi modulo 4, scaled by 2^126
    int quad = static_cast<int>(prod >> 126);
    uint64_t frac = static_cast<uint64_t>((prod << 2) >> 64);
    double f;
    if (frac >> 63) {
        ++quad;
        f = -static_cast<double>(~frac + 1) * 0x1p-64;
    } else {
        f = static_cast<double>(frac) * 0x1p-64;
    }
    double r = f * kPio2;
    if (negative(x)) {
        r = -r;
        quad = -quad;
    }
    q = quad & 3;
    return r;
}

void sinCos(float x, double& s, double& c) {
    int q = 0;
    double r = reduce(x, q);
    double sr = sinKernel(r), cr = cosKernel(r);
    switch (q) {
    case 0:
        s = sr;
        c = cr;
        break;
    case 1:
        s = cr;
        c = -sr;
        break;
    case 2:
        s = -sr;
        c = -cr;
        break;
    default:
        s = -cr;
        c = sr;
        break;
    }
}

// atan of t >= 0 (infinity included): two halvings bring t below tan(pi/16), where the series
// converges fast.
double atanPos(double t) {
    bool inverted = t > 1;
    if (inverted) t = 1 / t;
    t = t / (1 + sqrtD(1 + t * t));
    t = t / (1 + sqrtD(1 + t * t));
    double z = t * t;
    double p = 0;  // the series from its t^25 term down to its t^3 one, over t^3
    for (int n = 25; n >= 3; n -= 2) p = (n % 4 == 1 ? 1.0 : -1.0) / n + z * p;
    double a = 4 * (t + t * z * p);
    return inverted ? kPio2 - a : a;
}

// log of a finite positive double, as a double.
double logPos(double d) {
    uint64_t u = bitsOf(d);
    int e = static_cast<int>((u >> 52) & 0x7ff);
    if (e == 0) {  // subnormal: scale into the normal range first
        d *= 0x1p54;
        u = bitsOf(d);
        e = static_cast<int>((u >> 52) & 0x7ff) - 54;
    }
    e -= 1022;
    double m = doubleOf((u & ((uint64_t(1) << 52) - 1)) | (uint64_t(1022) << 52));  // [0.5, 1)
    if (m < kSqrtHalf) {
        m *= 2;
        e -= 1;
    }
    double f = m - 1;
    double s = f / (2 + f);
    double z = s * s;
    double p = 0;
    for (int n = 21; n >= 3; n -= 2) p = 1.0 / n + z * p;
    double series = 2 * s + 2 * s * z * p;
    return e * kLn2Hi + (e * kLn2Lo + series);
}

// e^d for a double d in the range that matters for floats.
double expD(double d) {
    if (d > 100) return __builtin_inf();
    if (d < -110) return 0;
    double k = roundToInt(d * kInvLn2);
    double r = (d - k * kLn2Hi) - k * kLn2Lo;
    double p = 1;
    for (int n = 13; n >= 1; --n) p = 1 + p * r / n;
    return scaleByPow2(p, static_cast<int>(k));
}

bool isInteger(float y) {
    if (fabsD(y) >= 0x1p23) return true;  // every float this large is a whole number
    double t = static_cast<double>(static_cast<int64_t>(y));
    return t == y;
}
bool isOdd(float y) { return fabsD(y) < 0x1p24 && isInteger(y) && (static_cast<int64_t>(y) & 1); }

}  // namespace

extern "C" {

// sin, tan, asin and atan keep the sign of a zero, which the kernels would lose.
float sinf(float x) {
    if (x == 0) return x;
    if (isNan(x) || isInf(x)) return x - x;
    double s, c;
    sinCos(x, s, c);
    return static_cast<float>(s);
}

float cosf(float x) {
    if (isNan(x) || isInf(x)) return x - x;
    double s, c;
    sinCos(x, s, c);
    return static_cast<float>(c);
}

void sincosf(float x, float* s, float* c) {
    if (isNan(x) || isInf(x)) {
        *s = *c = x - x;
        return;
    }
    if (x == 0) {
        *s = x;
        *c = 1;
        return;
    }
    double sd, cd;
    sinCos(x, sd, cd);
    *s = static_cast<float>(sd);
    *c = static_cast<float>(cd);
}

float tanf(float x) {
    if (x == 0) return x;
    if (isNan(x) || isInf(x)) return x - x;
    double s, c;
    sinCos(x, s, c);
    return static_cast<float>(s / c);
}

float atanf(float x) {
    if (x == 0) return x;
    if (isNan(x)) return x + x;
    float a = static_cast<float>(atanPos(fabsD(x)));
    return negative(x) ? -a : a;
}

float atan2f(float y, float x) {
    if (isNan(x) || isNan(y)) return x + y;
    double ay = fabsD(y), ax = fabsD(x), a;
    if (ay == 0) a = negative(x) ? kPi : 0;
    else if (isInf(ax) && isInf(ay)) a = negative(x) ? k3Pio4 : kPio4;
    else if (isInf(ax)) a = negative(x) ? kPi : 0;
    else if (isInf(ay) || ax == 0) a = kPio2;
    else {
        a = atanPos(ay / ax);
        if (negative(x)) a = kPi - a;
    }
    float r = static_cast<float>(a);
    return negative(y) ? -r : r;
}

float asinf(float x) {
    if (x == 0) return x;
    if (isNan(x)) return x + x;
    double a = fabsD(x);
    if (a > 1) return nanF();
    float r = static_cast<float>(atanPos(a / sqrtD((1 - a) * (1 + a))));
    return negative(x) ? -r : r;
}

float acosf(float x) {
    if (isNan(x)) return x + x;
    double d = x;
    if (fabsD(d) > 1) return nanF();
    double s = sqrtD((1 - d) * (1 + d));
    double a = d >= 0 ? atanPos(s / fabsD(d)) : kPi - atanPos(s / -d);  // -0 counts as 0
    return static_cast<float>(a);
}

float expf(float x) {
    if (isNan(x)) return x + x;
    return static_cast<float>(expD(x));
}

float logf(float x) {
    if (isNan(x)) return x + x;
    if (x < 0) return nanF();
    if (x == 0) return -__builtin_inff();
    if (isInf(x)) return x;
    return static_cast<float>(logPos(x));
}

float powf(float x, float y) {
    if (y == 0 || x == 1) return 1;
    if (isNan(x) || isNan(y)) return x + y;
    bool odd = isOdd(y);
    if (x == 0) {
        float mag = y < 0 ? __builtin_inff() : 0.0f;
        return odd && negative(x) ? -mag : mag;
    }
    if (isInf(y)) {
        double ax = fabsD(x);
        if (ax == 1) return 1;
        return (ax < 1) == (y > 0) ? 0.0f : __builtin_inff();
    }
    if (isInf(x)) {
        float mag = y < 0 ? 0.0f : __builtin_inff();
        return negative(x) && odd ? -mag : mag;
    }
    double sign = 1;
    double base = x;
    if (x < 0) {
        if (!isInteger(y)) return nanF();
        if (odd) sign = -1;
        base = -base;
    }
    return static_cast<float>(sign * expD(y * logPos(base)));
}

float hypotf(float x, float y) {
    if (isInf(x) || isInf(y)) return __builtin_inff();
    double dx = x, dy = y;
    return static_cast<float>(sqrtD(dx * dx + dy * dy));
}

}  // extern "C"

namespace sw::libm {
FloatFn ourAcosf() { return &acosf; }
}  // namespace sw::libm
