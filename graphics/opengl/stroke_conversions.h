#pragma once
// The drawn forms of a stroke shape: screen-space outline triangles, a tube mesh, the vertex
// streams of the "line" and "line_barycentric" programs, and line pairs for "line_geometry".
// Each takes the stroke and appends its converted form to the list it is given.

#include <array>
#include <cstddef>
#include <vector>

#include "graphics/UShape.h"

namespace ostrel {

class ShapeProcessor;

// Indexed: each distinct corner once and the triangles as indices, in the result's lists or,
// where the processor stores outlines, in its store (the result holding its place there).
// Otherwise the result's vertices are the outline's triangles, three each.
void convert_stroke_shape_to_triangles_2D(ShapeProcessor& processor, std::vector<UShape>& out, UShape& shape,
                                          bool indexed = false);
// The inverse of projection x view of the processor's context, recomputed only when either
// matrix changed since the last call.
const std::array<double, 16>& update_inverse_view_projection(ShapeProcessor& processor);
void convert_stroke_shape_to_triangles_3D_tube(std::vector<UShape>& out, UShape& shape);
void convert_stroke_shape_for_line_shader(std::vector<UShape>& out, UShape& shape);
void convert_stroke_shape_for_barycentric_shader(std::vector<UShape>& out, UShape& shape);
void convert_stroke_shape_for_geometry_shader(ShapeProcessor& processor, std::vector<UShape>& out, UShape& shape);

// Appends the line-shader vertices of the whole shape and sets its mode to LINE_STRIP.
void append_line_shader_segments(UShape& shape, std::vector<Vertex>& out);
void append_line_segment(const Vertex& p0, const Vertex& p1, float half_width, std::vector<Vertex>& out);
void append_segment_and_join(const std::vector<Vertex>& vertices, size_t previous, size_t current, size_t next,
                             const UShape& shape, std::vector<Vertex>& out);
void append_bevel_join(const Vertex& previous, const Vertex& corner, const Vertex& next, float half_width,
                       std::vector<Vertex>& out);

}  // namespace ostrel
