#pragma once
// Sound files of the data folder as playable objects: a whole decoded sample, or a stream
// decoded on request. The caller owns and deletes what these return.

#include <string>

#include "audio/AudioFileReader.h"
#include "audio/SamplerT.h"

namespace ostrel {

// The default audio device's sample rate, or 0 when there is none. Filled in by the audio
// device code; while it is null there is no device.
extern unsigned int (*default_device_sample_rate)();

// A WAV or MP3 file (chosen by its extension) as a mono sample, optionally converted to the
// default device's rate. Null on failure.
SamplerT<float>* loadSample(const std::string& file, bool resample = true);
// A WAV or MP3 file (recognised by its first bytes), open and ready to read. Null on failure.
AudioFileReader* loadAudioStream(const std::string& file);

}  // namespace ostrel
