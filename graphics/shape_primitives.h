#pragma once
// Point generators of the baked primitives and the fill triangulation of retained shapes.

#include <utility>
#include <vector>

#include "graphics/Vertex.h"

struct TESStesselator;

namespace ostrel {

// n points of an ellipse (at least 3), the first at angle 0; the outline is not repeated.
std::vector<std::pair<float, float>> ellipse_points(float cx, float cy, float rx, float ry, int segments);
// segments + 1 points of an elliptic arc (at least 2), both ends included; angles as given.
std::vector<std::pair<float, float>> arc_points(float cx, float cy, float rx, float ry, float start, float stop,
                                                int segments);
// The fill of the contours as triangles at z 0; without contours the whole list is one. Vertices
// that the tessellator creates take the attributes of the nearest point on the nearest edge.
std::vector<Vertex> tessellate_contours(TESStesselator* tessellator, const std::vector<Vertex>& vertices,
                                        const std::vector<std::pair<int, int>>& contours, int winding_rule);

}  // namespace ostrel
