/*
 * Drives the sampler generator through construction, triggering, muting, section editing, JSON and
 * sample changes, and checks both its own fields and those of the sampler inside it. A new
 * generator loops straight away; in triggered mode it waits for note_on and learns through the
 * sampler's listener callback that the sample has ended. A restart or stop while sounding is first
 * queued in pending_mode and carried out once switch_fade has run down. The last tests check that
 * bad sample values do not spread and that block rendering matches single frames bit for bit.
 */
#include "app/model/TarnwickGeneratorSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/model/TarnwickGeneratorLanes.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/model_test_support.h"
#include "app/model/test_entities.h"
#include "app/shell/app_globals.h"
#include "app/shell/sample_library.h"
#include "audio/denormals.h"
#include "documents/JSONObject.h"

using ostrel::SamplerT;

namespace {

// Every frame has the same non-zero value, so a playing voice is audible wherever it stands. With
// owns_buffer set, the array goes when the sampler does.
SamplerT<float>* make_sample(int frames, float rate, const std::string& name, float value = 0.5f) {
    float* buffer = new float[static_cast<size_t>(frames)];
    for (int i = 0; i < frames; ++i) buffer[i] = value;
    auto* s = new SamplerT<float>(buffer, frames, rate);
    s->owns_buffer = true;
    s->name = name;
    return s;
}

TEST(SamplerGenerator, NewSamplerLoopsAtOnceWithAQuarterAtMost) {
    struct Case {
        int frames;
        int loop_start;
        int crossfade;
    };
    // 1 s: the 0.1 s crossfade; 0.2 s: a quarter of the section.
    const Case cases[] = {{48000, 4800, 4800}, {9600, 2400, 2400}};
    for (const Case& c : cases) {
        TarnwickGeneratorSampler g(make_sample(c.frames, 48000.0f, "pad"), 48000.0f, "");
        EXPECT_EQ(g.sample_name, "pad");
        EXPECT_EQ(g.type_name(), "generator_sampler");
        EXPECT_TRUE(g.sample->playing);
        EXPECT_TRUE(g.voice_active);
        EXPECT_TRUE(g.sample->loop);
        EXPECT_EQ(g.sample->loop_start, c.loop_start);
        EXPECT_EQ(g.sample->loop_end, c.frames - 1);
        EXPECT_EQ(g.sample->crossfade, c.crossfade);
        EXPECT_EQ(g.sample->amplitude, 0.7f);
        EXPECT_EQ(g.sample->interpolation, 1);
        EXPECT_EQ(g.sample->edge_fade, 0);
        ASSERT_EQ(g.sample->listeners.size(), 1u);
        // The generator registers itself with the sampler; without this it would not hear that a
        // triggered sample has ended.
        EXPECT_EQ(g.sample->listeners[0], static_cast<ostrel::SamplerListener*>(&g));
        // It keeps sounding past the section's length.
        for (int i = 0; i < c.frames + 100; ++i) g.process();
        EXPECT_TRUE(g.sample->playing);
        EXPECT_NE(g.get_output(), 0.0f);
    }
}

TEST(SamplerGenerator, SectionParametersAndTheirTexts) {
    TarnwickGeneratorSampler g(make_sample(4 * 48000, 48000.0f, "pad"), 48000.0f, "");
    std::vector<TweakParameter> page = g.get_tweak_parameters();
    std::vector<std::string> names;
    for (const TweakParameter& p : page) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"SPEED", "SAMPLE", "PLAYBACK", "IN", "OUT", "CROSSFADE", "VOLUME",
                                               "CUTOFF", "Q", "RADIUS", "CURVE", "MUTE"}));

    // These are copies of the parameters, yet they read and write the generator's live values, so
    // one page serves the whole test.
    TweakParameter in = find(page, "IN"), out = find(page, "OUT"), crossfade = find(page, "CROSSFADE");
    in.set(0.25f);
    EXPECT_EQ(in.shown_text(), "0.250 ( 1.00s )");
    // 0.25 * 191999 = 47999.75, cut to a whole frame. The factor is the last frame index, not the
    // length.
    EXPECT_EQ(g.sample->start, 47999);
    // 96 frames are 2 ms at 48 kHz. The section now starts inside the sample, where it could
    // click.
    EXPECT_EQ(g.sample->edge_fade, 96);

    out.set(0.3f);
    in.set(0.5f);
    // IN and OUT stay at least 0.001 apart, and the one being set gives way: IN stops at 0.3 -
    // 0.001, then OUT at 0.299 + 0.001.
    EXPECT_FLOAT_EQ(g.section_in, 0.299f);
    out.set(0.0f);
    EXPECT_FLOAT_EQ(g.section_out, 0.3f);

    in.set(0.0f);
    out.set(1.0f);
    // A section that covers the whole sample has no edge fade; pulling in either end brings it
    // back.
    EXPECT_EQ(g.sample->edge_fade, 0);
    out.set(0.5f);
    EXPECT_EQ(g.sample->edge_fade, 96);

    EXPECT_EQ(crossfade.shown_text(), "0.10s");
    // A very short crossfade snaps to 0, which turns it off, and the loop then begins at the
    // section start. The upper limit is 2 s.
    crossfade.set(0.004f);
    EXPECT_EQ(g.loop_crossfade, 0.0f);
    EXPECT_EQ(crossfade.shown_text(), "OFF");
    EXPECT_EQ(g.sample->crossfade, 0);
    EXPECT_EQ(g.sample->loop_start, g.sample->start);
    crossfade.set(5.0f);
    EXPECT_EQ(g.loop_crossfade, 2.0f);

    EXPECT_EQ(find(page, "SPEED").shown_text(), "1.00x");
}

