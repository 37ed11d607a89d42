#pragma once
// Strokes drawn as filled triangles: a line strip is projected to pixels, outlined at its weight
// with the requested joins and caps, and handed back in normalized device coordinates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Vertex.h"
#include "graphics/drawing_constants.h"

namespace ostrel {

struct StrokePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One record per point of a polyline: the point, the unit normal and direction of the segment
// that starts there, and the segment's end point.
struct StrokeSegment {
    StrokePoint p, n, d, q;
};

struct StrokeStyle {
    float stroke_weight = 1.0f;
    int stroke_join = BEVEL_FAST;
    int stroke_cap = FLAT;
    float join_round_resolution = 0.34906584f;
    float cap_round_resolution = 0.34906584f;
    float miter_angle_limit = 163.0f;
};

struct UShape;
// The stroke style a submitted shape carries.
StrokeStyle stroke_style_of(const UShape& shape);

// Column-major 4x4 matrices, points as column vectors. Screen size in logical pixels.
struct StrokeView {
    const float* projection_matrix;
    const float* view_matrix;
    float width;
    float height;
    // When set, the outline's vertices are handed back through this column-major matrix (the
    // inverse of projection x view) instead of in normalized device coordinates.
    const double* ndc_to_world = nullptr;
};

// Appends the outline triangles of one strip, three vertices each, in normalized device
// coordinates at one depth just in front of the strip.
void stroke_outline_2d(const StrokeView& view, const float* model_matrix, const std::vector<Vertex>& vertices,
                       const StrokeStyle& style, bool closed, std::vector<Vertex>& out);

// projection x view x model, the matrix stroke_outline_2d projects with.
void stroke_full_matrix(const StrokeView& view, const float* model_matrix, float* out);
// stroke_outline_2d with that matrix given, for many strips under one model matrix. With
// indices, out gets each distinct corner of the outline once and indices its triangles, three
// each, as positions in out (neighbouring quads of a strip share their corners).
void stroke_outline_2d_projected(const StrokeView& view, const float* full_matrix, const std::vector<Vertex>& vertices,
                                 const StrokeStyle& style, bool closed, std::vector<Vertex>& out,
                                 std::vector<uint32_t>* indices = nullptr);
void stroke_outline_2d_projected(const StrokeView& view, const float* full_matrix, const Vertex* vertices,
                                 std::size_t count, const StrokeStyle& style, bool closed, std::vector<Vertex>& out,
                                 std::vector<uint32_t>* indices = nullptr);

// Appends the outline triangles of one strip in world coordinates: the strip's points after the
// model matrix, outlined in their x-y plane at their mean depth, facing +z. The weight is in
// world units. For captures that keep geometry where the fills are.
void stroke_outline_world(const float* model_matrix, const std::vector<Vertex>& vertices, const StrokeStyle& style,
                          bool closed, std::vector<Vertex>& out);

// Appends the outline of a polyline in pixels as triangle points, three per triangle.
void build_stroke_outline(const std::vector<StrokePoint>& points, bool closed, float weight, int join, int cap,
                          float join_round_resolution, float cap_round_resolution, float miter_angle_limit,
                          std::vector<StrokePoint>& out);

std::vector<StrokeSegment> stroke_segments(const std::vector<StrokePoint>& points, bool closed);

void outline_bevel_fast(const std::vector<StrokeSegment>& segments, bool closed, float half_weight,
                        std::vector<StrokePoint>& out);
void outline_miter_fast(const std::vector<StrokeSegment>& segments, bool closed, float half_weight,
                        float miter_angle_limit, std::vector<StrokePoint>& out);
void outline_general(const std::vector<StrokeSegment>& segments, bool closed, float half_weight, int join, int cap,
                     float join_round_resolution, float cap_round_resolution, float miter_angle_limit,
                     std::vector<StrokePoint>& out);

// side is +1 for the start cap and -1 for the end cap.
void stroke_cap_points(const StrokeSegment& segment, float half_weight, int cap, float side, float cap_round_resolution,
                       std::vector<StrokePoint>& out);

// The two triangles (a, b, d) and (d, b, c).
void push_quad(StrokePoint a, StrokePoint b, StrokePoint c, StrokePoint d, std::vector<StrokePoint>& out);

// Triangulates one closed outline with the non-zero rule, so that the parts where it overlaps
// itself are covered once.
void tessellate_outline(const std::vector<StrokePoint>& polygon, std::vector<StrokePoint>& out);

// The screen position (pixels, y down) and normalized depth of a model-space point.
std::array<float, 3> project_to_screen(const StrokeView& view, const float* model_matrix, std::array<float, 3> point);
std::array<float, 3> apply_model_matrix(const float* model_matrix, std::array<float, 3> point);

}  // namespace ostrel
