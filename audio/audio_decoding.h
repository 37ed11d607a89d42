#pragma once
// Decoding of a whole WAV or MP3 file in memory to interleaved 32-bit float frames, within limits
// that are checked against the header before anything is allocated for the frames.

#include <cstddef>
#include <cstdint>

namespace ostrel {

enum class DecodeStatus {
    ok,
    failed,     // not a stream the decoder accepts, or no frames in it
    bad_rate,   // the header claims a rate outside the limits
    too_large,  // the frames would need more floats than the limits allow
};

struct DecodeLimits {
    unsigned min_rate = 1;
    unsigned max_rate = 0xFFFFFFFFu;
    uint64_t max_samples = UINT64_MAX;  // floats of all channels together
};

struct DecodedAudio {
    float* samples = nullptr;  // frames x channels floats; give them back with free_decoded_samples
    unsigned channels = 0;
    unsigned sample_rate = 0;
    uint64_t frames = 0;  // with too_large: the frames the file claims (or had when decoding stopped)
    DecodeStatus status = DecodeStatus::failed;
};

DecodedAudio decode_wav_memory(const void* data, size_t size, const DecodeLimits& limits = {});
// An MP3 starts at its first real sample and ends at its last: the encoder's delay and padding,
// when the file's information frame gives them, are taken off.
DecodedAudio decode_mp3_memory(const void* data, size_t size, const DecodeLimits& limits = {});
void free_decoded_samples(float* samples);

}  // namespace ostrel
