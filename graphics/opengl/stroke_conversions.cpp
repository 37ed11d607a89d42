/*
 * Converts a stroked shape into something drawable, either finished triangles or vertices whose
 * width is still to be applied by a shader program. The 2D path outlines the stroke on the CPU and
 * maps it back through a cached inverse of projection times view, and the tube path meshes each
 * primitive in 3D. The line and barycentric paths share one expansion into segments and joins,
 * where the normal holds a direction and a signed half width. The geometry path only emits vertex
 * pairs and falls back to the line path when unsupported. The processor holds the inverse cache
 * and the stored outlines, so successive calls share them.
 */
#include "graphics/opengl/stroke_conversions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/PGraphics.h"
#include "graphics/opengl/ShapeProcessor.h"
#include "graphics/primitive_conversions.h"
#include "graphics/stroke_outline.h"
#include "graphics/tessellation.h"

namespace ostrel {

namespace {

constexpr float tiny_length = 0.000001f;
constexpr float cos_80_degrees = 0.17364818f;

bool warned_tube = false;
bool warned_geometry_fallback = false;

using vec3 = std::array<float, 3>;

// Points from b to a.
vec3 difference(const Vertex& a, const Vertex& b) {
    return {a.position[0] - b.position[0], a.position[1] - b.position[1], a.position[2] - b.position[2]};
}
float length(vec3 v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
vec3 scaled(vec3 v, float s) { return {v[0] * s, v[1] * s, v[2] * s}; }

// A vertex at the corner's position and colour whose normal is (direction, w).
Vertex join_vertex(const Vertex& corner, vec3 direction, float w) {
    // Fields not copied below keep their initial values instead of the corner's, texture
    // coordinates and transform id among them.
    Vertex v{};
    std::copy(corner.position, corner.position + 4, v.position);
    std::copy(corner.color, corner.color + 4, v.color);
    v.normal[0] = direction[0];
    v.normal[1] = direction[1];
    v.normal[2] = direction[2];
    v.normal[3] = w;
    return v;
}

// The unit directions into and out of a corner; false where either side has no length.
bool corner_directions(const Vertex& previous, const Vertex& corner, const Vertex& next, vec3& in, vec3& outward) {
    in = difference(corner, previous);
    outward = difference(next, corner);
    // Measured before the division below, which a zero length would break.
    const float in_length = length(in);
    const float out_length = length(outward);
    if (in_length < tiny_length || out_length < tiny_length) return false;
    in = scaled(in, 1.0f / in_length);
    outward = scaled(outward, 1.0f / out_length);
    return true;
}

// Fills the corner with four triangles, two on each side of the line, by way of a vertex along the
// bisector of the two directions. Both sides are filled, so the direction of the turn need not be
// worked out.
void append_miter_join(const Vertex& previous, const Vertex& corner, const Vertex& next, float h,
                       std::vector<Vertex>& out) {
    vec3 in;
    vec3 outward;
    if (!corner_directions(previous, corner, next, in, outward)) return;
    vec3 b{in[0] + outward[0], in[1] + outward[1], in[2] + outward[2]};
    const float b_length = length(b);
    // Opposite directions, or a turn sharper than 160 degrees: the corner stays open.
    if (b_length < tiny_length) return;
    b = scaled(b, 1.0f / b_length);
    // Cosine of half the turn, as b bisects the two unit directions. A right angle gives c of
    // about 0.707, so a half width of 2 becomes 2.83 at the miter tip.
    const float c = in[0] * b[0] + in[1] * b[1] + in[2] * b[2];
    if (c < cos_80_degrees) return;
    // Zero direction and zero width mark the vertex that stays on the corner itself.
    const Vertex centre = join_vertex(corner, {0, 0, 0}, 0);
    const Vertex i_plus = join_vertex(corner, in, h);
    const Vertex m_plus = join_vertex(corner, b, h / c);
    const Vertex o_plus = join_vertex(corner, outward, h);
    const Vertex i_minus = join_vertex(corner, in, -h);
    const Vertex m_minus = join_vertex(corner, b, -h / c);
    const Vertex o_minus = join_vertex(corner, outward, -h);
    out.insert(out.end(),
               {centre, i_plus, m_plus, centre, m_plus, o_plus, centre, m_minus, i_minus, centre, o_minus, m_minus});
}

// Sweeps the direction from the incoming to the outgoing side in 8 steps and emits a fan for each
// sign of the width, 48 vertices in all. Nearly straight corners get no join.
void append_round_join(const Vertex& previous, const Vertex& corner, const Vertex& next, float h,
                       std::vector<Vertex>& out) {
    vec3 in;
    vec3 outward;
    if (!corner_directions(previous, corner, next, in, outward)) return;
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const float cosine = std::clamp(in[0] * outward[0] + in[1] * outward[1] + in[2] * outward[2], -1.0f, 1.0f);
    if (std::acos(cosine) < 0.0001f) return;
    auto direction = [&](float t) {
        // Linear blend, then rescaled to unit length, so the steps are equal in t and not in
        // angle. Halfway between opposite directions the blend vanishes and the incoming direction
        // stands in.
        vec3 d{in[0] * (1 - t) + outward[0] * t, in[1] * (1 - t) + outward[1] * t, in[2] * (1 - t) + outward[2] * t};
        const float l = length(d);
        return l < tiny_length ? in : scaled(d, 1.0f / l);
    };
    const Vertex centre = join_vertex(corner, {0, 0, 0}, 0);
    for (int i = 0; i < 8; ++i) {
        const vec3 d0 = direction(static_cast<float>(i) / 8.0f);
        const vec3 d1 = direction(static_cast<float>(i + 1) / 8.0f);
        out.insert(out.end(), {centre, join_vertex(corner, d0, h), join_vertex(corner, d1, h)});
    }
    for (int i = 0; i < 8; ++i) {
        const vec3 d0 = direction(static_cast<float>(i) / 8.0f);
        const vec3 d1 = direction(static_cast<float>(i + 1) / 8.0f);
        out.insert(out.end(), {centre, join_vertex(corner, d1, -h), join_vertex(corner, d0, -h)});
    }
}

// Estimates the output size as 6 vertices per edge: 18 for a triangle, 24 for a quad. A quad strip
// of 6 vertices holds 2 quads, so 48. Joins are not counted, so a polyline may outgrow the
// estimate; it only saves reallocations.
size_t line_shader_reservation(const UShape& shape) {
    const size_t n = shape.vertices.size();
    switch (shape.mode) {
        case TRIANGLES:
            return n / 3 * 18;
        case TRIANGLE_STRIP:
            return n >= 3 ? (n - 2) * 18 : 0;
        case TRIANGLE_FAN:
            return n >= 3 ? (n - 2) * 18 : 0;
        case QUADS:
            return n / 4 * 24;
        case QUAD_STRIP:
            return n >= 4 ? (n - 2) / 2 * 24 : 0;
        case LINES:
            return n / 2 * 6;
        default:
            return n * 6;
    }
}

void replace_with_line_shader_vertices(UShape& shape) {
    std::vector<Vertex> out;
    // Must come before the next call, which overwrites the mode that the estimate reads.
    out.reserve(line_shader_reservation(shape));
    append_line_shader_segments(shape, out);
    shape.vertices = std::move(out);
    // The drawn kind is set apart from the mode, which by now is LINE_STRIP.
    shape.draw_kind = TRIANGLES;
}

}  // namespace

// Recomputes only when either matrix differs from the cached copy. The processor's graphics must
// not be null. The returned reference is to the processor's own storage, so a later call after a
// camera change alters what it shows.
const std::array<double, 16>& update_inverse_view_projection(ShapeProcessor& processor) {
    const mat4& projection = processor.graphics->projection_matrix;
    const mat4& view = processor.graphics->view_matrix;
    // Float comparison, so a NaN always counts as a change.
    bool same = processor.inverse_valid;
    // Stops at the first difference, and does not run at all while nothing valid is cached.
    for (int i = 0; same && i < 16; ++i) {
        same = projection[i] == processor.cached_projection[i] && view[i] == processor.cached_view[i];
    }
    if (same) return processor.inverse_view_projection;
    processor.cached_projection = projection;
    processor.cached_view = view;
    double m[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                // Column-major projection times view, summed in double to limit the rounding
                // carried into the inverse.
                sum += static_cast<double>(projection[k * 4 + r]) * static_cast<double>(view[c * 4 + k]);
            }
            m[c * 4 + r] = sum;
        }
    }
    double inv[16];
    // Inverse by cofactors: each entry is a signed 3 by 3 determinant, divided by the full
    // determinant at the end.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Reuses four cofactors already computed, so the determinant costs only four products.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    for (int i = 0; i < 16; ++i) processor.inverse_view_projection[static_cast<size_t>(i)] = inv[i] / det;
    processor.inverse_valid = true;
    return processor.inverse_view_projection;
}

