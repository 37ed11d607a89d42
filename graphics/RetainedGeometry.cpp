#include "graphics/RetainedGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "graphics/PGraphics.h"
#include "graphics/UShapeRenderer.h"

namespace ostrel {

namespace {

// Stands in for the renderer while a recording runs: it keeps the submitted shapes.
class ShapeCapture final : public UShapeRenderer {
  public:
    void flush(const mat4&, const mat4&) override {}
    void init(PGraphics*, const std::vector<PShader*>&) override {}
    void submit_shape(UShape&& shape) override { shapes.push_back(std::move(shape)); }
    void set_shader_program(PShader*, unsigned) override {}
    // Asked by the drawing calls that choose a form by it: they choose as for the real renderer.
    bool supports_instanced_shapes() override { return real != nullptr && real->supports_instanced_shapes(); }

    UShapeRenderer* real = nullptr;
    std::vector<UShape> shapes;
};

ShapeCapture& capture() {
    static ShapeCapture c;
    return c;
}

bool affine(const mat4& m) { return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f; }

// The clip w of a vertex of a shape: the distance from the eye that scales what it moves.
float clip_w(const mat4& view_projection, const UShape& shape, const Vertex& v) {
    const float* p = v.position;
    const mat4& m = shape.model_matrix;
    float world[3];
    for (int r = 0; r < 3; ++r) world[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return view_projection[3] * world[0] + view_projection[7] * world[1] + view_projection[11] * world[2] +
           view_projection[15];
}

// The perspective factor of each shape's move (see move_scales), or false where a shape's
// corners lie at different distances or the camera is tilted, so no one move fits them all.
bool find_move_scales(const PGraphics& g, float x, float y, const std::vector<UShape>& shapes,
                      std::vector<float>& scales) {
    mat4 vp;
    mat4_multiply(vp, g.projection_matrix, g.view_matrix);
    if (vp[3] != 0.0f || vp[7] != 0.0f) return false;
    const mat4& m = g.model_matrix;
    const float plane_w = vp[11] * (m[2] * x + m[6] * y + m[14]) + vp[15];
    if (!(plane_w > 0.0f)) return false;
    scales.clear();
    for (const UShape& shape : shapes) {
        if (shape.vertices.empty()) return false;
        const float w = clip_w(vp, shape, shape.vertices[0]);
        for (const Vertex& v : shape.vertices) {
            if (!(std::fabs(clip_w(vp, shape, v) - w) <= 1.0e-6f * std::fabs(w))) return false;
        }
        scales.push_back(w / plane_w);
    }
    return true;
}

// Whether every recorded point of a stroke projects onto the canvas (edges included). Fills
// are converted whole wherever they lie.
bool on_canvas(const PGraphics& g, const std::vector<UShape>& shapes) {
    mat4 view_projection;
    mat4_multiply(view_projection, g.projection_matrix, g.view_matrix);
    for (const UShape& shape : shapes) {
        if (shape.filled) continue;
        mat4 m;
        mat4_multiply(m, view_projection, shape.model_matrix);
        for (const Vertex& v : shape.vertices) {
            const float* p = v.position;
            float clip[4];
            for (int r = 0; r < 4; ++r) clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
            if (!(clip[3] > 0.0f)) return false;
            const float x = (clip[0] / clip[3] * 0.5f + 0.5f) * g.width;
            const float y = (0.5f - clip[1] / clip[3] * 0.5f) * g.height;
            if (!(x >= 0.0f && x <= g.width && y >= 0.0f && y <= g.height)) return false;
        }
    }
    return true;
}

}  // namespace

void RetainedGeometry::begin_recording(PGraphics* g) {
    ShapeCapture& c = capture();
    c.shapes.clear();
    c.real = g->shape_renderer;
    drawing_renderer = g->shape_renderer;
    g->shape_renderer = &c;
}

bool RetainedGeometry::end_recording(PGraphics* g, float x, float y) {
    ShapeCapture& c = capture();
    g->shape_renderer = drawing_renderer;
    const bool drawable = drawing_renderer != nullptr;
    drawing_renderer = nullptr;
    c.real = nullptr;
    clear();
    bool keeps = drawable && affine(g->model_matrix) && on_canvas(*g, c.shapes);
    for (const UShape& shape : c.shapes) {
        keeps = keeps && shape.instance_kind == 0 && shape.shader == nullptr && shape.vertex_buffer == nullptr &&
                !shape.lighting && affine(shape.model_matrix);
    }
    keeps = keeps && g->convert_for_retaining(c.shapes, triangles);
    for (const UShape& shape : triangles) keeps = keeps && shape.instance_kind == 0 && affine(shape.model_matrix);
    keeps = keeps && !triangles.empty() && find_move_scales(*g, x, y, triangles, move_scales);
    size_t recorded = 0;
    for (const UShape& shape : c.shapes) recorded += std::max<size_t>(shape.vertices.size(), 1);
    recorded_vertices = static_cast<uint32_t>(std::min<size_t>(recorded, UINT32_MAX));
    c.shapes.clear();
    if (!keeps) {
        clear();
        return false;
    }
    mat4 view_projection;
    mat4_multiply(view_projection, g->projection_matrix, g->view_matrix);
    for (UShape& shape : triangles) {
        KeptBounds shape_bounds;
        shape_bounds.runs = ViewportEdges::run_boxes(shape.vertices.data(), shape.vertices.size());
        shape_bounds.view_projection = view_projection;
        for (const ViewportEdges::Box& run : shape_bounds.runs) shape_bounds.whole.extend(run);
        edges.emplace_back().set_matrices(view_projection, shape.model_matrix);
        moves.push_back(shape.model_matrix == MAT4_IDENTITY     ? MOVE_IN_WORLD
                        : shape.model_matrix == g->model_matrix ? MOVE_IN_PLANE
                                                                : MOVE_BY_MATRIX);
        kept.push_back(
            std::make_shared<const KeptShape>(shape.vertices, std::move(shape.indices), std::move(shape_bounds)));
        shape.vertices = {};
        shape.indices = {};
    }
    model = g->model_matrix;
    view = g->view_matrix;
    projection = g->projection_matrix;
    width = g->width;
    height = g->height;
    density = g->get_pixel_density();
    render_mode = g->shape_render_mode;
    origin[0] = x;
    origin[1] = y;
    return true;
}

bool RetainedGeometry::fits(const PGraphics& g) const {
    // The same bits (a stricter test than equal values, which may only make again what would
    // come out the same).
    return mat4_same_bits(g.model_matrix, model) && mat4_same_bits(g.view_matrix, view) &&
           mat4_same_bits(g.projection_matrix, projection) && g.width == width && g.height == height &&
           g.get_pixel_density() == density && g.shape_render_mode == render_mode;
}

void RetainedGeometry::draw(PGraphics* g, float x, float y) const {
    // The move in the matrix's own space and in the world (its linear part applied).
    const float dx = x - origin[0];
    const float dy = y - origin[1];
    const float move[3] = {model[0] * dx + model[4] * dy, model[1] * dx + model[5] * dy, model[2] * dx + model[6] * dy};
    // The vertices move, not the matrix: shapes under the matrices the others are drawn with
    // (outlines in the world, fills under the context's) share their batches. Not so where the
    // matrix moves instead.
    const bool moved = dx != 0.0f || dy != 0.0f;
    const auto shift_of = [&](size_t i, float* shift) {
        shift[0] = shift[1] = shift[2] = 0.0f;
        if (!moved) {
            // Drawn where it was made: the very vertices and matrices converted then.
        } else if (moves[i] == MOVE_IN_WORLD) {
            for (int k = 0; k < 3; ++k) shift[k] = move[k] * move_scales[i];
        } else if (moves[i] == MOVE_IN_PLANE) {
            shift[0] = dx;
            shift[1] = dy;
        }
    };
    // How each shape lies to the viewport where the move takes it (not known where the matrix
    // moves instead); the last shape drawn carries what the recording weighs in the renderer's
    // early flush.
    thread_local std::vector<ViewportEdges::Reach> reaches;
    reaches.assign(triangles.size(), ViewportEdges::REACH_STRADDLES);
    size_t last_shown = triangles.size();
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (!moved || moves[i] != MOVE_BY_MATRIX) {
            float shift[3];
            shift_of(i, shift);
            reaches[i] = edges[i].classify(kept[i]->bounds.whole.moved(shift));
        }
        if (reaches[i] != ViewportEdges::REACH_BEYOND) last_shown = i;
    }
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (reaches[i] == ViewportEdges::REACH_BEYOND) continue;
        const UShape& made = triangles[i];
        UShape s;
        s.mode = made.mode;
        s.filled = made.filled;
        s.fan_indexed = made.fan_indexed;
        s.model_matrix = made.model_matrix;
        s.transparent = made.transparent;
        s.closed = made.closed;
        s.closed_mesh = made.closed_mesh;
        s.texture_id = made.texture_id;
        shift_of(i, s.kept_shift);
        if (moved && moves[i] == MOVE_BY_MATRIX) {
            for (int k = 0; k < 3; ++k) s.model_matrix[12 + k] += move[k] * move_scales[i];
        }
        // The renderer writes the kept vertices moved straight into its upload.
        s.kept = kept[i];
        s.kept_reach = reaches[i];
        if (i == last_shown) s.recorded_vertices = recorded_vertices;
        g->submit_shape(std::move(s));
    }
}

void RetainedGeometry::clear() {
    triangles.clear();
    kept.clear();
    edges.clear();
    move_scales.clear();
    moves.clear();
    recorded_vertices = 0;
}

size_t RetainedGeometry::vertex_count() const {
    // Sixteen 4-byte indices take the room of one vertex.
    size_t n = 0;
    for (size_t i = 0; i < triangles.size(); ++i) n += kept[i]->vertices.size() + kept[i]->indices.size() / 16;
    return n;
}

}  // namespace ostrel
