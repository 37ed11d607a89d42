/*
 * Writes one period of a waveform into a caller's float table and steps the random state that
 * noise draws on. The two fill overloads pick a shape by code, warning and writing a sine for a
 * code they do not handle, and the sums of harmonics share one additive routine. Noise entries
 * come one by one from dsp_random, while dsp_random_skip reaches the same later state through jump
 * tables; both use compare-and-exchange, so concurrent steps are not lost.
 */
#include "audio/waveforms.h"

#include <cmath>
#include <vector>

#include "runtime/logging.h"

namespace ostrel {

std::atomic<uint32_t> dsp_random_state{23};

// A failed exchange reloads state, so the step is computed again from what another thread left.
// Relaxed order is enough because no other data is published through the state. Zero is replaced
// by 1, since xorshift maps zero to itself and the noise would stick.
float dsp_random() {
    uint32_t state = dsp_random_state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = dsp_random_step(state == 0 ? 1 : state);
    } while (!dsp_random_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<float>(next) * 2.3283064365386963e-10f * 2.0f - 1.0f;
}

namespace {

// The noise step is linear over bits, so 2^i steps are one matrix each: column j is where bit j
// goes. Each is kept as eight tables of sixteen sums of columns, one per four bits of a state,
// so that a jump takes eight look-ups and no branch on the state's bits.
struct NoiseJumps {
    uint32_t nibbles[32][8][16] = {};
    // Row 0 of columns comes from stepping each single bit, and each later row applies the
    // previous one twice: row 3 is row 2 twice, 4 + 4 = 8 steps. The rows must be complete before
    // the nibble tables are summed from them.
    constexpr NoiseJumps() {
        uint32_t columns[32][32] = {};
        auto times = [&columns](int i, uint32_t x) {
            uint32_t y = 0;
            for (int j = 0; j < 32; ++j)
                if ((x >> j) & 1u) y ^= columns[i][j];
            return y;
        };
        for (int j = 0; j < 32; ++j) columns[0][j] = dsp_random_step(1u << j);
        for (int i = 1; i < 32; ++i)
            for (int j = 0; j < 32; ++j) columns[i][j] = times(i - 1, times(i - 1, 1u << j));
        for (int i = 0; i < 32; ++i)
            for (int n = 0; n < 8; ++n)
                for (uint32_t v = 0; v < 16; ++v) nibbles[i][n][v] = times(i, v << (4 * n));
    }
    constexpr uint32_t apply(int i, uint32_t x) const {
        uint32_t y = 0;
        for (int n = 0; n < 8; ++n) y ^= nibbles[i][n][(x >> (4 * n)) & 15u];
        return y;
    }
};

// Built by the compiler, so the audio thread never waits on a first use.
constexpr NoiseJumps noise_jumps{};

}  // namespace

// Jumps by the set bits of steps: 5 is a jump of 1 and then one of 4. The order is free, as powers
// of one matrix commute. If another thread changes the state meanwhile, the whole jump is redone
// from the new value.
void dsp_random_skip(uint32_t steps) {
    if (steps == 0) return;
    const NoiseJumps& jumps = noise_jumps;
    uint32_t state = dsp_random_state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = state == 0 ? 1u : state;
        for (int i = 0; i < 32; ++i)
            if ((steps >> i) & 1u) next = jumps.apply(i, next);
    } while (!dsp_random_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
}

namespace {

void warn_unsupported() {
    warning("'", "fill", "' :: ", "waveform not supported with harmonics parameter, defaulting to sine wave");
}

void fill_sine(float* table, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(size);
        table[i] = std::sin(t * 6.2831855f);
    }
}

// Both ends are included: five entries rise as -1, -0.5, 0, 0.5, 1, and falling negates each.
void fill_rising_ramp(float* table, uint32_t size, bool falling) {
    // A one-entry table would divide by zero; it holds the ramp's first value.
    const float last = static_cast<float>(size > 1 ? size - 1 : 1);
    for (uint32_t i = 0; i < size; ++i) {
        const float v = static_cast<float>(i) / last * 2.0f - 1.0f;
        table[i] = falling ? -v : v;
    }
}

using Amplitude = float (*)(int h);

// The table is written only once the peak of the whole sum is known. A phi of -pi/2 turns the
// cosines into sines. With harmonics below 1 the peak stays 0 and the table gets undivided zeros.
void fill_additive(float* table, int size, int harmonics, Amplitude amplitude, double phi) {
    // Must precede the cast below, which would turn a negative size into an enormous allocation.
    if (size <= 0) {
        return;
    }
    std::vector<float> sum(static_cast<size_t>(size), 0.0f);
    const double pi = 3.141592653589793;
    for (int h = 1; h <= harmonics; ++h) {
        const float a = amplitude(h);
        if (a == 0.0f) {
            continue;
        }
        for (int k = 0; k < size; ++k) {
            sum[k] += static_cast<float>(a * std::cos(2.0 * k * pi / size * h + phi));
        }
    }
    float peak = 0.0f;
    for (float v : sum) {
        peak = std::max(peak, std::fabs(v));
    }
    for (int k = 0; k < size; ++k) {
        table[k] = peak > 0.0f ? sum[k] / peak : sum[k];
    }
}

}  // namespace

