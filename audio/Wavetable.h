#pragma once
// A table-lookup oscillator with amplitude and frequency ramps, interpolation, phase jitter
// and a DC offset.

#include <cmath>
#include <cstdint>

#include "audio/waveforms.h"

namespace ostrel {

// A rate that is not above 0 (NaN included) becomes 48000, with a warning.
float validate_sample_rate(float sample_rate);

class Wavetable {
  public:
    static constexpr uint8_t INTERPOLATE_NONE = 0;
    static constexpr uint8_t INTERPOLATE_LINEAR = 1;
    static constexpr uint8_t INTERPOLATE_CUBIC = 2;

    // The table starts as one period of a sine; refill it with waveform::fill(table, size, ...).
    Wavetable(uint32_t size, float sample_rate);
    ~Wavetable();
    Wavetable(const Wavetable&) = delete;
    Wavetable& operator=(const Wavetable&) = delete;

    // Both take effect at once and cancel a running ramp.
    void set_frequency(float frequency);
    void set_amplitude(float amplitude);
    // Glide to a value over the next samples calls of process (at once when samples is 0).
    void ramp_frequency(float target, uint32_t samples);
    void ramp_amplitude(float target, uint32_t samples);

    // The common case: no ramp, no interpolation, no offset, no jitter, and the phase already a
    // valid index. It holds for good once it holds, since the plain read keeps the phase valid.
    bool plain_read() const {
        const float n = static_cast<float>(size);
        return (amplitude_steps | frequency_steps) == 0 && interpolation == INTERPOLATE_NONE && phase_offset == 0.0f &&
               jitter == 0.0f && phase >= 0.0f && phase < n;
    }

    // Subtracting once or twice is the common case; fmod keeps a huge increment from looping
    // for ever, and a non-finite phase (from a NaN or infinite frequency) restarts at 0.
    static float wrapped_phase(float phase, float n) {
        if (phase >= n) {
            phase -= n;
            if (phase >= n) {
                phase = std::fmod(phase, n);
            }
        }
        if (phase < 0.0f) {
            phase += n;
            if (phase < 0.0f) {
                phase = std::fmod(phase, n) + n;
            }
        }
        if (!(phase >= 0.0f && phase < n)) {
            phase = 0.0f;
        }
        return phase;
    }

    float process() {
        if (!plain_read()) return process_general();
        float x;
        plain_steps(&x, 1);
        // The shared noise state steps on every sample, jitter or not (r x 0 + 1 is exactly 1).
        (void)dsp_random();
        return x;
    }
    // `frames` samples of the plain read into `out`, without the noise state's steps: the caller
    // owes them (dsp_random_skip). Only while plain_read() holds.
    void plain_steps(float* out, uint32_t frames) {
        const float n = static_cast<float>(size);
        const float* values = table;
        const uint32_t count = size;
        const float increment = phase_increment;
        const float scale = amplitude;
        const float dc = dc_offset;
        float p = phase;
        float x = output;
        for (uint32_t f = 0; f < frames; ++f) {
            uint32_t index = static_cast<uint32_t>(p);
            if (index >= count) index -= count;
            const float value = values[index];
            p = wrapped_phase(increment + p, n);
            x = value * scale + dc;
            out[f] = x;
        }
        phase = p;
        output = x;
    }

    int waveform = 0;
    float* table;
    uint32_t size;
    float sample_rate;
    bool owns_table = true;
    float amplitude = 0.75f;
    float phase = 0.0f;
    float amplitude_target = 0.0f;
    float amplitude_step = 0.0f;
    uint32_t amplitude_steps = 0;
    float frequency_target = 0.0f;
    float frequency_step = 0.0f;
    uint32_t frequency_steps = 0;
    float frequency = 220.0f;
    float jitter = 0.0f;
    float dc_offset = 0.0f;
    float phase_offset = 0.0f;
    float output = 0.0f;
    float phase_increment;
    uint8_t interpolation = INTERPOLATE_NONE;

  private:
    float process_general();
    void wrap_phase(float n) { phase = wrapped_phase(phase, n); }
    float read_cubic(float pos) const;
    void store_frequency(float f);
};

}  // namespace ostrel
