/*
 * Copies a unit's settings between records, gives a unit its own sample blocks and moves samples
 * between blocks. A copied record holds the source's buffer pointers until allocate_buffers points
 * it at its own storage. That call sizes the stores from the channel counts and block size, so
 * these must be resolved first.
 */
#include "audio/AudioUnitInfo.h"

#include <algorithm>

namespace ostrel {

AudioUnitInfo::AudioUnitInfo(const AudioUnitInfo& other) { copy_description_from(other); }

// The sample vectors keep their contents, so the two buffer pointers taken over refer to memory
// this record does not own.
void AudioUnitInfo::copy_description_from(const AudioUnitInfo& other) {
    flag = other.flag;
    sample_rate = other.sample_rate;
    input_buffer = other.input_buffer;
    input_channels = other.input_channels;
    output_buffer = other.output_buffer;
    output_channels = other.output_channels;
    buffer_size = other.buffer_size;
    unit_id = other.unit_id;
    input_device_id = other.input_device_id;
    input_device_name = other.input_device_name;
    output_device_id = other.output_device_id;
    output_device_name = other.output_device_name;
    threaded = other.threaded;
}

void AudioUnitInfo::allocate_buffers() {
    const uint64_t frames = buffer_size;
    // Channel counts are signed: 0 or an unresolved -1 gives an empty store and a null pointer
    // below, while 2 channels of 512 frames give 1024 floats.
    const uint64_t n_in = input_channels > 0 ? static_cast<uint64_t>(input_channels) * frames : 0;
    const uint64_t n_out = output_channels > 0 ? static_cast<uint64_t>(output_channels) * frames : 0;
    input_samples.assign(n_in, 0.0f);
    output_samples.assign(n_out, 0.0f);
    input_buffer = input_samples.empty() ? nullptr : input_samples.data();
    output_buffer = output_samples.empty() ? nullptr : output_samples.data();
}

void AudioUnitInfo::copy_input_to_output() {
    if (input_buffer == nullptr || output_buffer == nullptr) return;
    if (input_channels == output_channels) {
        if (output_channels <= 0) return;
        std::copy_n(input_buffer, static_cast<size_t>(output_channels) * buffer_size, output_buffer);
        return;
    }
    if (output_channels <= 0 || buffer_size == 0) return;
    const size_t in_ch = input_channels > 0 ? static_cast<size_t>(input_channels) : 0;
    const size_t out_ch = static_cast<size_t>(output_channels);
    // Extra output channels get silence and extra input channels are dropped: from mono to stereo,
    // frame 3 puts input 3 at output 6 and 0 at output 7.
    for (size_t f = 0; f < buffer_size; ++f) {
        for (size_t c = 0; c < out_ch; ++c) {
            output_buffer[f * out_ch + c] = c < in_ch ? input_buffer[f * in_ch + c] : 0.0f;
        }
    }
}

// interleaved must have room for 2 x frames floats.
void interleave_stereo(const float* left, const float* right, float* interleaved, uint64_t frames) {
    if (frames == 0 || left == nullptr || right == nullptr || interleaved == nullptr) return;
    for (uint64_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
}

void deinterleave_stereo(float* left, float* right, const float* interleaved, uint64_t frames) {
    if (frames == 0 || left == nullptr || right == nullptr || interleaved == nullptr) return;
    for (uint64_t i = 0; i < frames; ++i) {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }
}

}  // namespace ostrel