void convert_stroke_shape_to_triangles_2D(ShapeProcessor& processor, std::vector<UShape>& out, UShape& shape,
                                          bool indexed) {
    PGraphics* graphics = processor.graphics;
    // Nothing is appended in these cases.
    if (graphics == nullptr || shape.vertices.empty()) return;
    // The primitives are outlined one by one where they lie instead of being cut into shapes
    // of their own: a dashed ring is hundreds of two-point lines.
    PrimitiveGroups groups = primitive_groups_of(shape.mode, shape.vertices);
    // Strips and the like may come back as a converted list; otherwise the shape's own vertices
    // are read in place, so they must stay unchanged until the outlining is done.
    const std::vector<Vertex>& source = groups.converted ? groups.vertices : shape.vertices;
    // A group size of 0 means that the whole list is one polyline.
    const size_t group = groups.group_size > 0 ? static_cast<size_t>(groups.group_size) : source.size();
    // Leaves out an incomplete last group: 8 vertices in groups of 3 give 6.
    const size_t count = source.size() - source.size() % group;
    if (count == 0) return;

    // The outline is handed back from normalized device coordinates, so that drawn with the
    // context's camera and an identity model matrix it lands where it was built.
    const std::array<double, 16>& to_world = update_inverse_view_projection(processor);
    StrokeView view{graphics->projection_matrix.data(), graphics->view_matrix.data(), graphics->width,
                    graphics->height};
    view.ndc_to_world = to_world.data();
    float full_matrix[16];
    stroke_full_matrix(view, shape.model_matrix.data(), full_matrix);
    const bool stored = indexed && processor.store_outlines;
    // Kept between calls on each thread. It is cleared for each use, whereas the processor's store
    // is not, because shapes already emitted refer to its outlines by index.
    thread_local OutlineStore scratch;
    OutlineStore& store = stored ? processor.outlines : scratch;
    if (!stored) store.clear();
    // Begun once for the whole shape, so that its primitives share one outline, the last in the
    // store.
    store.begin_outline();
    StripOutliner outliner(view, full_matrix, shape, indexed, store);
    if (groups.group_size == 0) {
        // Only a whole polyline follows the shape's closed flag; separate primitives use the one
        // of their group.
        outliner.outline(source.data(), source.size(), shape.closed);
    } else {
        for (size_t i = 0; i < count; i += group) outliner.outline(source.data() + i, group, groups.closed);
    }

    // A fresh shape instead of the rewritten input, so the input's model matrix, already used in
    // full_matrix, is not applied a second time.
    UShape result;
    result.mode = TRIANGLES;
    result.filled = true;
    result.transparent = shape.transparent;
    if (stored) {
        // Only the position in the store is recorded, so the store must keep this outline until
        // the shape has been drawn.
        result.stored_outline = static_cast<int32_t>(store.outlines.size() - 1);
    } else {
        result.vertices = graphics->take_spare_vertices();
        append_outline(store, store.outlines.back(), result.vertices, indexed ? &result.indices : nullptr);
    }
    out.push_back(std::move(result));
}

