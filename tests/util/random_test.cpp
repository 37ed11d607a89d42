/*
 * Holds the random functions to exact results by writing their global state and comparing what
 * comes back. A test picks a generator through random_mode and sets its state variable before it
 * draws. The LCG and xorshift modes share random_state, and normal values use it too, along with
 * one cached partner, so both must be set before normals are compared.
 */
#include "util/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ostrel;

namespace {
// 2^-24 turns the low 24 bits of a draw into a float in [0, 1). Such integers fit a float exactly,
// so exact comparison works: state 1013904223 is 0x3c6ef35f, whose low 24 bits are 7271263.
constexpr float unit_24 = 1.0f / 16777216.0f;

struct ModeGuard {
    // Initialized before the constructor body runs, so it holds the mode from before the change.
    int32_t saved = random_mode;
    explicit ModeGuard(int32_t mode) { random_mode = mode; }
    ~ModeGuard() { random_mode = saved; }
};
}  // namespace

TEST(Random, FirstValuesOfEachGenerator) {
    {
        ModeGuard mode(RANDOM_LCG);
        random_state = 0;
        EXPECT_EQ(random(1.0f), 7271263 * unit_24);
        EXPECT_EQ(random_state, 1013904223u);
    }
    {
        ModeGuard mode(RANDOM_XORSHIFT32);
        random_state = 1;
        EXPECT_EQ(random(1.0f), 270369 * unit_24);
        EXPECT_EQ(random_state, 270369u);
    }
    {
        ModeGuard mode(RANDOM_ADDMIX);
        addmix_state = 0xa5a5a5a5a5a5a5a5ULL;
        EXPECT_EQ(random(1.0f), 4971534 * unit_24);
    }
    {
        ModeGuard mode(999);  // unknown modes fall back to the LCG
        random_state = 0;
        EXPECT_EQ(random(2.0f), 2.0f * (7271263 * unit_24));
    }
}

TEST(Random, Pcg32SharesOneStateWithItsMode) {
    pcg32_state = 0x853c49e6748fea9bULL;
    EXPECT_EQ(pcg32_next_u32(), 355248013u);
    EXPECT_EQ(pcg32_state, 0xedf1dbfe72e62240ULL);

    pcg32_state = 0x853c49e6748fea9bULL;
    {
        ModeGuard mode(RANDOM_PCG32);
        EXPECT_EQ(random(1.0f), (355248013u & 0xffffffu) * unit_24);
    }
    // Rewinding to this state makes both functions draw the same step.
    const uint64_t state = pcg32_state;
    const uint32_t next = pcg32_next_u32();
    pcg32_state = state;
    EXPECT_EQ(pcg32_next_float(), (next & 0xffffffu) * unit_24);
}

TEST(Random, RangesAndSeeding) {
    ModeGuard mode(RANDOM_LCG);
    EXPECT_EQ(random(5.0f, 5.0f), 5.0f);
    for (int i = 0; i < 1000; ++i) {
        // Reversed bounds mirror the interval: 10 can come up, 0 cannot.
        const float v = random(10.0f, 0.0f);
        EXPECT_GT(v, 0.0f);
        EXPECT_LE(v, 10.0f);
    }
    std::vector<float> first, second;
    randomSeed(42);
    for (int i = 0; i < 5; ++i) first.push_back(random(1.0f));
    randomSeed(42);
    for (int i = 0; i < 5; ++i) second.push_back(random(1.0f));
    EXPECT_EQ(first, second);
    randomSeed(-1);
    EXPECT_EQ(random_state, 0xffffffffu);
}

TEST(Random, NormalValuesComeInPairs) {
    ModeGuard mode(RANDOM_XORSHIFT32);  // ignored: normals always use the LCG
    // A leftover partner would be returned without advancing random_state.
    random_normal_cached = false;
    random_state = 0;
    const float a = randomNormal();
    const uint32_t after_pair = random_state;
    const float b = randomNormal();
    EXPECT_EQ(random_state, after_pair);  // the partner came from the cache

    // Repeat the polar method by hand from state 0.
    uint32_t s = 0;
    float x, y, q;
    // Each try takes two LCG steps; q == 0 is rejected because the logarithm and the division need
    // a positive q.
    do {
        s = s * 1664525u + 1013904223u;
        x = 2.0f * static_cast<float>(s & 0xffffffu) * unit_24 - 1.0f;
        s = s * 1664525u + 1013904223u;
        y = 2.0f * static_cast<float>(s & 0xffffffu) * unit_24 - 1.0f;
        q = x * x + y * y;
    } while (q >= 1.0f || q == 0.0f);
    const float f = std::sqrt(-2.0f * std::log(q) / q);
    EXPECT_EQ(after_pair, s);
    EXPECT_EQ(a, x * f);
    EXPECT_EQ(b, y * f);

    // The cache survives reseeding.
    randomNormal();
    // The call before this one began a new pair, so its partner is still waiting and the next call
    // leaves the seed untouched.
    randomSeed(7);
    EXPECT_TRUE(random_normal_cached);
    randomNormal();
    EXPECT_EQ(random_state, 7u);

    // Mean and deviation of many values.
    random_normal_cached = false;
    double sum = 0, squares = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double v = randomNormal();
        sum += v;
        squares += v * v;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_NEAR(std::sqrt(squares / n), 1.0, 0.05);
}
