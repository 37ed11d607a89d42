#pragma once
// A retained list of vertices that a renderer keeps on the GPU. The drawing layer only fills it
// and reads its transparency; the renderer uploads it when it is dirty.

#include <vector>

#include "graphics/Vertex.h"
#include "graphics/drawing_constants.h"

namespace ostrel {

class VertexBuffer {
  public:
    VertexBuffer() = default;
    virtual ~VertexBuffer() = default;

    void add_vertices(const std::vector<Vertex>& more) {
        vertices.insert(vertices.end(), more.begin(), more.end());
        dirty = true;
    }
    void clear() {
        vertices.clear();
        dirty = true;
    }
    // With is_shape_kind the mode is a shape kind, else the renderer's own primitive code.
    void set_shape(int mode, bool is_shape_kind) {
        draw_mode = mode;
        mode_is_shape_kind = is_shape_kind;
    }

    std::vector<Vertex> vertices;
    int draw_mode = TRIANGLES;
    bool mode_is_shape_kind = true;
    bool dirty = true;
    bool transparent = false;
};

}  // namespace ostrel
