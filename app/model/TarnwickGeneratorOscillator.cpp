/*
 * Produces a voice by reading a waveform table at the modulated pitch, scaling it by the larger of
 * envelope level and gate, and passing it through the inherited output stage. Single frames and
 * blocks both go through render_run, which picks the cheapest path giving the same samples: signal
 * path alone, voice without parameter steps, or the whole step. Those shortcuts rest on the
 * table's frequency, the gate and the envelope all standing where another step would leave them.
 * Noise steps of plain reads are only counted in the lanes object, which takes them later.
 */
#include "app/model/TarnwickGeneratorOscillator.h"

#include <algorithm>
#include <cmath>

#include "app/model/SceneHost.h"
#include "app/model/TarnwickGeneratorLanes.h"
#include "audio/waveforms.h"
#include "documents/JSONObject.h"
#include "util/formatting.h"

// The position of a label is the waveform index used by set_waveform and the tweak page, while
// saved scenes hold the label's text. Reordering therefore changes what an index means, and
// renaming changes what is written to JSON.
const std::vector<std::string>& waveform_labels() {
    static const std::vector<std::string> labels = {
        "SINE",  "TRIANGLE", "SQUARE", "SAWTOOTH", "TRIANGLE_HARMONICS", "SQUARE_HARMONICS", "SAWTOOTH_HARMONICS",
        "NOISE", "PULSE",
    };
    return labels;
}

TarnwickGeneratorOscillator::TarnwickGeneratorOscillator(float sample_rate)
    : TarnwickGenerator(sample_rate),
      wavetable(std::make_unique<ostrel::Wavetable>(TABLE_SIZE, sample_rate)),
      envelope(sample_rate) {
    modulated[PITCH] = &pitch;
    // The oscillator keeps the table the wavetable made, for noise of its own.
    noise_table.reset(wavetable->table);
    // From here on wavetable->table is a borrowed pointer, which lets set_waveform aim it at a
    // table shared by many oscillators without the wavetable freeing it.
    wavetable->owns_table = false;
    set_waveform(DEFAULT_WAVEFORM);
    wavetable->set_frequency(std::fabs(pitch.value));
    wavetable->set_amplitude(0.7f);
    envelope.attack = 0.01f;
    envelope.decay = 0.2f;
    envelope.sustain = 0.6f;
    envelope.release = 0.5f;
    envelope.retrigger_time = 0.01f;
    envelope.retrigger = false;
}

namespace {

// Writes one cycle of the waveform into `table`. The pulse is made here: with 1024 entries, 0 to
// 511 are 1 and 512 to 1023 are -1. The harmonic shapes pass an extra argument to the library's
// fill, the others use its default.
void fill_waveform(float* table, uint32_t size, int32_t index) {
    namespace waveform = ostrel::waveform;
    if (index == waveform::PULSE) {
        const uint32_t half = static_cast<uint32_t>(static_cast<float>(size) * 0.5f);
        for (uint32_t i = 0; i < size; ++i) table[i] = i < half ? 1.0f : -1.0f;
    } else if (index >= waveform::TRIANGLE_HARMONICS && index <= waveform::SAWTOOTH_HARMONICS) {
        waveform::fill(table, size, static_cast<uint8_t>(index), 16);
    } else {
        waveform::fill(table, size, static_cast<uint8_t>(index));
    }
}

// Every waveform but noise is the same for all oscillators, so they read one table each:
// a thousand voices then share a few kilobytes of cache instead of four megabytes.
float* shared_table(int32_t index) {
    // Built once, on the first call, and never resized afterwards, so the pointers handed out stay
    // valid. The noise entry stays empty, and the index is not checked here: set_waveform rejects
    // bad ones and sends noise elsewhere.
    static std::vector<std::vector<float>> tables = [] {
        std::vector<std::vector<float>> t(9);
        for (int32_t i = 0; i < 9; ++i) {
            if (i == ostrel::waveform::NOISE) continue;
            t[static_cast<size_t>(i)].resize(TarnwickGeneratorOscillator::TABLE_SIZE);
            fill_waveform(t[static_cast<size_t>(i)].data(), TarnwickGeneratorOscillator::TABLE_SIZE, i);
        }
        return t;
    }();
    return tables[static_cast<size_t>(index)].data();
}

}  // namespace

