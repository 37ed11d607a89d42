// Shape recording and submission: vertices become a fill and a stroke UShape for the renderer.

#include <atomic>
#include <utility>

#include "graphics/PGraphics.h"
#include "graphics/VertexBuffer.h"
#include "runtime/logging.h"

namespace ostrel {

// Records vertices into a fill list and a stroke list and hands each to the renderer as a UShape.
// The vertex calls copy the current colour into every vertex as it is recorded, while the matrix,
// texture, shader and lights are read when the shape is submitted. endShape submits the fill
// before the stroke and resets the recording state. Submitting moves the storage away, so
// beginShape refills empty lists from a bounded pool of spare ones. Instances and vertex buffers
// skip the recording and enter at submit_shape.
void PGraphics::beginShape(int kind) {
    fill_vertices.clear();
    stroke_vertices.clear();
    // The lists moved out with the last shape: take back ones the renderer has drawn.
    for (std::vector<Vertex>* list : {&stroke_vertices, &fill_vertices}) {
        if (list->capacity() == 0) *list = take_spare_vertices();
    }
    curve_vertices.clear();
    has_transparent_vertex = false;
    shape_kind = kind;
    last_vertex = {0, 0, 0};
}

void PGraphics::vertex(float x, float y, float z) {
    // bezierVertex starts its curve at last_vertex. Its own points come through this form, so a
    // following bezierVertex continues from the end of the one before.
    last_vertex = {x, y, z};
    vertex(x, y, z, 0, 0);
}

void PGraphics::vertex(float x, float y, float z, float u, float v) {
    Vertex vx{};
    vx.position[0] = x;
    vx.position[1] = y;
    vx.position[2] = z;
    vx.position[3] = 1;
    for (int i = 0; i < 4; ++i) vx.normal[i] = current_normal[i];
    vx.tex_coord[0] = u;
    vx.tex_coord[1] = v;
    vx.tex_coord[2] = 0;
    vx.transform_id = 0;
    record_vertex(vx);
}

void PGraphics::vertex(float x, float y, float u, float v) { vertex(x, y, 0, u, v); }

// Keeps the caller's normal and texture coordinates, which sphere() needs for its mesh, but
// replaces the colour with the current one while recording.
void PGraphics::vertex(const Vertex& v) {
    Vertex vx = v;
    vx.position[3] = 1;
    vx.transform_id = 0;
    record_vertex(vx);
}

// The flag is shared by both lists and stays set until the next beginShape or endShape. It catches
// colour changes within a shape: a vertex recorded at alpha 0.5 keeps the shape transparent even
// if the colour is opaque again by endShape.
void PGraphics::paint_recorded(Vertex& v, const color4& color) {
    for (int i = 0; i < 4; ++i) v.color[i] = color[i];
    if (color[3] < 1) has_transparent_vertex = true;
}

void PGraphics::record_vertex(const Vertex& v) {
    if (stroke_enabled) paint_recorded(stroke_vertices.emplace_back(v), stroke_color);
    if (records_fill()) paint_recorded(fill_vertices.emplace_back(v), fill_color);
}

// Returns how many lists were extended; only that many entries of first are set, with the stroke
// before the fill. The pointers are valid until the list they point into grows again or is moved
// out by submission.
int PGraphics::append_recorded(size_t count, Vertex* first[2]) {
    // What vertex(0, 0, 0, 0, 0) records, count times into each list it goes to, so that a
    // caller writes positions in one loop instead of a copy and a check per point.
    int lists = 0;
    const auto append = [&](std::vector<Vertex>& list, const color4& color) {
        Vertex v{};
        v.position[3] = 1;
        for (int i = 0; i < 4; ++i) v.normal[i] = current_normal[i];
        paint_recorded(v, color);
        const size_t start = list.size();
        list.resize(start + count, v);
        // The pointer is taken after resize, which may have moved the elements.
        first[lists++] = list.data() + start;
    };
    if (count == 0) return 0;
    if (stroke_enabled) append(stroke_vertices, stroke_color);
    if (records_fill()) append(fill_vertices, fill_color);
    return lists;
}

void PGraphics::bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4) {
    const int n = bezier_detail;
    if (n <= 0) return;
    // This must be a copy: vertex() overwrites last_vertex at each step, while the curve needs its
    // fixed start throughout.
    const std::array<float, 3> p1 = last_vertex;
    const float c1[3] = {x2, y2, z2};
    const float c2[3] = {x3, y3, z3};
    const float p4[3] = {x4, y4, z4};
    // Starts at 1 because t = 0 is the point already held in last_vertex. After beginShape with no
    // vertex recorded, that point is the origin.
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float mt = 1 - t;
        const float a = mt * mt * mt;
        const float b = 3 * mt * mt * t;
        const float c = 3 * mt * t * t;
        const float d = t * t * t;
        float p[3];
        for (int k = 0; k < 3; ++k) p[k] = a * p1[k] + b * c1[k] + c * c2[k] + d * p4[k];
        if (i == n) {
            // The curve ends exactly on its end point, whatever the rounding of the weights.
            p[0] = x4;
            p[1] = y4;
            p[2] = z4;
        }
        vertex(p[0], p[1], p[2]);
    }
}

