/*
 * Measures where the energy of a sound lies and how strongly it repeats. average_spectrum cuts the
 * frames into overlapping windows, transforms each with fft and adds the bin powers into one
 * Spectrum, whose methods then sum over bands. Those powers are sums, so energy grows with the
 * number of windows, while share and centroid are ratios. best_autocorrelation works on the frames
 * directly.
 */
#include "spectrum_support.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr size_t WINDOW = 1024;

// Forward radix-2 transform, in place and unscaled. The size must be a power of two: the first
// loop swaps entries into bit-reversed order, the second merges blocks of doubling length.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
}

}  // namespace

double Spectrum::energy(double lo, double hi) const {
    double sum = 0.0;
    for (size_t k = 1; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * bin_hz;
        if (f >= lo && f < hi) sum += power[k];
    }
    return sum;
}

double Spectrum::share(double lo, double hi) const {
    const double total = energy(0.0, 1e9);
    return total > 0.0 ? energy(lo, hi) / total : 0.0;
}

double Spectrum::centroid(double lo, double hi) const {
    double weighted = 0.0;
    double sum = 0.0;
    for (size_t k = 1; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * bin_hz;
        if (f < lo || f >= hi) continue;
        weighted += f * power[k];
        sum += power[k];
    }
    return sum > 0.0 ? weighted / sum : 0.0;
}

// Input shorter than 1024 frames, or wholly below the gate, leaves every bin at 0, and share and
// centroid then return 0.
Spectrum average_spectrum(const std::vector<float>& frames, double sample_rate, double rms_gate) {
    Spectrum s;
    s.power.assign(WINDOW / 2 + 1, 0.0);
    s.bin_hz = sample_rate / WINDOW;
    std::vector<std::complex<double>> a(WINDOW);
    for (size_t start = 0; start + WINDOW <= frames.size(); start += WINDOW / 2) {
        double mean = 0.0;
        for (size_t k = 0; k < WINDOW; ++k) mean += frames[start + k];
        mean /= WINDOW;
        double rms = 0.0;
        for (size_t k = 0; k < WINDOW; ++k) {
            const double x = frames[start + k] - mean;
            rms += x * x;
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / (WINDOW - 1));
            a[k] = x * hann;
        }
        // The level is taken with the mean removed but before the Hann weighting, so a constant
        // offset does not count towards the gate.
        if (std::sqrt(rms / WINDOW) < rms_gate) continue;
        fft(a);
        // Real input has a mirrored spectrum, so bins 0 to 512 are enough; at 48000 Hz each spans
        // 46.875 Hz.
        for (size_t k = 0; k <= WINDOW / 2; ++k) s.power[k] += std::norm(a[k]);
    }
    return s;
}

double best_autocorrelation(const std::vector<float>& frames, size_t start, size_t length, size_t min_lag,
                            size_t max_lag) {
    double best = -1.0;
    // The last lag reads up to start + length + max_lag - 1; a range that does not fit returns -1,
    // the lowest possible correlation.
    if (start + length + max_lag > frames.size()) return best;
    double mean = 0.0;
    for (size_t k = 0; k < length + max_lag; ++k) mean += frames[start + k];
    mean /= static_cast<double>(length + max_lag);
    for (size_t lag = min_lag; lag <= max_lag; ++lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t k = 0; k < length; ++k) {
            const double x = frames[start + k] - mean;
            const double y = frames[start + k + lag] - mean;
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        if (xx > 0.0 && yy > 0.0) best = std::max(best, xy / std::sqrt(xx * yy));
    }
    return best;
}
