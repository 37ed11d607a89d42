#pragma once
// Averaged power spectra of short windows, for checks on where the energy of a sound lies.
#include <cstddef>
#include <vector>

struct Spectrum {
    std::vector<double> power;  // per bin, summed over the windows
    double bin_hz = 0.0;

    // Share of the whole energy (DC excluded) between lo and hi Hz.
    double share(double lo, double hi) const;
    double energy(double lo, double hi) const;
    // Energy-weighted mean frequency between lo and hi Hz.
    double centroid(double lo, double hi) const;
};

// Hann-windowed spectra of windows of 1024 frames (hop 512) whose level is above the gate.
Spectrum average_spectrum(const std::vector<float>& frames, double sample_rate, double rms_gate = 0.0);

// The highest normalised autocorrelation of a window at lags between min_lag and max_lag.
double best_autocorrelation(const std::vector<float>& frames, size_t start, size_t length, size_t min_lag,
                            size_t max_lag);
