/*
 * Adds up what a frame submits and turns the sums into a record when the frame ends.
 * count_submitted_shape raises the tallies shape by shape, while draw calls, flush time and
 * uploaded bytes are only read here, from the same FrameCounters. end_frame_statistics copies the
 * tallies out and restarts them, so print_frame_info, which reads them live, has to run before it
 * to show that frame's numbers.
 */
#include "graphics/opengl/FrameStatistics.h"

#include <chrono>
#include <string>

#include "runtime/logging.h"

namespace ostrel {

void count_submitted_shape(FrameCounters& counters, const UShape& shape) {
    ++counters.total_shapes;
    if (shape.texture_id != 0) ++counters.textured_shapes;
    // An instanced shape counts as opaque whatever its transparent flag says, so opaque and
    // transparent still add up to total_shapes. The early return keeps it out of the flat, light,
    // point and line tallies, though a texture has already been counted.
    if (shape.instance_kind != 0) {
        ++counters.opaque_shapes;
        ++counters.instanced_shapes;
        return;
    }
    if (shape.transparent)
        ++counters.transparent_shapes;
    else
        ++counters.opaque_shapes;
    if (shape.lighting)
        ++counters.light_shapes;
    else
        ++counters.flat_shapes;
    if (shape.mode == POINTS) ++counters.point_shapes;
    // A range test on the mode's value, both ends included, so it depends on the numeric order of
    // the mode constants.
    if (shape.mode >= LINES && shape.mode <= LINE_LOOP) ++counters.line_shapes;
}

int64_t steady_clock_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

FrameStatistics end_frame_statistics(FrameCounters& counters, int64_t& last_frame_time, int64_t now,
                                     uint64_t stream_bytes) {
    // Nanoseconds to seconds: a gap of 20,000,000 gives 0.02 s and so 50 frames per second. A gap
    // of zero or less is reported as 0 instead of being divided by.
    const float interval = static_cast<float>(now - last_frame_time) / 1.0e9f;
    last_frame_time = now;
    FrameStatistics s;
    s.frames_per_second = interval > 0 ? 1.0f / interval : 0.0f;
    s.total_shapes = counters.total_shapes;
    s.opaque_shapes = counters.opaque_shapes;
    s.transparent_shapes = counters.transparent_shapes;
    s.instanced_shapes = counters.instanced_shapes;
    s.light_shapes = counters.light_shapes;
    // Lines count here and again in line_shapes: 3 points and 2 lines give 5 and 2.
    s.point_and_line_shapes = counters.point_shapes + counters.line_shapes;
    s.line_shapes = counters.line_shapes;
    s.textured_shapes = counters.textured_shapes;
    s.draw_calls = counters.draw_calls;
    s.flush_time = static_cast<float>(counters.flush_time);
    s.uploaded_bytes = counters.uploaded_bytes;
    s.stream_bytes = stream_bytes;
    counters = FrameCounters{};
    return s;
}

void print_frame_info(const FrameCounters& counters, size_t processed_points, size_t processed_lines,
                      size_t processed_triangles, int32_t draw_calls) {
    const std::string double_rule = separator_line(true, 46);
    const std::string single_rule = separator_line(false, 46);
    auto row = [](const char* label, auto value) { console(format_label(label), value); };
    console(double_rule);
    console("FRAME_INFO");
    console(double_rule);
    console("SHAPES SUBMITTED");
    console(single_rule);
    row("total_shapes", counters.total_shapes);
    console(single_rule);
    row("opaque_shapes", counters.opaque_shapes);
    row("transparent_shapes", counters.transparent_shapes);
    console(single_rule);
    row("flat_shapes", counters.flat_shapes);
    row("light_shapes", counters.light_shapes);
    console(single_rule);
    row("textured_shapes", counters.textured_shapes);
    row("point_shapes", counters.point_shapes);
    row("line_shapes", counters.line_shapes);
    console(single_rule);
    console("SHAPES PROCESSED");
    console(single_rule);
    row("point_shapes", processed_points);
    row("line_shapes", processed_lines);
    row("triangle_shapes", processed_triangles);
    console(single_rule);
    row("draw_calls_per_frame", draw_calls);
    console("( excl. custom vertex buffer )");
    console(double_rule);
}

}  // namespace ostrel
