/*
 * Checks pitch arithmetic against frequencies rounded to a hundredth of a hertz, and the lookup
 * tables and start values next to it. The pitch tests build a settings object by scale name and
 * run it through tables of cases, with 440 Hz as the tuning unless a test changes it. Lookups are
 * exact and give -1 for an unknown name.
 */
#include "app/shell/scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/model/BeatDivision.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TransportState.h"

namespace {

// The scale name has to match the table exactly: an unknown one is stored as -1 without any check
// here.
TarnwickGlobalSettings settings_with(const char* scale, int root = 0, float tune = 440.0f) {
    TarnwickGlobalSettings s;
    s.scale = scale_index(scale);
    s.root = root;
    s.tune = tune;
    return s;
}

TEST(Scales, TablesAndLookups) {
    EXPECT_EQ(scale_table().size(), 19u);
    EXPECT_EQ(scale_index("MAJOR_CHORD_7"), 17);
    EXPECT_EQ(scale_index("CHROMATIC"), 0);
    EXPECT_EQ(scale_index("MINOR_CHORD_7"), 18);
    EXPECT_EQ(scale_index("major"), -1);
    EXPECT_EQ(scale_index(""), -1);
    EXPECT_EQ(root_names().size(), 12u);
    EXPECT_EQ(root_index("C"), 0);
    EXPECT_EQ(root_index("A#"), 10);
    EXPECT_EQ(root_index("Db"), -1);
    // Semitones above the root. The edge test below picks this scale by its number, 3.
    EXPECT_EQ(scale_table()[3].intervals, (std::vector<uint8_t>{0, 2, 4, 5, 7, 9, 11}));
}

TEST(Scales, DegreeFrequencies) {
    struct Case {
        const char* scale;
        int root;
        uint32_t base;
        int degree;
        float hz;
    };
    // Degrees count scale notes from base plus root and carry into octaves, downwards too. In
    // MAJOR from 60, degree 7 is 60 + 12 = 72, and degree -8 is two octaves down plus the last
    // interval, 60 - 24 + 11 = 47, or 123.47 Hz.
    const Case cases[] = {
        {"MAJOR", 0, 60, 0, 261.63f},  {"MAJOR", 0, 60, 7, 523.25f},        {"MAJOR", 0, 60, -1, 246.94f},
        {"MAJOR", 0, 60, -8, 123.47f}, {"MAJOR", 9, 60, 0, 440.0f},         {"OCTAVE", 0, 60, 2, 1046.50f},
        {"FIFTH", 0, 60, 3, 783.99f},  {"MAJOR_CHORD_7", 0, 24, 3, 61.74f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(settings_with(c.scale, c.root).scale_degree_frequency(c.base, c.degree), c.hz, 0.01f)
            << c.scale << " " << c.degree;
}

TEST(Scales, StepFrequencyMovesOneScaleNote) {
    struct Case {
        const char* scale;
        float from;
        int steps;
        float hz;
    };
    // The sign of steps counts, not its size: +5 lands on the same B as +1. 261.63 lies just above
    // the exact C and still steps down to B, so a rounded pitch has to count as its note.
    const Case cases[] = {
        {"MAJOR", 440.0f, +1, 493.88f},     {"MAJOR", 440.0f, -1, 392.00f},  {"MAJOR", 441.0f, +1, 493.88f},
        {"MAJOR", 440.0f, +5, 493.88f},     {"OCTAVE", 440.0f, +1, 523.25f}, {"OCTAVE", 523.25f, +1, 1046.50f},
        {"CHROMATIC", 440.0f, +1, 466.16f}, {"MAJOR", 440.0f, 0, 440.0f},    {"MAJOR", 261.63f, -1, 246.94f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(settings_with(c.scale).step_frequency(c.from, c.steps), c.hz, 0.01f)
            << c.scale << " " << c.from << " " << c.steps;
}

TEST(Scales, StepFrequencyEdges) {
    TarnwickGlobalSettings major = settings_with("MAJOR");
    float low = major.step_frequency(0.0f, +1);
    EXPECT_GT(low, 0.0f);
    EXPECT_LT(low, 1e-20f);
    // A comparison with NaN is false, so this also rules out NaN for a negative pitch.
    EXPECT_EQ(major.step_frequency(-5.0f, -1) < 1e-20f, true);
    EXPECT_TRUE(std::isinf(major.step_frequency(std::numeric_limits<float>::infinity(), +1)));
    EXPECT_TRUE(std::isnan(major.step_frequency(std::numeric_limits<float>::quiet_NaN(), +1)));
    TarnwickGlobalSettings broken;
    broken.scale = 99;  // fields store what they are given; stepping then leaves pitch alone
    EXPECT_EQ(broken.step_frequency(440.0f, 1), 440.0f);
    // Without a valid scale the degree is ignored and base note 69 itself comes back.
    EXPECT_NEAR(broken.scale_degree_frequency(69, 5), 440.0f, 1e-3f);
    broken.scale = 3;
    broken.tune = 0.0f;
    EXPECT_EQ(broken.step_frequency(440.0f, 1), 440.0f);
}

TEST(Scales, RootShiftsTheGrid) {
    TarnwickGlobalSettings d_major = settings_with("MAJOR", 2);
    EXPECT_NEAR(d_major.step_frequency(440.0f, +1), 493.88f, 0.01f);   // A to B
    // This step tells the roots apart: with root C the note after B would be C, 523.25 Hz.
    EXPECT_NEAR(d_major.step_frequency(493.88f, +1), 554.37f, 0.01f);  // B to C#
}

TEST(BeatDivisions, Tables) {
    const auto& lengths = beat_lengths();
    // Fatal on a mismatch, as the lines below index up to 33.
    ASSERT_EQ(lengths.size(), 34u);
    EXPECT_EQ(lengths[0].label, "-64");
    EXPECT_EQ(lengths[0].beats, -64.0);
    EXPECT_EQ(lengths[16].label, "-1/16");
    EXPECT_EQ(lengths[17].label, "1/16");
    EXPECT_EQ(lengths[23].label, "1");
    EXPECT_EQ(lengths[33].beats, 64.0);
    EXPECT_DOUBLE_EQ(lengths[19].beats, 1.0 / 6.0);
    const auto& sync = sync_divisions();
    ASSERT_EQ(sync.size(), 7u);
    EXPECT_EQ(sync[4].label, "1");
    EXPECT_EQ(sync[6].beats, 4.0);
}

TEST(TransportState, StartsAtTheOrigin) {
    TransportState state;
    EXPECT_EQ(state.reset_count, 0);
    EXPECT_EQ(state.beat, 0.0);
    EXPECT_EQ(state.previous_beat, -1.0);
    EXPECT_EQ(state.anchor_samples, 0u);
    EXPECT_EQ(&transport_state(), &transport_state());
}

}  // namespace