bool TarnwickGeneratorOscillator::set_waveform(int32_t index) {
    if (index < 0 || index > 8) return false;
    waveform = index;
    if (index == ostrel::waveform::NOISE) {
        // Noise is written into this oscillator's own buffer each time it is selected, since
        // writing to a shared table would alter what other voices are reading.
        fill_waveform(noise_table.get(), wavetable->size, index);
        wavetable->table = noise_table.get();
    } else {
        wavetable->table = shared_table(index);
    }
    wavetable->waveform = index;
    return true;
}

void TarnwickGeneratorOscillator::process() {
    // A block of one under the offsets the manipulators left, the radius's included; its noise
    // steps are taken with it, before any other generator reads the noise state.
    TarnwickGeneratorLanes lanes;
    const FrameModulation m = pending_modulation();
    // Deferring is off because `output` must hold the sample when this returns. The radius is
    // tested separately, as settled_now leaves it out.
    render_run(&output, 1, radius.settled_under(radius.offset) && settled_now(m), false, lanes);
    lanes.step_noise();
}

// The order matters: the pitch is modulated before its effective value is read, and the table
// takes that frequency before voice() reads a sample from it.
void TarnwickGeneratorOscillator::step(TarnwickGeneratorLanes& lanes) {
    process_parameters();
    pitch.modulate();
    const float f = pitch.effective();
    // Keeps the table's frequency equal to the effective pitch, the equality that
    // parameters_at_rest and settled_now test before these steps may be skipped.
    if (wavetable->frequency != f) wavetable->set_frequency(f);
    voice(lanes);
}

inline void TarnwickGeneratorOscillator::read_table(float* out, uint32_t frames, TarnwickGeneratorLanes& lanes) {
    ostrel::Wavetable& table = *wavetable;
    if (table.plain_read()) {
        table.plain_steps(out, frames);
        lanes.noise_steps += frames;
    } else {
        for (uint32_t f = 0; f < frames; ++f) out[f] = table.process();
    }
}

inline void TarnwickGeneratorOscillator::voice(TarnwickGeneratorLanes& lanes) {
    if (envelope.state != ostrel::ADSR::IDLE) envelope.process();
    if (playback == CONTINUOUS) {
        // The step is recomputed only when the sample rate changes. At 48000 Hz, 5 ms is 240
        // samples, so the gate rises by 1/240 per frame. shape_at_rest also compares this rate, so
        // a continuous voice must pass here once before it can count as resting.
        if (gate_step_rate != sample_rate) {
            gate_step_rate = sample_rate;
            gate_step = 1.0f / (0.005f * sample_rate);
        }
        gate = std::min(1.0f, gate + gate_step);
    } else if (gate > 0.0f) {
        // A voice switched to TRIGGERED fades its gate over the release time, but never faster
        // than 5 ms. With a release of 0.5 s at 48000 Hz that is 1/24000 per frame.
        gate = std::max(0.0f, gate - 1.0f / (std::max(0.005f, envelope.release) * sample_rate));
    }
    // Envelope and gate have already moved on, but a muted voice reads no table and counts no
    // noise step.
    if (mute) {
        output = 0.0f;
        return;
    }
    float x;
    read_table(&x, 1, lanes);
    // Taking the larger of the two, not their sum, keeps the level from exceeding either one while
    // a falling gate overlaps a note's envelope.
    output = output_stage(x * std::max(envelope.level, gate));
}

bool TarnwickGeneratorOscillator::at_rest() const { return shape_at_rest() && parameters_at_rest(); }

bool TarnwickGeneratorOscillator::parameters_at_rest() const {
    if (!radius.settled() || !cutoff.settled() || !filter_q.settled() || !volume.settled() || !pitch.settled())
        return false;
    // A settled pitch is not enough: its value may have been set without the table having taken it
    // yet, and then one full step is still needed.
    return filter_and_gain_settled() && wavetable->frequency == pitch.effective();
}

