#include "audio/SamplerT.h"

#include <miniaudio.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "runtime/logging.h"

namespace ostrel {

void resample_buffer(const float* input, size_t frames, unsigned int from_rate, unsigned int to_rate,
                     unsigned int channels, std::vector<float>* output) {
    ma_resampler_config config =
        ma_resampler_config_init(ma_format_f32, channels, from_rate, to_rate, ma_resample_algorithm_linear);
    config.linear.lpfOrder = 4;
    ma_resampler resampler;
    if (ma_resampler_init(&config, nullptr, &resampler) != MA_SUCCESS) {
        error("resample_buffer: failed to init resampler");
        return;
    }
    ma_uint64 expected = 0;
    if (ma_resampler_get_expected_output_frame_count(&resampler, frames, &expected) != MA_SUCCESS) {
        error("resample_buffer: failed to estimate output frame count");
        ma_resampler_uninit(&resampler, nullptr);
        output->clear();
        return;
    }
    try {
        output->resize(static_cast<size_t>(channels * expected));
    } catch (...) {
        // The caller decides what running out of memory means; the resampler is not kept.
        ma_resampler_uninit(&resampler, nullptr);
        throw;
    }
    ma_uint64 frames_in = frames;
    ma_uint64 frames_out = expected;
    if (ma_resampler_process_pcm_frames(&resampler, input, &frames_in, output->data(), &frames_out) != MA_SUCCESS) {
        error("resample_buffer: resampling failed");
        output->clear();
    } else {
        output->resize(static_cast<size_t>(channels * frames_out));
    }
    ma_resampler_uninit(&resampler, nullptr);
}

template <typename T>
void SamplerT<T>::resample(unsigned int from_rate, unsigned int to_rate) {
    // The ratio would be undefined and the resampler refuses it: keep the sample as it is.
    if (from_rate == 0 || to_rate == 0) {
        error("resample: cannot convert from ", from_rate, " Hz to ", to_rate, " Hz");
        return;
    }
    const int old_length = length > 0 && buffer != nullptr ? length : 0;
    std::vector<float> converted;
    if constexpr (std::is_same_v<T, float>) {
        resample_buffer(buffer, static_cast<size_t>(old_length), from_rate, to_rate, 1, &converted);
    } else {
        const std::vector<float> source(buffer, buffer + old_length);
        resample_buffer(source.data(), source.size(), from_rate, to_rate, 1, &converted);
    }

    const int n = static_cast<int>(converted.size());
    T* fresh = new T[converted.size()];
    std::copy(converted.begin(), converted.end(), fresh);
    if (buffer != nullptr && owns_buffer) {
        delete[] buffer;
    }
    const int s = start, e = end, ls = loop_start, le = loop_end;
    owns_buffer = true;
    buffer = fresh;
    length = n;
    start = 0;
    end = n < 2 ? 0 : n - 1;
    loop_start = loop_end = -1;
    sample_rate = static_cast<float>(to_rate);
    const double r = static_cast<double>(to_rate) / from_rate;

    if (e < old_length - 1) {
        const long v = std::lround(e * r);
        end = v >= n ? std::max(n - 1, 0) : static_cast<int>(std::max(v, 0L));
    }
    start = static_cast<int>(std::min<long>(std::lround(s * r), end));
    if (ls != -1) {
        const long v = std::lround(ls * r);
        loop_start = v > n - 1 ? n - 1 : static_cast<int>(std::max(v, -1L));
    }
    if (le != -1) {
        const long v = le < old_length - 1 ? std::lround(le * r) : n - 1;
        loop_end = v > n - 1 ? n - 1 : static_cast<int>(std::max(v, -1L));
    }
    crossfade = static_cast<int>(std::lround(crossfade * r));
    edge_fade = static_cast<int>(std::lround(edge_fade * r));
    position = forward ? start : end;
}

template <typename T>
void SamplerT<T>::report_stop() {
    if (finished) return;
    for (SamplerListener* l : listeners) l->playback_finished();
    finished = true;
}

template <typename T>
inline T SamplerT<T>::read(int k, bool valid) const {
    if (valid && crossfade >= 2) {
        const int n = loop_end - loop_start + 1;
        // Never longer than the room before the loop, so the partner frame stays in the section.
        const int x = std::min({n, loop_start - start, crossfade});
        const int seam = loop_end - x + 1;
        if (x >= 2 && k >= seam && k <= loop_end) {
            const T t = static_cast<T>(k - seam) / static_cast<T>(x - 1);
            if (equal_power) {
                const T quarter = static_cast<T>(std::numbers::pi / 2.0);
                return buffer[k] * std::cos(t * quarter) + buffer[k - n] * std::sin(t * quarter);
            }
            return buffer[k] * (T(1) - t) + buffer[k - n] * t;
        }
    }
    return buffer[k];
}

template <typename T>
inline int SamplerT<T>::next(int k, bool valid) const {
    if (valid && k == loop_end) return loop_start;
    return std::min(k + 1, end);
}

template <typename T>
inline int SamplerT<T>::previous(int k, bool valid) const {
    if (valid && k == loop_start) return loop_end;
    return k > start ? k - 1 : start;
}

template <typename T>
inline T SamplerT<T>::take_sample() {
    if (length <= 0 || buffer == nullptr || !playing) {
        report_stop();
        return T(0);
    }
    start = std::clamp(start, 0, length - 1);
    end = std::max(std::clamp(end, 0, length - 1), start);
    if (loop_start != -1 && loop_start < start) loop_start = start;
    if (loop_end != -1 && loop_end > end) loop_end = end;

    // A position that is not a number (or absurdly far off) would make the integer part
    // undefined; such a playhead starts over instead.
    if (!(std::fabs(position) < 1.0e15)) position = forward ? start : end;
    const double whole = std::floor(position);
    long long i = static_cast<long long>(whole);
    const double frac = position - whole;

    const bool valid = loop_valid();
    if (!valid && (forward ? i > end : i < start)) {
        playing = false;
        report_stop();
        return T(0);
    }
    finished = false;

    if (valid) {
        const long long n = loop_end - loop_start + 1;
        if (forward && i > loop_end) {
            i = loop_start + (i - loop_start) % n;
        } else if (!forward && i < loop_start) {
            i = loop_end - (loop_end - i) % n;
        }
    }
    const int k0 = static_cast<int>(std::clamp<long long>(i, start, end));
    position = forward ? k0 + frac + step : k0 + frac - step;

    const T f = static_cast<T>(frac);
    T v;
    switch (interpolation) {
        case 1: {
            const T a = read(k0, valid);
            const T b = read(next(k0, valid), valid);
            v = a + (b - a) * f;
            break;
        }
        case 2: {
            const int k2 = next(k0, valid);
            const T y0 = read(previous(k0, valid), valid);
            const T y1 = read(k0, valid);
            const T y2 = read(k2, valid);
            const T y3 = read(next(k2, valid), valid);
            const T c1 = T(0.5) * (y2 - y0);
            const T c2 = y0 - T(2.5) * y1 + T(2) * y2 - T(0.5) * y3;
            const T c3 = T(0.5) * (y3 - y0) + T(1.5) * (y1 - y2);
            v = ((c3 * f + c2) * f + c1) * f + y1;
            break;
        }
        default:
            v = read(k0, valid);
            break;
    }
    v *= amplitude;

    if (edge_fade >= 1) {
        const T fade = static_cast<T>(edge_fade);
        T g = std::min(T(1), static_cast<T>(k0 - start) / fade);
        if (valid && k0 >= loop_start) g = T(1);
        if (!valid || k0 > loop_end) g = std::min(g, static_cast<T>(end - k0) / fade);
        v *= std::max(T(0), g);
    }
    return v;
}

template <typename T>
T SamplerT<T>::process() {
    return take_sample();
}

template <typename T>
void SamplerT<T>::render(T* out, int frames) {
    if (frames <= 0) return;
    // The first sample clamps the range and the loop, which then stay as they are.
    out[0] = take_sample();
    // A playhead that is not playing gives 0 for good, and its stop is told once.
    if (!playing || length <= 0 || buffer == nullptr) {
        std::fill(out + 1, out + frames, T(0));
        return;
    }
    // Below `last` a forward playhead reads two plain frames with linear interpolation: no
    // loop wrap or end, no crossfade seam, no edge fade. There take_sample reduces to the steps
    // below, in its own order; anywhere else it runs in full.
    const bool valid = loop_valid();
    int last = end;
    if (valid) {
        last = std::min(last, loop_end);
        const int n = loop_end - loop_start + 1;
        const int x = std::min({n, loop_start - start, crossfade});
        if (crossfade >= 2 && x >= 2) last = std::min(last, loop_end - x);
    }
    const bool plain = forward && interpolation == 1 && edge_fade < 1;
    const T* const data = buffer;
    const T scale = amplitude;
    const double advance = step;
    for (int f = 1; f < frames; ++f) {
        if (plain && playing) {
            // A playhead at or after the start is not negative, so truncation is its floor.
            double p = position;
            const int first = f;
            // Past the first frame the playhead stays at or after the start and, reading only
            // frames below `last` and advancing less than 1e14, below 1e15.
            const bool bounded = advance >= 0.0 && advance < 1.0e14;
            for (; f < frames && ((bounded && f > first) || (p >= 0.0 && p < 1.0e15)); ++f) {
                const long long i = static_cast<long long>(p);
                if (i < start || i + 1 > last) break;
                const double frac = p - static_cast<double>(i);
                const int k0 = static_cast<int>(i);
                // k0 + frac is p itself (both parts are exact below 2^31), so this is
                // take_sample's k0 + frac + step.
                p += advance;
                const T t = static_cast<T>(frac);
                const T a = data[k0];
                const T b = data[k0 + 1];
                T v = a + (b - a) * t;
                v *= scale;
                out[f] = v;
            }
            if (f > first) {
                position = p;
                finished = false;
            }
            if (f == frames) break;
        }
        out[f] = take_sample();
    }
}

template class SamplerT<float>;

}  // namespace ostrel
