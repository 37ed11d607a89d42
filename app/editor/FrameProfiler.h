#pragma once
// The frame-pacing report of --profile-frames: the interval between the starts of two draw
// calls and the time each call took, summarised on the console once per window of intervals.

#include <cstdint>
#include <string>
#include <vector>

class FrameProfiler {
  public:
    explicit FrameProfiler(int32_t window_frames);

    void begin_frame();
    void end_frame();
    void report() const;

    // The same with the monotonic clock's reading given, in nanoseconds.
    void begin_frame_at(int64_t now_ns);
    void end_frame_at(int64_t now_ns);
    std::string report_line() const;

    int32_t window_frames;
    std::vector<float> intervals_ms;
    std::vector<float> draw_ms;
    int64_t last_frame_start_ns = 0;
    bool has_last_frame_start = false;
};

extern FrameProfiler frame_profiler;
