#pragma once
// Turning recorded shapes into what renderers draw: filled shapes into plain triangles, and any
// shape into one line strip per primitive for the stroke outliner.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "graphics/Vertex.h"
#include "graphics/drawing_constants.h"
#include "graphics/stroke_style.h"

struct TESStesselator;

namespace ostrel {

// Kind conversions; the output vertices are copies of input vertices.
std::vector<Vertex> triangle_fan_to_triangles(const std::vector<Vertex>& fan);
std::vector<Vertex> triangle_strip_to_triangles(const std::vector<Vertex>& strip);
std::vector<Vertex> quads_to_triangles(const std::vector<Vertex>& quads);
std::vector<Vertex> quad_strip_to_quads(const std::vector<Vertex>& strip);

// Whether libtess2 can take every position: all finite and within the magnitude its sweep holds.
bool positions_fit_tessellator(const std::vector<Vertex>& polygon);

// Polygon strategies. A polygon with a coordinate that is not finite gives no triangles.
std::vector<Vertex> triangulate_polygon_earcut(const std::vector<Vertex>& polygon);
// winding_rule is one of libtess2's TESS_WINDING_* values.
std::vector<Vertex> triangulate_polygon_tessellated(const std::vector<Vertex>& polygon, TESStesselator* tessellator,
                                                    int winding_rule);
std::vector<Vertex> triangulate_polygon_clean_partition(const std::vector<Vertex>& polygon);

// Rewrites a filled shape's kind and vertices into TRIANGLES (17); an empty list stays as it is.
void convert_fill_shape_to_triangles(int& kind, std::vector<Vertex>& vertices, int polygon_triangulation_mode);

template <class Shape>
void convert_fill_shape_to_triangles(Shape& shape, int polygon_triangulation_mode) {
    convert_fill_shape_to_triangles(shape.mode, shape.vertices, polygon_triangulation_mode);
}

// How a shape of a kind is cut: the group size (0 = the whole shape is one strip), whether each
// piece closes, and for strips and fans the converted vertices to cut (others cut their own).
struct PrimitiveGroups {
    int group_size = 0;
    bool closed = false;
    bool converted = false;
    std::vector<Vertex> vertices;
};
PrimitiveGroups primitive_groups_of(int kind, const std::vector<Vertex>& vertices);

// Appends one LINE_STRIP piece per whole group of group_size vertices; the piece takes the
// source's stroke style, filled flag, matrix, transparency and texture, every other field its
// default.
template <class Shape>
void split_vertices_into_line_strips(const Shape& source, const std::vector<Vertex>& vertices, int group_size,
                                     bool closed, std::vector<Shape>& pieces) {
    if (group_size <= 0) return;
    const size_t count = vertices.size() - vertices.size() % static_cast<size_t>(group_size);
    if (count == 0) return;
    pieces.reserve(pieces.size() + count / static_cast<size_t>(group_size));
    for (size_t i = 0; i < count; i += static_cast<size_t>(group_size)) {
        Shape piece{};
        piece.mode = 25;
        piece.point_size = source.point_size;
        static_cast<StrokeStyle&>(piece) = source;
        piece.filled = source.filled;
        if constexpr (std::is_array_v<decltype(piece.model_matrix)>)
            std::copy(std::begin(source.model_matrix), std::end(source.model_matrix), std::begin(piece.model_matrix));
        else
            piece.model_matrix = source.model_matrix;
        piece.transparent = source.transparent;
        piece.texture_id = source.texture_id;
        piece.closed = closed;
        piece.vertices.assign(vertices.begin() + static_cast<std::ptrdiff_t>(i),
                              vertices.begin() + static_cast<std::ptrdiff_t>(i) + group_size);
        pieces.push_back(std::move(piece));
    }
}

// Cuts a shape into LINE_STRIP pieces, one per triangle, quad or line; kinds without primitives
// (polygons, line strips and loops, points) move whole into one piece, vertices included.
template <class Shape>
void split_shape_into_primitives(Shape& shape, std::vector<Shape>& pieces) {
    if (shape.vertices.empty()) return;
    PrimitiveGroups groups = primitive_groups_of(shape.mode, shape.vertices);
    if (groups.group_size == 0) {
        shape.mode = 25;
        pieces.push_back(std::move(shape));
        shape.vertices.clear();
        return;
    }
    const std::vector<Vertex>& used = groups.converted ? groups.vertices : shape.vertices;
    split_vertices_into_line_strips(shape, used, groups.group_size, groups.closed, pieces);
}

}  // namespace ostrel
