#pragma once
// A topology-preserving state-variable filter, used as a low-pass.

#include <cmath>
#include <numbers>

struct StateVariableFilter {
    float sample_rate = 48000.0f;
    float cutoff_hz = 22000.0f;
    float q = 0.707f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    // The prewarped gain of the last computation and what it was computed from: a Q that glides
    // under a still cutoff needs no tangent.
    float g = 0.0f;
    float g_cutoff_hz = -1.0f;
    float g_sample_rate = -1.0f;

    // Inline: the per-frame steps of a modulated block call it where the settings glide.
    void compute_coefficients() {
        prewarp();
        coefficients(g, q, a1, a2, a3);
    }
    void prewarp() {
        if (cutoff_hz != g_cutoff_hz || sample_rate != g_sample_rate) {
            g = std::tan(std::numbers::pi_v<float> * cutoff_hz / sample_rate);
            g_cutoff_hz = cutoff_hz;
            g_sample_rate = sample_rate;
        }
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    // The coefficients of prewarped gain g and Q q, for a float or for vectors of frames, a lane
    // each: the same divisions either way.
    template <typename T>
    [[gnu::always_inline]] static void coefficients(T g, T q, T& a1, T& a2, T& a3) {
        const T k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    float process(float x) { return step(x, ic1eq, ic2eq, a1, a2, a3); }
    // One step of a filter's state for a float or for vectors of filters, a lane each; inlined,
    // so that no vector passes through a call of the default ABI.
    template <typename T>
    [[gnu::always_inline]] static T step(T x, T& ic1, T& ic2, T a1, T a2, T a3) {
        const T d = x - ic2;
        const T band = a1 * ic1 + a2 * d;
        const T low = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return low;
    }
#pragma GCC diagnostic pop
};
