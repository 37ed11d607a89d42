/*
 * Pins the reverb down by exact samples: when the first echoes arrive and how loud they are, how
 * the wet ramp lands, and that silence and a fully dry mix pass unchanged. Most tests feed a
 * `Reverb` one stereo frame at a time, which it processes in place, and some also read its comb
 * lines and counter. The final test holds `process_block` to the same results as single frames.
 */
#include "app/shell/Reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "audio/denormals.h"

namespace {

struct Output {
    std::vector<float> left, right;
};

// Feeds an impulse of 1.0 on both channels at frame 0, then silence.
Output impulse_response(Reverb& r, int frames) {
    Output run;
    for (int i = 0; i < frames; ++i) {
        float frame[2] = {i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f};
        r.process(frame);
        run.left.push_back(frame[0]);
        run.right.push_back(frame[1]);
    }
    return run;
}

// Starts at frame 1 because frame 0 of an impulse response holds the dry sound, so the result is
// where the tail begins. Returns -1 if the tail never comes.
int first_nonzero_after_zero(const std::vector<float>& v) {
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i] != 0.0f) return static_cast<int>(i);
    }
    return -1;
}

TEST(Reverb, ZerosInGiveExactZerosOut) {
    auto r = std::make_unique<Reverb>();
    // Ten thousand frames take the comb of about 1116 frames nearly nine times round, so anything
    // left in that line would have come out.
    for (int i = 0; i < 10000; ++i) {
        float frame[2] = {0.0f, 0.0f};
        r->process(frame);
        ASSERT_EQ(frame[0], 0.0f);
        ASSERT_EQ(frame[1], 0.0f);
    }
}

// The same numbers hold with denormals flushed, as the audio thread renders.
class ReverbImpulse : public ::testing::TestWithParam<bool> {};

TEST_P(ReverbImpulse, DryFrameAndFirstTailSamples) {
    // Declared before the reverb and kept to the end of the test, so the whole run happens in one
    // mode.
    std::unique_ptr<ostrel::DenormalsOff> guard;
    if (GetParam()) guard = std::make_unique<ostrel::DenormalsOff>();
    auto r = std::make_unique<Reverb>();
    std::vector<float> comb1;
    Output run;
    // Long enough to include the second echo of the first comb, at frame 2233.
    for (int i = 0; i < 2300; ++i) {
        float frame[2] = {i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f};
        r->process(frame);
        run.left.push_back(frame[0]);
        run.right.push_back(frame[1]);
        comb1.push_back(r->combs[0][0].last_read);
    }
    EXPECT_NEAR(run.left[0], 0.6667f, 1e-6f);
    EXPECT_NEAR(run.right[0], 0.6667f, 1e-6f);
    EXPECT_EQ(first_nonzero_after_zero(run.left), 1116);
    // The comb gives 0.03 for the impulse, and the wet share of 0.3333 brings that to about 0.01.
    // The right channel follows 23 frames later, at 1139.
    EXPECT_NEAR(run.left[1116], 0.03f * 0.3333f, 1e-7f);
    EXPECT_EQ(first_nonzero_after_zero(run.right), 1139);

    EXPECT_NEAR(comb1[1116], 0.03f, 1e-8f);
    for (int i = 1117; i <= 2232; ++i) ASSERT_EQ(comb1[i], 0.0f) << i;
    // One more trip through the comb leaves 0.672 of the first echo: 0.03 * 0.672 = 0.02016.
    EXPECT_NEAR(comb1[2233], 0.02016f, 1e-7f);
    EXPECT_NE(comb1[2234], 0.0f);  // the damping filter's tail
}

