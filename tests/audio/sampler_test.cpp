/*
 * Checks how a sampler's frame positions and buffer ownership change when its sample rate is
 * converted. Samplers get a short sine, mostly from a helper that hands the array over, then are
 * resampled in place and compared with positions scaled by the rate ratio. On failure an error has
 * to be logged and the old state kept. The last test calls the conversion function directly on
 * interleaved frames.
 */
#include "audio/SamplerT.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/log_capture.h"

using namespace ostrel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The constructor leaves owns_buffer false, so it is set here to hand the new[] array to the
// sampler. The caller has to delete the sampler; the tests use a unique_ptr.
SamplerT<float>* owned_sample(int length, float rate) {
    float* buffer = new float[length];
    for (int i = 0; i < length; ++i) buffer[i] = std::sin(i * 0.01f);
    auto* s = new SamplerT<float>(buffer, length, rate);
    s->owns_buffer = true;
    return s;
}

// Asks the converter itself for the output length, which may differ by a frame or two from length
// * b / a.
size_t converted_frames(int length, unsigned a, unsigned b) {
    std::vector<float> in(length, 0.0f), out;
    resample_buffer(in.data(), in.size(), a, b, 1, &out);
    return out.size();
}

TEST(Sampler, CreationValues) {
    float one = 0.0f;
    SamplerT<float> single(&one, 1, 8000.0f);
    EXPECT_EQ(single.end, 0);
    SamplerT<float> s(nullptr, 0, 8000.0f);
    EXPECT_EQ(s.end, 0);
    EXPECT_EQ(s.loop_start, -1);
    EXPECT_EQ(s.loop_end, -1);
    EXPECT_TRUE(s.forward);
    EXPECT_TRUE(s.equal_power);
    EXPECT_FALSE(s.owns_buffer);
    EXPECT_EQ(s.amplitude, 1.0f);
    EXPECT_EQ(s.step, 1.0);
}

TEST(Sampler, ResampleTo48kScalesEveryFramePosition) {
    std::unique_ptr<SamplerT<float>> s(owned_sample(44100, 44100.0f));
    s->start = 10;
    s->loop_start = 1000;
    s->loop_end = 20000;
    s->crossfade = 100;
    s->edge_fade = 50;
    // Resampling rewinds: this comes back as 11.0, the new start, not as the scaled 32653.6.
    s->position = 30000.5;
    LogCapture log;
    s->resample(44100, 48000);
    EXPECT_THAT(log.errors(), IsEmpty());
    const int n = static_cast<int>(converted_frames(44100, 44100, 48000));
    EXPECT_NEAR(n, 48000, 2);
    EXPECT_EQ(s->length, n);
    EXPECT_EQ(s->sample_rate, 48000.0f);
    EXPECT_EQ(s->end, n - 1);  // was the last frame, stays the last frame
    EXPECT_EQ(s->start, 11);   // 10.88
    EXPECT_EQ(s->loop_start, 1088);
    EXPECT_EQ(s->loop_end, 21769);  // 21768.7
    EXPECT_EQ(s->crossfade, 109);
    EXPECT_EQ(s->edge_fade, 54);
    EXPECT_EQ(s->position, 11.0);
    EXPECT_TRUE(s->owns_buffer);
    // The content survives: a slow sine stays a slow sine.
    EXPECT_NEAR(s->buffer[24000], std::sin(22050 * 0.01f), 0.01f);
}

// A loop end on the old last frame follows the new length: 9 scales to 13.5 and rounds to 14,
// which need not be the last frame if the converter yields one more or less. Position restarts at
// start when playing forward, at end when playing backward.
TEST(Sampler, ResampleRoundsHalvesAwayAndKeepsPointsInside) {
    struct Case {
        int start, end, loop_start, loop_end;
        bool forward;
        int want_start, want_end, want_loop_start, want_loop_end;
        double want_position;
    } cases[] = {
        // 2000 -> 3000 Hz: r = 1.5, so 3 -> 4.5 -> 5 and 1 -> 1.5 -> 2.
        {1, 3, -1, -1, true, 2, 5, -1, -1, 2.0},
        {1, 3, 0, 3, false, 2, 5, 0, 5, 5.0},
        {3, 3, 2, 9, true, 5, 5, 3, -2, 5.0},  // -2 marks "the new last frame"
    };
    for (const Case& c : cases) {
        std::unique_ptr<SamplerT<float>> s(owned_sample(10, 2000.0f));
        s->start = c.start;
        s->end = c.end;
        s->loop_start = c.loop_start;
        s->loop_end = c.loop_end;
        s->forward = c.forward;
        s->resample(2000, 3000);
        const int n = s->length;
        EXPECT_EQ(s->start, c.want_start);
        EXPECT_EQ(s->end, c.want_end);
        EXPECT_LE(s->start, s->end);
        EXPECT_EQ(s->loop_start, c.want_loop_start);
        EXPECT_EQ(s->loop_end, c.want_loop_end == -2 ? n - 1 : c.want_loop_end);
        EXPECT_EQ(s->position, c.want_position);
    }
}

TEST(Sampler, SharedBufferStaysWithItsOwner) {
    std::unique_ptr<SamplerT<float>> owner(owned_sample(1000, 22050.0f));
    SamplerT<float> borrower(owner->buffer, owner->length, 22050.0f);
    // The borrower does not own its array, so resampling has to give it a new one and set the flag
    // without releasing the owner's.
    borrower.resample(22050, 44100);
    EXPECT_TRUE(borrower.owns_buffer);
    EXPECT_NE(borrower.buffer, owner->buffer);
    EXPECT_EQ(owner->buffer[500], std::sin(500 * 0.01f));  // still alive and unchanged
    EXPECT_NEAR(borrower.length, 2000, 2);
}

TEST(Sampler, ZeroRateLeavesTheSampleAlone) {
    for (auto [a, b] : {std::pair{0u, 48000u}, std::pair{44100u, 0u}}) {
        std::unique_ptr<SamplerT<float>> s(owned_sample(100, 44100.0f));
        s->loop_start = 5;
        const float* before = s->buffer;
        LogCapture log;
        s->resample(a, b);
        EXPECT_EQ(log.errors().size(), 1u);
        // Compares pointers, so even an identical copy would fail.
        EXPECT_EQ(s->buffer, before);
        EXPECT_EQ(s->length, 100);
        EXPECT_EQ(s->sample_rate, 44100.0f);
        EXPECT_EQ(s->loop_start, 5);
    }
}

TEST(ResampleBuffer, ConvertsInterleavedFramesOrReportsWhy) {
    std::vector<float> stereo(2 * 1000, 0.25f), out;
    resample_buffer(stereo.data(), 1000, 48000, 24000, 2, &out);
    // Sizes count floats, not frames: 500 stereo frames are 1000 floats, and the slack of 4 is two
    // frames.
    EXPECT_NEAR(out.size(), 2 * 500u, 4u);
    EXPECT_EQ(out.size() % 2, 0u);

    LogCapture log;
    std::vector<float> untouched{1.0f};
    // Zero channels make the set-up fail; the preset 1.0 shows that the output vector is not
    // cleared on that path.
    resample_buffer(stereo.data(), 1000, 48000, 24000, 0, &untouched);
    EXPECT_THAT(log.errors(), ElementsAre("resample_buffer: failed to init resampler"));
    EXPECT_THAT(untouched, ElementsAre(1.0f));
}

}  // namespace
