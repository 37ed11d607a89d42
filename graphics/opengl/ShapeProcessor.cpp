/*
 * Sorts the shapes of a flush by kind and turns each into something the renderer can draw. Both
 * entry points set indexing_flush and then run process_each, which passes instanced shapes through
 * and hands the others to the fill, point or stroke path. The context in graphics supplies the
 * render modes and the capture callbacks. Shapes are changed in place and often moved out, so the
 * input list should not be read afterwards.
 */
#include "graphics/opengl/ShapeProcessor.h"

#include <limits>
#include <utility>

#include "graphics/PGraphics.h"
#include "graphics/opengl/point_conversions.h"
#include "graphics/opengl/stroke_conversions.h"
#include "graphics/primitive_conversions.h"
#include "graphics/tessellation.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// One flag for each condition, shared by all processors in the process: a second renderer that
// meets the same condition stays silent.
bool warned_native_texture = false;
bool warned_point_shader = false;
bool warned_point_geometry = false;
bool warned_barycentric = false;
bool warned_native_points = false;
bool warned_not_triangles = false;

}  // namespace

void warn_once(bool& given, const char* operation, const char* text) {
    if (given) return;
    given = true;
    warning("'", operation, "' :: ", text);
}

// Takes one of three ways: pass on finished triangles, index a plain fan, or convert. Each of them
// ends by moving the shape into the list.
void ShapeProcessor::process_fill_shape(std::vector<UShape>& triangles, UShape& shape, bool submission_order) {
    if (shape.mode == TRIANGLES && (shape.fan_indexed || !shape.indices.empty() || shape.kept)) {
        // Triangles converted already (kept from an earlier flush): their vertices are corners.
        triangles.push_back(std::move(shape));
        return;
    }
    // The shortcut needs at least one whole triangle and no fill callback, because the callback is
    // served only after the full conversion below. A fan of 5 points gives (0, 1, 2), (0, 2, 3)
    // and (0, 3, 4): 5 vertices instead of 9.
    if (indexing_flush && shape.mode == TRIANGLE_FAN && shape.draw_kind == SHAPE_KIND_AS_MODE &&
        shape.vertices.size() >= 3 && shape.shader == nullptr && shape.vertex_buffer == nullptr &&
        !(shape.transparent && shape.closed_mesh) && graphics->fill_triangles_callback == nullptr) {
        // A fan's triangles share its points: (0, i, i + 1) as the fan's conversion orders them,
        // written straight into the uploaded indices.
        shape.indices.clear();
        // From here the mode says TRIANGLES while the vertices are still the fan's points. This
        // flag tells the two apart, and it makes the first test above pass the shape on
        // unconverted if it comes through again.
        shape.fan_indexed = true;
        shape.mode = TRIANGLES;
        triangles.push_back(std::move(shape));
        return;
    }
    convert_fill_shape_to_triangles(shape, graphics->polygon_triangulation_mode);
    // Sorted mode forces the mode whatever the conversion left. Submission order keeps the mode as
    // it is and only warns, and a shape with its own vertex buffer is exempt from the warning.
    if (!submission_order) {
        shape.mode = TRIANGLES;
    } else if (shape.vertex_buffer == nullptr && shape.mode != TRIANGLES) {
        warn_once(warned_not_triangles, "process_shapes_submission_order",
                  "shape mode should be of type TRIANGLES. this should never happen ...");
    }
    // The capture has to come before the move, which gives the shape's contents away.
    if (graphics->fill_triangles_callback != nullptr) graphics->emit_shape_fill_triangles(shape);
    triangles.push_back(std::move(shape));
}

void ShapeProcessor::process_shapes(std::vector<UShape>& shapes, std::vector<UShape>& point_shapes,
                                    std::vector<UShape>& line_shapes, std::vector<UShape>& triangle_shapes) {
    // Without a context there are no render modes to read, so the shapes stay where they are and
    // the lists get nothing.
    if (shapes.empty() || graphics == nullptr) return;
    // The flag outlives a flush, so each entry point sets it. Left alone, it would carry the
    // setting of an earlier flush in submission order into this one.
    indexing_flush = false;
    process_each(shapes, point_shapes, line_shapes, triangle_shapes, false);
}

