// The seeded numbers are ours, not the standard library's: the browser build's library draws
// other values from the same distributions, and a saved seed must mean the same game there.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "platform/engine/uniform.h"

using namespace sw;

TEST(Uniform, FixedBySeedOnEveryLibrary) {
    // Values of this very formula for seed 42; the same on libstdc++, libc++ and under node.
    std::mt19937_64 g(42);
    EXPECT_FLOAT_EQ(uniformFloat(g, -2.0f, 3.0f), 1.77577806f);
    EXPECT_FLOAT_EQ(uniformFloat(g, -2.0f, 3.0f), 1.19515705f);
    EXPECT_FLOAT_EQ(uniformFloat(g, -2.0f, 3.0f), 1.76072645f);
    EXPECT_EQ(uniformInt(g, -7, 1000), 956);
    EXPECT_EQ(uniformInt(g, -7, 1000), 839);
    EXPECT_EQ(uniformInt(g, -7, 1000), 253);
}

TEST(Uniform, Bounds) {
    std::mt19937_64 g(7);
    for (int i = 0; i < 2000; ++i) {
        float f = uniformFloat(g, 0.25f, 0.5f);
        EXPECT_TRUE(f >= 0.25f && f <= 0.5f) << f;
        int n = uniformInt(g, -3, 4);
        EXPECT_TRUE(n >= -3 && n < 4) << n;
        int wide = uniformInt(g, INT_MIN, INT_MAX);  // a span wider than int itself
        EXPECT_LT(wide, INT_MAX);
    }
    for (auto [lo, hi] : {std::pair{5, 5}, std::pair{5, 2}, std::pair{0, 1}}) EXPECT_EQ(uniformInt(g, lo, hi), lo);
    // Every value of a small range turns up: the rejection keeps none out.
    int seen[4] = {};
    for (int i = 0; i < 400; ++i) ++seen[uniformInt(g, 0, 4)];
    for (int c : seen) EXPECT_GT(c, 60);
}