void waveform::fill(float* table, uint32_t size, uint8_t code) {
    switch (code) {
        case waveform::SINE:
            fill_sine(table, size);
            return;
        case waveform::TRIANGLE:
            // Starts at 0 as the sine does: eight entries give 0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5.
            for (uint32_t i = 0; i < size; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(size);
                table[i] = t < 0.25f ? 4.0f * t : t < 0.75f ? -4.0f * t + 2.0f : 4.0f * t - 4.0f;
            }
            return;
        case waveform::SQUARE:
            for (uint32_t i = 0; i < size; ++i) {
                table[i] = static_cast<float>(i) / static_cast<float>(size) < 0.5f ? 1.0f : -1.0f;
            }
            return;
        case waveform::SAWTOOTH:
            fill_rising_ramp(table, size, false);
            return;
        case waveform::NOISE:
            for (uint32_t i = 0; i < size; ++i) {
                table[i] = dsp_random();
            }
            return;
        default:
            warn_unsupported();
            fill_sine(table, size);
    }
}

// What parameter means depends on the code: non-zero makes the sawtooth fall, the harmonic shapes
// take it as their highest harmonic, and the pulse as a duty in percent.
void waveform::fill(float* table, uint32_t size, uint8_t code, int parameter) {
    switch (code) {
        case waveform::SAWTOOTH:
            fill_rising_ramp(table, size, parameter != 0);
            return;
        case waveform::TRIANGLE_HARMONICS:
            fill_triangle_harmonics(table, static_cast<int>(size), parameter);
            return;
        case waveform::SQUARE_HARMONICS:
            fill_square_harmonics(table, static_cast<int>(size), parameter);
            return;
        case waveform::SAWTOOTH_HARMONICS:
            fill_sawtooth_harmonics(table, static_cast<int>(size), parameter);
            return;
        case waveform::PULSE: {
            // Clamped so that a negative duty cannot turn into a huge unsigned count.
            const double wanted = std::trunc(static_cast<double>(size) * (static_cast<float>(parameter) / 100.0f));
            // A size of 512 at 25 percent gives 128 entries of 1; 100 or more gives all 1, and 0
            // or less all -1.
            const uint32_t threshold = wanted <= 0.0 ? 0 : wanted >= size ? size : static_cast<uint32_t>(wanted);
            for (uint32_t i = 0; i < size; ++i) {
                table[i] = i < threshold ? 1.0f : -1.0f;
            }
            return;
        }
        default:
            warn_unsupported();
            fill_sine(table, size);
    }
}

// With phase 0 the cosines all peak at entry 0, so this triangle starts at its maximum, while the
// plain one in fill starts at 0.
void fill_triangle_harmonics(float* table, int size, int harmonics) {
    fill_additive(
        table, size, harmonics,
        [](int h) { return h % 2 == 1 ? 1.0f / (static_cast<float>(h) * static_cast<float>(h)) : 0.0f; }, 0.0);
}

void fill_square_harmonics(float* table, int size, int harmonics) {
    fill_additive(
        table, size, harmonics, [](int h) { return h % 2 == 1 ? 1.0f / static_cast<float>(h) : 0.0f; },
        -1.5707963705062866);
}

void fill_sawtooth_harmonics(float* table, int size, int harmonics) {
    fill_additive(
        table, size, harmonics, [](int h) { return 1.0f / static_cast<float>(h); }, -1.5707963705062866);
}

}  // namespace ostrel