void PGraphics::bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4) {
    bezierVertex(x2, y2, 0, x3, y3, 0, x4, y4, 0);
}

// Collects control points and, from the fourth one on, records the piece between the middle two of
// the latest four. Each further point adds one piece: six control points at a detail of 20 record
// 3 * 20 = 60 vertices. Fewer than four record nothing.
void PGraphics::curveVertex(float x, float y, float z) {
    curve_vertices.push_back({x, y, z});
    const int n = curve_detail;
    const size_t count = curve_vertices.size();
    if (count <= 3 || n <= 0) return;
    const auto p0 = curve_vertices[count - 4];
    const auto p1 = curve_vertices[count - 3];
    const auto p2 = curve_vertices[count - 2];
    const auto p3 = curve_vertices[count - 1];
    const float s = (1 - curve_tightness) / 2;
    float m1[3];
    float m2[3];
    for (int k = 0; k < 3; ++k) {
        // A tangent is the scaled difference of the neighbours on both sides, so adjoining pieces
        // share it at their common point and the curve has no kink there.
        m1[k] = s * (p2[k] - p0[k]);
        m2[k] = s * (p3[k] - p1[k]);
    }
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float t2 = t * t;
        const float t3 = t2 * t;
        const float h00 = 2 * t3 - 3 * t2 + 1;
        const float h10 = t3 - 2 * t2 + t;
        const float h01 = -2 * t3 + 3 * t2;
        const float h11 = t3 - t2;
        float p[3];
        for (int k = 0; k < 3; ++k) p[k] = h00 * p1[k] + h10 * m1[k] + h01 * p2[k] + h11 * m2[k];
        vertex(p[0], p[1], p[2]);
    }
}

void PGraphics::curveVertex(float x, float y) { curveVertex(x, y, 0); }

void PGraphics::endShape(bool close) {
    if (shape_renderer != nullptr) {
        submit_fill_shape(close, force_transparent);
        submit_stroke_shape(close, force_transparent);
        // Flushing waits until both shapes are in, so the fill and stroke of one shape are drawn
        // together.
        if (shape_render_mode == SHAPE_RENDER_MODE_IMMEDIATE) flush();
    }
    fill_vertices.clear();
    stroke_vertices.clear();
    curve_vertices.clear();
    shape_kind = POLYGON;
    has_transparent_vertex = false;
}

void PGraphics::keep_spare_vertices(std::vector<Vertex>&& list) {
    // Room for about the shapes and outlines of a flush (1 MB), in lists no larger than a
    // large shape's: the rest goes back to the allocator as before.
    constexpr size_t most_vertices = 16384;
    constexpr size_t largest_kept = 8192;
    // Capacity is counted rather than size, since it is the memory held that is limited. With
    // 12000 already kept, a list of 5000 would make 17000 and is turned away; it is then left
    // untouched with the caller.
    const size_t room = list.capacity();
    if (room == 0 || room > largest_kept || spare_vertex_room + room > most_vertices) return;
    list.clear();
    spare_vertex_room += room;
    spare_vertex_lists.push_back(std::move(list));
}

std::vector<Vertex> PGraphics::take_spare_vertices() {
    if (spare_vertex_lists.empty()) return {};
    std::vector<Vertex> list = std::move(spare_vertex_lists.back());
    spare_vertex_lists.pop_back();
    // Moving a vector keeps its buffer, so this capacity equals the room added when the list was
    // stored and the total stays exact.
    spare_vertex_room -= list.capacity();
    return list;
}

