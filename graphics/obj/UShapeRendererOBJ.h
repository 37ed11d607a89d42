#pragma once
// The shape renderer of the OBJ capture context: draws nothing, but at each flush turns the
// submitted shapes into triangles and polylines for the context's capture hooks.

#include <vector>

#include "graphics/UShapeRenderer.h"

namespace ostrel {

class UShapeRendererOBJ : public UShapeRenderer {
  public:
    explicit UShapeRendererOBJ(PGraphics* graphics) : graphics(graphics) {}

    void flush(const mat4& view_matrix, const mat4& projection_matrix) override;
    void init(PGraphics* graphics, const std::vector<PShader*>& shaders) override;
    void submit_shape(UShape&& shape) override { queued_shapes.push_back(std::move(shape)); }
    void set_shader_program(PShader*, unsigned) override {}

    // Strokes become 2D outline triangles, 3D tubes or plain segments by the stroke render mode.
    void emit_stroke(UShape& shape, int stroke_render_mode);

    PGraphics* graphics = nullptr;
    std::vector<UShape> queued_shapes;
};

}  // namespace ostrel
