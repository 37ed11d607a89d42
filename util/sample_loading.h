#pragma once
// Sound files of the data folder as playable objects: a whole decoded sample, or a stream
// decoded on request. The caller owns and deletes what these return.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "audio/AudioFileReader.h"
#include "audio/SamplerT.h"
// loadSample converts to default_device_sample_rate.
#include "audio/audio_devices.h"

namespace ostrel {

// Sample rates a sample file may claim; one outside is refused before anything is allocated.
constexpr unsigned int min_sample_rate = 1000;
constexpr unsigned int max_sample_rate = 384000;

// The machine's memory in bytes; 0 when it cannot be told.
uint64_t machine_memory_bytes();

// Most memory, in bytes, that one sample may take at any step of its loading: the file, its
// decoded frames or its resampled frames. A sixteenth of the machine's memory, between 64 MB and
// 1 GB; a sample over it is skipped with a warning naming it. Tests set their own (0: the machine's).
size_t sample_memory_limit();
void set_sample_memory_limit(size_t bytes);
// A limit that a caller sets below sample_memory_limit, and how a refusal names it (after "more
// than the <size> "), as the sample library does for what it has left.
struct SampleMemoryLimit {
    size_t bytes = 0;
    std::string named;
};
SampleMemoryLimit one_sample_memory_limit();
// "1.0 GB" and "1.5 MB" as a refusal gives them: bytes rounded up and the limit down, in their
// units, with as many decimals as it takes for the two to differ.
std::pair<std::string, std::string> memory_sizes_text(uint64_t bytes, uint64_t limit);

// The largest magnitude a decoded sample keeps: a float file's values beyond it are clamped to it,
// and those that are no finite number become 0, with one warning that counts them. Such values
// would otherwise overflow what they are mixed into and take every other voice with them.
constexpr float max_sample_magnitude = 16.0f;

// A WAV or MP3 file (chosen by its extension) as a mono sample, optionally converted to the
// default device's rate, or to target_rate when that is above 0 (a render without a device).
// Null on failure, after a message; running out of memory is one of the failures.
SamplerT<float>* loadSample(const std::string& file, bool resample = true);
SamplerT<float>* loadSample(const std::string& file, bool resample, unsigned int target_rate);
SamplerT<float>* loadSample(const std::string& file, bool resample, unsigned int target_rate,
                            const SampleMemoryLimit& limit);
// The decoding and resampling of loadSample on bytes in memory; file only names them in messages.
SamplerT<float>* load_sample_from_memory(const uint8_t* data, size_t size, bool is_wav, const std::string& file,
                                         unsigned int target_rate);
// A WAV or MP3 file (recognised by its first bytes), open and ready to read. Null on failure.
AudioFileReader* loadAudioStream(const std::string& file);

}  // namespace ostrel