// Needs at least one frame, since the last sample is kept as `output`. The level is computed once
// for the block, which holds only because the caller has found the shape at rest.
inline void TarnwickGeneratorOscillator::render_resting(float* out, uint32_t frames, TarnwickGeneratorLanes& lanes,
                                                        bool may_defer) {
    if (mute) {
        for (uint32_t f = 0; f < frames; ++f) out[f] = 0.0f;
        output = 0.0f;
        return;
    }
    if (may_defer && frames <= max_block_frames && TarnwickGeneratorLanes::fits(*this)) {
        lanes.add(*this, out, frames);
        return;
    }
    read_table(out, frames, lanes);
    output_stage_block(out, frames, std::max(envelope.level, gate));
    output = out[frames - 1];
}

void TarnwickGeneratorOscillator::render_run(float* out, uint32_t frames, bool settled, bool may_defer,
                                             TarnwickGeneratorLanes& lanes) {
    // At rest every smoothing step reproduces its value, so only the signal path is left.
    if (settled && shape_at_rest()) {
        render_resting(out, frames, lanes, may_defer);
        return;
    }
    // Settled settings under a moving envelope or gate (a sounding note, a gate still rising):
    // every parameter step would reproduce its value, and nothing changes them within the run.
    for (uint32_t f = 0; f < frames; ++f) {
        if (!settled) {
            step(lanes);
        } else {
            if (playback == TRIGGERED) process_trigger();
            voice(lanes);
        }
        out[f] = output;
    }
}

bool TarnwickGeneratorOscillator::render_read_ahead(float* out, uint32_t frames, const FrameModulation* modulation,
                                                    TarnwickGeneratorLanes& lanes) {
    // Offsets that change at once mostly change on every frame.
    if (frames < 2 || same_bits(modulation[1], modulation[0]) || playback != CONTINUOUS || mute || !shape_at_rest() ||
        !wavetable->plain_read() || wavetable->frequency != pitch.effective())
        return false;
    const uint32_t still = still_targets(frames, modulation);
    // The whole block is read at one frequency, so a pitch that moves within it must take the
    // frame-by-frame path.
    if ((still >> PITCH & 1u) == 0) return false;
    read_table(out, frames, lanes);
    output_stage_modulated(out, frames, modulation, std::max(envelope.level, gate), still);
    output = out[frames - 1];
    return true;
}

void TarnwickGeneratorOscillator::render(float* out, uint32_t frames, const FrameModulation* modulation,
                                         TarnwickGeneratorLanes& lanes) {
    if (modulation != nullptr && render_read_ahead(out, frames, modulation, lanes)) return;
    modulated_runs(frames, modulation, [&](uint32_t first, uint32_t end, const FrameModulation& m) {
        // Offsets that change on the next frame mostly move a parameter: its whole step, unasked.
        const bool settled = modulation == nullptr ? parameters_at_rest() : end - first > 1 && settled_now(m);
        render_run(out + first, end - first, settled, end == frames, lanes);
    });
}

void TarnwickGeneratorOscillator::reset() {
    TarnwickGenerator::reset();
    if (playback != TRIGGERED) return;
    const float release = envelope.release;
    // The release is zero only for this note_off and step, then restored, so the user's setting
    // survives the reset.
    envelope.release = 0.0f;
    envelope.note_off();
    envelope.process();
    envelope.release = release;
    // Already releasing: note_off keeps the running slope, so end it here.
    envelope.level = 0.0f;
    envelope.state = ostrel::ADSR::IDLE;
}

void TarnwickGeneratorOscillator::playback_changed(bool reset_gate) {
    if (playback == CONTINUOUS && envelope.state != ostrel::ADSR::IDLE && envelope.state != ostrel::ADSR::RELEASE)
        envelope.note_off();
    // Without reset_gate the gate keeps its value, and voice() moves it gradually towards the new
    // mode's end.
    if (reset_gate) gate = playback == CONTINUOUS ? 1.0f : 0.0f;
}

