#pragma once
// The abstract OpenGL layer of the drawing context: binding the context's framebuffer and
// viewport, the known GL state every frame starts from, clearing, flushing, blend modes and the
// textures of images. The concrete OpenGL context supplies framebuffers and pixel transfer.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/opengl/OffscreenFramebuffer.h"

namespace ostrel {

class PGraphicsOpenGL : public PGraphics {
  public:
    PGraphicsOpenGL() = default;
    explicit PGraphicsOpenGL(bool without_extras) : PGraphics(without_extras) {}

    using PGraphics::background_f;
    using PGraphics::download_texture;
    using PGraphics::upload_texture;

    void beginDraw() override;
    void endDraw() override;
    void background_f(float r, float g, float b, float a) override;
    void blendMode(int mode) override;
    void flush() override;
    bool supports_vertex_buffers() const override { return true; }
    bool convert_for_retaining(std::vector<UShape>& shapes, std::vector<UShape>& triangles) override;
    void set_default_state() override;
    std::string name() const override = 0;
    void texture_filter(int filter) override;
    // The packed border colour (R | G<<8 | B<<16 | A<<24) of the drawing layer's call.
    void texture_wrap(int wrap, uint32_t border_color = 0) override;
    void texture_wrap(int wrap, const std::array<float, 4>& border_color);
    int texture_update_and_bind(PImage* img) override;
    // An image without a texture and without pixels to make one from (an empty one) draws nothing.
    void image_part(PImage* img, float x, float y, float w, float h, float u0, float v0, float u1, float v1) override;
    void upload_texture(PImage* img, const uint32_t* pixel_data, int w, int h, int x, int y) override = 0;
    void download_texture(PImage* img) override = 0;
    void delete_texture(PImage* img) override;
    void delete_texture(int texture_id) override;

    virtual void store_fbo_state() = 0;
    virtual void restore_fbo_state() = 0;
    virtual void bind_fbo() = 0;
    virtual void offscreen_end_hook() = 0;
    // Gives the framebuffer a depth buffer before depth testing is first switched on in it.
    virtual void ensure_depth_buffer() {}
    void init(uint32_t* pixels, int width, int height, bool owns_pixels) override = 0;
    virtual uint32_t framebuffer_id();

    // Binds this context's framebuffer and viewport unless it is the one bound last.
    void ensure_bound();
    // Sizes the offscreen description and the drawing layer's framebuffer size together.
    void set_framebuffer_size(int32_t width, int32_t height);

    OffscreenFramebuffer framebuffer;
    // Whether a draw of an empty image (a file that did not decode, whose loading named the file)
    // has said why it shows nothing.
    bool empty_image_reported = false;
};

}  // namespace ostrel
