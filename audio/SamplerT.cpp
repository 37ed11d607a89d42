#include "audio/SamplerT.h"

#include <miniaudio.h>

#include <algorithm>
#include <cmath>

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
    output->resize(static_cast<size_t>(channels * expected));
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
    std::vector<float> source(buffer, buffer + old_length);
    std::vector<float> converted;
    resample_buffer(source.data(), source.size(), from_rate, to_rate, 1, &converted);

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

template class SamplerT<float>;

}  // namespace ostrel
