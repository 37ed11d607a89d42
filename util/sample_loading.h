#pragma once
// Sound files of the data folder as playable objects: a whole decoded sample, or a stream
// decoded on request. The caller owns and deletes what these return.

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/AudioFileReader.h"
#include "audio/SamplerT.h"

namespace ostrel {

// The default audio device's sample rate, or 0 when there is none. Filled in by the audio
// device code; while it is null there is no device.
extern unsigned int (*default_device_sample_rate)();

// Sample rates a sample file may claim; one outside is refused before anything is allocated.
constexpr unsigned int min_sample_rate = 1000;
constexpr unsigned int max_sample_rate = 384000;

// Most memory, in bytes, that one sample may take at any step of its loading: the file, its
// decoded frames or its resampled frames. A sixteenth of the machine's memory, between 64 MB and
// 1 GB; a sample over it is skipped with a warning naming it. Tests set their own (0: the machine's).
size_t sample_memory_limit();
void set_sample_memory_limit(size_t bytes);

// A WAV or MP3 file (chosen by its extension) as a mono sample, optionally converted to the
// default device's rate, or to target_rate when that is above 0 (a render without a device).
// Null on failure, after a message; running out of memory is one of the failures.
SamplerT<float>* loadSample(const std::string& file, bool resample = true);
SamplerT<float>* loadSample(const std::string& file, bool resample, unsigned int target_rate);
// The decoding and resampling of loadSample on bytes in memory; file only names them in messages.
SamplerT<float>* load_sample_from_memory(const uint8_t* data, size_t size, bool is_wav, const std::string& file,
                                         unsigned int target_rate);
// A WAV or MP3 file (recognised by its first bytes), open and ready to read. Null on failure.
AudioFileReader* loadAudioStream(const std::string& file);

}  // namespace ostrel
