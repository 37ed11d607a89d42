/*
 * Turns primitives and retained shapes into triangles and outlines. PShape::set_primitive replaces
 * a shape's vertices with those of a point, line, polygon, ellipse or arc. PShape::draw then
 * multiplies the matrices down the tree, and draw_own submits a fill first and strokes after it.
 * Polygon fills pass through tessellate_contours, either at each draw or once into a vertex buffer
 * that update_vertex_buffer rebuilds when the geometry is dirty. Both paths borrow long-lived
 * libtess2 objects held in function statics, so this code must stay on the main thread.
 */
#include "graphics/shape_primitives.h"

#include <tesselator.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "graphics/PGraphics.h"
#include "graphics/PShape.h"
#include "graphics/UShape.h"
#include "graphics/VertexBuffer.h"
#include "graphics/tessellation.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

constexpr float TWO_PI = 6.2831855f;
// Steps of 10 degrees for a full ellipse: it gets 36 vertices, while an arc gets 37 points
// whatever its sweep.
constexpr int PRIMITIVE_SEGMENTS = 36;

// Owns one libtess2 object and deletes it when the static holding it is destroyed. The library
// keeps the address of `allocated`, so an instance must not move once its tessellator exists.
struct CountingTessellator {
    uint32_t allocated = 0;
    TESStesselator* tess = nullptr;
    ~CountingTessellator() {
        if (tess != nullptr) tessDeleteTess(tess);
    }
};

// Adds up requested bytes; counting_free takes nothing off, so the sum is the total ever asked
// for, not the memory in use.
void* counting_alloc(void* user, unsigned int size) {
    *static_cast<uint32_t*>(user) += size;
    return std::malloc(size);
}
void counting_free(void*, void* ptr) { std::free(ptr); }

// Created at first use and kept for the life of the program; main thread only.
TESStesselator* shape_tessellator(bool for_buffers) {
    static CountingTessellator buffers;
    static CountingTessellator immediate;
    CountingTessellator& t = for_buffers ? buffers : immediate;
    if (t.tess == nullptr) {
        TESSalloc alloc{};
        alloc.memalloc = counting_alloc;
        alloc.memfree = counting_free;
        alloc.userData = &t.allocated;
        // No memrealloc is set, so libtess2 cannot grow its event queue during a sweep; this is
        // the spare room for vertices it adds at intersections.
        alloc.extraVertices = 256;
        t.tess = tessNewTess(&alloc);
    }
    return t.tess;
}

// Linear mix from a (t = 0) to b (t = 1); a colour channel of 0.2 and 0.6 at t = 0.25 gives 0.3.
// The position of `out` is left alone, since the tessellator has already set it.
void blend_attributes(Vertex& out, const Vertex& a, const Vertex& b, float t) {
    for (int c = 0; c < 4; ++c) {
        out.normal[c] = a.normal[c] * (1 - t) + b.normal[c] * t;
        out.color[c] = a.color[c] * (1 - t) + b.color[c] * t;
    }
    for (int c = 0; c < 3; ++c) out.tex_coord[c] = a.tex_coord[c] * (1 - t) + b.tex_coord[c] * t;
}

// Kinds without an interior: draw_own submits no fill for them, even when filling is on.
bool line_kind(int kind) { return kind == POINTS || kind == LINES || kind == LINE_STRIP; }

}  // namespace

std::vector<std::pair<float, float>> ellipse_points(float cx, float cy, float rx, float ry, int segments) {
    const int n = segments >= 4 ? segments : 3;
    std::vector<std::pair<float, float>> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, leaves the last point one step short of the first, so closing
        // the outline makes no zero-length edge. With n = 36, i = 9 is a quarter turn: (cx, cy +
        // ry).
        const float a = static_cast<float>(i) * TWO_PI / static_cast<float>(n);
        out.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return out;
}

