/*
 * FrameProfiler is driven with made-up nanosecond times, so its report can be compared as exact
 * text. Each start after the first gives an interval from the previous start, and each end gives a
 * draw time. Once the window holds enough intervals, one line goes to the console and the samples
 * are cleared, while the last start is kept for the next interval.
 */
#include "app/editor/FrameProfiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

constexpr int64_t ms = 1000000;

// Draw calls starting `interval_ns` apart, each taking `draw_ns`, from `start` on.
int64_t run_frames(FrameProfiler& p, int count, int64_t start, int64_t interval_ns, int64_t draw_ns) {
    int64_t t = start;
    for (int i = 0; i < count; ++i) {
        p.begin_frame_at(t);
        p.end_frame_at(t + draw_ns);
        t += interval_ns;
    }
    // The start of the next frame, not yet begun, so a following call continues without a gap.
    return t;
}

TEST(FrameProfilerTest, SteadySixtyHertz) {
    LogCapture log;
    FrameProfiler p(300);
    // The first start has no predecessor, so 301 calls make 300 intervals. 1000 / 16.666667 ms
    // gives 60.0 fps.
    run_frames(p, 301, 0, 16666667, 2 * ms);
    ASSERT_EQ(log.console().size(), 1u);
    EXPECT_EQ(log.console()[0],
              "FRAMES fps(avg) 60.0 | interval ms p50 16.7 p95 16.7 p99 16.7 max 16.7 | draw ms avg 2.0 max 2.0 | "
              "vblanks 1:300 2:0 3:0 4+:0");
    EXPECT_TRUE(p.intervals_ms.empty());
    EXPECT_TRUE(p.draw_ms.empty());
}

TEST(FrameProfilerTest, FirstReportAfterTheThreeHundredAndFirstCallThenEveryThreeHundred) {
    LogCapture log;
    FrameProfiler p(300);
    int64_t t = run_frames(p, 300, 0, 10 * ms, ms);
    EXPECT_TRUE(log.console().empty());
    EXPECT_EQ(p.intervals_ms.size(), 299u);
    EXPECT_EQ(p.draw_ms.size(), 300u);
    t = run_frames(p, 1, t, 10 * ms, ms);
    EXPECT_EQ(log.console().size(), 1u);
    t = run_frames(p, 299, t, 10 * ms, ms);
    EXPECT_EQ(log.console().size(), 1u);
    run_frames(p, 1, t, 10 * ms, ms);
    EXPECT_EQ(log.console().size(), 2u);
    // The interval after a report continues from the last start: no gap, no lost interval.
    EXPECT_EQ(p.intervals_ms.size(), 0u);
    // t was not advanced by the last call, so it is still the start of the latest frame and the
    // new interval is exactly 20 ms.
    p.begin_frame_at(t + 20 * ms);
    ASSERT_EQ(p.intervals_ms.size(), 1u);
    EXPECT_FLOAT_EQ(p.intervals_ms[0], 20.0f);
}

TEST(FrameProfilerTest, FirstWindowDrawFiguresCoverAllItsCalls) {
    LogCapture log;
    FrameProfiler p(3);
    // Four calls: three intervals of 20 ms, draw times 1, 2, 3 and 10 ms.
    const int64_t draws[] = {1, 2, 3, 10};
    for (int i = 0; i < 4; ++i) {
        p.begin_frame_at(i * 20 * ms);
        p.end_frame_at(i * 20 * ms + draws[i] * ms);
    }
    // The average is (1 + 2 + 3 + 10) / 4 = 4.0, so the report has to wait for the end of the
    // fourth call, although its third interval was complete at that call's start.
    ASSERT_EQ(log.console().size(), 1u);
    EXPECT_EQ(log.console()[0],
              "FRAMES fps(avg) 50.0 | interval ms p50 20.0 p95 20.0 p99 20.0 max 20.0 | draw ms avg 4.0 max 10.0 | "
              "vblanks 1:3 2:0 3:0 4+:0");
}

TEST(FrameProfilerTest, VblankCountsAndPercentiles) {
    FrameProfiler p(1000);
    // Intervals are rounded to whole 60 Hz periods of 16.67 ms, with at least one. The borders lie
    // at 25.0, 41.67 and 58.33 ms: 24.9 and 0.0 count as 1, 25.0 and 41.0 as 2, 41.7 and 58.3 as
    // 3, and 60.0 as 4+.
    p.intervals_ms = {25.0f, 24.9f, 60.0f, 41.0f, 41.7f, 58.3f, 0.0f};
    const std::string line = p.report_line();
    EXPECT_NE(line.find("| vblanks 1:2 2:2 3:2 4+:1"), std::string::npos) << line;

    p.intervals_ms.assign(299, 16.7f);
    // One spike among 300 samples is a third of a percent, so it shows in max but not in p99. It
    // sits mid-list, so percentiles need sorted values.
    p.intervals_ms.insert(p.intervals_ms.begin() + 40, 100.0f);
    p.draw_ms.clear();
    const std::string spike = p.report_line();
    EXPECT_NE(spike.find("p50 16.7 p95 16.7 p99 16.7 max 100.0"), std::string::npos) << spike;
    EXPECT_NE(spike.find("| draw ms avg 0.0 max 0.0 |"), std::string::npos) << spike;
}

TEST(FrameProfilerTest, NoSamplesReportZeros) {
    FrameProfiler p(300);
    EXPECT_EQ(p.report_line(),
              "FRAMES fps(avg) 0.0 | interval ms p50 0.0 p95 0.0 p99 0.0 max 0.0 | draw ms avg 0.0 max 0.0 | "
              "vblanks 1:0 2:0 3:0 4+:0");
}

TEST(FrameProfilerTest, WindowIsReservedAndTheClockVersionMeasures) {
    FrameProfiler p(300);
    EXPECT_GE(p.intervals_ms.capacity(), 300u);
    // One more than the intervals, because the first window has a draw time for its very first
    // call too.
    EXPECT_GE(p.draw_ms.capacity(), 301u);
    p.begin_frame();
    p.end_frame();
    p.begin_frame();
    ASSERT_EQ(p.draw_ms.size(), 1u);
    ASSERT_EQ(p.intervals_ms.size(), 1u);
    EXPECT_GE(p.draw_ms[0], 0.0f);
    // An interval runs from start to start and so contains the draw between them.
    EXPECT_GE(p.intervals_ms[0], p.draw_ms[0]);
    EXPECT_EQ(frame_profiler.window_frames, 300);
}

}  // namespace