TEST(SamplerGenerator, NegativeSpeedPlaysBackwards) {
    TarnwickGeneratorSampler g(make_sample(1000, 48000.0f, "s"), 48000.0f, "");
    // With true as the second argument the looping voice stops at once, without the fade that the
    // PLAYBACK parameter starts.
    g.set_playback(TarnwickGenerator::TRIGGERED, true);
    EXPECT_FALSE(g.sample->playing);
    g.pitch.value = -1.0f;
    g.note_on();
    EXPECT_FALSE(g.sample->forward);
    // Backwards playback begins on the last frame, 1000 - 1.
    EXPECT_EQ(g.sample->position, 999.0);
    g.process();
    EXPECT_EQ(g.sample->position, 998.0);
    // 998 frames are left before frame 0, so 1000 calls are enough to run off the front.
    for (int i = 0; i < 1000; ++i) g.process();
    EXPECT_FALSE(g.sample->playing);
    EXPECT_FALSE(g.voice_active);  // reported through the listener
}

TEST(SamplerGenerator, MuteFreezesTheVoice) {
    TarnwickGeneratorSampler g(make_sample(1000, 48000.0f, "s"), 48000.0f, "");
    for (int i = 0; i < 10; ++i) g.process();
    const double at = g.sample->position;
    g.mute = true;
    for (int i = 0; i < 10; ++i) g.process();
    // The sampler is not advanced at all while muted, so playback resumes on the very next frame
    // instead of skipping ahead.
    EXPECT_EQ(g.sample->position, at);
    EXPECT_EQ(g.get_output(), 0.0f);
    g.mute = false;
    g.process();
    EXPECT_EQ(g.sample->position, at + 1.0);
}

// The call on which a restart took the voice back to the section start.
int restart_sample(float rate) {
    TarnwickGeneratorSampler g(make_sample(48000, rate, "s"), rate, "");
    g.set_playback(TarnwickGenerator::TRIGGERED, true);
    g.note_on();
    for (int i = 0; i < 100; ++i) g.process();
    // The voice is still sounding, so this note is queued as mode 2, fade out and restart, instead
    // of jumping back with a click.
    g.note_on();
    EXPECT_EQ(g.pending_mode, 2);
    for (int n = 1; n <= 1000; ++n) {
        g.process();
        // The call that restarts also plays frame 0, which leaves the position at 1. The voice was
        // already at 100 and only moves forward, so 1 cannot turn up earlier.
        if (g.sample->position == 1.0) {
            EXPECT_EQ(g.switch_fade, 1.0f);
            EXPECT_TRUE(g.voice_active);
            return n;
        }
    }
    return -1;
}

TEST(SamplerGenerator, RetriggerFadesOutThenRestarts) {
    // The counts fit a fade of 5 ms: 0.005 * 48000 = 240 and 0.005 * 44100 = 220.5, with the
    // restart on the next call. The fade thus lasts the same time at both rates, not the same
    // number of frames.
    EXPECT_EQ(restart_sample(48000.0f), 241);
    EXPECT_EQ(restart_sample(44100.0f), 221);
}

