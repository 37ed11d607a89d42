/*
 * Checks the generator base: modulated parameters, trigger handling, the filter and gain at the
 * output, the parameter page, JSON and drawing. A ModulatedParameter turns its offset into a
 * target factor, limits it, and moves its factor a thousandth of the remaining gap per sample.
 * process() handles one sample, taking in triggers, parameters and output, while
 * output_stage_modulated does the output of a whole block. The faster paths must give the same
 * floats as the plain ones, so those tests compare with exact equality. Drawing uses copies made
 * by update() and takes the peak the audio side left.
 */
#include "app/model/TarnwickGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/model/TarnwickRoom.h"
#include "app/model/model_test_support.h"
#include "app/model/scene_drawing.h"
#include "app/model/test_entities.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "documents/JSONObject.h"
#include "support/log_capture.h"

namespace {

// One call of process() is one sample, so counts in these tests are times: 240 samples are 5 ms at
// 48 kHz.
void run(TarnwickGenerator& g, int samples) {
    for (int i = 0; i < samples; ++i) g.process();
}

TEST(ModulatedParameter, FactorFollowsTheLimitedTarget) {
    struct Case {
        bool exponential;
        float offset, min, max, toward;
    };
    // The linear target is 1 + offset and the exponential one is two to the offset, limited
    // afterwards: 1 - 2 = -1 is raised to 0.25, and two to the 20th is cut to 64. When the limits
    // are inverted, as in 3 and 2, the upper one wins.
    const Case cases[] = {
        {false, 0.0f, 0.25f, 4.0f, 1.0f},   {true, 1.0f, 1.0f / 1024, 1024.0f, 2.0f}, {false, 1.0f, 0.25f, 4.0f, 2.0f},
        {false, -2.0f, 0.25f, 4.0f, 0.25f}, {true, 20.0f, 1.0f / 64, 64.0f, 64.0f},   {false, 5.0f, 3.0f, 2.0f, 2.0f},
    };
    for (const Case& c : cases) {
        ModulatedParameter p(100.0f, c.min, c.max, c.exponential);
        p.offset = c.offset;
        for (int i = 0; i < 20000; ++i) p.modulate();
        // The tolerance scales with the target, from 0.00025 at 0.25 to 0.064 at 64.
        EXPECT_NEAR(p.factor, c.toward, 1e-3f * c.toward) << c.offset;
    }
    ModulatedParameter still(1.0f, 0.25f, 4.0f, false);
    for (int i = 0; i < 1000; ++i) still.modulate();
    // Without an offset the factor must stay exactly 1, with no rounding drift.
    EXPECT_EQ(still.factor, 1.0f);
    // Each sample leaves 0.999 of the gap, and 0.999 to the power of 1000 is 0.368, close to
    // exp(-1).
    ModulatedParameter step(1.0f, 0.25f, 4.0f, false);
    step.offset = 1.0f;
    for (int i = 0; i < 1000; ++i) step.modulate();
    EXPECT_NEAR(step.factor - 1.0f, 1.0f - std::exp(-1.0f), 0.01f);  // about 63 % in 1000 samples
}

// The block step asks whether a parameter has settled instead of stepping a copy, and keeps the
// power of two of an offset that repeats: both must give exactly what the plain step gives.
TEST(ModulatedParameter, SettledAndRepeatedOffsetsGiveThePlainStep) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float value, min, max, factor;
    };
    // No offset is set, so the target is 1 before the limits apply. Limits of 2 and 4 raise it to
    // 2, so a factor of 2 is at rest there while a factor of 1 still glides.
    const Case cases[] = {
        {"at rest", 100.0f, 0.25f, 4.0f, 1.0f},
        {"gliding", 100.0f, 0.25f, 4.0f, 1.5f},
        {"at its fixed point above 1", 100.0f, 0.25f, 4.0f, 1.0004883f},
        {"held above 1 by the lower limit", 100.0f, 2.0f, 4.0f, 2.0f},
        {"gliding to the lower limit", 100.0f, 2.0f, 4.0f, 1.0f},
        {"NaN factor", 100.0f, 0.25f, 4.0f, nan},
        {"infinite value", inf, 0.25f, 4.0f, 1.5f},
        {"huge value", 3e38f, 0.25f, 4.0f, 1.5f},
        {"NaN limits", 100.0f, nan, nan, 1.5f},
    };
    for (const Case& c : cases) {
        ModulatedParameter p(c.value, c.min, c.max, false);
        p.factor = c.factor;
        // The copy takes one real step, and settled() must tell in advance whether that step
        // leaves the factor unchanged. A NaN factor equals nothing, itself included, so settled()
        // has to be false for it.
        ModulatedParameter next = p;
        next.modulate();
        EXPECT_EQ(p.settled(), next.factor == p.factor) << c.what;
    }
    // The exponential step of each offset, taken with exp2 on every sample.
    ModulatedParameter p(1000.0f, 1.0f / 1024.0f, 1024.0f, true);
    float factor = p.factor;
    // The offsets repeat, change, and come back to 0.5 after a 0, so a power of two kept too long
    // would show up. Two to the 12th is 4096 and is cut to 1024, and -0.0 compares equal to 0, so
    // its target is 1.
    for (float offset : {0.5f, 0.5f, 0.5f, -1.25f, -1.25f, 0.0f, 0.5f, 12.0f, 12.0f, -0.0f, 0.5f}) {
        p.offset = offset;
        p.modulate();
        float target = offset != 0.0f ? std::exp2(offset) : 1.0f;
        target = std::min(std::max(target, 1.0f / 1024.0f), 1024.0f);
        // Written with the same operations in the same order as the class, because the next line
        // asks for exact equality.
        factor = factor + (target - factor) * 0.001f;
        EXPECT_EQ(p.factor, factor) << offset;
    }
}

