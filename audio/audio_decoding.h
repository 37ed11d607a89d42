#pragma once
// One-call decoding of a whole WAV or MP3 file in memory to interleaved 32-bit float frames.

#include <cstddef>
#include <cstdint>

namespace ostrel {

struct DecodedAudio {
    float* samples = nullptr;  // frames x channels floats, owned by the decoder's allocator
    unsigned channels = 0;
    unsigned sample_rate = 0;
    uint64_t frames = 0;
};

DecodedAudio decode_wav_memory(const void* data, size_t size);
DecodedAudio decode_mp3_memory(const void* data, size_t size);
// Each decoder's samples go back to the same decoder.
void free_wav_samples(float* samples);
void free_mp3_samples(float* samples);

}  // namespace ostrel
