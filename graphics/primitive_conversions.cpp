/*
 * Reduces filled primitives to line pairs along their edges, and sweeps a square cross-section
 * along a polyline to build a tube of triangles. The edge path first unrolls strips and fans into
 * separate triangles or quads, then emits each group's outline, and the shape is rewritten in
 * place as LINES. The tube path computes a direction at each point, carries one normal and
 * binormal frame from point to point, places a ring of four vertices there and stitches
 * neighbouring rings together. Neither path keeps state between calls.
 */
#include "graphics/primitive_conversions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/tessellation.h"

namespace ostrel {

namespace {

using vec3 = std::array<float, 3>;

vec3 position_of(const Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
vec3 sub(vec3 a, vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vec3 add(vec3 a, vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
vec3 mul(vec3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(vec3 a, vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec3 cross(vec3 a, vec3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
float length(vec3 a) { return std::sqrt(dot(a, a)); }
vec3 normalized(vec3 a, vec3 fallback) {
    const float l = length(a);
    return l > 1e-12f ? mul(a, 1.0f / l) : fallback;
}

// Vertices beyond the last full group are dropped: 7 vertices in groups of 3 use the first 6 and
// give 12 output vertices. The index wraps inside the group, so the last corner connects back to
// the first. An edge shared by two groups is emitted once for each.
void append_edges(const std::vector<Vertex>& vertices, size_t group, std::vector<Vertex>& out) {
    const size_t count = vertices.size() - vertices.size() % group;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; i += group) {
        for (size_t k = 0; k < group; ++k) {
            out.push_back(vertices[i + k]);
            out.push_back(vertices[i + (k + 1) % group]);
        }
    }
}

// Rotates v about the unit axis by the angle whose cosine and sine are given (Rodrigues).
vec3 rotate(vec3 v, vec3 axis, float c, float s) {
    return add(add(mul(v, c), mul(cross(axis, v), s)), mul(axis, dot(axis, v) * (1.0f - c)));
}

}  // namespace

// The range tests rely on the numeric order of the mode constants. Line modes return untouched,
// and a mode outside both ranges keeps its vertices and becomes a loop or a strip according to the
// closed flag.
void convert_shape_vertices_to_primitives(UShape& shape) {
    const int kind = shape.mode;
    if (kind >= LINES && kind <= LINE_LOOP) return;
    if (kind >= TRIANGLES && kind <= QUAD_STRIP) {
        std::vector<Vertex> edges;
        switch (kind) {
            case TRIANGLES:
                append_edges(shape.vertices, 3, edges);
                break;
            case TRIANGLE_STRIP:
                append_edges(triangle_strip_to_triangles(shape.vertices), 3, edges);
                break;
            case TRIANGLE_FAN:
                append_edges(triangle_fan_to_triangles(shape.vertices), 3, edges);
                break;
            case QUADS:
                append_edges(shape.vertices, 4, edges);
                break;
            default:
                append_edges(quad_strip_to_quads(shape.vertices), 4, edges);
                break;
        }
        shape.vertices = std::move(edges);
        shape.mode = LINES;
        // The pairs already contain the closing edge of each group, so a closed flag left set
        // would no longer describe the vertices.
        shape.closed = false;
        shape.filled = false;
        return;
    }
    shape.mode = shape.closed ? LINE_LOOP : LINE_STRIP;
    shape.filled = false;
}

void stroke_to_tube_triangles(std::vector<Vertex>& out, const std::vector<Vertex>& polyline, float radius,
                              bool closed) {
    const size_t n = polyline.size();
    if (n < 2) return;
    // An inner point takes the direction between its two neighbours, which splits the bend evenly
    // between the segments when they are equally long. The ends of a closed line wrap around to
    // the other end, while an open line uses its single end segment. Coinciding neighbours, as at
    // B in the path A, B, A, give a zero vector.
    const auto tangent_at = [&](size_t i) {
        vec3 t;
        if (i == 0)
            t = sub(position_of(polyline[1]), position_of(polyline[closed ? n - 1 : 0]));
        else if (i == n - 1)
            t = closed ? sub(position_of(polyline[0]), position_of(polyline[n - 2]))
                       : sub(position_of(polyline[n - 1]), position_of(polyline[n - 2]));
        else
            t = sub(position_of(polyline[i + 1]), position_of(polyline[i - 1]));
        const float l = length(t);
        return l > 1e-7f ? mul(t, 1.0f / l) : vec3{0, 0, 0};
    };
    // A tangent here has length 1 or is exactly zero, so any threshold between the two tells them
    // apart.
    const auto is_zero = [](vec3 t) { return length(t) < 0.5f; };

    // The frame starts at the first tangent that is not zero; all positions equal give no tube.
    vec3 start{0, 0, 0};
    for (size_t i = 0; i < n && is_zero(start); ++i) start = tangent_at(i);
    if (is_zero(start)) return;
    vec3 reference{0, 1, 0};
    // A reference nearly parallel to the tangent would make the cross product vanish. When the
    // tangent's y part exceeds 0.9 its x part is at most about 0.44, so the x axis is far enough
    // away.
    if (std::fabs(dot(start, reference)) > 0.9f) reference = {1, 0, 0};
    if (std::fabs(dot(start, reference)) > 0.9f) reference = {0, 0, 1};
    vec3 normal = normalized(cross(start, reference), vec3{0, 0, 0});
    vec3 binormal = normalized(cross(start, normal), vec3{0, 0, 0});

    constexpr float two_pi = 6.28318530717958647692f;
    std::vector<std::array<Vertex, 4>> rings;
    rings.reserve(closed ? n + 1 : n);
    vec3 previous = start;
    for (size_t i = 0; i < n; ++i) {
        vec3 t = tangent_at(i);
        if (is_zero(t)) t = previous;
        if (i > 0) {
            // Carry the frame along by the rotation that takes the previous tangent onto this one.
            const vec3 axis = cross(previous, t);
            const float axis_length = length(axis);
            if (axis_length > 1e-6f) {
                // Rounding can push the dot product of two unit vectors just past 1, where acos
                // would return NaN and spoil the frame from there on.
                const float angle = std::acos(std::clamp(dot(previous, t), -1.0f, 1.0f));
                normal =
                    normalized(rotate(normal, mul(axis, 1.0f / axis_length), std::cos(angle), std::sin(angle)), normal);
            }
            binormal = normalized(cross(t, normal), binormal);
        }
        const vec3 centre = position_of(polyline[i]);
        std::array<Vertex, 4> ring{};
        for (size_t k = 0; k < 4; ++k) {
            // The four corners lie at 0, 90, 180 and 270 degrees: along the normal, the binormal,
            // and their opposites. The direction has unit length, so it also serves as the vertex
            // normal.
            const float theta = two_pi * static_cast<float>(k) / 4.0f;
            const vec3 d = add(mul(normal, std::cos(theta)), mul(binormal, std::sin(theta)));
            const vec3 p = add(centre, mul(d, radius));
            Vertex& v = ring[k];
            v.position[0] = p[0];
            v.position[1] = p[1];
            v.position[2] = p[2];
            v.position[3] = 1;
            v.normal[0] = d[0];
            v.normal[1] = d[1];
            v.normal[2] = d[2];
            v.normal[3] = 0;
            std::copy(polyline[i].color, polyline[i].color + 4, v.color);
            v.tex_coord[0] = static_cast<float>(k) / 4.0f;
            v.tex_coord[1] = static_cast<float>(i) / static_cast<float>(n);
            v.tex_coord[2] = 0;
            v.transform_id = 0;
        }
        rings.push_back(ring);
        previous = t;
    }
    // Repeating the first ring lets the loop below build the segment from the last point back to
    // the first without a special case.
    if (closed) rings.push_back(rings.front());
    // Each segment has 4 sides of 2 triangles, which is 24 vertices; an open line of 5 points has
    // 4 segments and needs 96. The ends of an open tube get no caps.
    out.reserve(out.size() + (rings.size() - 1) * 24);
    for (size_t s = 0; s + 1 < rings.size(); ++s) {
        for (size_t k = 0; k < 4; ++k) {
            const size_t k1 = (k + 1) % 4;
            out.insert(out.end(),
                       {rings[s][k], rings[s + 1][k], rings[s][k1], rings[s][k1], rings[s + 1][k], rings[s + 1][k1]});
        }
    }
}

}  // namespace ostrel
