// miniaudio's implementation, and everything that calls its embedded dr_wav and dr_mp3: their
// declarations are only visible in this translation unit.
#define MA_NO_DEVICE_IO
#define MA_NO_ENGINE
#define MA_NO_NODE_GRAPH
#define MA_NO_RESOURCE_MANAGER
#define MA_NO_GENERATION
#define MA_NO_FLAC
#define MINIAUDIO_IMPLEMENTATION
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-parameter"
#pragma clang diagnostic ignored "-Wunused-function"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
// The ADPCM decoders let a damaged file's step size grow until their integer products overflow;
// that only garbles the damaged file's samples, so only that check is left out for the library.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("signed-integer-overflow"))), apply_to = function)
#endif
#include <miniaudio.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "audio/AudioFileReader.h"
#include "audio/WavWriter.h"
#include "audio/audio_decoding.h"
#include "audio/mp3_trim.h"

// Counts and positions cross the reader interface as 32-bit ints.
static int clamp_to_int(ma_uint64 value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

// The decoder is given only WAV files whose structure it handles: it loops without end on some
// files whose header chunk claims more than the file holds. Such files are damaged; audio data
// cut short at the end still decodes as far as it goes.
static bool wav_structure_sound(const unsigned char* bytes, size_t size) {
    if (size < 12) return true;  // too short to be anything; the decoder refuses it
    const bool little = std::memcmp(bytes, "RIFF", 4) == 0;
    if (!little && std::memcmp(bytes, "RIFX", 4) != 0) return true;
    const auto u32 = [&](size_t at) -> uint64_t {
        return little ? (bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint64_t{bytes[at + 3]} << 24)
                      : (bytes[at + 3] | bytes[at + 2] << 8 | bytes[at + 1] << 16 | uint64_t{bytes[at]} << 24);
    };
    size_t at = 12;
    while (size - at >= 8) {
        const uint64_t chunk = u32(at + 4);
        if (std::memcmp(bytes + at, "data", 4) == 0) return true;
        if (chunk > size - at - 8) return false;
        at += 8 + static_cast<size_t>(chunk) + static_cast<size_t>(chunk & 1);
        if (at > size) return true;
    }
    return true;
}

// The MS-ADPCM decoder takes each block's predictors from the file and indexes its coefficient
// table with them; it notices one beyond the table only after it has cached the block's first
// frames, and the next read goes on with it, past the table. Its reads are not bounded by the
// data chunk: it goes on block after block until it has the header's frame count or the bytes
// run out, and a damaged header may claim any count. So every block header that it would reach
// is looked at here, where it would read it. The other indexes it takes from a file are its
// nibbles, which cannot leave their table, and the IMA decoder checks its step indexes itself.
static bool msadpcm_blocks_sound(const ma_dr_wav& wav, const unsigned char* bytes, size_t size) {
    if (wav.translatedFormatTag != MA_DR_WAVE_FORMAT_ADPCM) return true;
    const uint64_t channels = wav.channels, block = wav.fmt.blockAlign;
    if (channels == 0 || channels > 2) return false;
    const uint64_t header = 7 * channels;
    // A block shorter than its header would leave the decoder counting down from below zero.
    if (block < header) return false;
    const uint64_t frames_per_block = 2 + (block - header) * 2 / channels;
    for (uint64_t at = wav.dataChunkDataPos, frames = 0;
         frames < wav.totalPCMFrameCount && at <= size && size - at >= header;
         at += block, frames += frames_per_block) {
        for (uint64_t c = 0; c < channels; ++c)
            if (bytes[at + c] >= 7) return false;
    }
    return true;
}

static bool adpcm_outside_riff(const ma_dr_wav& wav) {
    return wav.translatedFormatTag == MA_DR_WAVE_FORMAT_ADPCM && wav.container != ma_dr_wav_container_riff &&
           wav.container != ma_dr_wav_container_rifx;
}

// Opens a WAV file in memory for decoding, or refuses it with nothing left to close.
static bool open_wav_memory(ma_dr_wav& wav, const void* data, size_t size) {
    if (!wav_structure_sound(static_cast<const unsigned char*>(data), size) ||
        !ma_dr_wav_init_memory(&wav, data, size, nullptr))
        return false;
    if (msadpcm_blocks_sound(wav, static_cast<const unsigned char*>(data), size) && !adpcm_outside_riff(wav))
        return true;
    ma_dr_wav_uninit(&wav);
    return false;
}

class AudioFileReader::WAVReader : public AudioFileReader::Reader {
  public:
    WAVReader() { std::memset(&wav, 0, sizeof wav); }
    bool open(const std::string& path) override { return ma_dr_wav_init_file(&wav, path.c_str(), nullptr); }
    bool open_memory(const void* data, size_t size) override { return open_wav_memory(wav, data, size); }
    void close() override { ma_dr_wav_uninit(&wav); }
    int read(int frames, float* out) override {
        if (frames <= 0) {
            return 0;
        }
        return clamp_to_int(ma_dr_wav_read_pcm_frames_f32(&wav, static_cast<ma_uint64>(frames), out));
    }
    bool rewind() override { return ma_dr_wav_seek_to_pcm_frame(&wav, 0); }
    bool seek(int frame) override {
        return frame >= 0 && ma_dr_wav_seek_to_pcm_frame(&wav, static_cast<ma_uint64>(frame));
    }
    int channels() override { return wav.channels; }
    int total_frames() override { return clamp_to_int(wav.totalPCMFrameCount); }
    int position() override {
        ma_uint64 cursor = 0;
        ma_dr_wav_get_cursor_in_pcm_frames(&wav, &cursor);
        return clamp_to_int(cursor);
    }
    bool at_end() override { return position() >= total_frames(); }
    int sample_rate() override { return clamp_to_int(wav.sampleRate); }

  private:
    ma_dr_wav wav;
};

// Reads the stream between its first and its last real sample: positions, counts and seeks are
// shifted by the encoder's delay that the information frame gives, as loadSample's samples are.
class AudioFileReader::MP3Reader : public AudioFileReader::Reader {
  public:
    MP3Reader() { std::memset(&mp3, 0, sizeof mp3); }
    bool open(const std::string& path) override {
        if (!ma_dr_mp3_init_file(&mp3, path.c_str(), nullptr)) {
            return false;
        }
        std::vector<uint8_t> head = read_head(path);
        count_frames(ostrel::read_mp3_trim(head.data(), head.size()));
        return true;
    }
    // The frame count needs a full scan, done here as for files so a stream never reports 0.
    bool open_memory(const void* data, size_t size) override {
        if (!ma_dr_mp3_init_memory(&mp3, data, size, nullptr)) {
            return false;
        }
        count_frames(ostrel::read_mp3_trim(static_cast<const uint8_t*>(data), size));
        return true;
    }
    void close() override { ma_dr_mp3_uninit(&mp3); }
    int read(int frames, float* out) override {
        const int left = frame_count - position();
        if (frames <= 0 || left <= 0) {
            return 0;
        }
        return clamp_to_int(ma_dr_mp3_read_pcm_frames_f32(&mp3, static_cast<ma_uint64>(std::min(frames, left)), out));
    }
    bool rewind() override { return seek(0); }
    bool seek(int frame) override {
        return frame >= 0 && ma_dr_mp3_seek_to_pcm_frame(&mp3, static_cast<ma_uint64>(frame) + leading);
    }
    int channels() override { return static_cast<int>(mp3.channels); }
    int total_frames() override { return frame_count; }
    int position() override { return mp3.currentPCMFrame > leading ? clamp_to_int(mp3.currentPCMFrame - leading) : 0; }
    // dr_mp3 never raises its end flag for a stream in memory; the counted length tells.
    bool at_end() override { return mp3.atEnd || position() >= frame_count; }
    int sample_rate() override { return static_cast<int>(mp3.sampleRate); }

  private:
    // Enough of the file's start to hold an ID3 tag and the information frame after it.
    static std::vector<uint8_t> read_head(const std::string& path) {
        std::vector<uint8_t> head(10);
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            return {};
        }
        head.resize(std::fread(head.data(), 1, head.size(), file));
        size_t wanted = 4096;
        if (head.size() == 10 && std::memcmp(head.data(), "ID3", 3) == 0) {
            wanted += (static_cast<size_t>(head[6] & 0x7F) << 21) | (static_cast<size_t>(head[7] & 0x7F) << 14) |
                      (static_cast<size_t>(head[8] & 0x7F) << 7) | (head[9] & 0x7F);
        }
        // A damaged tag may claim far more than the file holds.
        const long here = std::ftell(file);
        if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
            const long end = std::ftell(file);
            if (end >= here) wanted = std::min(wanted, static_cast<size_t>(end - here));
            std::fseek(file, here, SEEK_SET);
        }
        const size_t kept = head.size();
        head.resize(kept + wanted);
        head.resize(kept + std::fread(head.data() + kept, 1, wanted, file));
        std::fclose(file);
        return head;
    }
    void count_frames(const ostrel::Mp3Trim& trim) {
        const ma_uint64 count = ma_dr_mp3_get_pcm_frame_count(&mp3);
        if (count > trim.leading + trim.trailing) {
            leading = trim.leading;
            frame_count = clamp_to_int(count - trim.leading - trim.trailing);
        } else {
            frame_count = clamp_to_int(count);
        }
        seek(0);
    }
    ma_dr_mp3 mp3;
    int frame_count = 0;
    ma_uint64 leading = 0;
};

