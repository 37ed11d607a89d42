/*
 * Measures frame pacing from two marks per frame and sums it up in one console line per window.
 * begin_frame_at stores the gap since the previous start and remembers the new start; end_frame_at
 * subtracts that start from its own reading to get the draw time, so a frame's begin must come
 * before its end. Once enough intervals are held, end_frame_at reports and then empties both
 * lists. The last start survives this, so the next window gets an interval from its first frame.
 */
#include "app/editor/FrameProfiler.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "runtime/logging.h"

FrameProfiler frame_profiler(300);

namespace {

int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Callers subtract in int64_t first, because a float made from a raw clock reading would round
// small differences away.
float ticks_to_ms(int64_t ticks) { return static_cast<float>(ticks) / 1000000.0f; }

// The element at min(n - 1, n × q) of the sorted samples, no interpolation.
float percentile(const std::vector<float>& samples, float q) {
    if (samples.empty()) return 0.0f;
    std::vector<float> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    // With 300 samples, q 0.95 gives index 285, and q 1.0 gives 300, which min brings back to 299,
    // the maximum.
    const size_t index = std::min(n - 1, static_cast<size_t>(static_cast<float>(n) * q));
    return sorted[index];
}

float mean(const std::vector<float>& samples) {
    if (samples.empty()) return 0.0f;
    float sum = 0.0f;
    for (float s : samples) sum += s;
    return sum / static_cast<float>(samples.size());
}

std::string one_decimal(float value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (ec != std::errc()) return "0.0";
    // to_chars writes no terminating null, so the string is built from the end pointer.
    return std::string(buffer, end);
}

}  // namespace

FrameProfiler::FrameProfiler(int32_t window) : window_frames(window) {
    const size_t room = window > 0 ? static_cast<size_t>(window) : 0;
    intervals_ms.reserve(room);
    // The first window holds one draw time more than intervals.
    draw_ms.reserve(room + 1);
}

void FrameProfiler::begin_frame() { begin_frame_at(monotonic_ns()); }

void FrameProfiler::end_frame() { end_frame_at(monotonic_ns()); }

void FrameProfiler::begin_frame_at(int64_t now_ns) {
    if (has_last_frame_start) intervals_ms.push_back(ticks_to_ms(now_ns - last_frame_start_ns));
    last_frame_start_ns = now_ns;
    has_last_frame_start = true;
}

void FrameProfiler::end_frame_at(int64_t now_ns) {
    // Without a start there is nothing to measure from, so an early end is ignored.
    if (!has_last_frame_start) return;
    draw_ms.push_back(ticks_to_ms(now_ns - last_frame_start_ns));
    if (static_cast<int64_t>(intervals_ms.size()) >= window_frames) {
        report();
        intervals_ms.clear();
        draw_ms.clear();
    }
}

std::string FrameProfiler::report_line() const {
    int64_t vblanks[4] = {0, 0, 0, 0};
    for (float interval : intervals_ms) {
        // 16.666666 ms is one refresh of a 60 Hz display, whatever the real display runs at.
        const int k = static_cast<int>(interval / 16.666666f + 0.5f);
        // An interval of 33.3 ms gives k = 2; 8 ms gives 0, raised to 1, and 100 ms gives 6,
        // lowered to 4.
        vblanks[std::clamp(k, 1, 4) - 1] += 1;
    }
    const float mean_interval = mean(intervals_ms);
    const float fps = mean_interval > 0.0f ? 1000.0f / mean_interval : 0.0f;
    return "FRAMES fps(avg) " + one_decimal(fps) + " | interval ms p50 " + one_decimal(percentile(intervals_ms, 0.5f)) +
           " p95 " + one_decimal(percentile(intervals_ms, 0.95f)) + " p99 " +
           one_decimal(percentile(intervals_ms, 0.99f)) + " max " + one_decimal(percentile(intervals_ms, 1.0f)) +
           " | draw ms avg " + one_decimal(mean(draw_ms)) + " max " + one_decimal(percentile(draw_ms, 1.0f)) +
           " | vblanks 1:" + std::to_string(vblanks[0]) + " 2:" + std::to_string(vblanks[1]) +
           " 3:" + std::to_string(vblanks[2]) + " 4+:" + std::to_string(vblanks[3]);
}

void FrameProfiler::report() const { ostrel::console(report_line()); }
