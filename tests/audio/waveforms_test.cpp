/*
 * Checks the table fills and the shared random generator against values worked out independently.
 * Local helpers rebuild the sine and the generator step, so results can be compared exactly, bit
 * for bit where the formula is known. The fill tests cover plain shapes, the sine fallback, pulse
 * widths and additive shapes. The generator test depends on order: it reads the process-wide start
 * state first and only then overwrites it.
 */
#include "audio/waveforms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "support/log_capture.h"

using namespace ostrel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const char* const sine_warning = "'fill' :: waveform not supported with harmonics parameter, defaulting to sine wave";

// Dividing by n, not n - 1, keeps the last entry from repeating the first when the table loops.
// The arithmetic stays in float because the tables are compared for exact equality.
std::vector<float> sine(uint32_t n) {
    std::vector<float> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = std::sin(static_cast<float>(i) / static_cast<float>(n) * 6.2831855f);
    return v;
}

// Zero is replaced by 1 because shifts and xors of zero give zero, and the sequence would never
// leave it.
uint32_t xorshift(uint32_t s) {
    if (s == 0) s = 1;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

TEST(Fill, ShapesWithoutParameter) {
    std::vector<float> t(8);
    waveform::fill(t.data(), 8, waveform::TRIANGLE);
    EXPECT_THAT(t, ElementsAre(0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f));
    waveform::fill(t.data(), 8, waveform::SQUARE);
    EXPECT_THAT(t, ElementsAre(1, 1, 1, 1, -1, -1, -1, -1));
    std::vector<float> saw(5);
    // The sawtooth reaches both ends, so its step is 2 / (5 - 1) = 0.5, unlike the triangle, which
    // stops one entry short of its repeat. Parameter 1 turns it into a falling ramp and 0 keeps it
    // rising.
    waveform::fill(saw.data(), 5, waveform::SAWTOOTH);
    EXPECT_THAT(saw, ElementsAre(-1.0f, -0.5f, 0.0f, 0.5f, 1.0f));
    waveform::fill(saw.data(), 5, waveform::SAWTOOTH, 1);
    EXPECT_THAT(saw, ElementsAre(1.0f, 0.5f, 0.0f, -0.5f, -1.0f));
    waveform::fill(saw.data(), 5, waveform::SAWTOOTH, 0);
    EXPECT_EQ(saw.front(), -1.0f);
    std::vector<float> s(64);
    waveform::fill(s.data(), 64, waveform::SINE);
    EXPECT_EQ(s, sine(64));
}

TEST(Fill, UnsupportedCombinationsWarnOnceAndWriteASine) {
    struct Case {
        uint8_t code;
        bool with_parameter;
    } cases[] = {{waveform::PULSE, false},
                 {waveform::SQUARE_HARMONICS, false},
                 {99, false},
                 {waveform::SINE, true},
                 {waveform::TRIANGLE, true},
                 {waveform::SQUARE, true},
                 {waveform::NOISE, true},
                 {200, true}};
    for (const Case& c : cases) {
        LogCapture log;
        // 5.0 lies outside the range of a sine, so an entry the fallback skipped would show.
        std::vector<float> t(32, 5.0f);
        if (c.with_parameter) {
            waveform::fill(t.data(), 32, c.code, 3);
        } else {
            waveform::fill(t.data(), 32, c.code);
        }
        EXPECT_THAT(log.warnings(), ElementsAre(sine_warning)) << int(c.code);
        EXPECT_EQ(t, sine(32)) << int(c.code);
    }
}

// Duty is a percentage of the table: 25 of 1024 entries gives 256 ones. The huge negative duty
// would overflow a 32-bit int if it were multiplied by the table size before being clamped.
TEST(Fill, PulseDutyIsClampedToTheTable) {
    struct Case {
        int duty;
        uint32_t ones;
    } cases[] = {{25, 256}, {50, 512}, {0, 0}, {100, 1024}, {250, 1024}, {-10, 0}, {-2147483647, 0}};
    for (const Case& c : cases) {
        std::vector<float> t(1024);
        waveform::fill(t.data(), 1024, waveform::PULSE, c.duty);
        const auto ones = static_cast<uint32_t>(std::count(t.begin(), t.end(), 1.0f));
        EXPECT_EQ(ones, c.ones) << c.duty;
        EXPECT_EQ(std::count(t.begin(), t.end(), -1.0f), 1024 - static_cast<long>(c.ones)) << c.duty;
        // The counts alone would accept scattered ones; this requires them all to come before the
        // first -1.
        EXPECT_TRUE(std::is_partitioned(t.begin(), t.end(), [](float v) { return v == 1.0f; }));
    }
}

TEST(Fill, AdditiveFillsPeakAtExactlyOne) {
    using Additive = void (*)(float*, int, int);
    for (Additive f : {&fill_triangle_harmonics, &fill_square_harmonics, &fill_sawtooth_harmonics}) {
        for (int harmonics : {1, 2, 7, 40}) {
            std::vector<float> t(1024);
            f(t.data(), 1024, harmonics);
            float peak = 0.0f;
            for (float v : t) peak = std::max(peak, std::fabs(v));
            // Exact equality holds only if the sum is scaled by its own measured peak, since the
            // raw peak varies with the number of harmonics.
            EXPECT_EQ(peak, 1.0f) << harmonics;
        }
    }
    // The triangle starts at its maximum; the square and sawtooth are sines with one harmonic.
    std::vector<float> tri(1024), sq(1024), saw(1024);
    waveform::fill(tri.data(), 1024, waveform::TRIANGLE_HARMONICS, 9);
    EXPECT_EQ(tri[0], 1.0f);
    waveform::fill(sq.data(), 1024, waveform::SQUARE_HARMONICS, 1);
    waveform::fill(saw.data(), 1024, waveform::SAWTOOTH_HARMONICS, 1);
    EXPECT_EQ(sq, saw);
    EXPECT_NEAR(sq[256], 1.0f, 1e-6f);
    // The additive sawtooth falls over the period.
    waveform::fill(saw.data(), 1024, waveform::SAWTOOTH_HARMONICS, 30);
    EXPECT_GT(saw[10], 0.5f);
    EXPECT_LT(saw[1014], -0.5f);
    // With no harmonics the peak is zero, and dividing by it would give NaN. The table has to
    // become silent instead, with the old 2.0 overwritten.
    for (int none : {0, -3}) {
        std::vector<float> z(16, 2.0f);
        fill_square_harmonics(z.data(), 16, none);
        EXPECT_EQ(z, std::vector<float>(16, 0.0f));
    }
}

// Kept in one test: the state is process-wide, and this checks its start value.
TEST(DspRandom, StartsFromTwentyThreeAndIsSharedSafely) {
    // The state is stepped before it is used, so the first draw is xorshift(23) = 6218454, not 23.
    // The factor below is 2^-32, which maps that draw to about -0.9971.
    uint32_t expected = xorshift(23);
    std::vector<float> noise(4);
    waveform::fill(noise.data(), 4, waveform::NOISE);
    for (float v : noise) {
        EXPECT_EQ(v, static_cast<float>(expected) * 2.3283064365386963e-10f * 2.0f - 1.0f);
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
        expected = xorshift(expected);
    }
    EXPECT_EQ(dsp_random_state.load(), xorshift(xorshift(xorshift(xorshift(23)))));

    dsp_random_state = 0;  // never kept: stepped as 1
    dsp_random();
    // xorshift(1) is 270369; a state stepped as plain zero would still be 0.
    EXPECT_EQ(dsp_random_state.load(), xorshift(1));

    // Two threads stepping at once take every step of the one sequence exactly once.
    dsp_random_state = 23;
    auto steps = [] {
        for (int i = 0; i < 50000; ++i) dsp_random();
    };
    // Each step depends only on the state before it, so the interleaving does not matter. A
    // separate load and store could lose steps and leave the state short of 100000.
    std::thread a(steps), b(steps);
    a.join();
    b.join();
    uint32_t s = 23;
    for (int i = 0; i < 100000; ++i) s = xorshift(s);
    EXPECT_EQ(dsp_random_state.load(), s);

    // A skip lands where as many steps would, from any state (0 stepped as 1).
    for (const uint32_t start : {23u, 0u, 0xdeadbeefu, 0x80000001u}) {
        // A skip of 0 has to leave the state as it is, even a state of 0, which turns into 1 only
        // when a step is taken.
        for (const uint32_t n : {0u, 1u, 2u, 3u, 64u, 1000u, 123457u}) {
            uint32_t stepped = start;
            for (uint32_t i = 0; i < n; ++i) stepped = xorshift(stepped == 0 ? 1 : stepped);
            dsp_random_state = start;
            dsp_random_skip(n);
            EXPECT_EQ(dsp_random_state.load(), stepped) << start << " skipping " << n;
        }
    }
}

}  // namespace
