#include "app/shell/WavRecorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "runtime/logging.h"
#include "util/files.h"
#include "util/formatting.h"

WavRecorder wav_recorder;

// The writer reads only what push wrote, so the ring starts as the allocator leaves it.
WavRecorder::WavRecorder() : ring(std::make_unique_for_overwrite<float[]>(ring_size)) {}

WavRecorder::~WavRecorder() { stop(); }

bool WavRecorder::open(const std::string& new_path, uint32_t rate, std::string* reason) {
    if (is_active || recording) {
        if (reason != nullptr) *reason = "a recording is running";
        return false;
    }
    if (!wav.open(new_path, 2, rate, true)) {
        const std::string why = ostrel::system_reason(errno);
        ostrel::warning("could not open recording '", ostrel::escape_control_bytes(new_path), "': ", why);
        if (reason != nullptr) *reason = why;
        return false;
    }
    path = new_path;
    sample_rate = rate;
    write_count = 0;
    read_count = 0;
    frames_written = 0;
    frames_dropped = 0;
    frames_lost = 0;
    frames_cut = 0;
    frames_unflushed = 0;
    header_updated_at = std::chrono::steady_clock::now();
    is_active = true;
    writer_running = true;
    writer = std::thread([this] { writer_loop(); });
    recording = true;
    return true;
}

void WavRecorder::push(const float* left, const float* right, uint32_t frames) {
    in_callback.fetch_add(1);
    if (recording.load()) {
        const uint64_t w = write_count.load(std::memory_order_relaxed);
        const uint64_t free = read_count.load(std::memory_order_acquire) - w + ring_size;
        if (free >= 2 * uint64_t{frames}) {
            for (uint32_t i = 0; i < frames; ++i) {
                ring[(w + 2 * i) & (ring_size - 1)] = left[i];
                ring[(w + 2 * i + 1) & (ring_size - 1)] = right[i];
            }
            write_count.store(w + 2 * uint64_t{frames}, std::memory_order_release);
            frames_written.fetch_add(frames);
        } else {
            frames_dropped.fetch_add(frames);
        }
    }
    in_callback.fetch_sub(1);
}

// Writes what waits in the ring. Pieces end at the ring's end, so a write never wraps, and as
// counts are even no piece splits a frame.
void WavRecorder::drain() {
    const uint64_t w = write_count.load(std::memory_order_acquire);
    uint64_t d = read_count.load(std::memory_order_relaxed);
    while (d < w) {
        const uint64_t piece = std::min(ring_size - (d & (ring_size - 1)), w - d);
        const uint64_t frames = piece / 2;
        if (wav.failed()) {
            frames_lost += frames;
        } else if (frames_cut > 0) {
            frames_cut += frames;
        } else {
            const uint64_t written = wav.write(&ring[d & (ring_size - 1)], frames);
            frames_unflushed += written;
            if (wav.at_limit()) {
                frames_cut += frames - written;
                // The file is complete and full: end the recording instead of breaking its header.
                recording = false;
                const std::lock_guard<std::mutex> lock(path_mutex);
                ostrel::warning("recording stopped at the 4 GiB size limit of WAV files: '",
                                ostrel::escape_control_bytes(path), "'");
            } else if (written < frames) {
                frames_lost += frames - written;
            }
        }
        d += piece;
    }
    // Frames only count as written once the system has taken them.
    if (frames_unflushed > 0 && !wav.flush()) {
        frames_lost += frames_unflushed;
    }
    frames_unflushed = 0;
    read_count.store(d, std::memory_order_release);
    // A process killed mid-take leaves a file whose header tells at most this much less than it holds.
    const auto now = std::chrono::steady_clock::now();
    if (now - header_updated_at >= header_interval) {
        wav.update_header();
        header_updated_at = now;
    }
}

void WavRecorder::writer_loop() {
    while (writer_running.load()) {
        if (!hold_writer.load()) {
            drain();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    drain();
}

void WavRecorder::stop() {
    if (!is_active) {
        return;
    }
    recording.exchange(false);
    while (in_callback.load() > 0) {
        std::this_thread::yield();
    }
    hold_writer = false;
    writer_running.exchange(false);
    if (writer.joinable()) {
        writer.join();
    }
    const bool had_failed = wav.failed();
    const int error = wav.error();
    if (!wav.close() && !had_failed) {
        // The sizes in the header could not be written: nothing in the file is readable.
        frames_lost = frames_written - frames_cut;
    }
    is_active = false;
    if (frames_dropped > 0) {
        ostrel::warning("recording dropped ", frames_dropped.load(), " frames, the disk did not keep up");
    }
    if (frames_lost > 0) {
        const std::string reason = error != 0 ? ": " + ostrel::system_reason(error) : "";
        ostrel::warning("recording lost ", frames_lost.load(), " frames: writing '", ostrel::escape_control_bytes(path),
                        "' failed", reason);
    }
}

void WavRecorder::rename(const std::string& new_path) {
    const std::lock_guard<std::mutex> lock(path_mutex);
    path = new_path;
}

uint64_t WavRecorder::frames_in_file() const {
    const uint64_t missing = frames_lost + frames_cut;
    return frames_written > missing ? frames_written - missing : 0;
}
