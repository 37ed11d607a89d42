#pragma once
// One submitted shape: its kind, vertices, model matrix, texture, lighting and stroke style.
// Moved into the shape renderer, which keeps it until its next flush.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Vertex.h"
#include "graphics/drawing_constants.h"
#include "graphics/kept_vertices.h"
#include "graphics/mat4.h"
#include "graphics/stroke_style.h"
#include "graphics/viewport_edges.h"

namespace ostrel {

class PShader;
class VertexBuffer;

// The bounds of a kept list of vertices (before its moves), found once where it is kept: a box
// for each run of ViewportEdges::RUN_VERTICES, and the view projection it was kept under.
struct KeptBounds {
    std::vector<ViewportEdges::Box> runs;
    // The box of all the runs.
    ViewportEdges::Box whole;
    mat4 view_projection{};
};

// A copy of kept triangles that a renderer holds on its own side (in the driver's memory), so
// that drawing them moved writes no vertex. Made by the renderer that draws them; released with
// them.
struct KeptCopy {
    virtual ~KeptCopy() = default;
};

// A shape's triangles kept across frames (retained geometry): its vertices, their triangles as
// positions in them, and their bounds. Held as one, so a shape drawn from them shares them
// through one count.
struct KeptShape {
    KeptShape(const std::vector<Vertex>& v, std::vector<uint32_t>&& i, KeptBounds&& b)
        : vertices(v), indices(std::move(i)), bounds(std::move(b)) {}
    KeptVertices vertices;
    std::vector<uint32_t> indices;
    KeptBounds bounds;
    // The copy of the renderer that drew them last, or none: a cache of the renderer's, which
    // the kept triangles themselves do not depend on (main thread only, as all drawing).
    mutable std::unique_ptr<KeptCopy> copy;
};

// Its StrokeStyle is what the stroke outliner reads when the shape is drawn as a stroke.
struct UShape : StrokeStyle {
    int32_t mode = POLYGON;
    int32_t draw_kind = SHAPE_KIND_AS_MODE;
    float point_size = 1;
    bool filled = false;
    std::vector<Vertex> vertices;
    // When not empty, the triangles as positions in vertices, three each (a filled TRIANGLES
    // shape whose triangles share vertices); otherwise the vertices are the triangles.
    std::vector<uint32_t> indices;
    // The triangles are a fan's, (0, i, i + 1) of the vertices, without a list of them.
    bool fan_indexed = false;
    // Triangles kept across frames, drawn moved by kept_shift in place of `vertices` and
    // `indices`: the upload writes the vertices moved straight from where they are kept.
    std::shared_ptr<const KeptShape> kept;
    float kept_shift[3] = {0, 0, 0};
    // How the kept triangles lie to the viewport moved (under their bounds' view projection and
    // the model matrix), as found where they were kept: inside, the renderer need not test
    // them again.
    ViewportEdges::Reach kept_reach = ViewportEdges::REACH_STRADDLES;
    // What kept geometry counts towards the renderer's early flush: the vertices it was recorded
    // from, as a shape drawn as it comes counts its recorded vertices and not the some twice as
    // many corners of its outline (counting corners cut a frame into twice the parts).
    uint32_t recorded_vertices = 0;
    // A stroke's outline that the OpenGL renderer keeps in its shape processor's store until its
    // upload writes it there (the vertices stay empty): its place in the store, or -1.
    int32_t stored_outline = -1;
    mat4 model_matrix = MAT4_IDENTITY;
    bool transparent = false;
    bool closed = false;
    bool closed_mesh = false;
    int32_t texture_id = 0;
    bool lighting = false;
    int32_t light_state_index = 0;
    PShader* shader = nullptr;
    VertexBuffer* vertex_buffer = nullptr;
    // Written by the renderer while it orders transparent shapes.
    float center[3] = {0, 0, 0};
    float depth = 0;
    // 0 an ordinary vertex shape, 1 an instanced rectangle, 2 an instanced ellipse, 3 a debug-font glyph.
    uint8_t instance_kind = 0;
    mat4 instance_transform = MAT4_IDENTITY;
    std::array<float, 4> instance_color{1, 1, 1, 1};
    std::array<float, 4> instance_uv_rect{0, 0, 1, 1};
    uint8_t shader_conversion = 0;

    // How many vertices are drawn: the kept ones where there are.
    std::size_t drawn_count() const { return kept ? kept->vertices.size() : vertices.size(); }
    // The triangles drawn, as positions in the vertices drawn.
    const std::vector<uint32_t>& drawn_indices() const { return kept ? kept->indices : indices; }
    // The vertices this shape weighs in the renderer's early flush.
    std::size_t flush_weight() const { return kept ? recorded_vertices : std::max<std::size_t>(vertices.size(), 1); }
    // Vertex i as drawn: a kept one moved by kept_shift.
    Vertex drawn_vertex(std::size_t i) const {
        if (!kept) return vertices[i];
        Vertex v = kept->vertices.vertex(i);
        for (int k = 0; k < 3; ++k) v.position[k] += kept_shift[k];
        return v;
    }
};

}  // namespace ostrel
