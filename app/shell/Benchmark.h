#pragma once
// The measurements of a benchmark run or an offline render: per-block audio timings, per-frame
// draw timings, underrun events and allocations on the audio thread, summarised as a JSON report.
// The audio thread only appends to storage that reserve sized beforehand.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/BlockTiming.h"
#include "util/clock.h"

// Steady-clock nanosecond stamps of one drawn frame.
struct FrameTimestamps {
    uint64_t start = 0;
    uint64_t locked = 0;
    uint64_t unlocked = 0;
    uint64_t scene_drawn = 0;
    uint64_t blitted = 0;
    uint64_t osd_drawn = 0;
    uint64_t second_window_drawn = 0;
    uint64_t lock_released = 0;
    uint64_t end = 0;
    // The drawing thread's own CPU time at start and end: the draw without the waits for the
    // GPU (with a software renderer, its rasterising threads) and for the scheduler.
    uint64_t cpu_start = 0;
    uint64_t cpu_end = 0;
    // The drawing thread's CPU time inside the GL driver so far, at start (a running total).
    uint64_t driver_cpu_start = 0;
};

struct UnderrunEvent {
    double time = 0.0;  // seconds since the first recorded block
    int32_t phase = 0;
};

// A fixed-capacity list: values beyond the capacity are dropped.
template <typename T>
struct SeriesOf {
    std::vector<T> values;
    std::atomic<uint64_t> count{0};

    void reserve(std::size_t capacity) {
        values.assign(capacity, T{});
        count.store(0, std::memory_order_relaxed);
    }
    void append(const T& value) {
        const uint64_t n = count.load(std::memory_order_relaxed);
        if (n >= values.size()) return;
        values[n] = value;
        count.store(n + 1, std::memory_order_release);
    }
    uint64_t used() const { return count.load(std::memory_order_acquire); }
};
using Series = SeriesOf<float>;

using ostrel::steady_nanoseconds;

std::string benchmark_summary_json(const Series& series);
std::string json_quote(const std::string& text);

struct Benchmark {
    enum Phase : int32_t { STARTUP = 0, FIRST_FRAME = 1, STEADY = 2 };

    bool active = false;
    bool offline = false;
    std::string project;
    std::string report_path;
    std::string out_path;
    float seconds = 10.0f;
    std::atomic<uint64_t> start_ns{0};
    std::atomic<int32_t> phase{STARTUP};
    uint32_t last_underrun_count = 0;
    SeriesOf<UnderrunEvent> underrun_events;
    uint64_t allocation_baseline = 0;
    uint64_t allocations = 0;
    bool baseline_taken = false;
    uint64_t previous_frame_start = 0;
    uint64_t previous_frame_cpu = 0;
    uint64_t previous_frame_driver_cpu = 0;

    Series audio_lock_wait, audio_compute, audio_transporters, audio_manipulators, audio_generators, audio_listeners,
        audio_reverb;
    Series frame_interval, frame_draw, frame_draw_cpu, frame_lock_wait, frame_lock_held, frame_update, frame_scene,
        frame_blit, frame_osd, frame_second_window;
    // The main thread's CPU time from one frame's start to the next, and its share inside the GL
    // driver and outside it (the program's own work of building the frame).
    Series frame_main_cpu, frame_driver_cpu, frame_build_cpu;

    int32_t width = 0, height = 0, density = 0;
    int32_t second_width = 0, second_height = 0;
    bool fullscreen = false;
    std::string gpu;
    uint32_t buffer_size = 0, sample_rate = 0;

    void set_audio_config(uint32_t buffer_frames, uint32_t rate);
    void reserve();
    bool is_measuring(uint64_t now_ns) const;
    bool is_finished() const;
    void record_audio_block(uint64_t start, uint64_t lock_wait, uint64_t compute, const BlockTiming& timing,
                            uint32_t underruns);
    void record_frame(const FrameTimestamps& stamps);
    void set_window_info(int32_t window_width, int32_t window_height, int32_t window_density,
                         int32_t second_window_width, int32_t second_window_height, bool is_fullscreen,
                         const std::string& gpu_name);
    std::string report_text() const;
    // Prints the report and writes it to report_path when one is set.
    void write_report() const;
};