TEST(ModulatedParameter, ResultsBeyondTheFloatRangeDropTheOffset) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float value, offset, min, max;
        bool exponential;
        float factor;  // after one sample from factor 1.5
        bool dropped;
    };
    // The expected factor is one step from 1.5. A dropped offset aims at 1, giving 1.5 - 0.5 *
    // 0.001; an infinite offset under a limit of 4 aims at 4 and needs no dropping. If the limits
    // make even the target without an offset infinite, the factor stays at 1.5.
    const Case cases[] = {
        {"offsets that cancel to NaN", 1.0f, nan, 0.0f, 4.0f, false, 1.5f - 0.5f * 0.001f, true},
        {"an infinite offset under a finite limit", 1.0f, inf, 0.0f, 4.0f, false, 1.5f + 2.5f * 0.001f, false},
        {"an infinite offset under an infinite limit", 1.0f, inf, 0.0f, inf, false, 1.5f - 0.5f * 0.001f, true},
        {"two to a huge power", 22000.0f, 1e6f, 0.0f, inf, true, 1.5f - 0.5f * 0.001f, true},
        {"a finite factor times the value overflows", 1e38f, 1e30f, 0.0f, inf, false, 1.5f - 0.5f * 0.001f, true},
        {"nothing finite even without the offset", 1.0f, nan, inf, inf, false, 1.5f, true},
        {"a plain offset", 1.0f, 1.0f, 0.0f, 4.0f, false, 1.5f + 0.5f * 0.001f, false},
    };
    for (const Case& c : cases) {
        ModulatedParameter p(c.value, c.min, c.max, c.exponential);
        p.factor = 1.5f;
        p.offset = c.offset;
        p.modulate();
        EXPECT_EQ(p.factor, c.factor) << c.what;
        // The flag records that the offset of this sample was dropped, and
        // report_modulation_faults turns such faults into a warning.
        EXPECT_EQ(p.gave_nonfinite, c.dropped) << c.what;
        EXPECT_TRUE(std::isfinite(p.effective())) << c.what;
    }
}

