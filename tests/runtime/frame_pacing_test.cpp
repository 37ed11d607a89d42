/*
 * Checks the arithmetic behind the main loop's timing: whether a frame is due, where its deadline
 * moves, how long to sleep and what frame rate results. The functions get their times as
 * arguments, so the tests read no clock and never wait. Durations are in seconds and timestamps in
 * whole nanoseconds.
 */
#include "runtime/frame_pacing.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

constexpr double fps60 = 1.0 / 60.0;

struct FrameCase {
    const char* what;
    bool want;
    // Time since the last deadline in frame lengths, so 1.0 means exactly due.
    double lag_in_frames;
    bool paced;
    bool draw;
    bool advance_by_one;
};

const FrameCase frame_cases[] = {
    {"half a frame early: nothing due", true, 0.5, false, false, true},
    {"exactly due", true, 1.0, false, true, true},
    {"20 % late: the deadline moves by one frame", true, 1.2, false, true, true},
    {"just under two frames late: still moves by one", true, 1.99, false, true, true},
    {"two frames late: the deadline restarts", true, 2.0, false, true, false},
    {"2.5 frames late: restarts, no catch-up burst", true, 2.5, false, true, false},
    {"display paced: due at 0.75 of a frame", true, 0.75, true, true, false},
    {"display paced: not yet at 0.7", true, 0.7, true, false, false},
    {"not wanted (looping stopped): never drawn", false, 5.0, false, false, false},
};

TEST(FramePacing, DecisionTable) {
    for (const FrameCase& c : frame_cases) {
        const FrameDecision d = decide_frame(c.want, c.lag_in_frames * fps60, fps60, c.paced);
        EXPECT_EQ(d.draw, c.draw) << c.what;
        // A deadline moves only when a frame is drawn, so advance_by_one in the other rows is not
        // compared.
        if (c.draw) {
            EXPECT_EQ(d.advance_deadline_by_one_frame, c.advance_by_one) << c.what;
        }
    }
}

TEST(FramePacing, DeadlineMovesInWholeFramesOrRestartsAtNow) {
    const int64_t deadline = 1'000'000'000;
    const int64_t now = deadline + 20'000'000;
    // A frame is 16,666,666.67 ns; the fraction is dropped.
    EXPECT_EQ(next_deadline(deadline, now, fps60, true), deadline + 16'666'666);
    EXPECT_EQ(next_deadline(deadline, now, fps60, false), now);
}

struct SleepCase {
    const char* what;
    bool want;
    double threshold;
    double since_deadline;
    double cap;
    double expected;
};

const SleepCase sleep_cases[] = {
    {"half a frame left at 60 fps: capped at 16 ms", true, fps60, -0.5 * fps60, 0.016, 0.0152},
    {"a little left: 95 % of it", true, fps60, fps60 - 0.004, 0.016, 0.0038},
    {"past the threshold: no sleep", true, fps60, fps60 + 0.001, 0.016, 0.0},
    {"not drawing: 95 % of the cap", false, fps60, 1.0, 0.016, 0.0152},
    {"cap 0: the loop never sleeps", false, fps60, 0.0, 0.0, 0.0},
    {"a larger cap set by the sketch", true, 1.0, 0.0, 0.5, 0.475},
};

TEST(FramePacing, SleepTable) {
    for (const SleepCase& c : sleep_cases) {
        EXPECT_NEAR(sleep_seconds(c.want, c.threshold, c.since_deadline, c.cap), c.expected, 1e-9) << c.what;
    }
}

TEST(FramePacing, PacingTargetOnlyWhenTheLoopsSleepsCannotPace) {
    // Twice the cap is 32 ms, more than a 16.7 ms frame, so a rate is returned.
    EXPECT_FLOAT_EQ(pacing_target(fps60, 0.016), 60.0f);
    // At 1 fps, 2 x 0.016 s is not more than a frame: the loop paces itself.
    EXPECT_EQ(pacing_target(1.0, 0.016), 0.0f);
    // The boundary: a frame of exactly twice the cap still counts as one the loop can pace.
    EXPECT_EQ(pacing_target(0.032, 0.016), 0.0f);
}

TEST(FramePacing, MeasuredFrameRate) {
    EXPECT_FLOAT_EQ(measured_frame_rate(2'000'000'000, 1'000'000'000), 1.0f);
    EXPECT_FLOAT_EQ(measured_frame_rate(1'020'000'000, 1'000'000'000), 50.0f);
    // No time has passed, so a plain division would be by zero; the result is 1 instead.
    EXPECT_FLOAT_EQ(measured_frame_rate(5, 5), 1.0f);  // two steps with the same start
}

}  // namespace