namespace ostrel {

namespace detail {
std::unique_ptr<AudioFileReader::Reader> make_wav_reader() { return std::make_unique<AudioFileReader::WAVReader>(); }
std::unique_ptr<AudioFileReader::Reader> make_mp3_reader() { return std::make_unique<AudioFileReader::MP3Reader>(); }
}  // namespace detail

// dr_wav's one-call decoder allocates the whole frame count that the header claims before it
// reads anything, so a damaged header could ask for gigabytes. The claim is bounded here by what
// the file's bytes can hold at the header's sample size, and checked against the limits, before
// the frames are allocated once.
DecodedAudio decode_wav_memory(const void* data, size_t size, const DecodeLimits& limits) {
    DecodedAudio out;
    ma_dr_wav wav;
    if (!open_wav_memory(wav, data, size)) return out;
    out.channels = wav.channels;
    out.sample_rate = wav.sampleRate;
    const uint64_t bits_per_frame = static_cast<uint64_t>(wav.bitsPerSample > 0 ? wav.bitsPerSample : 1) * wav.channels;
    if (wav.channels == 0) {
        out.status = DecodeStatus::failed;
    } else if (wav.sampleRate < limits.min_rate || wav.sampleRate > limits.max_rate) {
        out.status = DecodeStatus::bad_rate;
    } else {
        out.frames = std::min<uint64_t>(wav.totalPCMFrameCount, static_cast<uint64_t>(size) * 8 / bits_per_frame);
        if (out.frames > limits.max_samples / wav.channels) {
            out.status = DecodeStatus::too_large;
        } else if (out.frames > 0) {
            out.samples =
                static_cast<float*>(std::malloc(static_cast<size_t>(out.frames * wav.channels) * sizeof(float)));
            if (out.samples == nullptr) {
                ma_dr_wav_uninit(&wav);
                throw std::bad_alloc();
            }
            out.frames = ma_dr_wav_read_pcm_frames_f32(&wav, out.frames, out.samples);
            out.status = out.frames > 0 ? DecodeStatus::ok : DecodeStatus::failed;
        }
    }
    if (out.status != DecodeStatus::ok) {
        std::free(out.samples);
        out.samples = nullptr;
    }
    ma_dr_wav_uninit(&wav);
    return out;
}

// dr_mp3 tells the length only by decoding, so the frames are decoded in pieces into a buffer
// that grows, and the decoding stops as soon as the limit is passed.
DecodedAudio decode_mp3_memory(const void* data, size_t size, const DecodeLimits& limits) {
    DecodedAudio out;
    ma_dr_mp3 mp3;
    if (!ma_dr_mp3_init_memory(&mp3, data, size, nullptr)) {
        return out;
    }
    out.channels = mp3.channels;
    out.sample_rate = mp3.sampleRate;
    if (mp3.channels == 0) {
        ma_dr_mp3_uninit(&mp3);
        return out;
    }
    if (mp3.sampleRate < limits.min_rate || mp3.sampleRate > limits.max_rate) {
        ma_dr_mp3_uninit(&mp3);
        out.status = DecodeStatus::bad_rate;
        return out;
    }
    const Mp3Trim trim = read_mp3_trim(static_cast<const uint8_t*>(data), size);
    const uint64_t channels = mp3.channels;
    const uint64_t max_frames = limits.max_samples / channels + trim.leading + trim.trailing;
    const uint64_t piece = 4096;
    uint64_t capacity = 0;
    for (;;) {
        if (out.frames + piece > capacity) {
            const uint64_t wanted = std::max<uint64_t>(capacity * 2, 16 * piece);
            void* grown = std::realloc(out.samples, static_cast<size_t>(wanted * channels) * sizeof(float));
            if (grown == nullptr) {
                std::free(out.samples);
                ma_dr_mp3_uninit(&mp3);
                throw std::bad_alloc();
            }
            out.samples = static_cast<float*>(grown);
            capacity = wanted;
        }
        const uint64_t got = ma_dr_mp3_read_pcm_frames_f32(&mp3, piece, out.samples + out.frames * channels);
        out.frames += got;
        if (got == 0 || out.frames > max_frames) {
            break;
        }
    }
    ma_dr_mp3_uninit(&mp3);
    if (out.frames > max_frames) {
        out.status = DecodeStatus::too_large;
    } else if (out.frames > 0) {
        // A stream too short for what its information frame claims is kept whole.
        if (out.frames > trim.leading + trim.trailing) {
            out.frames -= trim.leading + trim.trailing;
            std::memmove(out.samples, out.samples + trim.leading * channels,
                         static_cast<size_t>(out.frames * channels) * sizeof(float));
        }
        out.status = DecodeStatus::ok;
    }
    if (out.status != DecodeStatus::ok) {
        std::free(out.samples);
        out.samples = nullptr;
    }
    return out;
}

void free_decoded_samples(float* samples) { std::free(samples); }

// dr_wav's own file writer ignores failed writes and the result of fclose; these callbacks
// remember any failure so that the owner can tell a complete file from a broken one.
struct WavWriter::State {
    ma_dr_wav wav;
    FILE* file = nullptr;
    bool failed = false;
    int error = 0;  // errno of the first failure
    bool at_limit = false;
    uint32_t bytes_per_frame = 0;
    uint64_t frames = 0;