void convert_stroke_shape_to_triangles_3D_tube(std::vector<UShape>& out, UShape& shape) {
    // Read before the split, so that the result does not depend on what the split leaves in the
    // shape.
    const bool transparent = shape.transparent;
    const float radius = shape.stroke_weight * 0.5f;
    std::vector<UShape> pieces;
    pieces.reserve(shape.vertices.size());
    split_shape_into_primitives(shape, pieces);
    for (UShape& piece : pieces) {
        std::vector<Vertex> tube;
        // A piece with fewer than two vertices yields an empty mesh but is still passed on.
        stroke_to_tube_triangles(tube, piece.vertices, radius, piece.closed);
        piece.vertices = std::move(tube);
        piece.filled = true;
        piece.mode = TRIANGLES;
        piece.transparent = transparent;
        out.push_back(std::move(piece));
    }
    warn_once(warned_tube, "convert_stroke_shape_to_triangles_3D_tube",
              "stroke render mode 'STROKE_RENDER_MODE_TUBE_3D' is not tested ...");
}

void convert_stroke_shape_for_line_shader(std::vector<UShape>& out, UShape& shape) {
    replace_with_line_shader_vertices(shape);
    shape.shader_conversion = 1;
    out.push_back(std::move(shape));
}

void convert_stroke_shape_for_barycentric_shader(std::vector<UShape>& out, UShape& shape) {
    replace_with_line_shader_vertices(shape);
    for (Vertex& v : shape.vertices) {
        // Only the sign of the width is kept: +3 gives 1, -3 gives -1 and a join centre gives 0.
        // Interpolated across a segment, the value runs through 0 at the middle line.
        const float w = v.normal[3];
        v.tex_coord[0] = w < 0 ? -1.0f : (w > 0 ? 1.0f : 0.0f);
        v.tex_coord[1] = 0;
        v.tex_coord[2] = 0;
    }
    shape.shader_conversion = 3;
    out.push_back(std::move(shape));
}