// Returns the index of a stored state that is byte for byte equal to the current one, or appends
// it. Shapes drawn under unchanged lights thus share one entry. The search runs from the newest
// entry back, and on an empty list the loop body is skipped.
int PGraphics::light_state_index_for_current() {
    for (size_t i = light_states.size(); i-- > 0;) {
        if (light_states[i].same_bytes(light_state)) return static_cast<int>(i);
    }
    light_states.push_back(light_state);
    return static_cast<int>(light_states.size() - 1);
}

UShape PGraphics::recorded_shape(std::vector<Vertex>& list, bool filled, bool close) {
    UShape s;
    s.mode = shape_kind;
    s.filled = filled;
    s.vertices = std::move(list);
    // A moved-from vector is only guaranteed to be valid, not empty, so it is cleared explicitly.
    list.clear();
    s.model_matrix = model_matrix;
    s.closed = close;
    s.texture_id = current_texture_id();
    s.shader = custom_shader;
    return s;
}

void PGraphics::submit_fill_shape(bool close, bool force) {
    if (shape_renderer == nullptr || fill_vertices.empty()) return;
    UShape s = recorded_shape(fill_vertices, true, close);
    s.closed_mesh = closed_mesh;
    s.lighting = lights_enabled;
    // Every textured fill counts as transparent: the framework has no setting that says otherwise.
    s.transparent = force || texture_image != nullptr || (fill_enabled && fill_color[3] < 1) || has_transparent_vertex;
    // Unlit shapes skip this, so they add no entry to light_states.
    if (s.lighting) s.light_state_index = light_state_index_for_current();
    shape_renderer->submit_shape(std::move(s));
}

void PGraphics::submit_stroke_shape(bool close, bool force) {
    if (shape_renderer == nullptr || stroke_vertices.empty()) return;
    UShape s = recorded_shape(stroke_vertices, false, close);
    s.point_size = point_size;
    // Copies the whole StrokeStyle part of this context into the shape in one assignment, so later
    // style changes do not affect a stroke already submitted.
    static_cast<StrokeStyle&>(s) = *this;
    s.transparent = force || stroke_render_mode == STROKE_RENDER_MODE_TRIANGULATE_2D ||
                    (stroke_enabled && stroke_color[3] < 1) || has_transparent_vertex;
    shape_renderer->submit_shape(std::move(s));
}

// Entry point for shapes that were not recorded, such as instances and vertex buffers. They never
// pass through endShape, so the flush for immediate mode is repeated here.
void PGraphics::submit_shape(UShape&& shape) {
    if (shape_renderer == nullptr) return;
    shape_renderer->submit_shape(std::move(shape));
    if (shape_render_mode == SHAPE_RENDER_MODE_IMMEDIATE) flush();
}

void PGraphics::shape(VertexBuffer* buffer) {
    if (buffer == nullptr || shape_renderer == nullptr) return;
    UShape s;
    s.mode = POLYGON;
    s.filled = true;
    s.model_matrix = model_matrix;
    s.transparent = buffer->transparent;
    s.texture_id = current_texture_id();
    s.lighting = lights_enabled;
    if (s.lighting) s.light_state_index = light_state_index_for_current();
    s.shader = custom_shader;
    // Only the pointer is stored, so the buffer must stay alive until the renderer has drawn the
    // shape. In other modes than immediate, that is after this call returns.
    s.vertex_buffer = buffer;
    submit_shape(std::move(s));
}

void PGraphics::emit_shape_fill_triangles(const UShape& s) {
    if (fill_triangles_callback != nullptr) fill_triangles_callback(s, this);
}

void PGraphics::emit_shape_stroke_line_strip(const UShape& s) {
    if (stroke_line_strip_callback != nullptr) stroke_line_strip_callback(s, this);
}

void PGraphics::emit_shape_stroke_points(const UShape&) {
    static std::atomic<bool> warned{false};
    // exchange returns the old value, so only the first call warns, even with several threads.
    if (!warned.exchange(true)) {
        warning("'emit_shape_stroke_points' :: emit_shape_stroke_points() is not implemented yet!");
    }
}

}  // namespace ostrel