    static size_t on_write(void* user, const void* data, size_t bytes) {
        auto* self = static_cast<State*>(user);
        const size_t written = std::fwrite(data, 1, bytes, self->file);
        if (written != bytes && !self->failed) {
            self->failed = true;
            self->error = errno;
        }
        return written;
    }
    static ma_bool32 on_seek(void* user, int offset, ma_dr_wav_seek_origin origin) {
        auto* self = static_cast<State*>(user);
        const int whence = origin == ma_dr_wav_seek_origin_current ? SEEK_CUR : SEEK_SET;
        if (std::fseek(self->file, offset, whence) != 0) {
            if (!self->failed) self->error = errno;
            self->failed = true;
            return MA_FALSE;
        }
        return MA_TRUE;
    }
};

WavWriter::WavWriter() = default;
WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path, uint32_t channels, uint32_t sample_rate, bool create_new) {
    if (state || channels == 0) {
        return false;
    }
    auto next = std::make_unique<State>();
    std::memset(&next->wav, 0, sizeof next->wav);
    if (create_new) {
        // Exclusive: nothing planted at the name (a link among them) is followed or overwritten.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        next->file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        if (fd >= 0 && next->file == nullptr) {
            const int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            errno = error;
        }
    } else {
        next->file = std::fopen(path.c_str(), "wb");
    }
    if (next->file == nullptr) {
        return false;
    }
    // Unbuffered, so that a write reports exactly what reached the file: the sizes in the
    // header must never count bytes that a full disk refused later, at a flush.
    std::setvbuf(next->file, nullptr, _IONBF, 0);
    ma_dr_wav_data_format format;
    format.container = ma_dr_wav_container_riff;
    format.format = MA_DR_WAVE_FORMAT_IEEE_FLOAT;
    format.channels = channels;
    format.sampleRate = sample_rate;
    format.bitsPerSample = 32;
    if (!ma_dr_wav_init_write(&next->wav, &format, State::on_write, State::on_seek, next.get(), nullptr) ||
        next->failed) {
        // The caller reads the reason from errno.
        const int error = next->error != 0 ? next->error : errno;
        std::fclose(next->file);
        if (create_new) ::unlink(path.c_str());
        errno = error;
        return false;
    }
    next->bytes_per_frame = channels * 4;
    state = std::move(next);
    return true;
}

