/*
 * Loads sound files as whole samples, within a limit on memory, or opens them as streams. The
 * loadSample overloads fill in defaults and meet in the last one, which checks the file's size,
 * reads it and picks the decoder by extension; load_sample_from_memory joins at decode_sample.
 * There the audio is decoded, reduced to its first channel, brought into range and, if asked,
 * resampled. Refusals give null after a message, and both callers of decode_sample turn
 * std::bad_alloc into such a refusal.
 */
#include "util/sample_loading.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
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

namespace {

// 0 means no override; sample_memory_limit then works the limit out from the machine's memory.
size_t memory_limit_override = 0;

void warn_too_large(const std::string& file, const char* what, uint64_t bytes, const SampleMemoryLimit& limit) {
    const auto [size, most] = memory_sizes_text(bytes, limit.bytes);
    warning("'", "loadSample", "' :: '", escape_control_bytes(file), "' is too large: ", what, " takes ", size,
            ", more than the ", most, " ", limit.named, ". skipping it.");
}

// Values beyond the sane range clamped and those that are no number set to 0, counted in one warning.
void make_values_sane(float* samples, int frames, const std::string& file) {
    size_t not_finite = 0, clamped = 0;
    for (int i = 0; i < frames; ++i) {
        const float v = samples[i];
        // NaN fails both comparisons, so it goes on to the test below together with infinities and
        // large values. 20 becomes 16, -20 becomes -16, and either infinity becomes 0.
        if (v >= -max_sample_magnitude && v <= max_sample_magnitude) continue;
        if (std::isfinite(v)) {
            samples[i] = v < 0.0f ? -max_sample_magnitude : max_sample_magnitude;
            ++clamped;
        } else {
            samples[i] = 0.0f;
            ++not_finite;
        }
    }
    if (not_finite == 0 && clamped == 0) return;
    const auto values = [](size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); };
    std::string counts;
    if (not_finite > 0)
        counts = values(not_finite) + (not_finite == 1 ? " that is" : " that are") + " not finite (set to 0)";
    if (clamped > 0) {
        if (!counts.empty()) counts += " and ";
        counts += values(clamped) + " beyond ±" + formatNumber(max_sample_magnitude, 0) + " (clamped)";
    }
    warning("'", "loadSample", "' :: '", escape_control_bytes(file), "' holds ", counts, ".");
}

void warn_out_of_memory(const std::string& file) {
    warning("'", "loadSample", "' :: not enough memory for '", escape_control_bytes(file), "'. skipping it.");
}

