#pragma once
// Two shape conversions that every shape renderer may use: a shape's primitives as line pairs
// for native line drawing, and a polyline as a four-sided tube mesh.

#include <vector>

#include "graphics/UShape.h"
#include "graphics/Vertex.h"

namespace ostrel {

// Filled kinds (TRIANGLES to QUAD_STRIP) become LINES holding every edge as a vertex pair;
// line kinds stay as they are; any other kind becomes a LINE_STRIP (LINE_LOOP when closed).
void convert_shape_vertices_to_primitives(UShape& shape);

// Appends the triangles of a tube of the given radius around the polyline.
void stroke_to_tube_triangles(std::vector<Vertex>& out, const std::vector<Vertex>& polyline, float radius, bool closed);

}  // namespace ostrel
