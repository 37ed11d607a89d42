#pragma once
// The main loop's timing decisions, as pure functions of the step's clock readings.

#include <cstdint>

namespace ostrel {

constexpr double default_loop_sleep_max = 0.016;

// Target handed to the graphics record's `frame_pacing` hook: the frame rate, or 0 when the
// frame period is so long that the loop's own sleeps can pace it.
float pacing_target(double frame_duration, double sleep_cap);

double frame_threshold(double frame_duration, bool paced);

struct FrameDecision {
    bool draw = false;
    // Where the next deadline goes after a drawn frame: on by one frame duration, or to now.
    bool advance_deadline_by_one_frame = false;
};

// lag: seconds since the deadline, at the start of the step.
FrameDecision decide_frame(bool want, double lag, double frame_duration, bool paced);

int64_t next_deadline(int64_t next_frame_time_ns, int64_t now_ns, double frame_duration, bool advance_by_one_frame);

// Seconds to sleep at the end of a step (0: no sleep). since_deadline: seconds from the deadline
// to the clock now, after the frame.
double sleep_seconds(bool want, double threshold, double since_deadline, double sleep_cap);

float measured_frame_rate(int64_t now_ns, int64_t last_frame_time_ns);

}  // namespace ostrel
