/*
 * Does the timing arithmetic of the main loop: whether to draw, when the next frame is due, how
 * long to sleep and which rate was measured. The functions keep no state; durations are in
 * seconds, timestamps in nanoseconds.
 */
#include "runtime/frame_pacing.h"

namespace ostrel {

// With a cap of 0.01 s, a frame of 1/60 s gives 60, while one of 1/30 s is longer than two caps
// and gives 0.
float pacing_target(double frame_duration, double sleep_cap) {
    return 2.0 * sleep_cap > frame_duration ? static_cast<float>(1.0 / frame_duration) : 0.0f;
}

double frame_threshold(double frame_duration, bool paced) { return paced ? frame_duration * 0.75 : frame_duration; }

FrameDecision decide_frame(bool want, double lag, double frame_duration, bool paced) {
    FrameDecision decision;
    decision.draw = want && lag >= frame_threshold(frame_duration, paced);
    // A lag of two frames (a long frame, a pause) restarts the deadline rather than bursting.
    decision.advance_deadline_by_one_frame = !paced && lag < 2.0 * frame_duration;
    return decision;
}

int64_t next_deadline(int64_t next_frame_time_ns, int64_t now_ns, double frame_duration, bool advance_by_one_frame) {
    if (!advance_by_one_frame) return now_ns;
    // Counted from the old deadline, not from now, so small delays do not add up.
    return next_frame_time_ns + static_cast<int64_t>(frame_duration * 1e9);
}

double sleep_seconds(bool want, double threshold, double since_deadline, double sleep_cap) {
    double cap = sleep_cap;
    if (want) {
        const double remaining = threshold - since_deadline;
        if (remaining < 0) return 0;
        if (remaining < cap) cap = remaining;
    }
    // Sleeps 95% of the time, 9.5 ms for 10 ms, to leave room for waking late.
    return cap > 0 ? cap * 0.95 : 0;
}

float measured_frame_rate(int64_t now_ns, int64_t last_frame_time_ns) {
    const double interval = static_cast<double>(now_ns - last_frame_time_ns) / 1e9;
    return interval <= 0 ? 1.0f : static_cast<float>(1.0 / interval);
}

}  // namespace ostrel
