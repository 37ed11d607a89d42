#pragma once
// Records the instrument's stereo output: the audio callback copies each callback's frames into
// a lock-free ring, and a writer thread moves them into a 32-bit float WAV file every 20 ms and
// keeps the file's header up to date as it goes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/WavWriter.h"

class WavRecorder {
  public:
    static constexpr uint64_t ring_size = uint64_t{1} << 20;  // floats

    WavRecorder();
    ~WavRecorder();
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    // How often the writer brings the file's header up to date while recording.
    static constexpr std::chrono::milliseconds header_interval{500};

    // Main thread. False while a recording is open or when the file cannot be created (it must
    // not exist yet), with the reason in `reason` when it is given.
    bool open(const std::string& path, uint32_t sample_rate, std::string* reason = nullptr);
    // Audio thread: stores the whole callback or, when the ring lacks room, drops it whole.
    void push(const float* left, const float* right, uint32_t frames);
    void writer_loop();
    // Main thread: ends the pushes, drains and joins the writer, closes the file, reports.
    void stop();
    // Main thread: the open file was moved to new_path (the writer keeps writing through its handle).
    void rename(const std::string& new_path);

    // Open and not yet stopped (the recording may have ended itself at the file size limit).
    bool active() const { return is_active; }
    // Frames that are in the finished file.
    uint64_t frames_in_file() const;

    std::unique_ptr<float[]> ring;
    std::atomic<uint64_t> write_count{0};
    std::atomic<uint64_t> read_count{0};
    std::atomic<bool> recording{false};
    std::atomic<bool> writer_running{false};
    std::atomic<int32_t> in_callback{0};
    std::atomic<uint64_t> frames_written{0};
    std::atomic<uint64_t> frames_dropped{0};
    std::thread writer;
    ostrel::WavWriter wav;
    // Written by the main thread only; the writer thread reads it under path_mutex.
    std::string path;
    uint32_t sample_rate = 0;

    // Frames accepted into the ring that never reached the file because writing failed.
    std::atomic<uint64_t> frames_lost{0};
    // Frames left out because the file reached the size a WAV header can describe.
    std::atomic<uint64_t> frames_cut{0};
    // While set the writer leaves the ring alone (lets tests stand in for a stalled disk).
    std::atomic<bool> hold_writer{false};

  private:
    void drain();
    std::mutex path_mutex;
    bool is_active = false;
    uint64_t frames_unflushed = 0;
    std::chrono::steady_clock::time_point header_updated_at;
};

// The instrument's one recorder, alive for the whole program.
extern WavRecorder wav_recorder;
