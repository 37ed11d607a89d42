#pragma once
// A drawing context that captures what is drawn between beginDraw and endDraw as triangles and
// line segments in world coordinates and writes them to a Wavefront OBJ file at endDraw.

#include <memory>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"

namespace ostrel {

class UShapeRendererOBJ;

struct CapturedTriangle {
    float positions[3][3];
    float normals[3][3];
    float colors[3][4];
};

struct CapturedLine {
    float positions[2][3];
    float color[4];
};

class PGraphicsOBJ : public PGraphics {
  public:
    explicit PGraphicsOBJ(std::string filename);
    ~PGraphicsOBJ() override;

    void emit_shape_fill_triangles(const UShape& shape) override;
    void emit_shape_stroke_line_strip(const UShape& shape) override;
    void emit_shape_stroke_points(const UShape& shape) override;
    void beginDraw() override;
    void endDraw() override;
    // Only the size is kept: nothing is drawn, so there are no pixels and no texture.
    void init(uint32_t* pixels, int width, int height, bool owns_pixels) override;
    std::string name() const override { return "PGraphicsOBJ"; }

    const std::string filename;
    bool drawing = false;
    std::unique_ptr<UShapeRendererOBJ> obj_shape_renderer;
    std::vector<CapturedTriangle> triangles;
    std::vector<CapturedLine> lines;

  private:
    void finish_capture();
};

}  // namespace ostrel
