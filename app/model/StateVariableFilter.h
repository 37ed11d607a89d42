#pragma once
// A topology-preserving state-variable filter, used as a low-pass.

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

    void compute_coefficients();
    float process(float x) {
        float d = x - ic2eq;
        float band = a1 * ic1eq + a2 * d;
        float low = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return low;
    }
};