TEST(Generator, ReportsAModulationFaultOncePerGenerator) {
    LogCapture log;
    TarnwickRoom room;
    auto* quiet = new TestGenerator(48000.0f);
    auto* faulty = new TestGenerator(48000.0f);
    room.generators = {quiet, faulty};
    // Nothing has gone wrong yet, so this call must not log; the single warning expected below
    // covers it too.
    report_modulation_faults(room);
    for (int i = 0; i < 3; ++i) {
        faulty->cutoff.offset = std::numeric_limits<float>::infinity();
        // The limit has to be infinite as well, because a finite one would simply cap the offset
        // and no fault would occur.
        faulty->cutoff.max_factor = std::numeric_limits<float>::infinity();
        faulty->process();
        report_modulation_faults(room);
    }
    // The filter still receives a finite cutoff, so the bad offset does not reach the sound.
    EXPECT_TRUE(std::isfinite(faulty->filter.cutoff_hz));
    // Three faulty rounds give one warning, and the quiet generator is not mentioned.
    EXPECT_EQ(
        log.warnings(),
        (std::vector<std::string>{"modulation of test_generator " + std::to_string(faulty->id) +
                                  " went beyond the range of numbers. the offsets of such samples are dropped."}));
}

TEST(ModulatedParameter, JsonSwapsInvertedFactors) {
    ModulatedParameter p(50.0f, 0.25f, 4.0f, false);
    // The minimum of 4 is above the maximum of 0.25, so the two are exchanged on loading.
    modulated_parameter_from_json(parse(R"({"radius": 80, "radius_min": 4, "radius_max": 0.25})"), "radius", "radius",
                                  p);
    EXPECT_EQ(p.value, 80.0f);
    EXPECT_EQ(p.min_factor, 0.25f);
    EXPECT_EQ(p.max_factor, 4.0f);
    ostrel::JSONObject out;
    // The first name is the key of the value, and the second is the prefix of the two limit keys.
    modulated_parameter_to_json(out, "frequency", "pitch", p);
    EXPECT_EQ(out.keys(), (std::vector<std::string>{"frequency", "pitch_max", "pitch_min"}));
    // Keys that are absent keep what the parameter had, so the value stays 80.
    modulated_parameter_from_json(parse(R"({"radius_max": 2})"), "radius", "radius", p);
    EXPECT_EQ(p.value, 80.0f);
    EXPECT_EQ(p.max_factor, 2.0f);
}

TEST(Generator, DefaultsAndEffectiveCutoff) {
    struct Case {
        float rate, value, effective;
    };
    // The cutoff is held between 10 Hz and 0.49 of the sample rate: 44100 * 0.49 = 21609, while
    // 48000 * 0.49 = 23520 leaves 22000 as it is.
    const Case cases[] = {{44100.0f, 22000.0f, 21609.0f}, {48000.0f, 22000.0f, 22000.0f}, {48000.0f, 5.0f, 10.0f}};
    for (const Case& c : cases) {
        TestGenerator g(c.rate);
        g.cutoff.value = c.value;
        g.process();
        EXPECT_FLOAT_EQ(g.filter.cutoff_hz, c.effective);
    }
    TestGenerator g(44100.0f);
    EXPECT_EQ(g.kind(), GENERATOR);
    // The filter has its limited cutoff before the first call of process().
    EXPECT_FLOAT_EQ(g.filter.cutoff_hz, 21609.0f);
    EXPECT_EQ(g.get_radius(), 50.0f);
    EXPECT_EQ(g.curve_norm, 0.0f);
    EXPECT_EQ(find(g.generator_tweak_parameters(), "CUTOFF").shown_text(), "22000->21609Hz");
    // The temporary generator lives until the end of the full expression, so the parameter can
    // still read it when it builds its text.
    EXPECT_EQ(find(TestGenerator(48000.0f).generator_tweak_parameters(), "CUTOFF").shown_text(), "22000Hz");
}

