/*
 * Checks how submitted shapes are counted, how the counters become the record of one frame, and
 * how they are printed. Shapes feed a FrameCounters value one at a time; at the end of the frame
 * it is turned into a FrameStatistics record and cleared for the next one. The printed table is
 * compared line by line with the captured console.
 */
#include "graphics/opengl/FrameStatistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/opengl/shape_test_support.h"
#include "support/log_capture.h"

using namespace ostrel;

TEST(FrameStatistics, CountsBySubmittedKind) {
    FrameCounters c;
    UShape rect;
    // An instanced shape goes down its own path: it raises the total, opaque and instanced counts
    // and none of flat, light or transparent, even with its transparent flag set.
    rect.instance_kind = 1;
    rect.transparent = true;  // instances count as opaque
    for (int i = 0; i < 3; ++i) count_submitted_shape(c, rect);
    EXPECT_EQ(c.total_shapes, 3u);
    EXPECT_EQ(c.opaque_shapes, 3u);
    EXPECT_EQ(c.instanced_shapes, 3u);
    EXPECT_EQ(c.flat_shapes + c.light_shapes + c.transparent_shapes, 0u);

    // One shape can raise several counts. This one counts as transparent, light, textured and line
    // at once; the point shape after it counts as opaque, flat and point. Opaque therefore ends at
    // 3 + 1 = 4.
    UShape lit = test_shape(LINE_LOOP, {});
    lit.lighting = true;
    lit.transparent = true;
    lit.texture_id = 2;
    count_submitted_shape(c, lit);
    count_submitted_shape(c, test_shape(POINTS, {}));
    EXPECT_EQ(c.total_shapes, 5u);
    EXPECT_EQ(c.transparent_shapes, 1u);
    EXPECT_EQ(c.opaque_shapes, 4u);
    EXPECT_EQ(c.light_shapes, 1u);
    EXPECT_EQ(c.flat_shapes, 1u);
    EXPECT_EQ(c.textured_shapes, 1u);
    EXPECT_EQ(c.line_shapes, 1u);
    EXPECT_EQ(c.point_shapes, 1u);
}

TEST(FrameStatistics, EndOfFrameMakesTheRecordAndRestarts) {
    FrameCounters c;
    c.total_shapes = 4;
    c.point_shapes = 1;
    c.line_shapes = 2;
    c.draw_calls = 5 + 7;
    c.flush_time = 12.5;
    // Equals 6400 + 384 = 6784, the figure expected in the record.
    c.uploaded_bytes = 100 * 64 + 4 * 96;
    int64_t last = 1'000'000'000;
    // Times are in nanoseconds: 1,016,666,667 - 1,000,000,000 = 16,666,667 ns, or about 60 frames
    // per second. The call also moves last forward, so the next frame is measured from this one.
    const FrameStatistics s = end_frame_statistics(c, last, 1'016'666'667, 4096);
    EXPECT_NEAR(s.frames_per_second, 60, 0.01);
    EXPECT_EQ(s.total_shapes, 4u);
    EXPECT_EQ(s.point_and_line_shapes, 3u);
    EXPECT_EQ(s.line_shapes, 2u);
    EXPECT_EQ(s.draw_calls, 12u);
    EXPECT_EQ(s.flush_time, 12.5f);
    EXPECT_EQ(s.uploaded_bytes, 6784u);
    EXPECT_EQ(s.stream_bytes, 4096u);
    EXPECT_EQ(last, 1'016'666'667);
    // The counters must restart at zero, or the next frame would include this one.
    EXPECT_EQ(c.total_shapes + c.draw_calls + c.line_shapes, 0u);
    EXPECT_EQ(c.uploaded_bytes, 0u);
    // With no time elapsed the rate is reported as 0 instead of dividing by zero.
    EXPECT_EQ(end_frame_statistics(c, last, last, 0).frames_per_second, 0);
}

TEST(FrameStatistics, FrameInfoTable) {
    LogCapture log;
    FrameCounters c;
    c.total_shapes = 12;
    c.opaque_shapes = 10;
    c.transparent_shapes = 2;
    c.flat_shapes = 11;
    c.light_shapes = 1;
    c.textured_shapes = 3;
    c.point_shapes = 4;
    c.line_shapes = 5;
    // The values 1, 2 and 9 belong to the processed section, while the counters' own 4 and 5 stay
    // under submitted. Their being different would expose a mix-up between the two.
    print_frame_info(c, 1, 2, 9, 0);
    const std::string eq(46, '=');
    const std::string dash(46, '-');
    // Pads the label to 39 columns so that the colons line up; a longer label would be cut off
    // there.
    auto row = [](std::string label, int value) {
        label.resize(39, ' ');
        return label + " : " + std::to_string(value);
    };
    const std::vector<std::string> expected{eq,
                                            "FRAME_INFO",
                                            eq,
                                            "SHAPES SUBMITTED",
                                            dash,
                                            row("total_shapes", 12),
                                            dash,
                                            row("opaque_shapes", 10),
                                            row("transparent_shapes", 2),
                                            dash,
                                            row("flat_shapes", 11),
                                            row("light_shapes", 1),
                                            dash,
                                            row("textured_shapes", 3),
                                            row("point_shapes", 4),
                                            row("line_shapes", 5),
                                            dash,
                                            "SHAPES PROCESSED",
                                            dash,
                                            row("point_shapes", 1),
                                            row("line_shapes", 2),
                                            row("triangle_shapes", 9),
                                            dash,
                                            row("draw_calls_per_frame", 0),
                                            "( excl. custom vertex buffer )",
                                            eq};
    EXPECT_EQ(log.console(), expected);
}
