#pragma once
// Geometry drawn again where only its place changes. What a drawing context is given between
// begin_recording and end_recording is not drawn but converted once into the triangles the
// renderer draws of it (strokes outlined, fills triangulated); each draw then submits those
// triangles moved by a translation, instead of recording and outlining the shapes again. The
// triangles hold for the camera, canvas and matrix they were made under (fits). Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/UShape.h"
#include "graphics/mat4.h"
#include "graphics/viewport_edges.h"

namespace ostrel {

class PGraphics;
class UShapeRenderer;

class RetainedGeometry {
  public:
    // What g draws from here to end_recording is kept instead of drawn. Recordings do not nest.
    void begin_recording(PGraphics* g);
    // Converts what was drawn since begin_recording around (x, y) of the current matrix. False,
    // with nothing kept, where the context does not convert ahead of its flush (another
    // renderer, sorted or immediate drawing), for shapes it draws in other forms (instanced,
    // own shaders or buffers), and where a point of a stroke lies beside the canvas, whose
    // strips the outliner leaves out but which could be seen once moved. The caller then draws itself.
    bool end_recording(PGraphics* g, float x, float y);
    // Whether the kept triangles were made under g's present camera, canvas (its size and
    // density), matrix and mode.
    bool fits(const PGraphics& g) const;
    // Submits the kept triangles moved so that the recording point lands on (x, y) of the
    // current matrix. The corners come out as those of shapes outlined there up to the rounding
    // of the move (a few units in the last place of a coordinate). A shape the move takes wholly
    // beyond one edge of the viewport is left out: it would draw no pixel. The renderer takes
    // how each shape lies to the viewport from here instead of testing it again.
    void draw(PGraphics* g, float x, float y) const;
    void clear();
    bool empty() const { return triangles.empty(); }
    // The vertices kept, a measure of the memory held.
    size_t vertex_count() const;

  private:
    // The converted shapes, their vertices, indices and bounds moved into kept, which the drawn
    // shapes share.
    std::vector<UShape> triangles;
    std::vector<std::shared_ptr<const KeptShape>> kept;
    // Per shape, the viewport's edges under its model matrix (classify keeps its margins there).
    mutable std::vector<ViewportEdges> edges;
    // Per shape, how far its corners move for a unit move in the recorded plane: outlines lie
    // just in front of their strips, where the camera's perspective makes a move look larger.
    std::vector<float> move_scales;
    // Per shape, how a move reaches its vertices (found where it is kept, as its matrix and the
    // recording's do not change).
    enum Move : uint8_t {
        MOVE_IN_WORLD,   // under the identity: the move applied in the world
        MOVE_IN_PLANE,   // under the recording's matrix: the move as given
        MOVE_BY_MATRIX,  // under another matrix: the matrix moves instead
    };
    std::vector<Move> moves;
    // The vertices recorded, which the last drawn shape counts for all towards the early flush.
    uint32_t recorded_vertices = 0;
    mat4 model{};
    mat4 view{};
    mat4 projection{};
    float width = 0;
    float height = 0;
    int32_t density = 1;
    int32_t render_mode = 0;
    float origin[2] = {0, 0};
    UShapeRenderer* drawing_renderer = nullptr;
};

}  // namespace ostrel