TEST(SamplerGenerator, NoteOnAfterTheEndStartsAtOnce) {
    TarnwickGeneratorSampler g(make_sample(100, 48000.0f, "s"), 48000.0f, "");
    g.set_playback(TarnwickGenerator::TRIGGERED, true);
    g.note_on();
    // The sample has only 100 frames, so it has ended by now. There is nothing left to fade, and
    // the next note starts directly with no pending mode.
    for (int i = 0; i < 200; ++i) g.process();
    EXPECT_FALSE(g.voice_active);
    g.note_on();
    EXPECT_EQ(g.pending_mode, 0);
    EXPECT_TRUE(g.sample->playing);
}

TEST(SamplerGenerator, SwitchingToTriggeredWhileLoopingFadesThenIdles) {
    TarnwickGeneratorSampler g(make_sample(48000, 48000.0f, "s"), 48000.0f, "");
    for (int i = 0; i < 10; ++i) g.process();
    find(g.get_tweak_parameters(), "PLAYBACK").set(1.0f);
    EXPECT_EQ(g.playback, TarnwickGenerator::TRIGGERED);
    // Mode 1 fades out and then stops, where mode 2 would restart.
    EXPECT_EQ(g.pending_mode, 1);
    float previous = 1.0f;
    // For 239 calls the fade must fall on each one while the sample keeps playing.
    for (int i = 0; i < 239; ++i) {
        g.process();
        EXPECT_LT(g.switch_fade, previous);
        previous = g.switch_fade;
    }
    EXPECT_TRUE(g.sample->playing);
    // A few spare calls, because rounding in the fade steps can shift the end by one.
    for (int i = 0; i < 3; ++i) g.process();
    EXPECT_FALSE(g.sample->playing);
    EXPECT_FALSE(g.voice_active);
    EXPECT_EQ(g.pending_mode, 0);
}

TEST(SamplerGenerator, ResetStopsATriggeredVoiceAtOnce) {
    TarnwickGeneratorSampler g(make_sample(48000, 48000.0f, "s"), 48000.0f, "");
    g.set_playback(TarnwickGenerator::TRIGGERED, true);
    g.note_on();
    // The second note queues a restart. Reset has to drop it as well, or the stopped voice would
    // start again after the fade.
    g.note_on();
    g.reset();
    EXPECT_FALSE(g.sample->playing);
    EXPECT_FALSE(g.voice_active);
    EXPECT_EQ(g.pending_mode, 0);
}

TEST(SamplerGenerator, JsonRoundTripAndLimits) {
    TarnwickGeneratorSampler g(make_sample(48000, 48000.0f, "kick"), 48000.0f, "");
    g.section_in = 0.125f;
    g.section_out = 0.75f;
    g.loop_crossfade = 0.5f;
    g.pitch.value = -2.0f;
    ostrel::JSONObject json;
    g.to_json(json);
    EXPECT_EQ(json.getString("type"), "generator_sampler");
    EXPECT_EQ(json.getString("sample_name"), "kick");
    // The pitch value is stored as "speed". It keeps its sign, though the stored pitch limits run
    // from 0.25 to 4.
    EXPECT_EQ(json.getFloat("speed"), -2.0f);
    EXPECT_EQ(json.getFloat("pitch_min"), 0.25f);
    EXPECT_EQ(json.getFloat("pitch_max"), 4.0f);

    TarnwickGeneratorSampler back(make_sample(48000, 48000.0f, "kick"), 48000.0f, "kick");
    back.from_json(json);
    EXPECT_EQ(back.section_in, 0.125f);
    EXPECT_EQ(back.section_out, 0.75f);
    EXPECT_EQ(back.loop_crossfade, 0.5f);
    EXPECT_EQ(back.pitch.value, -2.0f);
    // Loading must also pass the section on to the sampler: 0.125 * 47999 = 5999.875 gives frame
    // 5999, and 0.75 * 47999 = 35999.25 gives 35999.
    EXPECT_EQ(back.sample->start, static_cast<int>(0.125f * 47999.0f));
    EXPECT_EQ(back.sample->end, static_cast<int>(0.75f * 47999.0f));

    struct Case {
        const char* text;
        float in, out, crossfade;
    };
    // Values are first held to their ranges, then the gap of 0.001 is enforced. OUT 0.0005 rises
    // to 0.001 because IN is already 0; with IN 0.9 and OUT 0.5 it is IN that gives way, to 0.499.
    // A missing crossfade means 0.1.
    const Case cases[] = {
        {R"({"in": 0, "out": 0.0005})", 0.0f, 0.001f, 0.1f}, {R"({"in": 0.9, "out": 0.5})", 0.499f, 0.5f, 0.1f},
        {R"({"loop_crossfade": 0.001})", 0.0f, 1.0f, 0.0f},  {R"({"loop_crossfade": 9})", 0.0f, 1.0f, 2.0f},
        {R"({"in": -1, "out": 7})", 0.0f, 1.0f, 0.1f},
    };
    for (const Case& c : cases) {
        TarnwickGeneratorSampler s(make_sample(100, 48000.0f, "x"), 48000.0f, "");
        s.from_json(parse(c.text));
        EXPECT_FLOAT_EQ(s.section_in, c.in) << c.text;
        EXPECT_FLOAT_EQ(s.section_out, c.out) << c.text;
        EXPECT_FLOAT_EQ(s.loop_crossfade, c.crossfade) << c.text;
    }
}

