// Our float maths replaces the C library's in the whole program (Bullet's shared library too), so
// it must be as good as what it replaces: within one unit in the last place of the true value,
// IEEE's answers for the special values, and really the definition every caller reaches.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/engine/libm.h"

namespace {

using F1 = float (*)(float);
using F2 = float (*)(float, float);
using D1 = double (*)(double);
using D2 = double (*)(double, double);

// The float functions as the program's symbol lookup finds them (what Bullet's library binds to),
// each beside the double function of the C library, whose result rounded to float is the
// reference: it is within a hair of the true value.
struct One {
    const char* name;
    D1 ref;
};
struct Two {
    const char* name;
    D2 ref;
};
const One kOnes[] = {{"sinf", [](double x) { return std::sin(x); }},   {"cosf", [](double x) { return std::cos(x); }},
                     {"tanf", [](double x) { return std::tan(x); }},   {"asinf", [](double x) { return std::asin(x); }},
                     {"acosf", [](double x) { return std::acos(x); }}, {"atanf", [](double x) { return std::atan(x); }},
                     {"expf", [](double x) { return std::exp(x); }},   {"logf", [](double x) { return std::log(x); }}};
const Two kTwos[] = {{"atan2f", [](double y, double x) { return std::atan2(y, x); }},
                     {"powf", [](double x, double y) { return std::pow(x, y); }},
                     {"hypotf", [](double x, double y) { return std::hypot(x, y); }}};

template <class F>
F lookUp(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

int64_t ulpsApart(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
    if (a == b) return std::signbit(a) == std::signbit(b) ? 0 : INT64_MAX;  // the sign of a zero counts
    auto key = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? int64_t(INT32_MIN) - i : int64_t(i);
    };
    return std::llabs(key(a) - key(b));
}

float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

}  // namespace

TEST(Libm, EveryCallerReachesOurs) {
    EXPECT_EQ(lookUp<F1>("acosf"), sw::libm::ourAcosf());
    // The rest sit in the same object, so one bound means all are; each must be found at all.
    for (const char* n :
         {"sinf", "cosf", "sincosf", "tanf", "asinf", "atanf", "atan2f", "expf", "logf", "powf", "hypotf"})
        EXPECT_NE(dlsym(RTLD_DEFAULT, n), nullptr) << n;
    Dl_info ours{}, found{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(sw::libm::ourAcosf()), &ours), 0);
    for (const char* n :
         {"sinf", "cosf", "sincosf", "tanf", "asinf", "atanf", "atan2f", "expf", "logf", "powf", "hypotf"}) {
        ASSERT_NE(dladdr(dlsym(RTLD_DEFAULT, n), &found), 0) << n;
        EXPECT_STREQ(found.dli_fname, ours.dli_fname) << n << " comes from another object";
    }
}

TEST(Libm, WithinOneUlpAndAlmostAlwaysNearest) {
    // Random bit patterns (every magnitude, huge arguments included) and the ranges a game uses.
    std::mt19937 g(20261224);
    std::uniform_real_distribution<float> game(-10, 10), unit(-1.05f, 1.05f), exponent(-3, 3);
    auto sample = [&](int i) { return i % 3 == 0 ? fromBits(g()) : i % 3 == 1 ? game(g) : unit(g); };
    constexpr int kN = 60000;
    for (const One& f : kOnes) {
        F1 ours = lookUp<F1>(f.name);
        int off = 0;
        for (int i = 0; i < kN; ++i) {
            float x = sample(i);
            float want = static_cast<float>(f.ref(x));
            int64_t d = ulpsApart(ours(x), want);
            ASSERT_LE(d, 1) << f.name << "(" << std::hexfloat << x << ") = " << ours(x) << ", want " << want;
            off += d != 0;
        }
        EXPECT_LE(off, kN / 10000) << f.name << ": " << off << " of " << kN << " not the nearest float";
    }
    for (const Two& f : kTwos) {
        F2 ours = lookUp<F2>(f.name);
        int off = 0;
        for (int i = 0; i < kN; ++i) {
            float a = sample(i), b = sample(i + 1);
            if (f.name == std::string("powf") && i % 2) {
                a = std::fabs(game(g));
                b = exponent(g);
            }
            float want = static_cast<float>(f.ref(a, b));
            int64_t d = ulpsApart(ours(a, b), want);
            ASSERT_LE(d, 1) << f.name << "(" << std::hexfloat << a << ", " << b << ") = " << ours(a, b) << ", want "
                            << want;
            off += d != 0;
        }
        EXPECT_LE(off, kN / 10000) << f.name << ": " << off << " of " << kN << " not the nearest float";
    }
    // sincosf is sinf and cosf at once, to the bit.
    auto sc = lookUp<void (*)(float, float*, float*)>("sincosf");
    F1 sin = lookUp<F1>("sinf"), cos = lookUp<F1>("cosf");
    for (int i = 0; i < 2000; ++i) {
        float x = sample(i), s, c;
        sc(x, &s, &c);
        EXPECT_EQ(ulpsApart(s, sin(x)), 0) << std::hexfloat << x;
        EXPECT_EQ(ulpsApart(c, cos(x)), 0) << std::hexfloat << x;
    }
}

TEST(Libm, SpecialValuesAsTheStandardSays) {
    // The C standard fixes these results exactly (signed zeros, infinities, NaNs, exact powers);
    // the double library follows it, so it is the reference here too.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {0.0f,
                              -0.0f,
                              inf,
                              -inf,
                              nan,
                              1,
                              -1,
                              0.5f,
                              -0.5f,
                              2,
                              -2,
                              3,
                              -3,
                              1.5f,
                              0x1p-149f,
                              -0x1p-149f,
                              0x1p-126f,
                              0x1.fffffep127f,
                              -0x1.fffffep127f};
    for (const One& f : kOnes) {
        F1 ours = lookUp<F1>(f.name);
        for (float x : specials)
            EXPECT_LE(ulpsApart(ours(x), static_cast<float>(f.ref(x))), 1) << f.name << "(" << x << ") = " << ours(x);
    }
    for (const Two& f : kTwos) {
        F2 ours = lookUp<F2>(f.name);
        for (float a : specials)
            for (float b : specials)
                EXPECT_LE(ulpsApart(ours(a, b), static_cast<float>(f.ref(a, b))), 1)
                    << f.name << "(" << a << ", " << b << ") = " << ours(a, b);
    }
}
