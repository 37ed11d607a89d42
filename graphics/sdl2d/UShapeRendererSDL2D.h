#pragma once
// The shape renderer of the SDL 2D contexts: keeps the frame's shapes until the context
// flushes, then transforms them on the CPU and draws them in submission order with SDL's 2D
// renderer: fills as triangle lists, strokes as lines (wider ones as outline triangles), points
// as pixels.

#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_render.h>

#include <vector>

#include "graphics/UShapeRenderer.h"

namespace ostrel {

class SDLTextureCache;

class UShapeRendererSDL2D : public UShapeRenderer {
  public:
    static constexpr uint32_t max_shapes_per_frame = 1024;
    static constexpr size_t max_vertices_per_shape = 4096;

    UShapeRendererSDL2D(SDL_Renderer* renderer, SDLTextureCache* texture_cache, PGraphics* graphics);

    void flush(const mat4& view_matrix, const mat4& projection_matrix) override;
    void init(PGraphics* graphics, const std::vector<PShader*>& shaders) override;
    void submit_shape(UShape&& shape) override;
    void set_shader_program(PShader*, unsigned) override {}

    void process_shapes_submission_order(std::vector<UShape>& out);
    void render_shape(const UShape& shape);
    void reset_frame();
    // Sets the context's blend mode on the SDL renderer for the shapes of this flush.
    void apply_blend_mode();
    template <typename ToPixel>
    void render_wide_stroke(const UShape& shape, const ToPixel& to_pixel);

    PGraphics* graphics = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDLTextureCache* texture_cache = nullptr;
    std::vector<UShape> shapes;
    std::vector<UShape> processed_shapes;
    uint32_t shape_count = 0;
    uint32_t dropped_shapes = 0;
    SDL_BlendMode blend_mode = SDL_BLENDMODE_BLEND;
    mat4 view = MAT4_IDENTITY;
    mat4 projection = MAT4_IDENTITY;
    std::vector<SDL_Vertex> geometry_vertices;
    std::vector<SDL_FPoint> line_points;
};

}  // namespace ostrel
