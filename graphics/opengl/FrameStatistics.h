#pragma once
// What one frame of the OpenGL shape renderer submitted and drew. The counters run from one
// end of frame to the next; the FrameStatistics record (graphics/UShapeRenderer.h) is the
// frame before.

#include <cstddef>
#include <cstdint>

#include "graphics/UShape.h"
#include "graphics/UShapeRenderer.h"

namespace ostrel {

struct FrameCounters {
    uint32_t total_shapes = 0;
    uint32_t flat_shapes = 0;
    uint32_t light_shapes = 0;
    uint32_t transparent_shapes = 0;
    uint32_t opaque_shapes = 0;
    uint32_t instanced_shapes = 0;
    uint32_t textured_shapes = 0;
    uint32_t point_shapes = 0;
    uint32_t line_shapes = 0;
    uint32_t draw_calls = 0;
    double flush_time = 0;  // microseconds
    uint64_t uploaded_bytes = 0;
    // The triangles the fill programs' draw calls were given.
    uint64_t fill_triangles = 0;
};

void count_submitted_shape(FrameCounters& counters, const UShape& shape);

int64_t steady_clock_nanoseconds();

// Makes the record of the frame that ends at now and restarts the counters.
FrameStatistics end_frame_statistics(FrameCounters& counters, int64_t& last_frame_time, int64_t now,
                                     uint64_t stream_bytes);

// The "FRAME_INFO" console table; the list sizes are those of the last flush.
void print_frame_info(const FrameCounters& counters, size_t processed_points, size_t processed_lines,
                      size_t processed_triangles, int32_t draw_calls);

}  // namespace ostrel