void ShapeProcessor::process_shapes_submission_order(std::vector<UShape>& shapes, std::vector<UShape>& out) {
    if (shapes.empty() || graphics == nullptr) return;
    indexing_flush = index_shared_corners;
    // Must come before the conversions, which may store new outlines. An empty flush returns
    // above, so the outlines of the flush before it stay in the store.
    outlines.clear();
    // One list stands in for all three. Every path appends at its end, so a fill followed by a
    // stroke comes out in that order whichever kind each is.
    process_each(shapes, out, out, out, true);
}

void ShapeProcessor::process_each(std::vector<UShape>& shapes, std::vector<UShape>& points, std::vector<UShape>& lines,
                                  std::vector<UShape>& triangles, bool submission_order) {
    // The order of the tests decides: an instanced shape skips conversion even when it is filled,
    // and a filled shape takes the fill path even when its mode is POINTS.
    for (UShape& shape : shapes) {
        if (shape.instance_kind != 0) {
            triangles.push_back(std::move(shape));
        } else if (shape.filled) {
            process_fill_shape(triangles, shape, submission_order);
        } else if (shape.mode == POINTS) {
            process_point_shape(triangles, points, shape);
        } else {
            process_stroke_shape(triangles, lines, shape);
        }
    }
}

// The render mode picks the list as well as the conversion: triangulated points join the
// triangles, the other modes append to the points. A missing program falls back to triangulation,
// with one warning.
void ShapeProcessor::process_point_shape(std::vector<UShape>& triangles, std::vector<UShape>& points, UShape& shape) {
    if (graphics == nullptr) return;
    switch (graphics->point_render_mode) {
        case POINT_RENDER_MODE_NATIVE:
            if (shape.texture_id != 0) {
                shape.texture_id = 0;
                warn_once(warned_native_texture, "process_point_shape",
                          "removing texture for points in native point render mode");
            }
            points.push_back(std::move(shape));
            break;
        case POINT_RENDER_MODE_TRIANGULATE:
            convert_point_shape_to_triangles(triangles, shape, indexing_flush);
            break;
        case POINT_RENDER_MODE_POINT_SHADER:
            if (supports_point_shader) {
                convert_point_shape_for_point_shader(points, shape);
            } else {
                warn_once(warned_point_shader, "process_point_shape",
                          "POINT_RENDER_MODE_POINT_SHADER unavailable in this renderer, falling back to "
                          "POINT_RENDER_MODE_TRIANGULATE");
                convert_point_shape_to_triangles(triangles, shape, indexing_flush);
            }
            break;
        case POINT_RENDER_MODE_GEOMETRY_SHADER:
            // Either program is enough to enter this conversion, so triangulation takes over only
            // when both are absent.
            if (supports_geometry_shader || supports_point_shader) {
                convert_point_shape_for_geometry_shader(*this, points, shape);
            } else {
                warn_once(warned_point_geometry, "process_point_shape",
                          "POINT_RENDER_MODE_GEOMETRY_SHADER unavailable in this renderer, falling back to "
                          "POINT_RENDER_MODE_TRIANGULATE");
                convert_point_shape_to_triangles(triangles, shape, indexing_flush);
            }
            break;
        default:
            break;  // an unknown point mode draws nothing
    }
}

void ShapeProcessor::process_stroke_shape(std::vector<UShape>& triangles, std::vector<UShape>& lines, UShape& shape) {
    if (graphics == nullptr) return;
    const int mode = graphics->stroke_render_mode;
    // Runs before the conversions because they may rewrite the shape or move it out, and the
    // capture needs the original path.
    emit_stroke_capture(shape, mode);
    switch (mode) {
        case STROKE_RENDER_MODE_TUBE_3D:
            convert_stroke_shape_to_triangles_3D_tube(triangles, shape);
            break;
        case STROKE_RENDER_MODE_NATIVE:
            process_stroke_shape_for_native(lines, shape);
            break;
        case STROKE_RENDER_MODE_LINE_SHADER:
            convert_stroke_shape_for_line_shader(lines, shape);
            break;
        case STROKE_RENDER_MODE_BARYCENTRIC_SHADER:
            if (supports_barycentric_shader) {
                convert_stroke_shape_for_barycentric_shader(lines, shape);
            } else {
                warn_once(warned_barycentric, "process_stroke_shape",
                          "STROKE_RENDER_MODE_BARYCENTRIC_SHADER unavailable in this renderer, falling back to "
                          "STROKE_RENDER_MODE_LINE_SHADER");
                convert_stroke_shape_for_line_shader(lines, shape);
            }
            break;
        case STROKE_RENDER_MODE_GEOMETRY_SHADER:
            convert_stroke_shape_for_geometry_shader(*this, lines, shape);
            break;
        // The 2D triangulating mode has no case of its own and lands here together with unknown
        // values. An unknown stroke mode is thus still drawn, unlike an unknown point mode.
        default:
            convert_stroke_shape_to_triangles_2D(*this, triangles, shape, indexing_flush);
            break;
    }
}

