/*
 * Checks the oscillator voice from its defaults to its block rendering. Single voices are stepped
 * by process and read through their public state, so times are counted in samples: 240 are 5 ms at
 * 48 kHz. Parameters are changed through the entries of the tweak page, through JSON or directly
 * in the fields, and these ways differ in how they clamp, fade or fall back. The last test runs
 * twin sets of voices, one frame by frame and one through the lanes, and wants the same bits from
 * both.
 */
#include "app/model/TarnwickGeneratorOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/model/TarnwickGeneratorLanes.h"
#include "app/model/model_test_support.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "audio/waveforms.h"
#include "documents/JSONObject.h"
#include "support/log_capture.h"

namespace {

std::vector<std::string> names(const std::vector<TweakParameter>& page) {
    std::vector<std::string> out;
    for (const TweakParameter& p : page) out.push_back(p.name);
    return out;
}

TEST(Oscillator, NewOscillatorIsA110HzHarmonicSawtooth) {
    TarnwickGeneratorOscillator osc(44100.0f);
    EXPECT_EQ(osc.type_name(), "generator_oscillator");
    EXPECT_EQ(osc.display_name(), "Generator Oscillator");
    EXPECT_EQ(osc.waveform, 6);
    EXPECT_EQ(osc.wavetable->waveform, 6);
    EXPECT_EQ(osc.wavetable->frequency, 110.0f);
    EXPECT_EQ(osc.wavetable->amplitude, 0.7f);
    // The filter keeps its cutoff below half the sample rate: 0.49 * 44100 = 21609.
    EXPECT_FLOAT_EQ(osc.filter.cutoff_hz, 21609.0f);
    std::vector<float> expected(1024);
    ostrel::waveform::fill(expected.data(), 1024, 6, 16);
    EXPECT_EQ(std::vector<float>(osc.wavetable->table, osc.wavetable->table + 1024), expected);
    EXPECT_EQ(osc.gate, 1.0f);
    EXPECT_EQ(osc.envelope.sustain, 0.6f);

    // One period of 110 Hz at 44.1 kHz peaks near 0.7 once the filter has settled.
    float peak = 0.0f;
    for (int i = 0; i < 4410; ++i) {
        osc.process();
        // A period is about 401 samples, so what is left after the first 2000 still covers some
        // six periods and holds the true peak.
        if (i > 2000) peak = std::max(peak, std::fabs(osc.get_output()));
    }
    EXPECT_NEAR(peak, 0.7f, 0.05f);
}

TEST(Oscillator, ContinuousGateRisesIn5ms) {
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.gate = 0.0f;
    // The gate climbs by 1/240 a sample, so sample 239 falls just short and 240 arrives. The sum
    // of many small steps is rounded, hence the tolerance.
    for (int i = 0; i < 239; ++i) osc.process();
    EXPECT_LT(osc.gate, 1.0f);
    osc.process();
    EXPECT_NEAR(osc.gate, 1.0f, 1e-5f);
}

TEST(Oscillator, TriggeredEnvelopeWithZeroAttack) {
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.playback_tweak_parameter().set(1.0f);
    // Switching to triggered leaves the gate open to fade out by itself. Closing it by hand leaves
    // the envelope alone to be tested.
    osc.gate = 0.0f;
    osc.envelope.set_attack(0.0f);
    osc.note_on();
    osc.process();
    // With no attack time the first sample already reaches full level, without a division by zero
    // getting into it.
    EXPECT_EQ(osc.envelope.level, 1.0f);
    for (int i = 0; i < 9600; ++i) osc.process();  // 0.2 s of decay
    EXPECT_NEAR(osc.envelope.level, 0.6f, 1e-3f);
    // A reset silences the envelope and puts it in IDLE but keeps its settings, as the release
    // time shows.
    osc.reset();
    EXPECT_EQ(osc.envelope.level, 0.0f);
    EXPECT_EQ(osc.envelope.state, ostrel::ADSR::IDLE);
    EXPECT_EQ(osc.envelope.release, 0.5f);
}

TEST(Oscillator, SwitchingToTriggeredFadesThroughTheGate) {
    struct Case {
        float release;
        int samples;
    };
    // The fade takes the release time, 0.5 s * 48000 = 24000 samples, but no less than 240: even a
    // release of zero closes the gate over 5 ms instead of cutting the sound with a click.
    for (const Case& c : {Case{0.5f, 24000}, Case{0.0f, 240}}) {
        TarnwickGeneratorOscillator osc(48000.0f);
        osc.envelope.set_release(c.release);
        osc.playback_tweak_parameter().set(1.0f);
        EXPECT_EQ(osc.gate, 1.0f);
        // Stops one sample short, so that the gate is seen still open before the last step closes
        // it.
        for (int i = 0; i < c.samples - 1; ++i) osc.process();
        EXPECT_GT(osc.gate, 0.0f) << c.release;
        osc.process();
        EXPECT_LT(osc.gate, 1e-4f) << c.release;
    }
    TarnwickGeneratorOscillator loaded(48000.0f);
    // Loading takes another path than the parameter: there is no sound to fade out, so the gate is
    // closed at once.
    loaded.from_json(parse(R"({"playback": "TRIGGERED"})"));
    EXPECT_EQ(loaded.gate, 0.0f);  // a loaded triggered oscillator starts silent
}

TEST(Oscillator, SwitchingBackReleasesTheEnvelope) {
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.playback_tweak_parameter().set(1.0f);
    osc.note_on();
    osc.process();
    // The sounding note is released, not cut, when the voice goes back to continuous play.
    osc.playback_tweak_parameter().set(0.0f);
    EXPECT_EQ(osc.envelope.state, ostrel::ADSR::RELEASE);
}

TEST(Oscillator, WaveformParameter) {
    TarnwickGeneratorOscillator osc(48000.0f);
    TweakParameter wave = find(osc.get_tweak_parameters(), "WAVEFORM");
    EXPECT_EQ(wave.shown_text(), "SAWTOOTH_HARMONICS");
    // Values out of range are ignored, not clamped. Clamping would have ended at waveform 0 after
    // the -1, whereas 6 stays.
    wave.set(9.0f);
    wave.set(-1.0f);
    EXPECT_EQ(osc.waveform, 6);
    wave.set(8.0f);
    EXPECT_EQ(osc.wavetable->waveform, 8);
    // The table is refilled as soon as the parameter is set, with no process call between: high
    // for the first 512 entries, low for the rest.
    for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(osc.wavetable->table[i], i < 512 ? 1.0f : -1.0f) << i;
    // Stepping wraps round, from the last waveform, 8, to 0.
    wave.step_value(1, false);
    EXPECT_EQ(osc.waveform, 0);
    EXPECT_EQ(wave.shown_text(), "SINE");
}

TEST(Oscillator, MuteFreezesThePhase) {
    TarnwickGeneratorOscillator osc(48000.0f);
    for (int i = 0; i < 100; ++i) osc.process();
    float phase = osc.wavetable->phase;
    osc.mute = true;
    for (int i = 0; i < 100; ++i) {
        osc.process();
        ASSERT_EQ(osc.get_output(), 0.0f);
    }
    // An exact match: a muted voice does not advance at all, so it goes on from the same point
    // when unmuted.
    EXPECT_EQ(osc.wavetable->phase, phase);
    osc.mute = false;
    osc.process();
    EXPECT_NE(osc.wavetable->phase, phase);
    EXPECT_NE(osc.get_output(), 0.0f);
}

TEST(Oscillator, PitchModulationAndNegativeFrequency) {
    TarnwickGeneratorOscillator osc(48000.0f);
    EXPECT_EQ(osc.get_modulation_target(TarnwickGenerator::PITCH), &osc.pitch);
    EXPECT_EQ(osc.get_modulation_target(TarnwickGenerator::Q), &osc.filter_q);
    EXPECT_EQ(osc.get_modulation_target(7), nullptr);
    LogCapture log;
    // A negative frequency is accepted and plays as its magnitude, so the phase still runs
    // forward.
    osc.from_json(parse(R"({"frequency": -220})"));
    osc.process();
    EXPECT_EQ(osc.wavetable->frequency, 220.0f);
    EXPECT_GT(osc.wavetable->phase_increment, 0.0f);
}

TEST(Oscillator, PagesInOrder) {
    TarnwickGeneratorOscillator osc(48000.0f);
    EXPECT_EQ(names(osc.get_tweak_parameters()),
              (std::vector<std::string>{"FREQUENCY", "WAVEFORM", "PLAYBACK", "VOLUME", "CUTOFF", "Q", "RADIUS", "CURVE",
                                        "MUTE"}));
    osc.playback = TarnwickGenerator::TRIGGERED;
    // The list of entries depends on the playback mode when the page is made, so it is fetched
    // again. The four envelope entries follow PLAYBACK, which puts ATTACK at index 3 and SUSTAIN
    // at 5.
    std::vector<TweakParameter> page = osc.get_tweak_parameters();
    EXPECT_EQ(names(page), (std::vector<std::string>{"FREQUENCY", "WAVEFORM", "PLAYBACK", "ATTACK", "DECAY", "SUSTAIN",
                                                     "RELEASE", "VOLUME", "CUTOFF", "Q", "RADIUS", "CURVE", "MUTE"}));
    EXPECT_EQ(page[3].shown_text(), "0.01s");
    // The envelope's limits hold for values set from the page too: an attack of -1 becomes 0, a
    // sustain of 3 becomes 1.
    page[3].set(-1.0f);
    EXPECT_EQ(osc.envelope.attack, 0.0f);
    page[5].set(3.0f);
    EXPECT_EQ(osc.envelope.sustain, 1.0f);
    EXPECT_EQ(page[5].shown_text(), "1.00");
}

TEST(Oscillator, FrequencyStepsAlongTheScale) {
    // The scale comes from settings shared by the whole process, so they go back to their defaults
    // here, whatever ran before.
    global_settings() = TarnwickGlobalSettings();
    TarnwickGeneratorOscillator osc(48000.0f);
    TweakParameter frequency = find(osc.get_tweak_parameters(), "FREQUENCY");
    EXPECT_EQ(frequency.shown_text(), "110.00Hz");
    frequency.step_value(+1, true);  // MAJOR_CHORD_7 on C: A2 moves to B2
    EXPECT_NEAR(osc.pitch.value, 123.47f, 0.01f);
    frequency.step_value(-1, true);  // below B2 the chord has G2, then E2
    EXPECT_NEAR(osc.pitch.value, 98.0f, 0.01f);
    frequency.step_value(-1, true);
    EXPECT_NEAR(osc.pitch.value, 82.41f, 0.01f);
    osc.pitch.value = 110.0f;
    // With the second argument false the step is a plain 1 Hz and ignores the scale.
    frequency.step_value(+1, false);
    EXPECT_EQ(osc.pitch.value, 111.0f);
    osc.pitch.value = 19990.0f;
    // The next chord note above 19990 Hz would be an E near 21096 Hz, so the upper limit of 20000
    // takes effect.
    frequency.step_value(+1, true);
    EXPECT_EQ(osc.pitch.value, 20000.0f);
    // Once a factor is at work, the text shows the set value and the one that results, 110 * 2 =
    // 220.
    osc.pitch.factor = 2.0f;
    osc.pitch.value = 110.0f;
    EXPECT_EQ(frequency.shown_text(), "110.00->220.00Hz");
}

TEST(Oscillator, JsonFormAndLimits) {
    TarnwickGeneratorOscillator source(48000.0f);
    source.pitch.value = 330.0f;
    source.set_waveform(2);
    source.envelope.set_attack(1.5f);
    ostrel::JSONObject json;
    source.to_json(json);
    EXPECT_EQ(json.getString("type"), "generator_oscillator");
    EXPECT_EQ(json.getString("waveform"), "SQUARE");
    EXPECT_EQ(json.getFloat("frequency"), 330.0f);
    EXPECT_TRUE(json.hasKey("pitch_min"));
    // The base pitch is stored under the name frequency, while its lower limit keeps the pitch
    // prefix.
    EXPECT_FALSE(json.hasKey("pitch"));
    TarnwickGeneratorOscillator loaded(48000.0f);
    loaded.from_json(json);
    EXPECT_EQ(loaded.pitch.value, 330.0f);
    EXPECT_EQ(loaded.waveform, 2);
    EXPECT_EQ(loaded.envelope.attack, 1.5f);

    struct Case {
        const char* json;
        int waveform;
        float attack, sustain;
        size_t warnings;
    };
    // A missing waveform falls back to 6 silently, an unknown name does so with one warning. Names
    // are case-sensitive, so sine is unknown although SINE exists. Numbers are clamped without a
    // warning: an attack of 100 to 60, a sustain of -1 to 0.
    const Case cases[] = {
        {R"({})", 6, 0.01f, 0.6f, 0},
        {R"({"waveform": "saw"})", 6, 0.01f, 0.6f, 1},
        {R"({"waveform": "sine"})", 6, 0.01f, 0.6f, 1},
        {R"({"waveform": "NOISE", "attack": 100, "sustain": -1})", 7, 60.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        TarnwickGeneratorOscillator osc(48000.0f);
        // Starts from a waveform other than the default, so that the 6 expected below can only
        // come from loading.
        osc.set_waveform(1);
        LogCapture log;
        osc.from_json(parse(c.json));
        EXPECT_EQ(osc.waveform, c.waveform) << c.json;
        EXPECT_EQ(osc.envelope.attack, c.attack) << c.json;
        EXPECT_EQ(osc.envelope.sustain, c.sustain) << c.json;
        EXPECT_EQ(log.warnings().size(), c.warnings) << c.json;
    }
    LogCapture log;
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.from_json(parse(R"({"waveform": "saw"})"));
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"unknown waveform 'saw'. using default."}));
}

