/*
 * These tests check noise() in one, two and three dimensions and the octave sums of
 * simplex_fractal(), which are built from simplex_noise(). They cover known values, the period of
 * 256 lattice cells, the range, and the behaviour for huge or infinite input. The functions are
 * called with plain numbers and the tests keep no state between them.
 */
#include "util/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ostrel;

TEST(Noise, ZeroAtTheOriginAndPeriodic) {
    EXPECT_EQ(noise(0.0f), 0.0f);
    EXPECT_EQ(noise(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(noise(0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(noise(256.5f), noise(0.5f));
    EXPECT_EQ(noise(-255.5f), noise(0.5f));
    // Guards against a function that is zero everywhere, which would pass all the checks above.
    EXPECT_NE(noise(0.5f), 0.0f);
    // In two and three dimensions the lattice is skewed: the pattern repeats by 256 cells along
    // the lattice, which is not 256 units along an axis.
    const float g2 = 0.21132487f, g3 = 0.16666667f;
    EXPECT_NEAR(noise(-0.25f - 256 * g2, 0.5f + 256 - 256 * g2), noise(-0.25f, 0.5f), 2e-3f);
    EXPECT_NEAR(noise(1.25f + 256 - 256 * g3, 0.5f - 256 * g3, -2.75f - 256 * g3), noise(1.25f, 0.5f, -2.75f), 2e-3f);
}

TEST(Noise, OneDimensionByHand) {
    // x = 0.5: corners 0 and 1 with hashes perm[0] = 151 and perm[1] = 160.
    const float t4 = std::pow(1.0f - 0.25f, 4.0f);
    const float g0 = 1.0f + (151 & 7);  // neither hash has bit 8 set: no sign change
    const float g1 = 1.0f + (160 & 7);
    // The gradients are 1 + 7 = 8 and 1 + 0 = 1, and t4 is 0.75 to the fourth, 0.3164. The sum is
    // 0.3164 * (4 - 0.5) = 1.1074, and scaled by 0.395 it gives about 0.4374.
    EXPECT_NEAR(noise(0.5f), 0.395f * (t4 * g0 * 0.5f + t4 * g1 * -0.5f), 1e-6f);
}

TEST(Noise, StaysInRangeAndIsContinuous) {
    float lo = 0, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        const float x = i * 0.137f - 100.0f, y = i * 0.071f, z = i * -0.043f;
        for (const float v : {noise(x), noise(x, y), noise(x, y, z)}) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_NEAR(noise(x, y, z), noise(x + 1e-3f, y, z), 0.05f);
    }
    EXPECT_GE(lo, -1.05f);
    EXPECT_LE(hi, 1.05f);
    // The lower bounds on the spread keep a nearly flat function from passing the range check.
    EXPECT_LT(lo, -0.3f);
    EXPECT_GT(hi, 0.3f);
}

TEST(Noise, FarAndNonFiniteInputsAreSafe) {
    const float big = 1e30f, inf = std::numeric_limits<float>::infinity();
    // 3e9 does not fit a 32-bit signed integer, and converting such a float to one is undefined in
    // C++. A finite input must still give a finite result.
    for (const float v : {big, -big, 3e9f, -7.5e8f}) {
        EXPECT_TRUE(std::isfinite(noise(v))) << v;
        EXPECT_TRUE(std::isfinite(noise(v, -v))) << v;
        EXPECT_TRUE(std::isfinite(noise(v, -v, v))) << v;
    }
    // For infinite input just an infinite result is ruled out; NaN is accepted.
    EXPECT_FALSE(std::isinf(noise(inf)));
    EXPECT_FALSE(std::isinf(noise(inf, -inf)));
    EXPECT_FALSE(std::isinf(noise(-inf, 1.0f, inf)));
}

TEST(Noise, FractalSums) {
    const SimplexFractal one{1.0f, 1.0f, 2.0f, 0.5f};
    EXPECT_EQ(simplex_fractal(one, 1, 0.3f), simplex_noise(0.3f));
    EXPECT_EQ(simplex_fractal(one, 1, 0.3f, 0.7f), simplex_noise(0.3f, 0.7f));
    EXPECT_EQ(simplex_fractal(one, 1, 0.3f, 0.7f, 1.1f), simplex_noise(0.3f, 0.7f, 1.1f));

    const float two = simplex_fractal(SimplexFractal{0.5f, 2.0f, 3.0f, 0.25f}, 2, 0.3f, 0.7f);
    // The first octave has frequency 0.5 and amplitude 2, so 0.3 becomes 0.15. The second has 0.5
    // * 3 = 1.5 and 2 * 0.25 = 0.5, so 0.3 becomes 0.45. The sum is divided by the total
    // amplitude, 2.5.
    EXPECT_FLOAT_EQ(two, (2.0f * simplex_noise(0.15f, 0.35f) + 0.5f * simplex_noise(0.45f, 1.05f)) / 2.5f);

    // No amplitude at all: 0, not 0/0.
    EXPECT_EQ(simplex_fractal(one, 0, 0.3f), 0.0f);
    EXPECT_EQ(simplex_fractal(SimplexFractal{1.0f, 0.0f, 2.0f, 0.5f}, 4, 0.3f, 0.7f), 0.0f);
    // Amplitudes 1 and -1 cancel to a total of 0, which must not become a divisor.
    EXPECT_EQ(simplex_fractal(SimplexFractal{1.0f, 1.0f, 2.0f, -1.0f}, 2, 0.3f, 0.7f, 0.1f), 0.0f);
}