void ShapeProcessor::process_stroke_shape_for_native(std::vector<UShape>& lines, UShape& shape) {
    // The range tests rely on the numeric order of the shape modes: TRIANGLES to QUAD_STRIP must
    // stay one run, and so must LINES to LINE_LOOP.
    if (shape.mode >= TRIANGLES && shape.mode <= QUAD_STRIP) {
        convert_shape_vertices_to_primitives(shape);
    } else if (shape.mode == POINTS) {
        // Only a warning: the shape is still appended below with its mode unchanged.
        warn_once(warned_native_points, "process_stroke_shape_for_native",
                  "POINTS should not to be handled here ... this should never happen.");
    } else if (shape.mode < LINES || shape.mode > LINE_LOOP) {
        // Other modes are drawn as one connected path. A closed shape becomes a LINE_LOOP, in
        // which GL itself joins the last point to the first.
        shape.mode = shape.closed ? LINE_LOOP : LINE_STRIP;
    }
    lines.push_back(std::move(shape));
}

// Serves two callbacks. The line strip callback gets the shape as it is, for modes numbered from
// NATIVE to GEOMETRY_SHADER; the triangle callback gets converted strokes, for the two
// triangulating modes only.
void ShapeProcessor::emit_stroke_capture(const UShape& shape, int stroke_render_mode) {
    if (graphics == nullptr) return;
    if (stroke_render_mode >= STROKE_RENDER_MODE_NATIVE && stroke_render_mode <= STROKE_RENDER_MODE_GEOMETRY_SHADER &&
        graphics->stroke_line_strip_callback != nullptr) {
        graphics->emit_shape_stroke_line_strip(shape);
    }
    if (graphics->fill_triangles_callback == nullptr) return;
    if (stroke_render_mode != STROKE_RENDER_MODE_TRIANGULATE_2D && stroke_render_mode != STROKE_RENDER_MODE_TUBE_3D)
        return;
    // The conversion works on a copy since the caller has yet to draw the shape. While a triangle
    // callback is set, such a stroke is therefore converted twice, once for capture and once for
    // drawing.
    UShape copy = shape;
    std::vector<UShape> captured;
    if (stroke_render_mode == STROKE_RENDER_MODE_TRIANGULATE_2D) {
        convert_stroke_shape_to_triangles_2D(*this, captured, copy);
    } else {
        convert_stroke_shape_to_triangles_3D_tube(captured, copy);
    }
    for (const UShape& s : captured) graphics->emit_shape_fill_triangles(s);
}

// The two modes differ when vertices are unevenly spread: for x values 0, 0 and 9, mode 1 gives
// 4.5 and mode 2 gives 3. The early return for an empty list also keeps mode 2 from dividing by
// zero.
std::array<float, 3> ShapeProcessor::vertex_center(const std::vector<Vertex>& vertices, int32_t center_mode) {
    if (vertices.empty()) return {0, 0, 0};
    if (center_mode == 1) {
        constexpr float big = std::numeric_limits<float>::max();
        std::array<float, 3> low{big, big, big};
        std::array<float, 3> high{-big, -big, -big};
        for (const Vertex& v : vertices) {
            for (int a = 0; a < 3; ++a) {
                // Two separate tests, not an else: the first vertex has to replace both starting
                // bounds.
                if (v.position[a] < low[a]) low[a] = v.position[a];
                if (v.position[a] > high[a]) high[a] = v.position[a];
            }
        }
        return {(low[0] + high[0]) * 0.5f, (low[1] + high[1]) * 0.5f, (low[2] + high[2]) * 0.5f};
    }
    if (center_mode == 2) {
        std::array<float, 3> sum{0, 0, 0};
        for (const Vertex& v : vertices) {
            for (int a = 0; a < 3; ++a) sum[a] += v.position[a];
        }
        const float n = static_cast<float>(vertices.size());
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }
    return {0, 0, 0};
}

}  // namespace ostrel