TEST(SamplerGenerator, MissingSampleIsSilentAndKeepsItsName) {
    // Without a sampler, loading, notes, processing and the parameter page must all still work.
    // The name is kept and saved again, so the reference survives a save made while the sample is
    // absent.
    TarnwickGeneratorSampler g(nullptr, 48000.0f, "kick");
    g.from_json(parse(R"({"type": "generator_sampler", "in": 0.5, "playback": "TRIGGERED"})"));
    g.note_on();
    for (int i = 0; i < 10; ++i) g.process();
    EXPECT_EQ(g.get_output(), 0.0f);
    TweakParameter choice = find(g.get_tweak_parameters(), "SAMPLE");
    EXPECT_EQ(choice.shown_text(), "( kick missing )");
    // No list entry matches the missing name, so the choice reads -1 and not an index.
    EXPECT_EQ(choice.get(), -1.0f);
    ostrel::JSONObject json;
    g.to_json(json);
    EXPECT_EQ(json.getString("sample_name"), "kick");

    TarnwickGeneratorSampler unnamed(nullptr, 48000.0f, "");
    unnamed.from_json(parse(R"({"type": "generator_sampler"})"));
    EXPECT_EQ(unnamed.sample_name, "");
    EXPECT_EQ(unnamed.sample, nullptr);
}

TEST(SamplerGenerator, SampleChoiceMakesASharedVoice) {
    loaded_samples = {make_sample(1000, 48000.0f, "hat"), make_sample(2000, 48000.0f, "kick")};
    {
        TarnwickGeneratorSampler g(make_sampler_for_sample("hat"), 48000.0f, "");
        TweakParameter choice = find(g.get_tweak_parameters(), "SAMPLE");
        EXPECT_EQ(choice.labels, (std::vector<std::string>{"hat", "kick"}));
        EXPECT_EQ(choice.get(), 0.0f);
        choice.set(1.0f);
        EXPECT_EQ(g.sample_name, "kick");
        EXPECT_EQ(g.sample->length, 2000);
        // The new voice reads the loaded sample's own buffer; nothing is copied. It plays at once
        // because the generator is looping.
        EXPECT_EQ(g.sample->buffer, loaded_samples[1]->buffer);
        EXPECT_FALSE(g.sample->owns_buffer);
        EXPECT_TRUE(g.sample->playing);
        EXPECT_EQ(choice.get(), 1.0f);
        choice.set(2.0f);  // outside the list: nothing
        EXPECT_EQ(g.sample_name, "kick");
        EXPECT_EQ(choice.shown_text(), "kick");
    }
    clear_samplers(loaded_samples);
}

