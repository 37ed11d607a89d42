#pragma once
// The drawing context. Only what the runtime needs so far: the image part, the render modes,
// the pixel density and pixel buffer, and the frame hooks.

#include <cstdint>
#include <vector>

#include "graphics/PImage.h"

namespace ostrel {

class PGraphics : public virtual PImage {
  public:
    PGraphics();
    ~PGraphics() override;

    virtual void set_default_state();
    virtual void pixelDensity(int density);
    uint8_t get_pixel_density() const { return pixel_density_; }
    // (Re)allocates the context's own pixel array to width x height x density squared elements.
    virtual bool ensure_pixel_buffer();
    int64_t pixel_buffer_length() const { return pixel_buffer_length_; }

    virtual void beginDraw();
    virtual void endDraw();
    virtual void flush();
    virtual void hint(int code);
    virtual bool read_framebuffer(std::vector<uint32_t>& pixels_out, bool logical_size);

    int32_t shape_render_mode = 145;
    int32_t stroke_render_mode = 80;
    int32_t point_render_mode = 97;
    int32_t unused_mode = 0;
    int32_t framebuffer_width = 0;
    int32_t framebuffer_height = 0;

  protected:
    uint8_t pixel_density_ = 1;
    int64_t pixel_buffer_length_ = 0;
};

void flush();

}  // namespace ostrel
