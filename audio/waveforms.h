#pragma once
// One period of a waveform written into a table of floats, and the shared noise state.

#include <atomic>
#include <cstdint>

namespace ostrel {

// Waveform codes, as fill takes them. In a namespace of their own: other folders use some of
// the same names (a square stroke cap, for one).
namespace waveform {
inline constexpr uint8_t SINE = 0;
inline constexpr uint8_t TRIANGLE = 1;
inline constexpr uint8_t SQUARE = 2;
inline constexpr uint8_t SAWTOOTH = 3;
inline constexpr uint8_t TRIANGLE_HARMONICS = 4;
inline constexpr uint8_t SQUARE_HARMONICS = 5;
inline constexpr uint8_t SAWTOOTH_HARMONICS = 6;
inline constexpr uint8_t NOISE = 7;
inline constexpr uint8_t PULSE = 8;
}  // namespace waveform

// xorshift32 state shared by noise tables and the phase jitter of every Wavetable. Atomic,
// because oscillators on the audio thread and a noise fill elsewhere may step it at once.
extern std::atomic<uint32_t> dsp_random_state;
// One xorshift32 step of a non-zero state.
constexpr uint32_t dsp_random_step(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
// One step of dsp_random_state, as a value in [-1, 1).
float dsp_random();
// `steps` calls of dsp_random at once: the state ends where they would leave it.
void dsp_random_skip(uint32_t steps);

// In the waveform namespace, so that a sketch's fill(0, 255, 0) never meets them: 0 would
// convert to a table pointer as readily as to a colour value.
namespace waveform {
void fill(float* table, uint32_t size, uint8_t code);
void fill(float* table, uint32_t size, uint8_t code, int parameter);
}  // namespace waveform
// Sums of harmonics, normalised to a peak of exactly 1. They allocate a temporary array.
void fill_triangle_harmonics(float* table, int size, int harmonics);
void fill_square_harmonics(float* table, int size, int harmonics);
void fill_sawtooth_harmonics(float* table, int size, int harmonics);

}  // namespace ostrel