uint64_t WavWriter::write(const float* frames, uint64_t count) {
    if (!state || state->failed || count == 0) {
        return 0;
    }
    const uint64_t limit_frames = data_limit / state->bytes_per_frame;
    const uint64_t room = limit_frames > state->frames ? limit_frames - state->frames : 0;
    if (count > room) {
        count = room;
        state->at_limit = true;
    }
    const uint64_t written = ma_dr_wav_write_pcm_frames(&state->wav, count, frames);
    // A short write may have left part of a frame in the file; later frames would be skewed.
    if (written != count) {
        state->failed = true;
    }
    state->frames += written;
    return written;
}

bool WavWriter::flush() {
    if (!state) {
        return false;
    }
    if (std::fflush(state->file) != 0) {
        state->failed = true;
        state->error = errno;
        return false;
    }
    return true;
}

bool write_wav_sizes(int fd, uint64_t data_pos, uint64_t data_bytes) {
    const auto le32 = [](uint64_t value, unsigned char* out) {
        const auto v = static_cast<uint32_t>(std::min<uint64_t>(value, 0xFFFFFFFFull));
        for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
    };
    unsigned char riff[4], data[4];
    le32(data_pos - 8 + data_bytes, riff);
    le32(data_bytes, data);
    return ::pwrite(fd, riff, 4, 4) == 4 && ::pwrite(fd, data, 4, static_cast<off_t>(data_pos - 4)) == 4;
}

