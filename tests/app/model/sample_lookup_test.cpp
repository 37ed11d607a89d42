/*
 * Looks up loaded samples by name and makes samplers that share their buffers. The list owns the
 * buffers, so a shared sampler must not free its buffer and must not outlive the list's sampler.
 */
#include "app/shell/app_globals.h"
#include "app/shell/sample_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ostrel::SamplerT;

namespace {

SamplerT<float>* owned(int frames, const std::string& name) {
    auto* s = new SamplerT<float>(new float[static_cast<size_t>(frames)](), frames, 44100.0f);
    s->owns_buffer = true;
    s->name = name;
    return s;
}

TEST(SampleLookup, NamesSkipEmptySlots) {
    // Fills the global list that sample_names reads; clear_samplers below empties it again for
    // later tests.
    loaded_samples = {owned(10, "a"), nullptr, owned(10, "b")};
    EXPECT_EQ(sample_names(), (std::vector<std::string>{"a", "b"}));
    clear_samplers(loaded_samples);
    EXPECT_TRUE(loaded_samples.empty());
    EXPECT_TRUE(sample_names().empty());
}

TEST(SampleLookup, SharedSamplerPlaysTheSameBufferFromTheStart) {
    // The lengths tell the candidates apart: 1 means the first exact match, not "Kick" or the
    // later "kick".
    std::vector<SamplerT<float>*> samples = {nullptr, owned(10, "Kick"), owned(1, "kick"), owned(20, "kick")};
    // The source's playback state must not reach the new sampler.
    samples[2]->position = 5.0;
    samples[2]->loop_start = 0;
    SamplerT<float>* s = make_sampler_for_sample_in(samples, "kick");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->buffer, samples[2]->buffer);  // the first exact match
    EXPECT_FALSE(s->owns_buffer);
    EXPECT_EQ(s->length, 1);
    EXPECT_EQ(s->sample_rate, 44100.0f);
    EXPECT_EQ(s->name, "kick");
    EXPECT_EQ(s->start, 0);
    // The last frame, length - 1.
    EXPECT_EQ(s->end, 0);
    EXPECT_EQ(s->loop_start, -1);
    EXPECT_EQ(s->position, 0.0);
    EXPECT_EQ(s->speed, 1.0f);
    EXPECT_FALSE(s->playing);
    EXPECT_EQ(make_sampler_for_sample_in(samples, "snare"), nullptr);
    // The shared sampler leaves the buffer alone when it goes.
    delete s;
    clear_samplers(samples);
    EXPECT_TRUE(samples.empty());
}

}  // namespace