SamplerT<float>* decode_sample(const uint8_t* data, size_t size, bool is_wav, const std::string& file, bool resample,
                               unsigned target_rate, const SampleMemoryLimit& memory) {
    const std::string shown = escape_control_bytes(file);
    const size_t limit = memory.bytes;
    DecodeLimits limits;
    limits.min_rate = min_sample_rate;
    limits.max_rate = max_sample_rate;
    // The byte limit as a number of 4-byte floats: 64 MB allow 16777216 of them.
    limits.max_samples = limit / sizeof(float);
    DecodedAudio decoded = is_wav ? decode_wav_memory(data, size, limits) : decode_mp3_memory(data, size, limits);
    // A sample's length is an int; a longer decode is refused rather than cut short.
    if (decoded.status == DecodeStatus::ok && decoded.frames > INT_MAX) {
        // Freed here because the too_large case below returns without freeing anything.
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
            // The size counts all channels, though one would be kept: a minute of stereo at 48000
            // Hz is 2880000 frames times 2 channels times 4 bytes, or 23040000 bytes.
            warn_too_large(file, "decoding it", decoded.frames * decoded.channels * sizeof(float), memory);
            return nullptr;
    }
    if (decoded.channels >= 2) {
        warning("only mono samples are supported for sampler. using first channel only.");
    }
    const int frames = static_cast<int>(decoded.frames);
    // With nothrow the decoded samples can be freed before bad_alloc is thrown by hand; a plain
    // new would leave at once and leak them.
    float* buffer = new (std::nothrow) float[decoded.frames];
    if (buffer == nullptr) {
        free_decoded_samples(decoded.samples);
        throw std::bad_alloc();
    }
    for (int i = 0; i < frames; ++i) {
        // Channels are interleaved, so the first one of a stereo file sits at 0, 2, 4 and so on.
        // The cast widens the index before the multiplication, as the product for a long file can
        // exceed an int.
        buffer[i] = decoded.samples[static_cast<size_t>(i) * decoded.channels];
    }
    free_decoded_samples(decoded.samples);
    make_values_sane(buffer, frames, file);

    const unsigned int source_rate = decoded.sample_rate;
    // 0 asks for the default device's rate. If the hook is unset or reports 0, the source rate is
    // taken, and the comparison below then skips resampling.
    if (target_rate == 0) {
        target_rate = default_device_sample_rate ? default_device_sample_rate() : 0;
        if (target_rate == 0) {
            warning("'", "loadSample",
                    "' :: ", "no audio device available. using sample rate of the sample: ", source_rate, " Hz.");
            target_rate = source_rate;
        }
    }
    auto* sample = new SamplerT<float>(buffer, frames, static_cast<float>(source_rate));
    // Set before the paths below that delete the sample.
    sample->owns_buffer = true;
    if (resample && target_rate != source_rate) {
        // The conversion holds the frames three times over: a copy, the result and the new buffer.
        const uint64_t converted = static_cast<uint64_t>(static_cast<double>(frames) * target_rate / source_rate) + 1;
        // Judges the result's size before resample runs. The count is worked out in double because
        // frames times rate soon passes 32 bits. 44100 frames going from 44100 to 48000 Hz count
        // as 48001, or 192004 bytes; the extra 1 covers a fraction dropped by the cast.
        if (converted > INT_MAX || converted * sizeof(float) > limit) {
            delete sample;
            warn_too_large(file, "resampling it", converted * sizeof(float), memory);
            return nullptr;
        }
        console("'", "loadSample", "' :: ", "resampling sample from ", source_rate, " Hz to ", target_rate, " Hz.");
        // A failed conversion must not leak the sample, so it is deleted before the exception goes
        // on to the caller.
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

uint64_t machine_memory_bytes() {
    // sysconf gives -1 for a value it cannot tell, so both are checked as signed numbers before
    // they are multiplied in 64 bits.
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * page_size : 0;
}

size_t sample_memory_limit() {
    if (memory_limit_override > 0) return memory_limit_override;
    const uint64_t memory = machine_memory_bytes();
    if (memory == 0) return size_t{256} << 20;
    // A machine with 8 GB gets 512 MB, one with 32 GB is held at 1 GB, and one with 512 MB is
    // raised to 64 MB.
    return static_cast<size_t>(std::clamp<uint64_t>(memory / 16, uint64_t{64} << 20, uint64_t{1} << 30));
}

void set_sample_memory_limit(size_t bytes) { memory_limit_override = bytes; }

SampleMemoryLimit one_sample_memory_limit() { return {sample_memory_limit(), "one sample may take"}; }

std::pair<std::string, std::string> memory_sizes_text(uint64_t bytes, uint64_t limit) {
    const auto unit_of = [](uint64_t b) -> std::pair<double, const char*> {
        if (b >= uint64_t{1} << 30) return {double(uint64_t{1} << 30), " GB"};
        if (b >= uint64_t{1} << 20) return {double(uint64_t{1} << 20), " MB"};
        return {1024.0, " KB"};
    };
    // Whole kilobytes and megabytes are rounded up, so that a size just over the limit never reads
    // as the limit; the rest to the nearest, and more decimals are shown while the two read alike.
    const auto text = [&](uint64_t b, int extra, bool may_round_up) {
        // Each number picks its own unit, so a size in GB can stand beside a limit in MB.
        const auto [unit, name] = unit_of(b);
        const bool gigabytes = b >= uint64_t{1} << 30;
        const int decimals = (gigabytes ? 1 : 0) + extra;
        const double scale = std::pow(10.0, decimals);
        const double scaled = static_cast<double>(b) / unit * scale;
        // Scaling by a power of ten first lets ceil and round work on the last decimal shown.
        // Against a limit of 64 MB, one byte more reads as 65 MB.
        const double rounded = (may_round_up && !gigabytes ? std::ceil(scaled) : std::round(scaled)) / scale;
        char out[64];
        std::snprintf(out, sizeof out, "%.*f%s", decimals, rounded, name);
        return std::string(out);
    };
    std::pair<std::string, std::string> texts{text(bytes, 0, true), text(limit, 0, false)};
    // Gigabytes are rounded to the nearest, so 1.04 GB against 1 GB first reads 1.0 twice; one
    // more decimal gives 1.04 and 1.00. Equal sizes skip the loop, as no number of decimals could
    // part them, and the bound on extra ends the search.
    for (int extra = 1; bytes != limit && texts.first == texts.second && extra < 12; ++extra)
        texts = {text(bytes, extra, true), text(limit, extra, false)};
    return texts;
}

// The target rate of 0 leaves the choice of rate to decode_sample.
SamplerT<float>* loadSample(const std::string& file, bool resample) { return loadSample(file, resample, 0); }

SamplerT<float>* loadSample(const std::string& file, bool resample, unsigned int target_rate) {
    return loadSample(file, resample, target_rate, one_sample_memory_limit());
}

SamplerT<float>* loadSample(const std::string& file, bool resample, unsigned int target_rate,
                            const SampleMemoryLimit& limit) {
    const std::string path = dataPath(file);
    try {
        // A file larger than a sample may be is not read at all.
        std::error_code size_error;
        const uintmax_t file_size = std::filesystem::file_size(path, size_error);
        // When the size cannot be told, this check is passed over and the result of load_file
        // decides. An empty result counts as a failure, so a file of no bytes is refused too.
        if (!size_error && file_size > limit.bytes) {
            warn_too_large(file, "the file", file_size, limit);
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
            // tolower is undefined for negative values other than EOF, so the byte goes through
            // unsigned char first. Lowering the case lets "song.WAV" count as a WAV file.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const bool is_wav = extension == "wav";
        if (!is_wav && extension != "mp3") {
            error("loadSample(): unsupported format '", escape_control_bytes(extension), "': '",
                  escape_control_bytes(file), "'");
            return nullptr;
        }
        return decode_sample(bytes.data(), bytes.size(), is_wav, file, resample, target_rate, limit);
    } catch (const std::bad_alloc&) {
        // The file's bytes are already released here, since leaving the try block destroyed them,
        // which frees memory before the message is built.
        warn_out_of_memory(file);
        return nullptr;
    }
}

// Resampling is always requested here, and is_wav replaces the look at the extension: false means
// MP3, whatever file says.
SamplerT<float>* load_sample_from_memory(const uint8_t* data, size_t size, bool is_wav, const std::string& file,
                                         unsigned int target_rate) {
    try {
        return decode_sample(data, size, is_wav, file, true, target_rate, one_sample_memory_limit());
    } catch (const std::bad_alloc&) {
        warn_out_of_memory(file);
        return nullptr;
    }
}

AudioFileReader* loadAudioStream(const std::string& file) {
    std::vector<uint8_t> bytes = load_file(dataPath(file));
    // A missing file and an empty one end alike here, before a reader is created.
    if (bytes.empty()) {
        error("loadAudioStream() failed: '", escape_control_bytes(file), "'");
        return nullptr;
    }
    auto* reader = new AudioFileReader();
    if (!reader->open_from_memory(bytes.data(), bytes.size())) {
        error("loadAudioStream(): open failed: '", escape_control_bytes(file), "'");
        // The caller gets null and has nothing to delete, so the reader is closed and deleted
        // here.
        reader->close();
        delete reader;
        return nullptr;
    }
    return reader;
}

}  // namespace ostrel
