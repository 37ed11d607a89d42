/*
 * Checks the AudioUnitInfo record and the stereo helpers on plain memory, without SDL or a device.
 * A unit is described by its channel counts and block size, `allocate_buffers` turns these into
 * sample blocks, and only then can `copy_input_to_output` work on them. Samples are interleaved,
 * so a block holds channels * frames values.
 */
#include "audio/AudioUnitInfo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ostrel;

namespace {

TEST(AudioUnitInfo, DefaultsMeanTakeItFromTheDevice) {
    // The unsigned fields show the same -1 as the signed ones, as 0xFFFFFFFF. `unit_id` starts at
    // -4, the id that a unit keeps if it is never numbered.
    const AudioUnitInfo info;
    EXPECT_EQ(info.flag, 1);
    EXPECT_EQ(info.sample_rate, 0xFFFFFFFFu);
    EXPECT_EQ(info.input_channels, -1);
    EXPECT_EQ(info.output_channels, -1);
    EXPECT_EQ(info.buffer_size, 0xFFFFFFFFu);
    EXPECT_EQ(info.unit_id, -4);
    EXPECT_EQ(info.input_device_id, -1);
    EXPECT_EQ(info.output_device_id, -1);
    EXPECT_TRUE(info.input_device_name.empty());
    EXPECT_TRUE(info.output_device_name.empty());
    EXPECT_TRUE(info.threaded);
    EXPECT_EQ(info.input_buffer, nullptr);
    EXPECT_EQ(info.output_buffer, nullptr);
}

TEST(AudioUnitInfo, CopyTakesTheDescriptionButNoSamples) {
    AudioUnitInfo live;
    live.input_channels = 1;
    live.output_channels = 2;
    live.buffer_size = 64;
    live.unit_id = 17;
    live.output_device_name = "speakers";
    live.threaded = false;
    live.allocate_buffers();
    // The copy keeps `buffer_size` at 64 but owns no blocks, so it needs its own
    // `allocate_buffers` before it can carry sound.
    const AudioUnitInfo copy(live);
    EXPECT_EQ(copy.unit_id, 17);
    EXPECT_EQ(copy.output_device_name, "speakers");
    EXPECT_FALSE(copy.threaded);
    EXPECT_EQ(copy.buffer_size, 64u);
    EXPECT_TRUE(copy.input_samples.empty());
    EXPECT_TRUE(copy.output_samples.empty());
}

TEST(AudioUnitInfo, AllocateBuffersSizesBothBlocks) {
    // Each size is channels * frames, for example 2 * 32 = 64, and a count below zero gives an
    // empty block instead of a huge unsigned size.
    struct Case {
        int8_t in, out;
        uint32_t frames;
        size_t in_size, out_size;
    } cases[] = {
        {0, 2, 512, 0, 1024},
        {2, 1, 32, 64, 32},
        {-1, -1, 256, 0, 0},  // still DEFAULT: no blocks
        {-3, 2, 16, 0, 32},
    };
    for (const Case& c : cases) {
        AudioUnitInfo unit;
        unit.input_channels = c.in;
        unit.output_channels = c.out;
        unit.buffer_size = c.frames;
        // Old content of another size, to show that allocation both resizes the block and clears
        // it: no 1.0 may survive.
        unit.output_samples.assign(5000, 1.0f);
        unit.allocate_buffers();
        EXPECT_EQ(unit.input_samples.size(), c.in_size);
        EXPECT_EQ(unit.output_samples.size(), c.out_size);
        // The raw pointers must follow the vectors, whose storage can move on resizing. For an
        // empty block the pointer is null, which is what callers test for.
        EXPECT_EQ(unit.input_buffer, c.in_size ? unit.input_samples.data() : nullptr);
        EXPECT_EQ(unit.output_buffer, c.out_size ? unit.output_samples.data() : nullptr);
        for (float s : unit.output_samples) ASSERT_EQ(s, 0.0f);
    }
}

TEST(AudioUnitInfo, CopyInputToOutputMatchesChannels) {
    // Channels are matched by position and never mixed. Mono to stereo fills the left channel and
    // silences the right, stereo to mono keeps the left (1, 3, 5), and three to two drops every
    // third sample.
    struct Case {
        int8_t in, out;
        std::vector<float> input, expected;
    } cases[] = {
        {1, 2, {1, 2, 3}, {1, 0, 2, 0, 3, 0}},
        {2, 1, {1, 2, 3, 4, 5, 6}, {1, 3, 5}},
        {2, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 4, 5, 7, 8}},
    };
    for (const Case& c : cases) {
        AudioUnitInfo unit;
        unit.input_channels = c.in;
        unit.output_channels = c.out;
        unit.buffer_size = 3;
        unit.allocate_buffers();
        std::copy(c.input.begin(), c.input.end(), unit.input_buffer);
        // The 9s show that an output channel without an input is really set to 0 and not just
        // skipped.
        std::fill(unit.output_samples.begin(), unit.output_samples.end(), 9.0f);
        unit.copy_input_to_output();
        EXPECT_EQ(unit.output_samples, c.expected) << int{c.in} << " to " << int{c.out};
    }
}

TEST(AudioUnitInfo, CopyInputToOutputWithoutInputLeavesOutput) {
    AudioUnitInfo unit;
    unit.input_channels = 0;
    unit.output_channels = 2;
    unit.buffer_size = 4;
    unit.allocate_buffers();
    // With no input the call must leave the output alone, so what an instrument has already
    // written there survives.
    std::fill(unit.output_samples.begin(), unit.output_samples.end(), 0.5f);
    unit.copy_input_to_output();
    EXPECT_EQ(unit.output_samples, std::vector<float>(8, 0.5f));
}

TEST(StereoLayout, InterleaveAndBackRestoresBothChannels) {
    const std::vector<float> left{1, 2, 3};
    const std::vector<float> right{-1, -2, -3};
    std::vector<float> both(6, 0.0f);
    // The last argument counts frames, not samples: 3 frames fill all 6 values, with frame i at 2i
    // (left) and 2i + 1 (right).
    interleave_stereo(left.data(), right.data(), both.data(), 3);
    EXPECT_EQ(both, (std::vector<float>{1, -1, 2, -2, 3, -3}));
    std::vector<float> l(3), r(3);
    // The destinations come first here and the interleaved source third, so the array order
    // matches `interleave_stereo` while the direction is reversed.
    deinterleave_stereo(l.data(), r.data(), both.data(), 3);
    EXPECT_EQ(l, left);
    EXPECT_EQ(r, right);
}

TEST(StereoLayout, NothingWrittenForNoFramesOrNullArrays) {
    const std::vector<float> left{1, 2};
    const std::vector<float> right{3, 4};
    std::vector<float> both(4, 7.0f);
    interleave_stereo(left.data(), right.data(), both.data(), 0);
    // One null array cancels the whole call. The channel that is present is not written on its own
    // either, so `both` keeps its 7s.
    interleave_stereo(nullptr, right.data(), both.data(), 2);
    interleave_stereo(left.data(), nullptr, both.data(), 2);
    interleave_stereo(left.data(), right.data(), nullptr, 2);
    EXPECT_EQ(both, std::vector<float>(4, 7.0f));
    std::vector<float> l(2, 7.0f), r(2, 7.0f);
    deinterleave_stereo(l.data(), r.data(), nullptr, 2);
    // Only the left destination is null, yet `r` must stay untouched as well.
    deinterleave_stereo(nullptr, r.data(), both.data(), 2);
    EXPECT_EQ(l, std::vector<float>(2, 7.0f));
    EXPECT_EQ(r, std::vector<float>(2, 7.0f));
}

}  // namespace
