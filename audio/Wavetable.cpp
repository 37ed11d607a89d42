/*
 * A wavetable oscillator's slower path, plus the setters and the ramp and phase state that both
 * paths share. The inline process in the header comes here only when its plain read does not
 * apply. process_general then advances the ramps, reads the table at the current phase, and only
 * afterwards moves and wraps the phase for the next sample. Frequency changes made here go through
 * store_frequency, which keeps phase_increment, in table entries per sample, in step with the
 * frequency.
 */
#include "audio/Wavetable.h"

#include <cmath>

#include "audio/waveforms.h"
#include "runtime/logging.h"

namespace ostrel {

float validate_sample_rate(float sample_rate) {
    // Written as a negated test because a comparison with NaN is false, so NaN lands in this
    // branch too.
    if (!(sample_rate > 0.0f)) {
        warning("'", "validate_sample_rate", "' :: ", "sample_rate <= 0 is invalid; clamping to 48000.");
        return 48000.0f;
    }
    return sample_rate;
}

// Fewer than 2 entries become 2, so interpolation has two points to work with. The increment
// matches the default frequency of 220: 480 entries at 48000 advance 2.2 entries per sample.
Wavetable::Wavetable(uint32_t table_size, float rate)
    : table(new float[table_size < 2 ? 2 : table_size]),
      size(table_size < 2 ? 2 : table_size),
      sample_rate(validate_sample_rate(rate)),
      phase_increment(static_cast<float>(size) / sample_rate * 220.0f) {
    waveform::fill(table, size, waveform::SINE);
}

Wavetable::~Wavetable() {
    if (owns_table) {
        delete[] table;
    }
}

void Wavetable::store_frequency(float f) {
    // The increment is recomputed only for a new frequency; writing size or sample_rate directly
    // does not refresh it.
    if (f != frequency) {
        frequency = f;
        phase_increment = static_cast<float>(size) / sample_rate * f;
    }
}

void Wavetable::set_frequency(float f) {
    frequency_steps = 0;
    store_frequency(std::fabs(f));
}

void Wavetable::set_amplitude(float a) {
    amplitude = a;
    amplitude_steps = 0;
}

void Wavetable::ramp_frequency(float target, uint32_t samples) {
    if (samples == 0) {
        set_frequency(target);
        return;
    }
    frequency_target = target;
    // From 220 to 440 over 4 samples the step is 55, giving 275, 330, 385 and then the target
    // itself.
    frequency_step = (target - frequency) / static_cast<float>(samples);
    frequency_steps = samples;
}

void Wavetable::ramp_amplitude(float target, uint32_t samples) {
    if (samples == 0) {
        set_amplitude(target);
        return;
    }
    amplitude_target = target;
    amplitude_step = (target - amplitude) / static_cast<float>(samples);
    amplitude_steps = samples;
}

namespace {

// Truncation towards zero taken modulo 2^32, as an unsigned 32-bit conversion of the integer;
// values a float-to-integer conversion cannot hold give 0 instead of undefined behaviour.
uint32_t truncate_to_u32(float v) {
    // 9.2e18 lies just below 2^63, the limit of int64_t; the negation also catches NaN.
    if (!(std::fabs(v) < 9.2e18f)) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

}  // namespace

// Fits a cubic through four neighbouring entries: frac 0 gives y0, and frac near 1 approaches y1.
float Wavetable::read_cubic(float pos) const {
    const uint32_t i = truncate_to_u32(pos) % size;
    const float frac = pos - std::trunc(pos);
    // Adding size first keeps the unsigned index from wrapping below zero: i = 0 reads the last
    // entry.
    const float ym1 = table[(size + i - 1) % size];
    const float y0 = table[i];
    const float y1 = table[i + 1 == size ? 0 : i + 1];
    const float y2 = table[(i + 2) % size];
    const float c1 = y1 - ym1 / 3.0f - y0 / 2.0f - y2 / 6.0f;
    const float c2 = (ym1 + y1) / 2.0f - y0;
    const float c3 = (3.0f * (y0 - y1) + y2 - ym1) / 6.0f;
    return y0 + c1 * frac + c2 * frac * frac + c3 * frac * frac * frac;
}

float Wavetable::process_general() {
    if (amplitude_steps != 0) {
        --amplitude_steps;
        // The last step assigns the target itself, so rounding from the repeated additions does
        // not remain.
        if (amplitude_steps == 0) {
            amplitude = amplitude_target;
        } else {
            amplitude += amplitude_step;
        }
    }
    if (frequency_steps != 0) {
        --frequency_steps;
        const float next = frequency_steps == 0 ? frequency_target : frequency + frequency_step;
        store_frequency(std::fabs(next));
    }

    const float n = static_cast<float>(size);
    // The offset is a fraction of the period, cut to whole entries: 0.25 of 512 entries gives 128.
    const uint32_t o = phase_offset == 0.0f ? 0 : truncate_to_u32(phase_offset * n) % size;
    float value;
    if (interpolation == INTERPOLATE_LINEAR) {
        const float pos = static_cast<float>(o) + phase;
        const uint32_t i0 = truncate_to_u32(pos) % size;
        const uint32_t i1 = i0 + 1 == size ? 0 : i0 + 1;
        const float frac = pos - std::trunc(pos);
        value = (table[i1] - table[i0]) * frac + table[i0];
    } else if (interpolation == INTERPOLATE_CUBIC) {
        value = read_cubic(static_cast<float>(o) + phase);
    } else {
        uint32_t index = o + truncate_to_u32(phase);
        // One subtraction is enough while phase is as wrap_phase left it: o and phase are then
        // both below size.
        if (index >= size) {
            index -= size;
        }
        value = table[index];
    }

    // The shared noise state steps on every sample, jitter or not: NOISE tables and jittering
    // oscillators elsewhere in the scene see the same sequence whatever else plays.
    const float r = dsp_random();
    // Jitter scales this sample's increment only. With jitter 0 the factor is 1, so the phase
    // moves as in the plain read.
    phase = ((r * jitter) + 1.0f) * phase_increment + phase;
    wrap_phase(n);
    output = value * amplitude + dc_offset;
    return output;
}

}  // namespace ostrel