INSTANTIATE_TEST_SUITE_P(Denormals, ReverbImpulse, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Flushed" : "Kept"; });

// Wet starts near 0.3333 and moves by 0.01 a frame. Up to 1.0 is 66.67 steps, so 67 frames; down
// to 0 is 33.33 steps, so 34. The last step is shortened to land exactly on the target, and the
// limit of 1000 ends the loop if it never does.
TEST(Reverb, WetRampLandsOnTargetInWholeSteps) {
    struct Case {
        float target;
        int frames;
    } cases[] = {{1.0f, 67}, {0.0f, 34}};
    for (const Case& c : cases) {
        auto r = std::make_unique<Reverb>();
        r->wet.target = c.target;
        int frames = 0;
        while (r->wet.current != c.target && frames < 1000) {
            float frame[2] = {0.0f, 0.0f};
            r->process(frame);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.target;
        EXPECT_EQ(r->wet.current, c.target);
    }
}

TEST(Reverb, WetZeroPassesInputBitForBitWhileLinesFill) {
    auto r = std::make_unique<Reverb>();
    // Current value and target are both zero, so no ramp mixes in reverb during the first frames.
    r->wet = {0.0f, 0.01f, 0.0f};
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < 3000; ++i) {
        const float in[2] = {dist(gen), dist(gen)};
        float frame[2] = {in[0], in[1]};
        r->process(frame);
        ASSERT_EQ(frame[0], in[0]);
        ASSERT_EQ(frame[1], in[1]);
    }
    // The comb lines must fill even while nothing of them is heard.
    EXPECT_NE(r->combs[1][7].last_read, 0.0f);

    // Raising wet later makes the tail of the earlier sound audible.
    r->wet.target = 1.0f;
    float frame[2] = {0.0f, 0.0f};
    // The input is silent here and 100 frames complete the ramp of 0.01 a frame, so any output is
    // the tail.
    for (int i = 0; i < 100; ++i) r->process(frame);
    EXPECT_NE(frame[0], 0.0f);
}

TEST(Reverb, HotInputIsNotClippedAgain) {
    auto r = std::make_unique<Reverb>();
    r->wet.target = 1.0f;
    float peak = 0.0f;
    // Constant full-scale input builds up in the lines, and the result is allowed past 1.0.
    for (int i = 0; i < 20000; ++i) {
        float frame[2] = {1.0f, 1.0f};
        r->process(frame);
        peak = std::max(peak, std::fabs(frame[0]));
    }
    EXPECT_GT(peak, 1.0f);
}

TEST(Reverb, CounterWrapIsSeamless) {
    auto fresh = std::make_unique<Reverb>();
    auto wrapping = std::make_unique<Reverb>();
    // The counter reaches zero after 1501 frames, between the first comb's echoes at 1116 and
    // 2233, so a jump at the wrap would show in the output. After 6000 frames it stands at 6000 -
    // 1501 = 4499.
    wrapping->counter = 0xFFFFFFFFu - 1500;
    const Output a = impulse_response(*fresh, 6000);
    const Output b = impulse_response(*wrapping, 6000);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(wrapping->counter, 6000u - 1501u);
}

TEST(Reverb, FlushedTailLeavesNoDenormalsInTheLines) {
    ostrel::DenormalsOff guard;
    auto r = std::make_unique<Reverb>();
    // A million frames let the tail decay below the smallest normal float, where denormals would
    // appear without the guard.
    impulse_response(*r, 1000000);
    int subnormal = 0;
    for (const auto& channel : r->combs)
        for (const auto& comb : channel)
            for (float v : comb.buffer) subnormal += std::fpclassify(v) == FP_SUBNORMAL;
    EXPECT_EQ(subnormal, 0);
}

// Blocks of any length leave every sample and every line as frames one at a time do, while the
// ramps move at the start and after they settle.
TEST(Reverb, BlocksMatchFramesOneAtATime) {
    // 37 does not divide 4000: 108 full blocks leave 4 frames. Lengths 64 and 200 cover an uneven
    // and an even split.
    for (uint32_t block : {1u, 37u, 64u, 200u}) {
        auto frames = std::make_unique<Reverb>();
        auto blocks = std::make_unique<Reverb>();
        for (Reverb* r : {frames.get(), blocks.get()}) {
            r->wet.target = 0.9f;
            r->room.target = 0.1f;
            r->damp.target = 0.8f;
        }
        std::mt19937 gen(11);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        std::vector<float> left(4000), right(4000);
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = dist(gen);
            right[i] = dist(gen);
        }
        // Copied before the loop below overwrites `left` and `right` with its output, so both
        // reverbs get the same input.
        std::vector<float> block_left = left, block_right = right;
        for (size_t i = 0; i < left.size(); ++i) {
            float frame[2] = {left[i], right[i]};
            frames->process(frame);
            left[i] = frame[0];
            right[i] = frame[1];
        }
        for (uint32_t first = 0; first < block_left.size(); first += block) {
            const uint32_t n = std::min<uint32_t>(block, static_cast<uint32_t>(block_left.size()) - first);
            blocks->process_block(block_left.data() + first, block_right.data() + first, n);
        }
        ASSERT_EQ(block_left, left) << block;
        ASSERT_EQ(block_right, right) << block;
        EXPECT_EQ(blocks->counter, frames->counter);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < Reverb::comb_count; ++i) {
                // Equal output so far is not enough: a difference in this state would only be
                // heard in later frames.
                EXPECT_EQ(blocks->combs[ch][i].filter_state, frames->combs[ch][i].filter_state);
                EXPECT_EQ(blocks->combs[ch][i].last_read, frames->combs[ch][i].last_read);
            }
    }
}

}  // namespace
