/*
 * Drives a wavetable oscillator one sample at a time and checks both its output and the state left
 * behind. Most tests replace the sine with the ramp 0 to 7, so an output value tells which entry
 * was read. Settings are made first, then each process() call reads the table, advances the phase
 * and moves any running ramps.
 */
#include "audio/Wavetable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/log_capture.h"
#include "audio/waveforms.h"

using namespace ostrel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

TEST(Wavetable, InvalidRatesBecome48000WithAWarning) {
    // NaN needs its own case because it compares false with everything, so a plain rate <= 0 test
    // would let it through.
    for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        LogCapture log;
        Wavetable w(1024, rate);
        EXPECT_EQ(w.sample_rate, 48000.0f);
        EXPECT_THAT(log.warnings(),
                    ElementsAre("'validate_sample_rate' :: sample_rate <= 0 is invalid; clamping to 48000."));
    }
    LogCapture log;
    Wavetable w(1024, 44100.0f);
    EXPECT_THAT(log.warnings(), IsEmpty());
    // The increment is in table entries per sample, here about 5.11 for the initial 220 Hz.
    EXPECT_EQ(w.phase_increment, 1024.0f / 44100.0f * 220.0f);
    EXPECT_EQ(w.amplitude, 0.75f);
    EXPECT_EQ(w.table[256], std::sin(0.25f * 6.2831855f));
}

TEST(Wavetable, FrequencyIsAMagnitudeAndRecomputedOnlyOnChange) {
    // With 1000 entries at 1000 Hz the increment equals the frequency.
    Wavetable w(1000, 1000.0f);
    w.set_frequency(-5.0f);
    EXPECT_EQ(w.frequency, 5.0f);
    EXPECT_EQ(w.phase_increment, 5.0f);
    w.phase_increment = 7.0f;  // marks whether the same frequency recomputes it
    w.set_frequency(5.0f);
    EXPECT_EQ(w.phase_increment, 7.0f);
}

TEST(Wavetable, JitterFreePhaseAdvancesExactlyAndStaysInRange) {
    Wavetable w(8, 8.0f);
    for (int i = 0; i < 8; ++i) w.table[i] = static_cast<float>(i);
    w.set_amplitude(1.0f);
    w.set_frequency(3.0f);  // three entries a sample
    const uint32_t before = dsp_random_state.load();
    std::vector<float> out;
    for (int i = 0; i < 5; ++i) out.push_back(w.process());
    // The phase runs 0, 3, 6, then 9 wraps to 1, then 4.
    EXPECT_THAT(out, ElementsAre(0.0f, 3.0f, 6.0f, 1.0f, 4.0f));
    EXPECT_NE(dsp_random_state.load(), before);  // stepped even without jitter

    // One hertz is one entry per sample here, so these steps pass the 8-entry table many times
    // over and a single subtraction could not bring the phase back.
    for (float f : {1000.0f, 1e9f, -1e9f, 1e30f}) {
        w.set_frequency(f);
        w.jitter = 0.5f;
        for (int i = 0; i < 100; ++i) {
            w.process();
            // ASSERT stops before the next process() call could read the table with a bad phase.
            ASSERT_GE(w.phase, 0.0f) << f;
            ASSERT_LT(w.phase, 8.0f) << f;
        }
    }
    EXPECT_NE(dsp_random_state.load(), before);  // one draw per sample with jitter
    // A NaN frequency must not reach the table index.
    w.set_frequency(std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < 3; ++i) w.process();
    EXPECT_EQ(w.phase, 0.0f);
}

TEST(Wavetable, InterpolationOffsetsAndDc) {
    struct Case {
        uint8_t interpolation;
        // The offset is a fraction of the table, not a count of entries: 0.25 of 8 is 2, so 7.5
        // becomes 9.5, wraps to 1.5 and reads entry 1.
        float phase, phase_offset, expected;
    } cases[] = {
        {Wavetable::INTERPOLATE_NONE, 2.5f, 0.0f, 2.0f},
        {Wavetable::INTERPOLATE_NONE, 7.5f, 0.25f, 1.0f},  // wraps past the end
        {Wavetable::INTERPOLATE_LINEAR, 2.5f, 0.0f, 2.5f},
        {Wavetable::INTERPOLATE_LINEAR, 7.5f, 0.0f, 3.5f},  // between the last and the first entry
        {Wavetable::INTERPOLATE_CUBIC, 2.5f, 0.0f, 2.5f},   // exact on a straight line
        {Wavetable::INTERPOLATE_CUBIC, 3.0f, 0.0f, 3.0f},
    };
    for (const Case& c : cases) {
        Wavetable w(8, 48000.0f);
        for (int i = 0; i < 8; ++i) w.table[i] = static_cast<float>(i);
        w.set_amplitude(2.0f);
        w.dc_offset = 0.5f;
        w.interpolation = c.interpolation;
        w.phase = c.phase;
        w.phase_offset = c.phase_offset;
        // Amplitude scales the entry before the DC offset is added: 3.5 gives 3.5 * 2 + 0.5 = 7.5.
        EXPECT_FLOAT_EQ(w.process(), c.expected * 2.0f + 0.5f) << int(c.interpolation) << " " << c.phase;
        EXPECT_EQ(w.output, c.expected * 2.0f + 0.5f);
    }
}

TEST(Wavetable, RampsEndOnTheirTargets) {
    Wavetable w(1024, 48000.0f);
    w.ramp_amplitude(0.0f, 4);
    w.ramp_frequency(440.0f, 3);
    std::vector<float> amplitudes, frequencies;
    for (int i = 0; i < 5; ++i) {
        w.process();
        amplitudes.push_back(w.amplitude);
        frequencies.push_back(w.frequency);
    }
    // Each step is (0 - 0.75) / 4 = -0.1875, and the first call already applies one.
    EXPECT_FLOAT_EQ(amplitudes[0], 0.5625f);
    EXPECT_EQ(amplitudes[3], 0.0f);
    EXPECT_EQ(amplitudes[4], 0.0f);
    // A third of 220 is not exact in float, so hitting 440 exactly means the last step lands on
    // the target itself, not on a rounded sum.
    EXPECT_EQ(frequencies[2], 440.0f);
    EXPECT_EQ(w.phase_increment, 1024.0f / 48000.0f * 440.0f);
    w.ramp_amplitude(1.0f, 100);
    w.set_amplitude(0.25f);  // cancels the ramp
    w.process();
    EXPECT_EQ(w.amplitude, 0.25f);
}

}  // namespace
