/*
 * Turns a point shape into one of three drawable forms: plain quads, corner vertices that carry
 * their offset in the normal, or single vertices that carry their size. Each conversion rewrites
 * the shape's vertices and then moves it onto the output list, so the caller must not read the
 * shape afterwards. When geometry shaders are missing, the third form is handed to the second.
 */
#include "graphics/opengl/point_conversions.h"

#include <utility>

#include "graphics/opengl/ShapeProcessor.h"

namespace ostrel {

namespace {

bool warned_geometry_fallback = false;

Vertex corner(const Vertex& p, float x, float y, float z, float u, float v) {
    Vertex c = p;
    c.position[0] = x;
    c.position[1] = y;
    c.position[2] = z;
    c.position[3] = 1;
    c.tex_coord[0] = u;
    c.tex_coord[1] = v;
    c.tex_coord[2] = 0;
    return c;
}

}  // namespace

// Index values count from the start of the returned vector, not from anything already in indices,
// so a caller that appends to a filled list must offset them itself.
std::vector<Vertex> build_point_quads(const std::vector<Vertex>& points, float point_size,
                                      std::vector<uint32_t>* indices) {
    const float h = point_size * 0.5f;
    std::vector<Vertex> out;
    out.reserve(points.size() * (indices != nullptr ? 4 : 6));
    if (indices != nullptr) indices->reserve(indices->size() + points.size() * 6);
    for (const Vertex& p : points) {
        Vertex base = p;
        for (float& n : base.normal) n = 0;
        base.transform_id &= 0xFFFF0000u;  // transform id 0, user data kept
        const float x = p.position[0];
        const float y = p.position[1];
        const float z = p.position[2];
        // A point at (10, 20) of size 4 has h = 2 and corners (8, 18), (12, 18), (12, 22) and (8,
        // 22).
        const Vertex q1 = corner(base, x - h, y - h, z, 0, 0);
        const Vertex q2 = corner(base, x + h, y - h, z, 1, 0);
        const Vertex q3 = corner(base, x + h, y + h, z, 1, 1);
        const Vertex q4 = corner(base, x - h, y + h, z, 0, 1);
        if (indices == nullptr) {
            out.insert(out.end(), {q1, q2, q3, q3, q4, q1});
            continue;
        }
        // Taken before the corners are added: the second point gets first = 4 and the indices 4,
        // 5, 6, 6, 7, 4.
        const uint32_t first = static_cast<uint32_t>(out.size());
        out.insert(out.end(), {q1, q2, q3, q4});
        indices->insert(indices->end(), {first, first + 1, first + 2, first + 2, first + 3, first});
    }
    return out;
}

void convert_point_shape_to_triangles(std::vector<UShape>& out, UShape& shape, bool indexed) {
    // Old indices refer to the point vertices that are about to be replaced.
    shape.indices.clear();
    shape.vertices = build_point_quads(shape.vertices, shape.point_size, indexed ? &shape.indices : nullptr);
    shape.filled = true;
    shape.mode = TRIANGLES;
    // A textured point is always drawn as transparent.
    shape.transparent = shape.transparent || shape.texture_id != 0;
    out.push_back(std::move(shape));
}

void convert_point_shape_for_point_shader(std::vector<UShape>& out, UShape& shape) {
    const float h = shape.point_size * 0.5f;
    // A reference, so the shape's matrix may be reset only after the loop has used it.
    const mat4& m = shape.model_matrix;
    std::vector<Vertex> quads;
    quads.reserve(shape.vertices.size() * 6);
    for (const Vertex& p : shape.vertices) {
        const float x = p.position[0];
        const float y = p.position[1];
        const float z = p.position[2];
        Vertex base = p;
        // Column-major product: elements 12 to 14 are the translation.
        base.position[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
        base.position[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
        base.position[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
        base.position[3] = 1;
        auto at = [&](float dx, float dy, float u, float v) {
            // The four corners share the point's transformed position. Only the normal tells them
            // apart, holding the offset still to be applied, for example (-2, 2) for size 4.
            Vertex c = base;
            c.normal[0] = dx;
            c.normal[1] = dy;
            c.normal[2] = 0;
            c.normal[3] = 0;
            c.tex_coord[0] = u;
            c.tex_coord[1] = v;
            c.tex_coord[2] = 0;
            return c;
        };
        const Vertex q1 = at(-h, -h, 0, 0);
        const Vertex q2 = at(h, -h, 1, 0);
        const Vertex q3 = at(-h, h, 0, 1);
        const Vertex q4 = at(h, h, 1, 1);
        quads.insert(quads.end(), {q1, q2, q3, q3, q2, q4});
    }
    shape.vertices = std::move(quads);
    shape.draw_kind = TRIANGLES;
    shape.shader_conversion = 2;
    shape.model_matrix = MAT4_IDENTITY;  // the positions already carry it
    out.push_back(std::move(shape));
}

void convert_point_shape_for_geometry_shader(ShapeProcessor& processor, std::vector<UShape>& out, UShape& shape) {
    if (!processor.supports_geometry_shader) {
        warn_once(warned_geometry_fallback, "convert_point_shape_for_geometry_shader",
                  "POINT_RENDER_MODE_GEOMETRY_SHADER unavailable in this renderer, falling back to "
                  "POINT_RENDER_MODE_POINT_SHADER");
        convert_point_shape_for_point_shader(out, shape);
        return;
    }
    for (Vertex& v : shape.vertices) {
        v.normal[0] = 0;
        v.normal[1] = 0;
        v.normal[2] = 0;
        // Full size here, not the half used for corner offsets. The position stays untransformed,
        // so the model matrix is kept.
        v.normal[3] = shape.point_size;
    }
    shape.draw_kind = POINTS;
    shape.shader_conversion = 5;
    out.push_back(std::move(shape));
}

}  // namespace ostrel
