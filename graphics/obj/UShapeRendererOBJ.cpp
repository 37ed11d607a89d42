/*
 * Queues submitted shapes and, at each flush, turns them into the geometry the capture context
 * records. A filled shape is converted to triangles; an unfilled one with a positive stroke weight
 * is split into strips, which become outline triangles, tubes or line segments by the context's
 * stroke mode. The results go to the context's emit hooks, and the queue is then emptied so that
 * no shape is captured twice.
 */
#include "graphics/obj/UShapeRendererOBJ.h"

#include <algorithm>

#include "graphics/PGraphics.h"
#include "graphics/primitive_conversions.h"
#include "graphics/stroke_outline.h"
#include "graphics/tessellation.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// Shared by all renderers of the program, so the warning appears once however many shapes ask for
// such a mode.
bool warned_unsupported_mode = false;

// The model matrix is left at UShape's default, not copied from the stroked shape, because the
// vertices passed in are already in world coordinates.
UShape triangles_shape(std::vector<Vertex>&& vertices, bool transparent) {
    UShape shape;
    shape.mode = TRIANGLES;
    shape.filled = true;
    shape.transparent = transparent;
    shape.vertices = std::move(vertices);
    return shape;
}

// Compares x, y and z exactly and ignores w; a strip without vertices counts as degenerate too.
bool degenerate(const UShape& strip) {
    for (const Vertex& v : strip.vertices) {
        for (int k = 0; k < 3; ++k) {
            if (v.position[k] != strip.vertices[0].position[k]) return false;
        }
    }
    return true;
}

}  // namespace

void UShapeRendererOBJ::init(PGraphics* g, const std::vector<PShader*>&) { graphics = g; }

void UShapeRendererOBJ::flush(const mat4&, const mat4&) {
    if (graphics == nullptr) return;
    const int mode = graphics->stroke_render_mode;
    for (UShape& shape : queued_shapes) {
        if (shape.filled) {
            UShape fill = shape;
            convert_fill_shape_to_triangles(fill, graphics->polygon_triangulation_mode);
            graphics->emit_shape_fill_triangles(fill);
        } else if (shape.stroke_weight > 0.0f) {
            emit_stroke(shape, mode);
        }
    }
    queued_shapes.clear();
}

void UShapeRendererOBJ::emit_stroke(UShape& shape, int stroke_render_mode) {
    std::vector<UShape> strips;
    UShape source = shape;
    split_shape_into_primitives(source, strips);
    // A strip whose points all coincide has no length to stroke: it leaves nothing in the file.
    strips.erase(std::remove_if(strips.begin(), strips.end(), [](const UShape& strip) { return degenerate(strip); }),
                 strips.end());
    switch (stroke_render_mode) {
        case STROKE_RENDER_MODE_TRIANGULATE_2D: {
            // In world coordinates, where the fills are captured, not in the screen's.
            std::vector<Vertex> outline;
            for (const UShape& strip : strips) {
                stroke_outline_world(shape.model_matrix.data(), strip.vertices, strip, strip.closed, outline);
            }
            if (!outline.empty())
                graphics->emit_shape_fill_triangles(triangles_shape(std::move(outline), shape.transparent));
            break;
        }
        case STROKE_RENDER_MODE_TUBE_3D:
            for (const UShape& strip : strips) {
                std::vector<Vertex> polyline = strip.vertices;
                for (Vertex& v : polyline) {
                    // The old coordinates are saved first, because each row needs all four while
                    // the loop overwrites them.
                    const float p[4] = {v.position[0], v.position[1], v.position[2], v.position[3]};
                    for (int r = 0; r < 4; ++r) {
                        v.position[r] = shape.model_matrix[r] * p[0] + shape.model_matrix[4 + r] * p[1] +
                                        shape.model_matrix[8 + r] * p[2] + shape.model_matrix[12 + r] * p[3];
                    }
                }
                std::vector<Vertex> tube;
                // The radius is half the weight, in world units: the points are already
                // transformed, so a scale in the model matrix does not thicken the tube.
                stroke_to_tube_triangles(tube, polyline, strip.stroke_weight * 0.5f, strip.closed);
                graphics->emit_shape_fill_triangles(triangles_shape(std::move(tube), shape.transparent));
            }
            break;
        case STROKE_RENDER_MODE_NATIVE:
            // These strips are not transformed here, since the hook applies the model matrix. The
            // weight is lost, as a captured line has no width.
            for (const UShape& strip : strips) graphics->emit_shape_stroke_line_strip(strip);
            break;
        default:
            if (!warned_unsupported_mode) {
                warned_unsupported_mode = true;
                warning("'", "emit_stroke", "' :: ",
                        "UShapeRendererOBJ: unsupported stroke render mode :: use NATIVE, TRIANGULATE_2D, or TUBE_3D");
            }
            break;
    }
}

}  // namespace ostrel
