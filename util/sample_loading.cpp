#include "util/sample_loading.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "audio/audio_decoding.h"
#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace ostrel {

unsigned int (*default_device_sample_rate)() = nullptr;

namespace {

size_t memory_limit_override = 0;

std::string size_text(uint64_t bytes) {
    if (bytes >= uint64_t{1} << 30) return formatNumber(static_cast<double>(bytes) / (1 << 30), 1) + " GB";
    // Rounded up, so that a size over the limit never reads as the limit.
    if (bytes >= uint64_t{1} << 20) return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
    return std::to_string((bytes + 1023) >> 10) + " KB";
}

void warn_too_large(const std::string& file, const char* what, uint64_t bytes) {
    warning("'", "loadSample", "' :: '", escape_control_bytes(file), "' is too large: ", what, " takes ",
            size_text(bytes), ", more than the ", size_text(sample_memory_limit()),
            " one sample may take. skipping it.");
}

void warn_out_of_memory(const std::string& file) {
    warning("'", "loadSample", "' :: not enough memory for '", escape_control_bytes(file), "'. skipping it.");
}

SamplerT<float>* decode_sample(const uint8_t* data, size_t size, bool is_wav, const std::string& file, bool resample,
                               unsigned target_rate) {
    const std::string shown = escape_control_bytes(file);
    const size_t limit = sample_memory_limit();
    DecodeLimits limits;
    limits.min_rate = min_sample_rate;
    limits.max_rate = max_sample_rate;
    limits.max_samples = limit / sizeof(float);
    DecodedAudio decoded = is_wav ? decode_wav_memory(data, size, limits) : decode_mp3_memory(data, size, limits);
    // A sample's length is an int; a longer decode is refused rather than cut short.
    if (decoded.status == DecodeStatus::ok && decoded.frames > INT_MAX) {
        free_decoded_samples(decoded.samples);
        decoded.status = DecodeStatus::too_large;
    }
    switch (decoded.status) {
        case DecodeStatus::ok:
            break;
        case DecodeStatus::failed:
            error("loadSample(): decode failed: '", shown, "'");
            return nullptr;
        case DecodeStatus::bad_rate:
            warning("'", "loadSample", "' :: '", shown, "' claims a sample rate of ", decoded.sample_rate,
                    " Hz, outside ", min_sample_rate, " … ", max_sample_rate, " Hz. skipping it.");
            return nullptr;
        case DecodeStatus::too_large:
            warn_too_large(file, "decoding it", decoded.frames * decoded.channels * sizeof(float));
            return nullptr;
    }
    if (decoded.channels >= 2) {
        warning("only mono samples are supported for sampler. using first channel only.");
    }
    const int frames = static_cast<int>(decoded.frames);
    float* buffer = new (std::nothrow) float[decoded.frames];
    if (buffer == nullptr) {
        free_decoded_samples(decoded.samples);
        throw std::bad_alloc();
    }
    for (int i = 0; i < frames; ++i) {
        buffer[i] = decoded.samples[static_cast<size_t>(i) * decoded.channels];
    }
    free_decoded_samples(decoded.samples);

    const unsigned int source_rate = decoded.sample_rate;
    if (target_rate == 0) {
        target_rate = default_device_sample_rate ? default_device_sample_rate() : 0;
        if (target_rate == 0) {
            warning("'", "loadSample",
                    "' :: ", "no audio device available. using sample rate of the sample: ", source_rate, " Hz.");
            target_rate = source_rate;
        }
    }
    auto* sample = new SamplerT<float>(buffer, frames, static_cast<float>(source_rate));
    sample->owns_buffer = true;
    if (resample && target_rate != source_rate) {
        // The conversion holds the frames three times over: a copy, the result and the new buffer.
        const uint64_t converted = static_cast<uint64_t>(static_cast<double>(frames) * target_rate / source_rate) + 1;
        if (converted > INT_MAX || converted * sizeof(float) > limit) {
            delete sample;
            warn_too_large(file, "resampling it", converted * sizeof(float));
            return nullptr;
        }
        console("'", "loadSample", "' :: ", "resampling sample from ", source_rate, " Hz to ", target_rate, " Hz.");
        try {
            sample->resample(source_rate, target_rate);
        } catch (...) {
            delete sample;
            throw;
        }
    }
    return sample;
}

}  // namespace

size_t sample_memory_limit() {
    if (memory_limit_override > 0) return memory_limit_override;
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
    const uint64_t memory = pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * page_size : 0;
    if (memory == 0) return size_t{256} << 20;
    return static_cast<size_t>(std::clamp<uint64_t>(memory / 16, uint64_t{64} << 20, uint64_t{1} << 30));
}

void set_sample_memory_limit(size_t bytes) { memory_limit_override = bytes; }

SamplerT<float>* loadSample(const std::string& file, bool resample) { return loadSample(file, resample, 0); }

SamplerT<float>* loadSample(const std::string& file, bool resample, unsigned int target_rate) {
    const std::string path = dataPath(file);
    try {
        // A file larger than a sample may be is not read at all.
        std::error_code size_error;
        const uintmax_t file_size = std::filesystem::file_size(path, size_error);
        if (!size_error && file_size > sample_memory_limit()) {
            warn_too_large(file, "the file", file_size);
            return nullptr;
        }
        std::vector<uint8_t> bytes = load_file(path);
        if (bytes.empty()) {
            error("loadSample() failed: '", escape_control_bytes(file), "'");
            return nullptr;
        }
        const size_t dot = path.rfind('.');
        std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
        for (char& c : extension) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const bool is_wav = extension == "wav";
        if (!is_wav && extension != "mp3") {
            error("loadSample(): unsupported format '", escape_control_bytes(extension), "': '",
                  escape_control_bytes(file), "'");
            return nullptr;
        }
        return decode_sample(bytes.data(), bytes.size(), is_wav, file, resample, target_rate);
    } catch (const std::bad_alloc&) {
        warn_out_of_memory(file);
        return nullptr;
    }
}

SamplerT<float>* load_sample_from_memory(const uint8_t* data, size_t size, bool is_wav, const std::string& file,
                                         unsigned int target_rate) {
    try {
        return decode_sample(data, size, is_wav, file, true, target_rate);
    } catch (const std::bad_alloc&) {
        warn_out_of_memory(file);
        return nullptr;
    }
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