std::vector<std::pair<float, float>> arc_points(float cx, float cy, float rx, float ry, float start, float stop,
                                                int segments) {
    const int m = segments >= 2 ? segments : 1;
    std::vector<std::pair<float, float>> out;
    out.reserve(static_cast<size_t>(m) + 1);
    for (int i = 0; i <= m; ++i) {
        // Here i runs up to m itself, so `stop` is reached: from 0 to 3 with m = 6 the angles are
        // 0, 0.5, ... 3. A stop below start gives negative steps and walks the arc backwards.
        const float a = start + static_cast<float>(i) * (stop - start) / static_cast<float>(m);
        out.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return out;
}

std::vector<Vertex> tessellate_contours(TESStesselator* tessellator, const std::vector<Vertex>& vertices,
                                        const std::vector<std::pair<int, int>>& contours, int winding_rule) {
    std::vector<Vertex> out;
    if (vertices.empty() || tessellator == nullptr || !positions_fit_tessellator(vertices)) return out;
    const int total = static_cast<int>(vertices.size());
    std::vector<std::pair<int, int>> used;
    if (contours.empty()) {
        used.emplace_back(0, total);
    } else {
        for (const auto& [start, count] : contours) {
            // Ranges that leave the vertex list are dropped whole, not clipped: of 10 vertices,
            // start 8 with count 3 fails as 8 > 7. Subtracting from total avoids the overflow that
            // start + count could have.
            if (count > 0 && start >= 0 && start <= total - count) used.emplace_back(start, count);
        }
    }
    // The tessellator numbers its input in the order the contours were given.
    std::vector<int> input_index;
    for (const auto& [start, count] : used) {
        // Two coordinates are read per vertex, with sizeof(Vertex) as the stride to skip the other
        // attributes; z never takes part.
        tessAddContour(tessellator, 2, vertices[static_cast<size_t>(start)].position, sizeof(Vertex), count);
        // Maps the library's numbering back to `vertices`: for contours (5, 3) and (0, 2), input 3
        // is vertex 0.
        for (int i = 0; i < count; ++i) input_index.push_back(start + i);
    }
    if (!tessTesselate(tessellator, winding_rule, TESS_POLYGONS, 3, 2, nullptr)) return out;
    const TESSreal* coords = tessGetVertices(tessellator);
    const TESSindex* indices = tessGetVertexIndices(tessellator);
    const int count = tessGetVertexCount(tessellator);
    std::vector<Vertex> made(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Vertex v{};
        v.position[0] = coords[2 * i];
        v.position[1] = coords[2 * i + 1];
        v.position[3] = 1;
        // The input vertex this output came from, or TESS_UNDEF for one created where edges cross.
        // Only the former has attributes to copy.
        const TESSindex k = indices[i];
        if (k != TESS_UNDEF && k >= 0 && static_cast<size_t>(k) < input_index.size()) {
            const Vertex& from = vertices[static_cast<size_t>(input_index[k])];
            std::copy(from.normal, from.normal + 4, v.normal);
            std::copy(from.color, from.color + 4, v.color);
            std::copy(from.tex_coord, from.tex_coord + 3, v.tex_coord);
        } else {
            // An intersection: the attributes of the nearest point of the nearest edge; the first
            // edge wins unless a later one is strictly nearer.
            float best = std::numeric_limits<float>::infinity();
            for (const auto& [start, n] : used) {
                for (int e = 0; e < n; ++e) {
                    const Vertex& a = vertices[static_cast<size_t>(start + e)];
                    // The modulo closes the contour: with n = 4, edge 3 runs from vertex 3 back to
                    // vertex 0.
                    const Vertex& b = vertices[static_cast<size_t>(start + (e + 1) % n)];
                    const float ex = b.position[0] - a.position[0];
                    const float ey = b.position[1] - a.position[1];
                    const float len2 = ex * ex + ey * ey;
                    // Projects the new vertex onto the edge. For a = (0, 0), b = (10, 0) and a
                    // vertex at (4, 3), t = 40 / 100 = 0.4 and the squared distance is 9. Repeated
                    // points have len2 = 0 and use t = 0 instead of dividing by it. The clamp
                    // below keeps the nearest point within the edge.
                    float t = len2 > 0
                                  ? ((v.position[0] - a.position[0]) * ex + (v.position[1] - a.position[1]) * ey) / len2
                                  : 0;
                    t = std::min(1.0f, std::max(0.0f, t));
                    const float dx = v.position[0] - (a.position[0] + t * ex);
                    const float dy = v.position[1] - (a.position[1] + t * ey);
                    const float d = dx * dx + dy * dy;
                    if (d < best) {
                        best = d;
                        blend_attributes(v, a, b, t);
                    }
                }
            }
        }
        made[static_cast<size_t>(i)] = v;
    }
    const TESSindex* elements = tessGetElements(tessellator);
    const int element_count = tessGetElementCount(tessellator);
    out.reserve(static_cast<size_t>(element_count) * 3);
    for (int e = 0; e < element_count; ++e) {
        const TESSindex* tri = elements + 3 * e;
        if (tri[0] == TESS_UNDEF || tri[1] == TESS_UNDEF || tri[2] == TESS_UNDEF) continue;
        // Shared corners are written out again for each triangle, so the result can be drawn as
        // TRIANGLES without indices.
        for (int c = 0; c < 3; ++c) out.push_back(made[tri[c]]);
    }
    return out;
}

void PShape::set_primitive(int primitive, const std::vector<float>& parameters) {
    family = PRIMITIVE;
    primitive_kind = primitive;
    // The argument may be the shape's own stored list, which then needs no copy. The code below
    // reads only the member.
    if (&parameters != &primitive_parameters) primitive_parameters = parameters;
    vertices.clear();
    // Old contour ranges would index into the new vertices, so they go together with the old
    // geometry.
    contours.clear();
    contour_flags.clear();
    pending_contour_starts.clear();
    pending_contour_flags.clear();
    // Undoes what an earlier LINE, POINT or open ARC switched off; the cases below switch filling
    // off again where there is no interior.
    fill_enabled = true;
    stroke_enabled = true;
    const std::vector<float>& p = primitive_parameters;
    // Missing parameters read as 0, so a short list never reads out of bounds: RECT with only {10,
    // 20} becomes four equal corners at that point.
    const auto param = [&p](size_t i) { return i < p.size() ? p[i] : 0.0f; };
    const auto outline = [this](const std::vector<std::pair<float, float>>& points) {
        for (const auto& [x, y] : points) vertex(x, y);
    };
    switch (primitive) {
        case POINT:
            kind = POINTS;
            closed = false;
            fill_enabled = false;
            vertex(param(0), param(1), param(2));
            break;
        case LINE:
            kind = LINES;
            closed = false;
            fill_enabled = false;
            // Six or more numbers are two points with z; fewer are read as x, y pairs, so {1, 2,
            // 3, 4} runs from (1, 2) to (3, 4).
            if (p.size() >= 6) {
                vertex(param(0), param(1), param(2));
                vertex(param(3), param(4), param(5));
            } else {
                vertex(param(0), param(1));
                vertex(param(2), param(3));
            }
            break;
        case TRIANGLE:
            kind = POLYGON;
            closed = true;
            for (size_t i = 0; i < 3; ++i) vertex(param(2 * i), param(2 * i + 1));
            break;
        case QUAD:
            kind = POLYGON;
            closed = true;
            for (size_t i = 0; i < 4; ++i) vertex(param(2 * i), param(2 * i + 1));
            break;
        case RECT: {
            kind = POLYGON;
            closed = true;
            const float x = param(0), y = param(1), w = param(2), h = param(3);
            vertex(x, y);
            vertex(x + w, y);
            vertex(x + w, y + h);
            vertex(x, y + h);
            break;
        }
        case ELLIPSE:
            kind = POLYGON;
            closed = true;
            // The parameters are the centre and the full width and height: {50, 50, 40, 20} gives
            // radii 20 and 10.
            outline(ellipse_points(param(0), param(1), param(2) / 2, param(3) / 2, PRIMITIVE_SEGMENTS));
            break;
        case ARC: {
            kind = POLYGON;
            const int mode = p.size() >= 7 ? static_cast<int>(p[6]) : PIE;
            const auto points =
                arc_points(param(0), param(1), param(2) / 2, param(3) / 2, param(4), param(5), PRIMITIVE_SEGMENTS);
            if (mode == PIE) {
                closed = true;
                // The centre goes in before the arc's points, so closing the outline draws both
                // straight sides of the slice: 38 vertices in all.
                vertex(param(0), param(1));
            } else if (mode == CHORD) {
                closed = true;
            } else {
                // Any other mode is just the curve: stroked from end to end, with neither a
                // closing edge nor a fill.
                closed = false;
                fill_enabled = false;
            }
            outline(points);
            break;
        }
        default:
            warning(
                "PShape::set_primitive() unsupported primitive kind; only 2D primitives "
                "(POINT/LINE/TRIANGLE/QUAD/RECT/ELLIPSE/ARC) are baked in this build");
            // The vertices were cleared above and none were added, so draw_own returns at once for
            // such a shape.
            family = ShapeFamily::DEFAULT;
            break;
    }
    mark_changed();
}

void PShape::use_vertex_buffer(bool on) {
    use_buffer = on;
    if (on) {
        // Nothing is built here; the next fill that can use a buffer builds it through
        // update_vertex_buffer.
        geometry_dirty = true;
    } else {
        delete vertex_buffer;
        vertex_buffer = nullptr;
    }
}

// Returns whether vertex_buffer holds the current fill. A null buffer counts as out of date even
// when the geometry is not dirty, so a failed build is tried again at the next call. On false,
// draw_own takes its immediate path.
bool PShape::update_vertex_buffer() {
    if (!geometry_dirty && vertex_buffer != nullptr) return true;
    // A buffer built from older geometry is never drawn again, so it goes with the failure.
    const auto fail = [this] {
        delete vertex_buffer;
        vertex_buffer = nullptr;
        return false;
    };
    std::vector<Vertex> triangles;
    bool ok = true;
    if (kind == POLYGON || !contours.empty()) {
        // Under the odd rule a contour inside another cuts a hole, whichever way either of them
        // runs.
        triangles = tessellate_contours(shape_tessellator(true), vertices, contours, TESS_WINDING_ODD);
    } else if (kind == TRIANGLES) {
        triangles = vertices;
    } else {
        ok = false;
    }
    geometry_dirty = false;
    if (!ok || triangles.empty()) return fail();
    if (vertex_buffer == nullptr) vertex_buffer = new VertexBuffer();
    vertex_buffer->clear();
    vertex_buffer->set_shape(TRIANGLES, true);
    vertex_buffer->add_vertices(triangles);
    vertex_buffer->transparent = false;
    for (const Vertex& v : triangles) {
        // One vertex with alpha below 1 marks the whole buffer, and draw_own copies that flag to
        // the submitted shape.
        if (v.color[3] < 1) vertex_buffer->transparent = true;
    }
    return true;
}

void PShape::draw(PGraphics* graphics) {
    if (graphics != nullptr) draw(graphics, graphics->model_matrix);
}

// Parent matrix times own matrix, so a child's transform applies first and its ancestors' after.
// Hiding a group hides its whole subtree, and a group draws only its children, never vertices of
// its own.
void PShape::draw(PGraphics* graphics, const mat4& parent_matrix) {
    if (graphics == nullptr || !visible) return;
    mat4 m;
    mat4_multiply(m, parent_matrix, matrix);
    if (family == GROUP) {
        for (PShape* child : children) {
            if (child != nullptr) child->draw(graphics, m);
        }
        return;
    }
    draw_own(graphics, m);
}

// Colours, weight and the fill and stroke switches come from the shape when own_style is set,
// otherwise from the graphics at the moment of drawing.
void PShape::draw_own(PGraphics* graphics, const mat4& m) {
    if (vertices.empty()) return;
    const bool fill_on = own_style ? fill_enabled : graphics->fill_enabled;
    const color4 chosen_fill = own_style ? fill_color : graphics->fill_color;
    const bool stroke_on = own_style ? stroke_enabled : graphics->stroke_enabled;
    const color4 chosen_stroke = own_style ? stroke_color : graphics->stroke_color;
    const float weight = own_style ? stroke_weight : graphics->stroke_weight;
    // Per-vertex colours count only when there is exactly one for each vertex; otherwise the
    // single stroke colour is used throughout.
    const bool per_vertex_strokes = own_style && vertex_stroke_colors.size() == vertices.size();
    const bool tinting = own_style && tint_enabled && texture != nullptr;
    const bool fill_kind = !line_kind(kind);

    if (fill_on && fill_kind) {
        // A buffer has its colours baked in, so it serves only shapes with their own style: the
        // graphics' fill can differ at each draw. update_vertex_buffer stands last because it may
        // tessellate.
        if (use_buffer && own_style && graphics->supports_vertex_buffers() && update_vertex_buffer()) {
            UShape s;
            s.mode = POLYGON;
            s.filled = true;
            s.model_matrix = m;
            s.vertex_buffer = vertex_buffer;
            s.transparent = vertex_buffer->transparent;
            s.texture_id = 0;
            graphics->submit_shape(std::move(s));
        } else {
            // Works on a copy, as the fill and tint colours must not build up in the retained
            // vertices from one draw to the next.
            std::vector<Vertex> fill_vertices = vertices;
            for (size_t i = 0; i < fill_vertices.size(); ++i) {
                float* c = fill_vertices[i].color;
                if (!own_style) std::copy(chosen_fill.begin(), chosen_fill.end(), c);
                if (tinting) {
                    const color4& t = vertex_tint_colors.size() == vertices.size() ? vertex_tint_colors[i] : tint_color;
                    for (int k = 0; k < 4; ++k) c[k] *= t[k];
                }
            }
            UShape s;
            s.filled = true;
            s.model_matrix = m;
            s.transparent = chosen_fill[3] < 1 || (tinting && tint_color[3] < 1);
            s.texture_id = own_style && texture != nullptr ? graphics->texture_update_and_bind(texture) : 0;
            if (kind == POLYGON || !contours.empty()) {
                // Tessellates after colouring, so vertices made at crossings blend the final
                // colours.
                s.vertices = tessellate_contours(shape_tessellator(false), fill_vertices, contours, TESS_WINDING_ODD);
                s.mode = TRIANGLES;
                s.closed = false;
                if (!s.vertices.empty()) graphics->submit_shape(std::move(s));
            } else {
                s.mode = kind;
                s.closed = closed;
                s.vertices = std::move(fill_vertices);
                graphics->submit_shape(std::move(s));
            }
        }
    }

    if (!stroke_on) return;
    std::vector<std::pair<int, int>> ranges = contours;
    std::vector<bool> flags = contour_flags;
    if (ranges.empty()) {
        // Without contours the whole vertex list is a single strip that follows the shape's own
        // closed flag.
        ranges.emplace_back(0, static_cast<int>(vertices.size()));
        flags.assign(1, closed);
    }
    // Each contour is submitted as a stroke of its own, so no line joins the end of one to the
    // start of the next. A contour without a flag stays open.
    for (size_t r = 0; r < ranges.size(); ++r) {
        UShape s;
        s.mode = kind;
        s.filled = false;
        s.closed = r < flags.size() && flags[r];
        s.stroke_weight = weight;
        s.stroke_join = stroke_join;
        s.stroke_cap = stroke_cap;
        s.model_matrix = m;
        s.transparent = chosen_stroke[3] < 1;
        s.texture_id = 0;
        const auto [start, count] = ranges[r];
        for (int i = start; i < start + count; ++i) {
            Vertex v = vertices[static_cast<size_t>(i)];
            const color4& c = per_vertex_strokes ? vertex_stroke_colors[static_cast<size_t>(i)] : chosen_stroke;
            std::copy(c.begin(), c.end(), v.color);
            s.vertices.push_back(v);
        }
        graphics->submit_shape(std::move(s));
    }
}

}  // namespace ostrel
