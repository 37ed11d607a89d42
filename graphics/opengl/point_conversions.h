#pragma once
// The drawn forms of a point shape besides native GL points: two triangles per point, six
// corner vertices per point for the "point" program, or one vertex per point for the
// "point_geometry" program. Each rewrites the shape and moves it into the list.

#include <vector>

#include "graphics/UShape.h"

namespace ostrel {

class ShapeProcessor;

// Indexed: each point's four corners once and its two triangles in the shape's indices.
void convert_point_shape_to_triangles(std::vector<UShape>& out, UShape& shape, bool indexed = false);
// Six vertices per point: the squares (p +- size / 2) as two triangles each. With indices, the
// four corners of each square and the triangles as positions in the result.
std::vector<Vertex> build_point_quads(const std::vector<Vertex>& points, float point_size,
                                      std::vector<uint32_t>* indices = nullptr);
void convert_point_shape_for_point_shader(std::vector<UShape>& out, UShape& shape);
void convert_point_shape_for_geometry_shader(ShapeProcessor& processor, std::vector<UShape>& out, UShape& shape);

}  // namespace ostrel