TEST(Generator, TriggerLatchStartsAndReleasesNotes) {
    // The settings are global, so they are put back to their defaults before and after the test.
    global_settings() = TarnwickGlobalSettings();
    for (bool retrigger : {true, false}) {
        global_settings().retrigger = retrigger;
        TestGenerator g(48000.0f);
        g.playback = TarnwickGenerator::TRIGGERED;
        g.trigger_count = 1;
        g.trigger_mask = 1u << 3;
        run(g, 10);
        EXPECT_EQ(g.note_ons, 1);
        // A second trigger arrives while the first still holds. It starts the note again if
        // retrigger is on and changes nothing if it is off.
        g.trigger_count = 2;
        g.trigger_mask |= 1u << 5;
        run(g, 10);
        EXPECT_EQ(g.note_ons, retrigger ? 2 : 1);
        g.trigger_count = 0;
        g.trigger_mask = 0;
        // The release waits 240 samples, 5 ms at 48 kHz, after the last trigger has gone. The
        // 239th sample is still silent about it, and the next one ends the note.
        run(g, 239);
        EXPECT_EQ(g.note_offs, 0);
        run(g, 1);
        EXPECT_EQ(g.note_offs, 1);
        // The release is sent once, however long the triggers stay away.
        run(g, 1000);
        EXPECT_EQ(g.note_offs, 1);
    }
    global_settings() = TarnwickGlobalSettings();
}

TEST(Generator, ShortDropoutKeepsTheNote) {
    TestGenerator g(44100.0f);
    g.playback = TarnwickGenerator::TRIGGERED;
    g.trigger_count = 1;
    g.trigger_mask = 1;
    run(g, 5);
    g.trigger_count = 0;
    g.trigger_mask = 0;
    // The gap of 100 samples is shorter than the wait of 220, so the note goes on.
    run(g, 100);
    g.trigger_count = 1;
    g.trigger_mask = 1;
    // Running well past 220 samples shows that the returning trigger cancelled the wait instead of
    // pausing it.
    run(g, 500);
    EXPECT_EQ(g.note_ons, 1);
    EXPECT_EQ(g.note_offs, 0);
    g.trigger_count = 0;
    g.trigger_mask = 0;
    // The wait starts again from zero: 44100 * 0.005 = 220.5, cut to 220.
    run(g, 219);
    EXPECT_EQ(g.note_offs, 0);
    run(g, 1);  // 220 samples at 44.1 kHz
    EXPECT_EQ(g.note_offs, 1);
}

TEST(Generator, ContinuousIgnoresTriggers) {
    TestGenerator g;
    g.trigger_count = 3;
    g.trigger_mask = 7;
    run(g, 10);
    EXPECT_EQ(g.note_ons, 0);
    // In the default mode triggers are not even latched, so none is left over for a later change
    // of mode.
    EXPECT_EQ(g.latched_trigger_count, 0);
}

TEST(Generator, OutputStageFiltersScalesAndMeters) {
    TestGenerator g;
    // A constant negative input also shows that the peak holds the magnitude: the output is near
    // -1 while the peak is near +1.
    g.raw = -1.0f;
    run(g, 2000);
    EXPECT_NEAR(g.get_output(), -1.0f, 1e-3f);  // DC passes the low-pass
    EXPECT_GE(g.peak.load(), 0.999f);           // the step overshoots a little near Nyquist
    g.volume.value = 0.5f;
    // The gain follows the volume gradually and gets 20000 samples to come within 0.001 of it.
    run(g, 20000);
    EXPECT_NEAR(g.gain, 0.5f, 1e-3f);
    EXPECT_NEAR(g.get_output(), -0.5f, 1e-3f);
}

// The filter keeps its tangent while the cutoff stays; its coefficients must still be those of a
// filter set up afresh.
TEST(Generator, FilterCoefficientsFollowCutoffQAndRate) {
    struct Setting {
        float rate, cutoff, q;
    };
    // Each row changes one of the three settings. Between the third and fourth the cutoff stays at
    // 1800 while the rate moves, so a tangent kept by cutoff alone would be stale.
    const Setting settings[] = {
        {48000.0f, 900.0f, 0.707f}, {48000.0f, 900.0f, 4.0f},  {48000.0f, 1800.0f, 4.0f},
        {44100.0f, 1800.0f, 4.0f},  {44100.0f, 1800.0f, 0.5f}, {48000.0f, 1800.0f, 0.5f},
    };
    // This filter lives through all rows and carries its kept values along, while the fresh one is
    // built anew for each.
    StateVariableFilter kept;
    for (const Setting& s : settings) {
        kept.sample_rate = s.rate;
        kept.cutoff_hz = s.cutoff;
        kept.q = s.q;
        kept.compute_coefficients();
        StateVariableFilter fresh;
        fresh.sample_rate = s.rate;
        fresh.cutoff_hz = s.cutoff;
        fresh.q = s.q;
        fresh.compute_coefficients();
        EXPECT_EQ(kept.a1, fresh.a1) << s.rate << " " << s.cutoff << " " << s.q;
        EXPECT_EQ(kept.a2, fresh.a2) << s.rate << " " << s.cutoff << " " << s.q;
        EXPECT_EQ(kept.a3, fresh.a3) << s.rate << " " << s.cutoff << " " << s.q;
    }
}

