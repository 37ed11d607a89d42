#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/SamplerT.h"

using namespace ostrel;
using ::testing::ElementsAreArray;

namespace {

struct CountingListener : SamplerListener {
    int count = 0;
    void playback_finished() override { ++count; }
};

// Loops the voice from `start` to `end`, with a seam of `crossfade` frames.
void loop_over(SamplerT<float>& v, int start, int end, int crossfade = 0) {
    v.loop = true;
    v.loop_start = start;
    v.loop_end = end;
    v.crossfade = crossfade;
}

// Frame k holds the value k, so every output names the frame it came from.
struct Ramp {
    std::vector<float> frames;
    SamplerT<float> voice;
    CountingListener listener;

    explicit Ramp(int length) : frames(ramp(length)), voice(frames.data(), length, 48000.0f) {
        voice.listeners.push_back(&listener);
        voice.playing = true;
    }
    static std::vector<float> ramp(int length) {
        std::vector<float> v(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i);
        return v;
    }
    std::vector<float> run(int samples) {
        std::vector<float> out;
        for (int i = 0; i < samples; ++i) out.push_back(voice.process());
        return out;
    }
};

TEST(SamplerPlayback, EmptyOrIdleVoiceReportsOnce) {
    SamplerT<float> empty(nullptr, 0, 48000.0f);
    CountingListener l;
    empty.listeners.push_back(&l);
    empty.playing = true;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(empty.process(), 0.0f);
    EXPECT_EQ(l.count, 1);
    EXPECT_TRUE(empty.finished);

    Ramp never_started(4);
    never_started.voice.playing = false;
    never_started.run(3);
    EXPECT_EQ(never_started.listener.count, 1);
}

TEST(SamplerPlayback, ForwardSectionPlaysEachFrameThenStopsOnce) {
    Ramp r(20);
    r.voice.end = 9;
    std::vector<float> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0};
    EXPECT_THAT(r.run(12), ElementsAreArray(expected));
    EXPECT_FALSE(r.voice.playing);
    EXPECT_EQ(r.listener.count, 1);

    // A restart clears the report, so the next stop is reported again.
    r.voice.position = 8;
    r.voice.playing = true;
    EXPECT_THAT(r.run(4), ElementsAreArray({8.0f, 9.0f, 0.0f, 0.0f}));
    EXPECT_EQ(r.listener.count, 2);
}

TEST(SamplerPlayback, HalfStepRepeatsOrInterpolates) {
    struct Case {
        int interpolation;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {0, {0, 0, 1, 1, 2, 2, 3, 3}},
        {1, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f}},
        // Catmull-Rom reproduces a straight line between interior frames.
        {2, {0, 0.4375f, 1, 1.5f, 2, 2.5f, 3, 3.5f}},
    };
    for (const Case& c : cases) {
        Ramp r(10);
        r.voice.step = 0.5;
        r.voice.interpolation = c.interpolation;
        std::vector<float> out = r.run(8);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-5f) << "interpolation " << c.interpolation << " sample " << i;
    }
}