namespace {

// The returned callbacks hold a reference to the envelope, so the parameter must not outlive the
// oscillator.
TweakParameter envelope_time(const std::string& name, ostrel::ADSR& envelope, float (ostrel::ADSR::*get)() const,
                             void (ostrel::ADSR::*set)(float)) {
    return TweakParameter(
        name, [&envelope, get] { return (envelope.*get)(); }, [&envelope, set](float v) { (envelope.*set)(v); }, 0.01f,
        0.1f, 0.0f, 60.0f, [&envelope, get] { return ostrel::formatNumber((envelope.*get)(), 2) + "s"; });
}

}  // namespace

std::vector<TweakParameter> TarnwickGeneratorOscillator::envelope_tweak_parameters() {
    std::vector<TweakParameter> page;
    page.push_back(envelope_time("ATTACK", envelope, &ostrel::ADSR::get_attack, &ostrel::ADSR::set_attack));
    page.push_back(envelope_time("DECAY", envelope, &ostrel::ADSR::get_decay, &ostrel::ADSR::set_decay));
    page.emplace_back(
        "SUSTAIN", [this] { return envelope.get_sustain(); }, [this](float v) { envelope.set_sustain(v); }, 0.01f, 0.1f,
        0.0f, 1.0f, [this] { return ostrel::formatNumber(envelope.get_sustain(), 2); });
    page.push_back(envelope_time("RELEASE", envelope, &ostrel::ADSR::get_release, &ostrel::ADSR::set_release));
    return page;
}

std::vector<TweakParameter> TarnwickGeneratorOscillator::get_tweak_parameters() {
    std::vector<TweakParameter> page;
    TweakParameter frequency(
        "FREQUENCY", [this] { return pitch.value; }, [this](float v) { pitch.value = v; }, 1.0f, 10.0f, 0.0f, 20000.0f,
        [this] { return modulated_text(pitch, 2, "Hz"); });
    frequency.step_by = [this](int32_t n) {
        pitch.value = std::clamp(host_step_frequency(pitch.value, n), 0.0f, 20000.0f);
    };
    page.push_back(std::move(frequency));
    page.push_back(TweakParameter::make_enum(
        "WAVEFORM", waveform_labels(), [this] { return waveform; }, [this](int32_t i) { set_waveform(i); }));
    page.push_back(playback_tweak_parameter());
    // The envelope entries appear only in TRIGGERED mode, so a page fetched before a playback
    // change no longer matches.
    if (playback == TRIGGERED)
        for (TweakParameter& p : envelope_tweak_parameters()) page.push_back(std::move(p));
    for (TweakParameter& p : generator_tweak_parameters()) page.push_back(std::move(p));
    return page;
}

void TarnwickGeneratorOscillator::to_json(ostrel::JSONObject& json) {
    TarnwickGenerator::to_json(json);
    modulated_parameter_to_json(json, "frequency", "pitch", pitch);
    json.setString("waveform", waveform_labels()[static_cast<size_t>(std::clamp(waveform, 0, 8))]);
    json.setFloat("attack", envelope.attack);
    json.setFloat("decay", envelope.decay);
    json.setFloat("sustain", envelope.sustain);
    json.setFloat("release", envelope.release);
}

void TarnwickGeneratorOscillator::from_json(const ostrel::JSONObject& json) {
    TarnwickGenerator::from_json(json);
    modulated_parameter_from_json(json, "frequency", "pitch", pitch);
    // Going through set_waveform keeps the index and the table pointer in step.
    set_waveform(label_from_json(json, "waveform", waveform_labels(), DEFAULT_WAVEFORM, "default"));
    auto time = [](float v) { return limited(v, 0.0f, 60.0f, 0.0f); };
    // A missing key leaves the current setting untouched.
    if (json.hasKey("attack")) envelope.attack = time(json.getFloat("attack"));
    if (json.hasKey("decay")) envelope.decay = time(json.getFloat("decay"));
    if (json.hasKey("sustain")) envelope.set_sustain(limited(json.getFloat("sustain"), 0.0f, 1.0f, 0.0f));
    if (json.hasKey("release")) envelope.release = time(json.getFloat("release"));
}