// A read-ahead voice's modulated block steps its parameters first and its filter after: it must
// leave the samples and the state of stepping each frame in turn, wherever in the block (or past
// a room block) the filter's settings start to move.
TEST(Generator, ModulatedOutputStageMatchesFrameByFrame) {
    using enum modulation::Target;
    // still_until is the first frame that has an offset; the frames before it have none.
    struct Case {
        uint32_t frames, still_until;
        int target;
        float offset;
    };
    // The rows cover movement from the first frame, in the middle, on the last frame (36 of 37)
    // and not at all (64 of 64), for each of the three targets.
    const Case cases[] = {
        {64, 0, CUTOFF, 1.5f}, {64, 5, CUTOFF, -2.0f}, {37, 36, CUTOFF, 0.5f},   {64, 64, VOLUME, 0.5f},
        {100, 70, Q, 3.0f},    {13, 2, Q, -1.0f},      {64, 30, VOLUME, -0.25f}, {3, 0, CUTOFF, 1.0f},
    };
    for (const Case& c : cases) {
        TestGenerator stepped, block;
        for (TestGenerator* g : {&stepped, &block}) {
            g->cutoff.value = 900.0f;
            g->volume.value = 0.8f;
            // The gain starts at the volume it follows, so it is not already gliding in the frames
            // that should be still.
            g->gain = 0.8f;
        }
        std::vector<FrameModulation> frames(c.frames);
        for (uint32_t f = c.still_until; f < c.frames; ++f) frames[f].offsets[c.target] = c.offset;
        std::vector<float> expected(c.frames), samples(c.frames);
        for (uint32_t f = 0; f < c.frames; ++f) samples[f] = std::sin(0.3f * static_cast<float>(f)) + 0.2f;
        stepped.radius_stepped = true;
        for (uint32_t f = 0; f < c.frames; ++f) {
            // This is the reference order for a frame: take the offsets, step the parameters, then
            // run the output stage on the sample.
            stepped.take_modulation(frames[f]);
            stepped.process_parameters();
            expected[f] = stepped.output_stage(samples[f] * 0.5f);
        }
        // The block overwrites samples in place, so the expected values have to be worked out
        // before this call. The factor 0.5 is passed in here, while the reference multiplied each
        // sample by it.
        block.output_stage_modulated(samples.data(), c.frames, frames.data(), 0.5f, 0);
        const std::string at = std::to_string(c.frames) + " frames, moving from " + std::to_string(c.still_until);
        for (uint32_t f = 0; f < c.frames; ++f) ASSERT_EQ(samples[f], expected[f]) << at << ", frame " << f;
        // Both arrays must list the same fields in the same order, since they are compared by
        // index. A difference in this state might not be heard until the next block.
        const float kept[] = {stepped.filter.a1,       stepped.filter.a2,    stepped.filter.a3, stepped.filter.ic1eq,
                              stepped.filter.ic2eq,    stepped.filter.g,     stepped.gain,      stepped.cutoff.factor,
                              stepped.filter_q.factor, stepped.volume.factor};
        const float left[] = {block.filter.a1,       block.filter.a2,    block.filter.a3, block.filter.ic1eq,
                              block.filter.ic2eq,    block.filter.g,     block.gain,      block.cutoff.factor,
                              block.filter_q.factor, block.volume.factor};
        for (size_t i = 0; i < std::size(kept); ++i) EXPECT_EQ(left[i], kept[i]) << at << ", state " << i;
        // The flag was raised by hand on the reference generator alone; on the other it must be
        // down once the block is done.
        EXPECT_FALSE(block.radius_stepped);
    }
}

