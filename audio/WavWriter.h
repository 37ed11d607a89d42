#pragma once
// Writes interleaved 32-bit float frames to a WAV file (RIFF, IEEE float) through dr_wav.
// Unlike dr_wav's own file writer it checks every write, the header update and the close.

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

// Writes a WAV file's RIFF and data sizes in place for `data_bytes` of data starting at
// `data_pos`, each clamped to 32 bits; the file's position is left alone. False when a write
// failed. The writer's running header update and the repair of a cut-off recording share it.
bool write_wav_sizes(int fd, uint64_t data_pos, uint64_t data_bytes);

class WavWriter {
  public:
    // The largest data chunk a RIFF header can describe, less room for the header chunks.
    static constexpr uint64_t riff_data_limit = 0xFFFFFFFFull - 1024;

    WavWriter();
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // With create_new the file must not exist yet, not even as a link; else it is replaced.
    bool open(const std::string& path, uint32_t channels, uint32_t sample_rate, bool create_new = false);
    // Returns the frames that reached the file. Stops short at data_limit and on a write error.
    uint64_t write(const float* frames, uint64_t count);
    // Hands buffered frames to the system; false when that failed. Writes are unbuffered, so what
    // `write` reported is in the file already.
    bool flush();
    // Brings the header's sizes up to the frames written so far, so that a file left by a process
    // that died still reads as what it holds. False when that failed; the recording goes on.
    bool update_header();
    // Fixes the header sizes and closes; false when any write, the header or the close failed.
    bool close();

    bool is_open() const;
    bool failed() const;
    uint64_t frames_written() const;
    // True once a write was cut at data_limit: the file is complete, but holds no more.
    bool at_limit() const;
    // The system's error number of the first failed write, 0 when none failed.
    int error() const;

    // Data bytes the file may hold; lowered by tests to reach the limit quickly.
    uint64_t data_limit = riff_data_limit;

  private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace ostrel