bool WavWriter::update_header() {
    if (!state || state->failed) {
        return false;
    }
    // Written in place, beside the stream: the writing position stays where the data ends.
    return write_wav_sizes(fileno(state->file), state->wav.dataChunkDataPos, state->frames * state->bytes_per_frame);
}

bool WavWriter::close() {
    if (!state) {
        return false;
    }
    if (state->failed) {
        // A write stopped short: keep the whole frames that reached the file and let the header
        // describe exactly those.
        state->wav.dataChunkDataSize = state->frames * state->bytes_per_frame;
        const auto end = static_cast<off_t>(state->wav.dataChunkDataPos + state->wav.dataChunkDataSize);
        if (ftruncate(fileno(state->file), end) != 0) {
            state->failed = true;
        }
    }
    ma_dr_wav_uninit(&state->wav);
    if (std::fflush(state->file) != 0) {
        state->failed = true;
    }
    if (std::fclose(state->file) != 0) {
        state->failed = true;
    }
    const bool ok = !state->failed;
    state.reset();
    return ok;
}

bool WavWriter::is_open() const { return state != nullptr; }
bool WavWriter::failed() const { return state && state->failed; }
uint64_t WavWriter::frames_written() const { return state ? state->frames : 0; }
bool WavWriter::at_limit() const { return state && state->at_limit; }
int WavWriter::error() const { return state ? state->error : 0; }

}  // namespace ostrel
