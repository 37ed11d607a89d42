#pragma once
// The OpenGL 3.3 core drawing context. It renders into an offscreen framebuffer of its own
// (multisampled unless antialiasing asks for fewer than 2 samples) or straight into the window,
// resolves the multisampled colour once per frame and presents that copy into the window.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/opengl/GLFramebuffer.h"
#include "graphics/opengl/PGraphicsOpenGL.h"
#include "graphics/opengl/PixelReadback.h"

namespace ostrel {

class PShader;

class PGraphicsOpenGL_3 : public PGraphicsOpenGL {
  public:
    explicit PGraphicsOpenGL_3(bool render_to_offscreen);
    ~PGraphicsOpenGL_3() override;

    using PGraphicsOpenGL::download_texture;
    using PGraphicsOpenGL::upload_texture;

    void apply_shader_pass(PShader* shader) override;
    bool read_framebuffer(std::vector<uint32_t>& pixels_out) override;
    bool read_framebuffer(std::vector<uint32_t>& pixels_out, bool logical_size) override;
    void present_framebuffer(bool blit) override;
    void beginDraw() override;
    void endDraw() override;
    void texture(PImage* img) override;
    void shader(PShader* shader) override;
    PShader* loadShader(const char* vertex_source, const char* fragment_source,
                        const char* geometry_source = nullptr) override;
    void resetShader() override;

    void lights() override;
    void noLights() override;
    void ambientLight(float r, float g, float b, float x = 0, float y = 0, float z = 0) override;
    void directionalLight(float r, float g, float b, float nx, float ny, float nz) override;
    void pointLight(float r, float g, float b, float x, float y, float z) override;
    void spotLight(float r, float g, float b, float x, float y, float z, float nx, float ny, float nz, float angle,
                   float concentration) override;
    void lightFalloff(float constant, float linear, float quadratic) override;
    void lightSpecular(float r, float g, float b) override;
    void ambient(float r, float g, float b) override;
    void specular(float r, float g, float b) override;
    void emissive(float r, float g, float b) override;
    void shininess(float s) override;

    void hint(int code) override;
    std::string name() const override { return "PGraphicsOpenGL_3"; }
    void upload_texture(PImage* img, const uint32_t* pixel_data, int w, int h, int x, int y) override;
    void download_texture(PImage* img) override;
    void upload_colorbuffer(uint32_t* pixel_data) override;
    void upload_colorbuffer(uint32_t* pixel_data, int x, int y, int w, int h) override;
    void download_colorbuffer(uint32_t* pixel_data, bool synchronous) override;
    void download_colorbuffer(uint32_t* pixel_data, int w, int h, bool synchronous) override;

    void store_fbo_state() override;
    void restore_fbo_state() override;
    void bind_fbo() override;
    void offscreen_end_hook() override {}
    void ensure_depth_buffer() override;
    void init(uint32_t* pixels, int width, int height, bool owns_pixels) override;
    uint32_t framebuffer_id() override;
    void resize(int width, int height, PGraphics* graphics) override;
    // Once initialised, the framebuffer is resized to the logical size times the density; the
    // logical size stays.
    void pixelDensity(int density) override;
    // On the GPU between OpenGL 3.3 contexts (null: within this one) while the copy hint is on;
    // otherwise between the pixel arrays.
    void copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) override;
    using PImage::copy;

    void setup_framebuffer(bool verbose);
    // The texture over the bound framebuffer and viewport; flip_y shows an array uploaded in image
    // order upright.
    void draw_texture_quad(uint32_t texture, bool flip_y);
    // Binds what a read of w x h takes (a scaled copy at another size); true when the copy was
    // made upside down.
    bool bind_read_source(int w, int h, bool flip);
    // A copy on the GPU from source (which may be this context) in logical units, origin top left;
    // false when a blit cannot express it (a scaled copy into a multisampled framebuffer).
    bool copy_by_blit(PGraphicsOpenGL_3* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
    // Rows in image order, one call behind after the first call; false while nothing was primed.
    bool read_framebuffer_async(std::vector<uint32_t>& pixels_out, bool logical_size);

    // 1 GL_RGBA16F, 2 GL_RGBA32F, anything else GL_RGBA8.
    int32_t colorbuffer_format = 0;
    PShader* texture_quad_shader = nullptr;
    uint32_t fullscreen_vao = 0;
    uint32_t saved_read_framebuffer = 0;
    uint32_t saved_draw_framebuffer = 0;
    uint32_t default_framebuffer = 0;
    uint32_t default_renderbuffer = 0;
    // The window's size in pixels, which presenting fills; 0 presents at the framebuffer's size.
    int32_t present_width = 0;
    int32_t present_height = 0;
    int32_t saved_viewport[4] = {0, 0, 0, 0};
    uint32_t saved_program = 0;
    GLFramebuffer gl_framebuffer;
    bool drawing = false;
    ResolveTarget read_scale_target;
    ResolveTarget copy_target;
    uint32_t texture_read_framebuffer = 0;
    PixelReadback colorbuffer_readback;
    PixelReadback framebuffer_readback;
    uint32_t skipped_readbacks = 0;
    uint32_t* last_download_pixels = nullptr;
    int32_t last_download_width = 0;
    int32_t last_download_height = 0;
    uint64_t last_download_counter = 0;
    uint32_t staging_buffer = 0;
    int32_t staging_buffer_width = 0;
    int32_t staging_buffer_height = 0;
    uint32_t staging_texture = 0;
    int32_t staging_texture_width = 0;
    int32_t staging_texture_height = 0;

  private:
    // The size of a read of the framebuffer: its own or, read at the logical size while the
    // density is 2 or more, the sketch's.
    std::pair<int, int> read_size(bool logical_size) const;
    void bind_fullscreen_vao_and_draw();
    void push_texture();
    void pop_texture();
};

}  // namespace ostrel