// A value that is no number, or one that overflows the filter, in one voice's sample: the room's
// output stays finite, the oscillator beside it keeps sounding, even where the sampler is out
// of every listener's reach, and the sampler itself sounds again after the value.
TEST(SamplerGenerator, ANonFiniteValueIsLostToItsVoiceAloneAndForAMoment) {
    // 3e38 is still a finite float, but it is close enough to the largest one for the filter's
    // arithmetic to overflow.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 3e38f};
    for (const float value : values) {
        // At 0 the sampler is within the listener's reach; at 5000 it is far outside its radius of
        // 400, where a bad value could still spread through a product with a gain of 0, since 0
        // times NaN or infinity is NaN.
        for (const float distance : {0.0f, 5000.0f}) {
            for (const bool blocks : {false, true}) {
                SCOPED_TRACE(testing::Message() << value << " at " << distance << (blocks ? " in blocks" : ""));
                auto room = std::make_unique<TarnwickRoom>();
                auto* oscillator = new TarnwickGeneratorOscillator(48000.0f);
                oscillator->radius.value = 400.0f;
                SamplerT<float>* sample = make_sample(48000, 48000.0f, "s");
                // Ten bad frames, 0.1 s in. The run of 24000 frames ends before the loop point at
                // 47999, so they are played once.
                for (int i = 4800; i < 4810; ++i) sample->buffer[i] = value;
                auto* sampler = new TarnwickGeneratorSampler(sample, 48000.0f, "");
                sampler->radius.value = 400.0f;
                const float at[3] = {distance, 0.0f, 0.0f};
                sampler->set_position(at);
                room->generators = {oscillator, sampler};
                room->listeners.push_back(new TarnwickListenerStereo);
                room->prepare();
                std::vector<float> left;
                float last_sampler_output = 0.0f;
                for (uint32_t f = 0; f < 24000; f += 64) {
                    float l[64], r[64], m[64];
                    if (blocks) {
                        room->process_block(true, 64, l, r, m, nullptr);
                    } else {
                        for (uint32_t i = 0; i < 64; ++i) step_frame(*room, true, l[i], r[i], m[i], nullptr);
                    }
                    left.insert(left.end(), l, l + 64);
                    last_sampler_output = sampler->get_output();
                }
                double sum = 0.0;
                for (size_t i = 0; i < left.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(left[i])) << "frame " << i;
                    // Only the second half, from frame 12000, counts towards the level, well after
                    // the bad frames. A mix that fell silent after them would fail the check
                    // below.
                    if (i >= left.size() / 2) sum += double{left[i]} * left[i];
                }
                EXPECT_GT(std::sqrt(sum / static_cast<double>(left.size() / 2)), 0.05);
                // The last frame comes about 0.4 s after the bad values. It must be finite and not
                // 0, so a filter that stayed poisoned or a voice that was simply switched off
                // would fail.
                EXPECT_TRUE(std::isfinite(last_sampler_output));
                EXPECT_NE(last_sampler_output, 0.0f);
            }
        }
    }
}

// A stopped voice's blocks leave out the filter only where its output would be +0 all the same:
// they give the samples of a frame at a time before a note and after it, while the filter still
// rings or lingers at the smallest floats.
TEST(SamplerGenerator, AStoppedVoiceRendersTheSamplesOfItsFrames) {
    // As on the audio thread.
    ostrel::DenormalsOff denormals_off;
    TarnwickGeneratorSampler a(make_sample(3000, 48000.0f, "s", 0.9f), 48000.0f, "");
    TarnwickGeneratorSampler b(make_sample(3000, 48000.0f, "s", 0.9f), 48000.0f, "");
    // Both generators get the same settings and notes; a is run frame by frame, b by the block.
    for (TarnwickGeneratorSampler* g : {&a, &b}) {
        g->cutoff.value = 2000.0f;
        g->set_playback(TarnwickGenerator::TRIGGERED, true);
    }
    TarnwickGeneratorLanes lanes;
    // The note comes at frame 640 and the 3000-frame sample ends near frame 3640, in block 56. The
    // remaining blocks, more than 340, test the stopped voice while its filter dies away.
    for (uint32_t block = 0; block < 400; ++block) {
        if (block == 10) {
            a.note_on();
            b.note_on();
        }
        float frames[64];
        for (float& frame : frames) {
            a.process();
            frame = a.get_output();
        }
        float rendered[64];
        b.render(rendered, 64, nullptr, lanes);
        // Compared as bytes because == treats +0 and -0 as equal. The filter state is compared
        // too, since a difference there could reach the output only after a later note.
        ASSERT_EQ(std::memcmp(frames, rendered, sizeof frames), 0) << "block " << block;
        ASSERT_EQ(std::memcmp(&a.filter, &b.filter, sizeof a.filter), 0) << "block " << block;
    }
    EXPECT_FALSE(b.sample->playing);
    // The filter still holds a remainder at the end, so the run really did cover blocks where
    // leaving it out needs care.
    EXPECT_NE(b.filter.ic2eq, 0.0f);
    // Block rendering has to keep the peak reading in step as well, not only the samples.
    EXPECT_EQ(a.peak.load(), b.peak.load());
}

}  // namespace