TEST(Generator, PageOrderAndTexts) {
    TestGenerator g;
    // The entries read and write g itself, which is why their texts below follow changes made
    // directly to it. g must outlive the page.
    std::vector<TweakParameter> page = g.generator_tweak_parameters();
    std::vector<std::string> names;
    for (const TweakParameter& p : page) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"VOLUME", "CUTOFF", "Q", "RADIUS", "CURVE", "MUTE"}));
    EXPECT_TRUE(page[1].exponential);
    EXPECT_EQ(page[0].shown_text(), "1.00 ( 0.0dB )");
    g.volume.factor = 0.5f;
    // Once the factor moves, the decibels describe the effective volume: 20 * log10(0.5) is about
    // -6.0.
    EXPECT_EQ(page[0].shown_text(), "1.00->0.50 ( -6.0dB )");
    EXPECT_EQ(volume_text(1.0f, 0.0f), "1.00->0.00 ( -INFdB )");
    // The setters limit what they are given: 9 becomes the largest volume of 4, and below a Q of
    // 0.1 becomes 0.5.
    page[0].set(9.0f);
    EXPECT_EQ(g.volume.value, 4.0f);
    page[2].set(0.1f);
    EXPECT_EQ(g.filter_q.value, 0.5f);
    EXPECT_EQ(page[2].shown_text(), "0.50");
    g.radius.factor = 2.0f;
    EXPECT_EQ(page[3].shown_text(), "50->100");
    page[4].set(-30.0f);
    EXPECT_EQ(g.curve, -10.0f);
    // curve_norm is positive although the curve is -10, and it is 0 for a curve of 0.
    EXPECT_FLOAT_EQ(g.curve_norm, std::expm1(10.0f));
    page[5].step_value(1, false);
    EXPECT_TRUE(g.mute);
    // The arrow appears when the two texts differ; equal texts are shown once, with the unit.
    EXPECT_EQ(setting_text("1", "1", "Hz"), "1Hz");
    EXPECT_EQ(setting_text("1", "2", ""), "1->2");
    ModulatedParameter speed{1.5f, 0.25f, 4.0f, false};
    EXPECT_EQ(modulated_text(speed, 2, "x"), "1.50x");
    speed.factor = 2.0f;
    EXPECT_EQ(modulated_text(speed, 2, "x"), "1.50->3.00x");
}

TEST(Generator, PlaybackParameterClearsLatchesAndTellsTheVoice) {
    TestGenerator g;
    TweakParameter playback = g.playback_tweak_parameter();
    EXPECT_EQ(playback.shown_text(), "CONTINUOUS");
    // Triggers left from earlier. The change of mode must clear both latches, or the new mode
    // would start with a note that nobody holds.
    g.latched_trigger_count = 2;
    g.latched_trigger_mask = 5;
    playback.step_value(1, false);
    EXPECT_EQ(g.playback, TarnwickGenerator::TRIGGERED);
    EXPECT_EQ(g.latched_trigger_count, 0);
    EXPECT_EQ(g.latched_trigger_mask, 0u);
    // The voice is told false for a change made through the parameter, whereas the same change
    // through from_json passes true.
    EXPECT_EQ(g.playback_changes, (std::vector<bool>{false}));
    playback.set(1.0f);  // same mode: nothing
    EXPECT_EQ(g.playback_changes.size(), 1u);
}

