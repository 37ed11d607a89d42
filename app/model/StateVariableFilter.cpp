/*
 * Derives the low-pass coefficients from cutoff, sample rate and Q, taking the tangent again only
 * when the cutoff or the rate has changed.
 */
#include "app/model/StateVariableFilter.h"

#include <cmath>
#include <numbers>

void StateVariableFilter::compute_coefficients() {
    if (cutoff_hz != g_cutoff_hz || sample_rate != g_sample_rate) {
        g = std::tan(std::numbers::pi_v<float> * cutoff_hz / sample_rate);
        g_cutoff_hz = cutoff_hz;
        g_sample_rate = sample_rate;
    }
    float k = 1.0f / q;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}