namespace {

// The edges that outline a shape kind's primitives one by one, each closed: a triangle or quad
// carries no closed flag, and its primitives are not one polyline. Returns false for the other
// kinds, whose vertices are one polyline.
template <typename Edge>
bool for_each_primitive_edge(int mode, size_t n, Edge edge) {
    switch (mode) {
        case LINES:
            // A last vertex without a partner is skipped.
            for (size_t i = 0; i + 1 < n; i += 2) edge(i, i + 1);
            return true;
        case TRIANGLES:
            for (size_t k = 0; k + 2 < n; k += 3) {
                edge(k, k + 1);
                edge(k + 1, k + 2);
                edge(k + 2, k);
            }
            return true;
        case TRIANGLE_STRIP:
            // Each triangle reports its three edges, so 4 vertices give 6 edges and the shared one
            // appears twice. Alternating winding does not matter for edges.
            for (size_t k = 0; k + 2 < n; ++k) {
                edge(k, k + 1);
                edge(k + 1, k + 2);
                edge(k + 2, k);
            }
            return true;
        case TRIANGLE_FAN:
            // Vertex 0 is the hub, and each further pair of neighbours forms a triangle with it.
            for (size_t j = 2; j < n; ++j) {
                edge(0, j - 1);
                edge(j - 1, j);
                edge(j, 0);
            }
            return true;
        case QUADS:
            for (size_t k = 0; k + 3 < n; k += 4) {
                edge(k, k + 1);
                edge(k + 1, k + 2);
                edge(k + 2, k + 3);
                edge(k + 3, k);
            }
            return true;
        case QUAD_STRIP:
            for (size_t l = 0; l + 3 < n; l += 2) {
                // Walks the perimeter as l, l + 1, l + 3, l + 2. Plain numeric order would cross
                // the quad along its diagonals.
                edge(l, l + 1);
                edge(l + 1, l + 3);
                edge(l + 3, l + 2);
                edge(l + 2, l);
            }
            return true;
        default:
            // No edge has been reported at this point, so the caller can handle the polyline from
            // the start.
            return false;
    }
}

}  // namespace

void convert_stroke_shape_for_geometry_shader(ShapeProcessor& processor, std::vector<UShape>& out, UShape& shape) {
    if (!processor.supports_geometry_shader) {
        warn_once(warned_geometry_fallback, "convert_stroke_shape_for_geometry_shader",
                  "STROKE_RENDER_MODE_GEOMETRY_SHADER unavailable in this renderer, falling back to "
                  "STROKE_RENDER_MODE_LINE_SHADER");
        convert_stroke_shape_for_line_shader(out, shape);
        return;
    }
    const std::vector<Vertex>& v = shape.vertices;
    const size_t n = v.size();
    // Too short for an edge: the shape is dropped and not added to the list.
    if (n < 2) return;
    const float h = shape.stroke_weight * 0.5f;
    std::vector<Vertex> pairs;
    // Enough for a closed polyline, which has n edges; strips and fans can need more and make the
    // vector grow.
    pairs.reserve(2 * n);
    auto pair = [&](size_t a, size_t b) {
        for (size_t i : {a, b}) {
            // Copies the whole vertex, so colour, texture coordinates and transform id survive,
            // unlike in join_vertex.
            Vertex copy = v[i];
            copy.normal[0] = 0;
            copy.normal[1] = 0;
            copy.normal[2] = 0;
            copy.normal[3] = h;
            pairs.push_back(copy);
        }
    };
    if (!for_each_primitive_edge(shape.mode, n, pair)) {
        for (size_t i = 0; i + 1 < n; ++i) pair(i, i + 1);
        // The loop above ends at the last vertex, so the closing edge is added here.
        if (shape.closed) pair(n - 1, 0);
    }
    // The lambda reads v, which refers to these vertices, so they are replaced only after the last
    // pair.
    shape.vertices = std::move(pairs);
    shape.draw_kind = LINES;
    shape.shader_conversion = 4;
    out.push_back(std::move(shape));
}

