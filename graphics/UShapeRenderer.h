#pragma once
// The interface through which a drawing context hands its shapes to a back-end.

#include <cstdint>
#include <vector>

#include "graphics/UShape.h"
#include "graphics/mat4.h"

namespace ostrel {

class PGraphics;
class PShader;

struct FrameStatistics {
    float frames_per_second = 0;
    uint32_t total_shapes = 0;
    uint32_t opaque_shapes = 0;
    uint32_t transparent_shapes = 0;
    uint32_t instanced_shapes = 0;
    uint32_t light_shapes = 0;
    uint32_t point_and_line_shapes = 0;
    uint32_t line_shapes = 0;
    uint32_t textured_shapes = 0;
    uint32_t draw_calls = 0;
    float flush_time = 0;
    uint64_t uploaded_bytes = 0;
    uint64_t stream_bytes = 0;
};

class UShapeRenderer {
  public:
    // Draws the shapes submitted since the last flush and forgets them.
    virtual void flush(const mat4& view_matrix, const mat4& projection_matrix) = 0;
    virtual ~UShapeRenderer() = default;
    virtual void init(PGraphics* graphics, const std::vector<PShader*>& shaders) = 0;
    virtual void submit_shape(UShape&& shape) = 0;
    virtual void set_shader_program(PShader* shader, unsigned role) = 0;
    virtual void end_frame_statistics() {}
    virtual FrameStatistics frame_statistics() { return {}; }
    virtual bool supports_instanced_shapes() { return false; }
};

}  // namespace ostrel