TEST(Generator, JsonRoundTripAndClamps) {
    TestGenerator source;
    const float p[3] = {10, 20, 5};
    source.set_position(p);
    source.radius = ModulatedParameter(70.0f, 0.5f, 2.0f, false);
    source.mute = true;
    source.cutoff.value = 800.0f;
    source.set_curve(2.5f);
    source.playback = TarnwickGenerator::TRIGGERED;
    ostrel::JSONObject json;
    source.to_json(json);
    // Value and limits are stored for each modulated parameter, but the momentary factors and
    // offsets are not.
    EXPECT_EQ(json.keys(),
              (std::vector<std::string>{"curve", "cutoff", "cutoff_max", "cutoff_min", "filter_q", "filter_q_max",
                                        "filter_q_min", "id", "mute", "pickable", "playback", "position", "radius",
                                        "radius_max", "radius_min", "type", "volume", "volume_max", "volume_min"}));
    TestGenerator loaded;
    loaded.from_json(json);
    EXPECT_EQ(loaded.id, source.id);
    EXPECT_EQ(loaded.position[2], 0.0f);
    EXPECT_EQ(loaded.radius.value, 70.0f);
    EXPECT_EQ(loaded.radius.max_factor, 2.0f);
    EXPECT_TRUE(loaded.mute);
    EXPECT_EQ(loaded.cutoff.value, 800.0f);
    EXPECT_EQ(loaded.curve, 2.5f);
    EXPECT_EQ(loaded.playback, TarnwickGenerator::TRIGGERED);
    EXPECT_EQ(loaded.playback_changes, (std::vector<bool>{true}));

    TestGenerator clamped;
    // Set to something other than the default to show that a missing "curve" key resets it to 0.
    clamped.set_curve(3.0f);
    LogCapture log;
    clamped.from_json(parse(R"({"volume": 7, "filter_q": 50, "playback": "triggered"})"));
    EXPECT_EQ(clamped.volume.value, 4.0f);
    // Loading sets the gain straight to the limited volume of 4, with no glide from the old one.
    EXPECT_EQ(clamped.gain, 4.0f);
    EXPECT_EQ(clamped.filter_q.value, 20.0f);
    EXPECT_EQ(clamped.curve, 0.0f);
    EXPECT_EQ(clamped.playback, TarnwickGenerator::CONTINUOUS);
    // The unknown mode falls back to CONTINUOUS, which was already set, so the voice hears of no
    // change.
    EXPECT_TRUE(clamped.playback_changes.empty());
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"unknown playback 'triggered'. using CONTINUOUS."}));
}

TEST(Generator, DrawingUsesTheDrawnCopies) {
    scene_drawing_state() = SceneDrawingState();
    TestGenerator g;
    const float p[3] = {100, 50, 0};
    g.set_position(p);
    g.radius.factor = 2.0f;
    // Makes the copies the drawing reads, among them the effective radius of 50 * 2 = 100.
    g.update();
    g.set_position(p);
    EXPECT_EQ(g.drawn_radius, 100.0f);
    g.peak.store(0.5f);
    RecordingCanvas canvas;
    g.draw(&canvas);
    const auto& c = canvas.calls;
    ASSERT_GE(c.size(), 6u);
    // The last number is a diameter, so 200 stands for the drawn radius of 100, and the 100 below
    // for the set radius of 50.
    EXPECT_EQ(c[3], "circle 100 50 200");
    EXPECT_EQ(c[8], "circle 100 50 100");  // the set radius, faint
    // The dashes all go into one shape, so their number does not add further shapes.
    EXPECT_EQ(std::count(c.begin(), c.end(), "beginShape 24"), 1);
    // curve 0: the half-weight ring at half the drawn radius, r * 2 pi / 6 dashes of two vertices
    EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.rfind("vertex", 0) == 0; }),
              2 * static_cast<int>(50.0f * 2.0f * 3.14159265f / 6.0f));
    // The first dash starts at angle 0, at x = 100 + 50. With a circumference of about 314 and 6
    // units a dash there are 52 dashes, or 104 vertices.
    EXPECT_NE(std::find(c.begin(), c.end(), "vertex 150 50 0"), c.end());
    EXPECT_EQ(g.peak.load(), 0.0f);  // taken by the drawing
}

TEST(Generator, HugeRadiusDrawsABoundedRing) {
    TestGenerator g;
    // At 6 units a dash this ring would need about 5e29 dashes.
    g.radius.value = 1e30f;
    g.update();
    RecordingCanvas canvas;
    g.draw_radius_rings(&canvas);
    // The dashes stop at 4096 with two vertices each, and 10 more calls are allowed for the style
    // and shape around them.
    EXPECT_LE(canvas.calls.size(), 2u * 4096u + 10u);
}

}  // namespace
