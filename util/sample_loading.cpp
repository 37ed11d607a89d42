#include "util/sample_loading.h"

#include <cctype>
#include <climits>
#include <vector>

#include "audio/audio_decoding.h"
#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/paths.h"

namespace ostrel {

unsigned int (*default_device_sample_rate)() = nullptr;

SamplerT<float>* loadSample(const std::string& file, bool resample) {
    const std::string path = dataPath(file);
    std::vector<uint8_t> bytes = load_file(path);
    if (bytes.empty()) {
        error("loadSample() failed: '", file, "'");
        return nullptr;
    }
    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const bool is_wav = extension == "wav";
    if (!is_wav && extension != "mp3") {
        error("loadSample(): unsupported format '", extension, "': '", file, "'");
        return nullptr;
    }
    const DecodedAudio decoded =
        is_wav ? decode_wav_memory(bytes.data(), bytes.size()) : decode_mp3_memory(bytes.data(), bytes.size());
    auto release = [&] { is_wav ? free_wav_samples(decoded.samples) : free_mp3_samples(decoded.samples); };
    // A sample's length is an int; a longer decode is refused rather than cut short.
    if (decoded.samples == nullptr || decoded.channels == 0 || decoded.frames > INT_MAX) {
        release();
        error("loadSample(): decode failed: '", file, "'");
        return nullptr;
    }
    if (decoded.channels >= 2) {
        warning("only mono samples are supported for sampler. using first channel only.");
    }
    const int frames = static_cast<int>(decoded.frames);
    float* buffer = new float[decoded.frames];
    for (int i = 0; i < frames; ++i) {
        buffer[i] = decoded.samples[static_cast<size_t>(i) * decoded.channels];
    }
    release();

    const unsigned int source_rate = decoded.sample_rate;
    const unsigned int device_rate = default_device_sample_rate ? default_device_sample_rate() : 0;
    unsigned int target_rate = device_rate;
    if (device_rate == 0) {
        warning("'", "loadSample", "' :: ", "no audio device available. using sample rate of the sample: ", source_rate,
                " Hz.");
        target_rate = source_rate;
    }
    auto* sample = new SamplerT<float>(buffer, frames, static_cast<float>(source_rate));
    sample->owns_buffer = true;
    if (resample && target_rate != source_rate) {
        console("'", "loadSample", "' :: ", "resampling sample from ", source_rate, " Hz to ", target_rate, " Hz.");
        sample->resample(source_rate, target_rate);
    }
    return sample;
}

AudioFileReader* loadAudioStream(const std::string& file) {
    std::vector<uint8_t> bytes = load_file(dataPath(file));
    if (bytes.empty()) {
        error("loadAudioStream() failed: '", file, "'");
        return nullptr;
    }
    auto* reader = new AudioFileReader();
    if (!reader->open_from_memory(bytes.data(), bytes.size())) {
        error("loadAudioStream(): open failed: '", file, "'");
        reader->close();
        delete reader;
        return nullptr;
    }
    return reader;
}

}  // namespace ostrel
