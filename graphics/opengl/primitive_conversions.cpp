/*
 * Reduces filled primitives to their edges and builds tube meshes around polylines, using the
 * small vector helpers below and no shared state. The edge conversion first unrolls strips and
 * fans into separate triangles or quads, then walks each one's outline. The tube builder works in
 * three passes: a tangent per point, a ring of four vertices per point, then two triangles per
 * face between neighbouring rings.
 */
#include "graphics/opengl/primitive_conversions.h"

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
// The fallback is returned as given, so it must already have unit length. A NaN length fails the
// comparison and takes it too.
vec3 normalized(vec3 a, vec3 fallback) {
    const float l = length(a);
    return l > 1e-12f ? mul(a, 1.0f / l) : fallback;
}

void append_edges(const std::vector<Vertex>& vertices, size_t group, std::vector<Vertex>& out) {
    // A trailing incomplete group is dropped: 7 vertices in groups of 3 use 6 and give 12 output
    // vertices. An edge shared by two primitives is written twice.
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

void convert_shape_vertices_to_primitives(UShape& shape) {
    const int kind = shape.mode;
    // Both range tests depend on the numeric order of the kind constants.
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
                // The vertices of a quad strip zigzag, so they are put into outline order before
                // their edges are taken.
                append_edges(quad_strip_to_quads(shape.vertices), 4, edges);
                break;
        }
        shape.vertices = std::move(edges);
        shape.mode = LINES;
        // The pairs already contain each primitive's closing edge.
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
    // A single point has no direction, so nothing is appended.
    if (n < 2) return;
    std::vector<vec3> tangents(n);
    for (size_t i = 0; i < n; ++i) {
        const vec3 p = position_of(polyline[i]);
        vec3 before, after;
        // An open end has one neighbour and uses that segment for both directions; a closed line
        // wraps round.
        if (i > 0)
            before = sub(p, position_of(polyline[i - 1]));
        else
            before = closed ? sub(p, position_of(polyline[n - 1])) : sub(position_of(polyline[1]), p);
        if (i + 1 < n)
            after = sub(position_of(polyline[i + 1]), p);
        else
            after = closed ? sub(position_of(polyline[0]), p) : before;
        // Repeated points have no direction of their own and inherit the previous tangent.
        const vec3 fallback = i > 0 ? tangents[i - 1] : vec3{1, 0, 0};
        // Normalizing both sides first makes the tangent bisect the corner whatever the segment
        // lengths: (1, 0, 0) and (0, 1, 0) give about (0.707, 0.707, 0). Exactly opposite sides
        // cancel and use the fallback.
        tangents[i] = normalized(add(normalized(before, fallback), normalized(after, fallback)), fallback);
    }

    // The first ring's frame: any direction across the first tangent.
    const vec3 t0 = tangents[0];
    // The helper axis changes when the tangent is nearly along z, where the cross product would
    // shrink towards zero.
    vec3 side = std::fabs(t0[2]) < 0.9f ? cross(t0, vec3{0, 0, 1}) : cross(t0, vec3{0, 1, 0});
    side = normalized(side, vec3{0, 1, 0});

    // A closed line visits point 0 again as its last ring, which supplies the section from the
    // last point back to the first.
    const size_t rings = closed ? n + 1 : n;
    std::vector<std::array<Vertex, 4>> ring(rings);
    vec3 previous_tangent = t0;
    for (size_t r = 0; r < rings; ++r) {
        const size_t i = r % n;
        const vec3 t = tangents[i];
        if (r > 0) {
            // Carry the frame along by the rotation between successive tangents.
            const vec3 axis = cross(previous_tangent, t);
            // Both tangents have unit length, so these are the sine and cosine of the turn. With
            // almost no sine there is no usable axis, and the side is kept. Choosing a new side
            // for each ring instead could twist the tube.
            const float s = length(axis);
            const float c = dot(previous_tangent, t);
            if (s > 1e-7f) side = normalized(rotate(side, mul(axis, 1.0f / s), c, s), side);
            previous_tangent = t;
        }
        const vec3 up = cross(t, side);
        const vec3 centre = position_of(polyline[i]);
        for (int k = 0; k < 4; ++k) {
            // Successive k go a quarter turn around the centre: side, up, and their opposites.
            const vec3 normal = k == 0 ? side : k == 1 ? up : k == 2 ? mul(side, -1.0f) : mul(up, -1.0f);
            Vertex v = polyline[i];
            const vec3 p = add(centre, mul(normal, radius));
            v.position[0] = p[0];
            v.position[1] = p[1];
            v.position[2] = p[2];
            v.position[3] = 1;
            v.normal[0] = normal[0];
            v.normal[1] = normal[1];
            v.normal[2] = normal[2];
            v.normal[3] = 0;
            v.tex_coord[0] = 0.25f * static_cast<float>(k);
            v.tex_coord[1] = static_cast<float>(i) / static_cast<float>(n);
            v.tex_coord[2] = 0;
            ring[r][static_cast<size_t>(k)] = v;
        }
    }
    // Each section has 4 faces of 6 vertices. An open line of 3 points has 2 sections, so 48
    // vertices; closed, it has 3 and 72.
    out.reserve(out.size() + (rings - 1) * 24);
    for (size_t r = 0; r + 1 < rings; ++r) {
        for (size_t k = 0; k < 4; ++k) {
            const size_t k1 = (k + 1) % 4;
            const Vertex& a = ring[r][k];
            const Vertex& b = ring[r][k1];
            const Vertex& c = ring[r + 1][k1];
            const Vertex& d = ring[r + 1][k];
            out.insert(out.end(), {a, b, c, a, c, d});
        }
    }
}

}  // namespace ostrel
