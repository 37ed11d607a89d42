#pragma once
// Turns the shapes of one flush into forms the OpenGL renderer can draw: fills into triangles,
// points and strokes by the context's point and stroke render modes, with fall-backs when a
// mode's program is not available.

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/UShape.h"
#include "graphics/mat4.h"
#include "graphics/stroke_outline.h"

namespace ostrel {

class PGraphics;

// Conditions that cannot change while the program runs are reported once per process: `given`
// records that this one was.
void warn_once(bool& given, const char* operation, const char* text);

class ShapeProcessor {
  public:
    // Sorted mode: every shape goes to one of three lists (appended to).
    void process_shapes(std::vector<UShape>& shapes, std::vector<UShape>& point_shapes,
                        std::vector<UShape>& line_shapes, std::vector<UShape>& triangle_shapes);
    // Submission order: every shape goes to the one list, in order.
    void process_shapes_submission_order(std::vector<UShape>& shapes, std::vector<UShape>& out);

    void process_point_shape(std::vector<UShape>& triangles, std::vector<UShape>& points, UShape& shape);
    void process_stroke_shape(std::vector<UShape>& triangles, std::vector<UShape>& lines, UShape& shape);
    void process_stroke_shape_for_native(std::vector<UShape>& lines, UShape& shape);
    void emit_stroke_capture(const UShape& shape, int stroke_render_mode);

    // Mode 1: centre of the bounding box; mode 2: mean position; otherwise (0, 0, 0).
    static std::array<float, 3> vertex_center(const std::vector<Vertex>& vertices, int32_t center_mode);

    bool supports_geometry_shader = true;
    bool supports_point_shader = true;
    bool supports_barycentric_shader = true;
    PGraphics* graphics = nullptr;
    mat4 cached_projection{};
    mat4 cached_view{};
    std::array<double, 16> inverse_view_projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool inverse_valid = false;
    // In a flush in submission order, stroke outlines and filled fans come out indexed, each
    // corner their triangles share once (sorted mode orders single triangles and keeps them
    // whole).
    bool index_shared_corners = true;
    // Set by a renderer that writes the outlines into its upload itself: indexed outlines then
    // wait in `outlines` (each shape's stored_outline says where) instead of coming out as
    // vertices, until the next flush in submission order empties the store.
    bool store_outlines = false;
    OutlineStore outlines;

  private:
    // Whether the flush in progress indexes shared corners.
    bool indexing_flush = false;
    // Hands every shape to its conversion; an instanced shape goes to the triangles as it is.
    void process_each(std::vector<UShape>& shapes, std::vector<UShape>& points, std::vector<UShape>& lines,
                      std::vector<UShape>& triangles, bool submission_order);
    void process_fill_shape(std::vector<UShape>& triangles, UShape& shape, bool submission_order);
};

}  // namespace ostrel
