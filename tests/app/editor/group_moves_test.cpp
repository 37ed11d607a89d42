/*
 * Checks shifting entities by an offset and swapping the sample inside a sampler generator. The
 * move tests place entities, call move_entity_group with an offset and an animated flag, then read
 * back positions or the moved flag. The sampler tests pass heap samples from make_sample to
 * replace_sampler and then read both the generator and the sample, since a swap changes state on
 * both sides.
 */
#include "app/editor/group_moves.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickTransporterAB.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/TarnwickTransporterPath.h"
#include "audio/SamplerT.h"

using ostrel::SamplerT;

namespace {

void place(TarnwickEntity& e, float x, float y) {
    const float p[3] = {x, y, 0.0f};
    e.set_position(p);
}

// The offset given for the owner lands on both points it hands out: in x, 1 + 10 = 11 and 30 + 10
// = 40, with y untouched. The oscillator takes its offset itself.
TEST(GroupMovesTest, OwnedPointsMoveInsteadOfTheirOwner) {
    TarnwickTransporterAB ab(48000.0f);
    std::vector<TarnwickEntity*> handles;
    ab.collect_children(handles);
    ASSERT_EQ(handles.size(), 2u);
    place(*handles[0], 1.0f, 2.0f);
    place(*handles[1], 30.0f, 40.0f);
    move_entity_group(&ab, std::array<float, 3>{10.0f, 0.0f, 0.0f}.data(), false);
    EXPECT_EQ(handles[0]->get_position()[0], 11.0f);
    EXPECT_EQ(handles[0]->get_position()[1], 2.0f);
    EXPECT_EQ(handles[1]->get_position()[0], 40.0f);
    EXPECT_EQ(handles[1]->get_position()[1], 40.0f);

    TarnwickGeneratorOscillator oscillator(48000.0f);
    place(oscillator, 5.0f, 6.0f);
    move_entity_group(&oscillator, std::array<float, 3>{-5.0f, 4.0f, 0.0f}.data(), true);
    EXPECT_EQ(oscillator.get_position()[0], 0.0f);
    EXPECT_EQ(oscillator.get_position()[1], 10.0f);
    // A null entity must be accepted; this call passes simply by returning.
    move_entity_group(nullptr, std::array<float, 3>{1.0f, 1.0f, 1.0f}.data(), true);
}

TEST(GroupMovesTest, AnimatedMovesArePerformersMoves) {
    TarnwickTransporterCircle circle(48000.0f);
    place(circle, 100.0f, 100.0f);
    // Cleared after placing, so only the calls below can raise it. Their offset is zero, which
    // ties the flag to the last argument and not to a change of position.
    circle.moved = false;
    move_entity_group(&circle, std::array<float, 3>{0.0f, 0.0f, 0.0f}.data(), false);
    EXPECT_FALSE(circle.moved);
    move_entity_group(&circle, std::array<float, 3>{0.0f, 0.0f, 0.0f}.data(), true);
    EXPECT_TRUE(circle.moved);
    EXPECT_EQ(circle.get_position()[0], 100.0f);
}

SamplerT<float>* make_sample(int frames, const std::string& name) {
    float* buffer = new float[static_cast<size_t>(frames)];
    for (int i = 0; i < frames; ++i) buffer[i] = 0.5f;
    auto* s = new SamplerT<float>(buffer, frames, 48000.0f);
    // The array comes from new[] and nothing else here keeps it, so the sample is marked as its
    // owner.
    s->owns_buffer = true;
    s->name = name;
    return s;
}

TEST(GroupMovesTest, ReplacingWithNothingSilencesAndKeepsTheName) {
    TarnwickGeneratorSampler generator(make_sample(4800, "bell"), 48000.0f, "");
    ASSERT_EQ(generator.sample_name, "bell");
    // Starts above zero so that the reset by replace_sampler is visible.
    generator.last_output = 0.4f;
    replace_sampler(generator, nullptr);
    EXPECT_EQ(generator.sample, nullptr);
    EXPECT_EQ(generator.sample_name, "bell");
    EXPECT_EQ(generator.last_output, 0.0f);
    EXPECT_FALSE(generator.voice_active);
    EXPECT_EQ(generator.pending_mode, 0);
    generator.process();
    EXPECT_EQ(generator.get_output(), 0.0f);

    // A later reload that finds a sample again plays it, sections and loop applied.
    generator.section_out = 0.5f;
    SamplerT<float>* again = make_sample(4800, "other name");
    replace_sampler(generator, again);
    ASSERT_EQ(generator.sample.get(), again);
    EXPECT_EQ(generator.sample_name, "bell");
    EXPECT_EQ(again->listeners, std::vector<ostrel::SamplerListener*>{&generator});
    EXPECT_FLOAT_EQ(again->amplitude, 0.7f);
    EXPECT_EQ(again->interpolation, 1);
    EXPECT_TRUE(again->playing);
    EXPECT_TRUE(again->loop);
    EXPECT_TRUE(generator.voice_active);
    // A section_out of 0.5 on 4800 frames puts the end at frame 2400 or earlier.
    EXPECT_LE(again->end, 2400);
    EXPECT_FLOAT_EQ(generator.switch_fade, 1.0f);
}

TEST(GroupMovesTest, LoopModeFollowsThePlayback) {
    for (int32_t playback : {TarnwickGenerator::TRIGGERED, TarnwickGenerator::CONTINUOUS}) {
        TarnwickGeneratorSampler generator(nullptr, 48000.0f, "kick");
        generator.playback = playback;
        // Starts nonzero so that the check below can see the swap clear it.
        generator.pending_mode = 3;
        SamplerT<float>* s = make_sample(4800, "kick");
        replace_sampler(generator, s);
        EXPECT_EQ(generator.pending_mode, 0);
        EXPECT_EQ(s->playing, playback == TarnwickGenerator::CONTINUOUS) << playback;
        EXPECT_EQ(generator.voice_active, playback == TarnwickGenerator::CONTINUOUS) << playback;
    }
}

TEST(GroupMovesTest, HandingBackTheSameSampleKeepsIt) {
    SamplerT<float>* s = make_sample(4800, "pad");
    TarnwickGeneratorSampler generator(s, 48000.0f, "");
    // Passing the pointer already held must neither delete the sample nor register the generator
    // twice; the buffer read at the end needs that memory still alive.
    replace_sampler(generator, s);
    ASSERT_EQ(generator.sample.get(), s);
    EXPECT_EQ(s->listeners.size(), 1u);
    EXPECT_EQ(s->buffer[0], 0.5f);
}

}  // namespace