TEST(SamplerPlayback, BackwardStopsAfterStart) {
    Ramp r(10);
    r.voice.start = 3;
    r.voice.end = 6;
    r.voice.forward = false;
    r.voice.position = 6;
    EXPECT_THAT(r.run(6), ElementsAreArray({6.0f, 5.0f, 4.0f, 3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(r.listener.count, 1);
}

TEST(SamplerPlayback, ValidLoopNeverStopsAndWraps) {
    Ramp r(10);
    loop_over(r.voice, 2, 5);
    EXPECT_THAT(r.run(10), ElementsAreArray({0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 2.0f, 3.0f, 4.0f, 5.0f}));
    EXPECT_TRUE(r.voice.playing);
    EXPECT_EQ(r.listener.count, 0);

    // Step 3 from loop_end - 1: 4 -> 7, which wraps to loop_start + 1.
    r.voice.position = 4;
    r.voice.step = 3;
    EXPECT_THAT(r.run(2), ElementsAreArray({4.0f, 3.0f}));

    // Backwards the wrap goes from loop_start to loop_end.
    Ramp back(10);
    loop_over(back.voice, 2, 5);
    back.voice.forward = false;
    back.voice.position = 3;
    EXPECT_THAT(back.run(4), ElementsAreArray({3.0f, 2.0f, 5.0f, 4.0f}));
}

TEST(SamplerPlayback, InvertedLoopIsNotALoop) {
    Ramp r(6);
    loop_over(r.voice, 4, 2);
    EXPECT_THAT(r.run(8), ElementsAreArray({0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 0.0f}));
    EXPECT_EQ(r.listener.count, 1);
}

TEST(SamplerPlayback, SeamMixesWithTheFramesBeforeTheLoop) {
    for (bool equal_power : {true, false}) {
        // Seam of 5 frames at 11..15, partners 1..5 (one loop length of 10 earlier).
        std::vector<float> frames(16, 1.0f);
        for (int k = 1; k <= 5; ++k) frames[static_cast<size_t>(k)] = -1.0f;
        SamplerT<float> v(frames.data(), 16, 48000.0f);
        loop_over(v, 6, 15, 5);
        v.equal_power = equal_power;
        v.playing = true;
        v.position = 13;  // the seam's midpoint, t = 0.5
        const float a = equal_power ? std::cos(0.25f * 3.14159265f) : 0.5f;
        EXPECT_NEAR(v.process(), a * 1.0f + a * -1.0f, 1e-6f);
        v.position = 15;  // at loop_end only the partner sounds
        EXPECT_NEAR(v.process(), -1.0f, 1e-6f);
        v.position = 10;  // before the seam
        EXPECT_EQ(v.process(), 1.0f);
    }

    // The mix weights themselves: 0.707 each for equal power, 0.5 for linear.
    std::vector<float> only_partner(16, 0.0f);
    only_partner[3] = 1.0f;
    SamplerT<float> v(only_partner.data(), 16, 48000.0f);
    loop_over(v, 6, 15, 5);
    v.playing = true;
    v.position = 13;
    EXPECT_NEAR(v.process(), 0.7071f, 1e-4f);
    v.equal_power = false;
    v.position = 13;
    EXPECT_NEAR(v.process(), 0.5f, 1e-6f);
}

TEST(SamplerPlayback, CrossfadeNeverReachesBeforeTheSection) {
    // Only two frames of room before the loop: the seam shrinks to two frames.
    std::vector<float> frames(12, 1.0f);
    frames[0] = 100.0f;  // outside the section; must never sound
    SamplerT<float> v(frames.data(), 12, 48000.0f);
    v.start = 1;
    loop_over(v, 3, 11, 8);
    v.playing = true;
    for (int i = 0; i < 40; ++i) EXPECT_LE(std::fabs(v.process()), 1.0f + 1e-6f);
}

TEST(SamplerPlayback, EdgeFadesAtTheSectionEnds) {
    std::vector<float> ones(400, 1.0f);
    SamplerT<float> v(ones.data(), 400, 44100.0f);
    v.start = 100;
    v.end = 300;
    v.edge_fade = 88;
    v.position = 100;
    v.playing = true;
    std::vector<float> out;
    for (int i = 0; i < 201; ++i) out.push_back(v.process());
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[44], 0.5f, 1e-6f);
    EXPECT_EQ(out[88], 1.0f);
    EXPECT_EQ(out[100], 1.0f);
    EXPECT_NEAR(out[200 - 44], 0.5f, 1e-6f);
    EXPECT_EQ(out[200], 0.0f);

    // With a loop the fade-in ends at loop_start and the fade-out is never reached.
    loop_over(v, 120, 300);
    v.position = 120;
    EXPECT_EQ(v.process(), 1.0f);
    v.position = 300;
    EXPECT_EQ(v.process(), 1.0f);
}

TEST(SamplerPlayback, RepairsTheSectionAndStoresIt) {
    Ramp r(10);
    r.voice.start = 25;
    r.voice.end = 3;
    r.voice.loop_start = 0;
    r.voice.loop_end = 40;
    r.voice.position = 9;
    EXPECT_EQ(r.voice.process(), 9.0f);
    EXPECT_EQ(r.voice.start, 9);
    EXPECT_EQ(r.voice.end, 9);
    EXPECT_EQ(r.voice.loop_start, 9);
    EXPECT_EQ(r.voice.loop_end, 9);
}

TEST(SamplerPlayback, PositionOutsideTheSectionIsClampedOrStopped) {
    Ramp r(10);
    r.voice.start = 2;
    r.voice.end = 7;
    r.voice.position = -50;  // forward from before the start plays the start frame
    EXPECT_EQ(r.voice.process(), 2.0f);
    r.voice.position = std::nan("");
    EXPECT_EQ(r.voice.process(), 2.0f);
    r.voice.position = 1e300;
    EXPECT_EQ(r.voice.process(), 2.0f);
}

}  // namespace

namespace {

// A sample that is not a ramp, so that interpolation and crossfades show in every bit.
std::vector<float> wave(int length) {
    std::vector<float> v(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) v[static_cast<size_t>(i)] = std::sin(0.05f * static_cast<float>(i)) * 0.6f;
    return v;
}

}  // namespace

// `render` takes a short loop over plain frames; it must give process's samples, and leave the
// voice as process leaves it, wherever the playhead runs: across loop seams and wraps, to the
// end of a one-shot, backwards, between fractional positions, through edge fades.
TEST(SamplerPlayback, RenderGivesTheSamplesOfProcessBitForBit) {
    struct Case {
        const char* name;
        void (*set)(SamplerT<float>&);
    };
    // Each case starts from a playing voice with linear interpolation.
    const Case cases[] = {
        {"one shot to its end", [](SamplerT<float>&) {}},
        {"crossfaded loop, fractional step",
         [](SamplerT<float>& v) {
             v.step = 1.37;
             loop_over(v, 200, 700, 120);
         }},
        {"loop without crossfade, step above a frame",
         [](SamplerT<float>& v) {
             v.step = 2.5;
             loop_over(v, 100, 350);
         }},
        {"linear crossfade, loop reaching the end",
         [](SamplerT<float>& v) {
             v.step = 0.75;
             loop_over(v, 300, 999, 64);
             v.equal_power = false;
         }},
        {"backwards",
         [](SamplerT<float>& v) {
             v.forward = false;
             v.position = 990.5;
             v.step = 1.1;
         }},
        {"section with edge fades",
         [](SamplerT<float>& v) {
             v.start = 100;
             v.end = 800;
             v.position = 100.0;
             v.edge_fade = 40;
         }},
        {"cubic",
         [](SamplerT<float>& v) {
             v.interpolation = 2;
             v.step = 0.9;
         }},
        {"range repaired on the first sample",
         [](SamplerT<float>& v) {
             v.end = 5000;
             loop_over(v, 400, 5000, 50);
         }},
        {"playhead far off", [](SamplerT<float>& v) { v.position = 1.0e16; }},
    };
    std::vector<float> frames = wave(1000);
    for (const Case& c : cases) {
        for (int block : {64, 37, 1}) {
            SamplerT<float> a(frames.data(), 1000, 48000.0f), b(frames.data(), 1000, 48000.0f);
            CountingListener la, lb;
            a.listeners.push_back(&la);
            b.listeners.push_back(&lb);
            for (SamplerT<float>* v : {&a, &b}) {
                v->playing = true;
                v->amplitude = 0.7f;
                v->interpolation = 1;
                c.set(*v);
            }
            std::vector<float> expected, got;
            for (int i = 0; i < 3000; ++i) expected.push_back(a.process());
            for (int i = 0; i < 3000; i += block) {
                const int n = std::min(block, 3000 - i);
                float out[64];
                b.render(out, n);
                got.insert(got.end(), out, out + n);
            }
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            ASSERT_EQ(expected.size(), got.size());
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(expected[i]), std::bit_cast<uint32_t>(got[i])) << "sample " << i;
            EXPECT_EQ(std::bit_cast<uint64_t>(a.position), std::bit_cast<uint64_t>(b.position));
            EXPECT_EQ(a.playing, b.playing);
            EXPECT_EQ(a.finished, b.finished);
            EXPECT_EQ(la.count, lb.count);
            EXPECT_EQ(a.start, b.start);
            EXPECT_EQ(a.end, b.end);
            EXPECT_EQ(a.loop_end, b.loop_end);
        }
    }
}