// Two triangles whose vertices stay on the end points. From (0, 0, 0) to (10, 0, 0) with half
// width 2, each normal is (10, 0, 0) with w of 2 or -2. The direction is not scaled to unit
// length, and coinciding points leave it zero.
void append_line_segment(const Vertex& p0, const Vertex& p1, float half_width, std::vector<Vertex>& out) {
    const vec3 d = difference(p1, p0);
    const Vertex a_plus = join_vertex(p0, d, half_width);
    const Vertex b_plus = join_vertex(p1, d, half_width);
    const Vertex a_minus = join_vertex(p0, d, -half_width);
    const Vertex b_minus = join_vertex(p1, d, -half_width);
    out.insert(out.end(), {a_plus, b_plus, a_minus, a_minus, b_plus, b_minus});
}

// One triangle on each side between the ends of the two segments. Unlike the miter and round joins
// it uses unscaled directions and has no early exit, so it adds 6 vertices for any corner.
void append_bevel_join(const Vertex& previous, const Vertex& corner, const Vertex& next, float half_width,
                       std::vector<Vertex>& out) {
    const vec3 in = difference(corner, previous);
    const vec3 outward = difference(next, corner);
    const Vertex centre = join_vertex(corner, {0, 0, 0}, 0);
    out.insert(out.end(), {centre, join_vertex(corner, in, half_width), join_vertex(corner, outward, half_width),
                           centre, join_vertex(corner, outward, -half_width), join_vertex(corner, in, -half_width)});
}

// Draws only the segment from previous to current and the join at current; next serves the join
// alone. On an open line the caller must therefore add the last segment itself.
void append_segment_and_join(const std::vector<Vertex>& vertices, size_t previous, size_t current, size_t next,
                             const UShape& shape, std::vector<Vertex>& out) {
    const size_t n = vertices.size();
    // An index out of range skips both the segment and its join.
    if (previous >= n || current >= n || next >= n) return;
    const float h = shape.stroke_weight * 0.5f;
    const Vertex& p = vertices[previous];
    const Vertex& c = vertices[current];
    const Vertex& q = vertices[next];
    append_line_segment(p, c, h, out);
    switch (shape.stroke_join) {
        case MITER:
        case MITER_FAST:
            append_miter_join(p, c, q, h, out);
            break;
        case ROUND:
            append_round_join(p, c, q, h, out);
            break;
        case JOIN_NONE:
            break;
        default:
            // Any join value not named above is drawn as a bevel.
            append_bevel_join(p, c, q, h, out);
            break;
    }
}

// Separate primitives get plain segments without joins; only a polyline gets joins. The output
// must not be the shape's own vertex list, which is read while the output grows.
void append_line_shader_segments(UShape& shape, std::vector<Vertex>& out) {
    const std::vector<Vertex>& v = shape.vertices;
    const size_t n = v.size();
    const float h = shape.stroke_weight * 0.5f;
    auto segment = [&](size_t a, size_t b) { append_line_segment(v[a], v[b], h, out); };
    if (!for_each_primitive_edge(shape.mode, n, segment)) {
        // Two points make a single segment even when closed; fewer than two add nothing.
        if (n == 2) {
            segment(0, 1);
        } else if (n > 2 && shape.closed) {
            // With 4 vertices, l = 0 draws the segment 3 to 0 and the join at 0, so each edge and
            // corner is covered once. Adding n before subtracting keeps the unsigned index from
            // wrapping.
            for (size_t l = 0; l < n; ++l) append_segment_and_join(v, (l + n - 1) % n, l, (l + 1) % n, shape, out);
        } else if (n > 2) {
            // With 4 vertices this draws 0 to 1 and 1 to 2 with joins at 1 and 2, and the line
            // after it adds 2 to 3. The two ends get no join.
            for (size_t l = 0; l + 2 < n; ++l) append_segment_and_join(v, l, l + 1, l + 2, shape, out);
            segment(n - 2, n - 1);
        }
    }
    // Changed last, since the edge walk above depends on the original mode.
    shape.mode = LINE_STRIP;
}

}  // namespace ostrel
