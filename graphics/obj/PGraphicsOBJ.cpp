/*
 * Collects drawn shapes as world-space triangles and segments, and has them written to a file when
 * drawing ends. beginDraw empties the two lists; shapes submitted to the shape renderer wait there
 * until its flush hands them back through the emit hooks, which apply the model matrix and fill
 * the lists. The hooks ignore shapes unless drawing is set, so it must stay set until the last
 * flush is done.
 */
#include "graphics/obj/PGraphicsOBJ.h"

#include <cmath>
#include <utility>

#include "graphics/obj/UShapeRendererOBJ.h"
#include "graphics/obj/obj_file_writer.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// Only x, y and z are computed, with no division by w; p[3] scales the translation in m[12] to
// m[14].
void transform_position(const mat4& m, const float* p, float* out) {
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
}

// The inverse transpose of the upper-left 3x3 part, so normals stay perpendicular to surfaces
// under non-uniform scales. A singular part leaves normals as they are.
std::array<float, 9> normal_matrix(const mat4& m) {
    // Named by rows: mat4 is column-major, so a, b, c come from indices 0, 4, 8. A scale of 2
    // along x gives det = 2 and a result with the diagonal 0.5, 1, 1.
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0f || !std::isfinite(det)) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float s = 1.0f / det;
    // Rows of the inverse transpose: the cofactors divided by the determinant.
    return {(e * i - f * h) * s,  -(d * i - f * g) * s, (d * h - e * g) * s,  -(b * i - c * h) * s, (a * i - c * g) * s,
            -(a * h - b * g) * s, (b * f - c * e) * s,  -(a * f - c * d) * s, (a * e - b * d) * s};
}

// Flat shapes drawn without normals face the viewer of the 2D plane, +z before the model matrix;
// a zero normal would show black in every lit viewer.
void transform_normal(const std::array<float, 9>& n, const float* normal, float* out) {
    const float length_squared = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
    const float facing[3] = {0.0f, 0.0f, 1.0f};
    const float* v = length_squared > 0.0f ? normal : facing;
    float t[3];
    for (int r = 0; r < 3; ++r) t[r] = n[3 * r] * v[0] + n[3 * r + 1] * v[1] + n[3 * r + 2] * v[2];
    const float length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    // If the transformed vector has no length, the untransformed one is used, which avoids a
    // division by zero.
    for (int r = 0; r < 3; ++r) out[r] = length > 0.0f ? t[r] / length : v[r];
}

void copy_color(const Vertex& v, float* out) {
    for (int k = 0; k < 4; ++k) out[k] = v.color[k];
}

// A captured line holds one colour, so the caller names the vertex that gives it.
CapturedLine segment(const mat4& m, const Vertex& from, const Vertex& to, const Vertex& colored) {
    CapturedLine line{};
    transform_position(m, from.position, line.positions[0]);
    transform_position(m, to.position, line.positions[1]);
    copy_color(colored, line.color);
    return line;
}

}  // namespace

PGraphicsOBJ::PGraphicsOBJ(std::string name) : filename(std::move(name)) {
    obj_shape_renderer = std::make_unique<UShapeRendererOBJ>(this);
    shape_renderer = obj_shape_renderer.get();
    shape_render_mode = SHAPE_RENDER_MODE_IMMEDIATE;
    stroke_render_mode = STROKE_RENDER_MODE_TUBE_3D;
}

PGraphicsOBJ::~PGraphicsOBJ() {
    // A context destroyed in mid-drawing still writes its file, and does so here while the lists
    // and the renderer exist.
    if (drawing) finish_capture();
    // obj_shape_renderer owns the renderer and destroys it before the base class goes, so the
    // borrowed pointer is cleared first.
    shape_renderer = nullptr;
}

void PGraphicsOBJ::init(uint32_t*, int w, int h, bool) {
    width = static_cast<float>(w);
    height = static_cast<float>(h);
}

void PGraphicsOBJ::beginDraw() {
    if (drawing) {
        warning("PGraphicsOBJ::beginDraw() called while already drawing");
        return;
    }
    triangles.clear();
    lines.clear();
    drawing = true;
    PGraphics::beginDraw();
}

void PGraphicsOBJ::endDraw() {
    if (!drawing) {
        warning("PGraphicsOBJ::endDraw() called without beginDraw()");
        return;
    }
    finish_capture();
}

void PGraphicsOBJ::finish_capture() {
    // Shapes still queued must reach the lists before the file is written.
    flush();
    write_obj_file(*this);
    drawing = false;
    PGraphics::endDraw();
}

void PGraphicsOBJ::emit_shape_fill_triangles(const UShape& shape) {
    if (!drawing || shape.vertices.size() < 3) return;
    const std::array<float, 9> n = normal_matrix(shape.model_matrix);
    // Rounds down to whole triangles: of 8 vertices, 6 are used and the last 2 dropped.
    const size_t count = shape.vertices.size() / 3 * 3;
    for (size_t t = 0; t < count; t += 3) {
        CapturedTriangle triangle{};
        for (int corner = 0; corner < 3; ++corner) {
            const Vertex& v = shape.vertices[t + static_cast<size_t>(corner)];
            transform_position(shape.model_matrix, v.position, triangle.positions[corner]);
            transform_normal(n, v.normal, triangle.normals[corner]);
            copy_color(v, triangle.colors[corner]);
        }
        triangles.push_back(triangle);
    }
}

void PGraphicsOBJ::emit_shape_stroke_line_strip(const UShape& shape) {
    const size_t n = shape.vertices.size();
    if (!drawing || n < 2) return;
    for (size_t i = 0; i + 1 < n; ++i) {
        lines.push_back(segment(shape.model_matrix, shape.vertices[i], shape.vertices[i + 1], shape.vertices[i]));
    }
    // Closing needs three points, since with two it would repeat the only segment backwards. A
    // closed strip of 4 points gives 4 segments, an open one 3.
    if (n >= 3 && shape.closed) {
        lines.push_back(segment(shape.model_matrix, shape.vertices[n - 1], shape.vertices[0], shape.vertices[n - 1]));
    }
}

void PGraphicsOBJ::emit_shape_stroke_points(const UShape& shape) {
    if (!drawing) return;
    // A point becomes a segment whose two ends coincide.
    for (const Vertex& v : shape.vertices) lines.push_back(segment(shape.model_matrix, v, v, v));
}

}  // namespace ostrel