// Resting voices handed to the lanes give the samples of their own frames, in every form the
// core has, from one voice to a full set, so that groups are full, partly used and left out.
TEST(Oscillator, LanesGiveTheSamplesOfTheVoicesOwnFrames) {
    using ostrel::VectorForm;
    constexpr uint32_t frames = 64;
    for (VectorForm form : {VectorForm::portable, VectorForm::avx2}) {
        // A form that this processor does not have is passed over.
        if (!TarnwickGeneratorLanes::use_form(form)) continue;
        for (uint32_t count : {1u, 3u, 4u, 5u, TarnwickGeneratorLanes::width}) {
            SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << ", " << count << " voices");
            std::vector<std::unique_ptr<TarnwickGeneratorOscillator>> own, laned;
            for (uint32_t i = 0; i < count; ++i) {
                for (auto* voices : {&own, &laned}) {
                    auto o = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
                    o->set_waveform(static_cast<int32_t>(i % 9));
                    o->pitch.value = 97.0f * static_cast<float>(i + 1);
                    // The gain starts at its target; otherwise it would still be gliding and the
                    // voice would not be at rest.
                    o->volume.value = o->gain = 0.1f * static_cast<float>(i + 1);
                    o->cutoff.value = 300.0f + 700.0f * static_cast<float>(i);
                    // One voice differs in offset and amplitude, so a value wrongly shared by a
                    // whole group would show.
                    if (i == 2) {
                        o->wavetable->dc_offset = 0.125f;
                        o->wavetable->set_amplitude(0.3f);
                    }
                    voices->push_back(std::move(o));
                }
                // Each oscillator fills its own noise table, so twins would differ wherever the
                // waveform reads it. Copying the table makes them comparable bit for bit.
                std::memcpy(laned[i]->noise_table.get(), own[i]->noise_table.get(),
                            sizeof(float) * TarnwickGeneratorOscillator::TABLE_SIZE);
            }
            // Past the gate's rise, so that the voices rest.
            for (int f = 0; f < 500; ++f)
                for (uint32_t i = 0; i < count; ++i) {
                    // Both twins take the same 500 steps, well past the 240 of the gate, and so
                    // enter the first block in equal states.
                    own[i]->process();
                    laned[i]->process();
                }
            // Several blocks in a row, since an error in the state handed on shows only in the
            // samples of the next block.
            for (int block = 0; block < 20; ++block) {
                float expected[TarnwickGeneratorLanes::width][frames], got[TarnwickGeneratorLanes::width][frames];
                TarnwickGeneratorLanes lanes;
                for (uint32_t i = 0; i < count; ++i) {
                    for (float& frame : expected[i]) {
                        own[i]->process();
                        frame = own[i]->get_output();
                    }
                    ASSERT_TRUE(own[i]->at_rest());
                    ASSERT_TRUE(TarnwickGeneratorLanes::fits(*laned[i]));
                    // The lanes may gather voices into groups, so got is read only after flush
                    // below has rendered what is still waiting.
                    lanes.add(*laned[i], got[i], frames);
                }
                lanes.flush();
                for (uint32_t i = 0; i < count; ++i)
                    ASSERT_EQ(std::memcmp(expected[i], got[i], sizeof got[i]), 0)
                        << "block " << block << " voice " << i;
            }
            for (uint32_t i = 0; i < count; ++i) {
                // The samples alone are not enough: phase, filter memory and peak must agree too,
                // or a voice leaving the lanes would go on differently in its own frames.
                EXPECT_EQ(own[i]->output, laned[i]->output);
                EXPECT_EQ(own[i]->wavetable->phase, laned[i]->wavetable->phase);
                EXPECT_EQ(own[i]->wavetable->output, laned[i]->wavetable->output);
                EXPECT_EQ(own[i]->filter.ic1eq, laned[i]->filter.ic1eq);
                EXPECT_EQ(own[i]->filter.ic2eq, laned[i]->filter.ic2eq);
                EXPECT_EQ(own[i]->peak.load(), laned[i]->peak.load());
            }
        }
    }
    // Back to the form that start-up takes.
    TarnwickGeneratorLanes::use_form(VectorForm::avx2);
}

}  // namespace
