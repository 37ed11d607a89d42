#include "graphics/opengl/PGraphicsOpenGL_3.h"

#include <algorithm>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PShader.h"
#include "graphics/opengl/builtin_shaders.h"
#include "graphics/opengl/gl_api.h"
#include "graphics/opengl/lights.h"
#include "runtime/OstrelSettings.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

bool store_warned = false;
bool restore_warned = false;
bool bind_warned = false;

void warn_window_mode(bool& warned, const char* operation) {
    if (warned) return;
    warned = true;
    warning("'", operation, "' :: ", operation, "() requires render_to_offscreen to be true.");
}

uint32_t color_format(int32_t code) {
    if (code == 1) return GL_RGBA16F;
    if (code == 2) return GL_RGBA32F;
    return GL_RGBA8;
}

void delete_framebuffer(uint32_t& id) {
    if (id == 0) return;
    glDeleteFramebuffers(1, &id);
    gl_state_cache.forget_framebuffer(id);
    id = 0;
}

void delete_texture_name(uint32_t& id) {
    if (id == 0) return;
    glDeleteTextures(1, &id);
    gl_state_cache.forget_texture(static_cast<int32_t>(id));
    id = 0;
}

}  // namespace

void release_color_target(ColorTarget& target) {
    delete_texture_name(target.texture);
    delete_framebuffer(target.fbo);
    target.width = 0;
    target.height = 0;
}

void ensure_color_target(ColorTarget& target, int w, int h) {
    if (target.fbo != 0 && target.width == w && target.height == h) return;
    release_color_target(target);
    glGenTextures(1, &target.texture);
    gl_state_cache.bind_texture_2d(0, target.texture, true);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_state_cache.bind_texture_2d(0, 0);
    glGenFramebuffers(1, &target.fbo);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, target.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    target.width = w;
    target.height = h;
}

namespace {

const char* framebuffer_status_text(GLenum status) {
    switch (status) {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            return "INCOMPLETE_ATTACHMENT (an attachment is unusable :: check texture/renderbuffer format)";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            return "INCOMPLETE_MISSING_ATTACHMENT (no image attached)";
        case GL_FRAMEBUFFER_UNSUPPORTED:
            return "UNSUPPORTED (the requested attachment format combination is not supported by this driver)";
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
            return "INCOMPLETE_MULTISAMPLE (mismatched sample counts :: likely too many MSAA samples requested)";
        default:
            return "unknown status";
    }
}

}  // namespace

PGraphicsOpenGL_3::PGraphicsOpenGL_3(bool offscreen) {
    render_to_offscreen = offscreen;
    blendMode(ALPHA_BLEND);
}

PGraphicsOpenGL_3::~PGraphicsOpenGL_3() {
    delete shape_renderer;
    shape_renderer = nullptr;
    delete texture_quad_shader;
    texture_quad_shader = nullptr;
    reset_gl_state_cache_full();
    delete_texture_name(staging_texture);
    if (staging_buffer != 0) {
        glDeleteBuffers(1, &staging_buffer);
        gl_state_cache.forget_buffer(staging_buffer);
        staging_buffer = 0;
    }
    delete_framebuffer(texture_read_framebuffer);
    release_color_target(copy_target);
    release_color_target(read_scale_target);
    release_color_target(gl_framebuffer.resolve);
    if (gl_framebuffer.depth_stencil_renderbuffer != 0) {
        glDeleteRenderbuffers(1, &gl_framebuffer.depth_stencil_renderbuffer);
        gl_framebuffer.depth_stencil_renderbuffer = 0;
    }
    if (fullscreen_vao != 0) {
        glDeleteVertexArrays(1, &fullscreen_vao);
        gl_state_cache.forget_vertex_array(fullscreen_vao);
        fullscreen_vao = 0;
    }
    // The offscreen framebuffer and its colour texture are this context's too; the image part
    // does not own its texture, so nothing queues these names for a second deletion.
    delete_framebuffer(framebuffer.id);
    delete_texture_name(framebuffer.texture_id);
    if (!render_to_offscreen && texture_id > 0) {
        uint32_t window_texture = static_cast<uint32_t>(texture_id);
        delete_texture_name(window_texture);
    }
    texture_id = -1;
}

void PGraphicsOpenGL_3::init(uint32_t*, int w, int h, bool) {
    GLint draw_binding = 0;
    GLint renderbuffer_binding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer_binding);
    default_framebuffer = static_cast<uint32_t>(draw_binding);
    default_renderbuffer = static_cast<uint32_t>(renderbuffer_binding);
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    set_framebuffer_size(w, h);
    const OptionalSetting<int32_t>& aa = config.antialiasing();
    framebuffer.msaa = render_to_offscreen && (!aa.is_set() || aa.value >= 2);
    msaa_enabled = framebuffer.msaa;
    setup_framebuffer(true);
    const ShaderSource& quad = builtin_shader_sources[BUILTIN_SHADER_ROLE_COUNT];
    texture_quad_shader = loadShader(quad.get_vertex_source().c_str(), quad.get_fragment_source().c_str(), "");
    reset_gl_state_cache_full();
}

void PGraphicsOpenGL_3::setup_framebuffer(bool verbose) {
    const uint32_t format = color_format(colorbuffer_format);
    if (render_to_offscreen) {
        int samples = 0;
        if (framebuffer.msaa) {
            GLint max_samples = 0;
            glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
            samples = std::min(config.antialiasing().value_or(4), static_cast<int32_t>(max_samples));
            if (verbose) {
                console("using multisample anti-aliasing (MSAA)");
                console(format_label("Max supported MSAA samples"), max_samples);
                console(format_label("number of used MSAA samples"), samples);
            }
        }
        create_offscreen_framebuffer(format, samples);
        texture_id = static_cast<int>(framebuffer.texture_id);
    } else {
        if (texture_id < 1) {
            GLuint name = 0;
            glGenTextures(1, &name);
            texture_id = static_cast<int>(name);
        }
        OGL_bind_texture(static_cast<uint32_t>(texture_id), true);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), framebuffer.width, framebuffer.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        OGL_bind_texture(0, false);
        gl_state_cache.set_viewport(0, 0, framebuffer.width, framebuffer.height);
    }
    ++framebuffer_change_counter;
}

// Names are kept across calls, so a resize rebuilds the storage in place.
void PGraphicsOpenGL_3::create_offscreen_framebuffer(uint32_t format, int samples) {
    const int w = framebuffer.width;
    const int h = framebuffer.height;
    if (framebuffer.id == 0) glGenFramebuffers(1, &framebuffer.id);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, framebuffer.id);
    if (framebuffer.texture_id == 0) glGenTextures(1, &framebuffer.texture_id);
    if (gl_framebuffer.depth_stencil_renderbuffer != 0) {
        glDeleteRenderbuffers(1, &gl_framebuffer.depth_stencil_renderbuffer);
    }
    glGenRenderbuffers(1, &gl_framebuffer.depth_stencil_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, gl_framebuffer.depth_stencil_renderbuffer);
    if (framebuffer.msaa) {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, framebuffer.texture_id);
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, format, w, h, GL_TRUE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, framebuffer.texture_id,
                               0);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    } else {
        gl_state_cache.bind_texture_2d(0, framebuffer.texture_id, true);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, framebuffer.texture_id, 0);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        gl_state_cache.bind_texture_2d(0, 0);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              gl_framebuffer.depth_stencil_renderbuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error("'", "create", "' :: ", "framebuffer is not complete: ", framebuffer_status_text(status),
              " :: rendering will be broken (typically a black window).");
    }
    gl_state_cache.set_viewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, 0);
    gl_framebuffer.resolve_stale = true;
}

bool PGraphicsOpenGL_3::is_resolved() const {
    const ColorTarget& r = gl_framebuffer.resolve;
    return framebuffer.msaa && !gl_framebuffer.resolve_stale && r.fbo != 0 && r.width == framebuffer.width &&
           r.height == framebuffer.height;
}

uint32_t PGraphicsOpenGL_3::resolve_framebuffer() {
    if (!framebuffer.msaa) return framebuffer.id;
    if (is_resolved()) return gl_framebuffer.resolve.fbo;
    ColorTarget& r = gl_framebuffer.resolve;
    ensure_color_target(r, framebuffer.width, framebuffer.height);
    gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, framebuffer.id);
    gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, r.fbo);
    glBlitFramebuffer(0, 0, framebuffer.width, framebuffer.height, 0, 0, framebuffer.width, framebuffer.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return r.fbo;
}

uint32_t PGraphicsOpenGL_3::framebuffer_id() { return render_to_offscreen ? framebuffer.id : default_framebuffer; }

void PGraphicsOpenGL_3::beginDraw() {
    if (render_to_offscreen) store_fbo_state();
    gl_framebuffer.resolve_stale = true;
    drawing = true;
    noLights();
    resetShader();
    PGraphicsOpenGL::beginDraw();
    texture(nullptr);
}

void PGraphicsOpenGL_3::endDraw() {
    PGraphicsOpenGL::endDraw();
    drawing = false;
    if (render_to_offscreen && framebuffer.msaa) {
        gl_framebuffer.resolve_stale = true;
        resolve_framebuffer();
        gl_framebuffer.resolve_stale = false;
        texture_id = static_cast<int>(gl_framebuffer.resolve.texture);
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, saved_read_framebuffer);
        gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, saved_draw_framebuffer);
    }
}

void PGraphicsOpenGL_3::present_framebuffer(bool blit) {
    // In window mode the frame is already in the window: there is nothing to present.
    if (!render_to_offscreen || framebuffer.id == 0) return;
    if (blit) {
        const uint32_t source = is_resolved() ? gl_framebuffer.resolve.fbo : framebuffer.id;
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, source);
        gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, default_framebuffer);
        glBlitFramebuffer(0, 0, framebuffer.width, framebuffer.height, 0, 0, framebuffer.width, framebuffer.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, default_framebuffer);
    } else {
        uint32_t texture = framebuffer.texture_id;
        if (framebuffer.msaa) {
            resolve_framebuffer();
            texture = gl_framebuffer.resolve.texture;
        }
        gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, default_framebuffer);
        gl_state_cache.set_viewport(0, 0, framebuffer.width, framebuffer.height);
        const GLStateCache& c = gl_state_cache;
        const bool depth_was_on =
            c.depth_test_enabled.valid ? c.depth_test_enabled.value != 0 : glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        const bool blend_was_on = c.blend_enabled.valid ? c.blend_enabled.value != 0 : glIsEnabled(GL_BLEND) == GL_TRUE;
        gl_state_cache.set_depth_test_enabled(false);
        gl_state_cache.set_blend_enabled(false);
        draw_texture_quad(texture, false);
        if (depth_was_on) gl_state_cache.set_depth_test_enabled(true);
        if (blend_was_on) gl_state_cache.set_blend_enabled(true);
    }
    if (default_renderbuffer != 0) glBindRenderbuffer(GL_RENDERBUFFER, default_renderbuffer);
    bound_graphics = nullptr;
}

void PGraphicsOpenGL_3::store_fbo_state() {
    if (!render_to_offscreen) {
        warn_window_mode(store_warned, "store_fbo_state");
        return;
    }
    const GLStateCache& c = gl_state_cache;
    GLint value = 0;
    if (c.program.valid) {
        saved_program = c.program.value;
    } else {
        glGetIntegerv(GL_CURRENT_PROGRAM, &value);
        saved_program = static_cast<uint32_t>(value);
    }
    if (c.viewport.valid) {
        std::copy(c.viewport.value.begin(), c.viewport.value.end(), saved_viewport);
    } else {
        glGetIntegerv(GL_VIEWPORT, saved_viewport);
    }
    if (c.read_framebuffer.valid) {
        saved_read_framebuffer = c.read_framebuffer.value;
    } else {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &value);
        saved_read_framebuffer = static_cast<uint32_t>(value);
    }
    if (c.draw_framebuffer.valid) {
        saved_draw_framebuffer = c.draw_framebuffer.value;
    } else {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
        saved_draw_framebuffer = static_cast<uint32_t>(value);
    }
}

void PGraphicsOpenGL_3::restore_fbo_state() {
    if (!render_to_offscreen) {
        warn_window_mode(restore_warned, "restore_fbo_state");
        return;
    }
    gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, saved_read_framebuffer);
    gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, saved_draw_framebuffer);
    gl_state_cache.set_viewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
    gl_state_cache.use_program(saved_program);
}

void PGraphicsOpenGL_3::bind_fbo() {
    if (!render_to_offscreen) {
        warn_window_mode(bind_warned, "bind_fbo");
        return;
    }
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, framebuffer.id);
}

void PGraphicsOpenGL_3::resize(int w, int h, PGraphics*) {
    if (w < 1 || h < 1) {
        error("'", "resize", "' :: ", "invalid size for resize: ", w, " x ", h);
        return;
    }
    if (render_to_offscreen) store_fbo_state();
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    set_framebuffer_size(w, h);
    setup_framebuffer(false);
    if (render_to_offscreen) restore_fbo_state();
    reset_gl_state_cache_full();
}

void PGraphicsOpenGL_3::hint(int code) {
    PGraphics::hint(code);
    const int low = code & 0xffff;
    if (low == 160) {
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    } else if (low == 161) {
        glDisable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    }
}

void PGraphicsOpenGL_3::texture(PImage* img) {
    PGraphics::texture(img);
    if (img != nullptr) {
        texture_update_and_bind(img);
    } else {
        OGL_bind_texture(0, false);
    }
}

void PGraphicsOpenGL_3::push_texture() {
    if (texture_image_pushed) {
        warning("unbalanced texture id *push*/pop");
        return;
    }
    saved_texture_image = texture_image;
    texture_image_pushed = true;
}

void PGraphicsOpenGL_3::pop_texture() {
    if (!texture_image_pushed) {
        warning("unbalanced texture id push/*pop*");
        return;
    }
    texture_image = saved_texture_image;
    saved_texture_image = nullptr;
    texture_image_pushed = false;
}

void PGraphicsOpenGL_3::lights() { lighting::lights(*this); }
void PGraphicsOpenGL_3::noLights() { lighting::no_lights(*this); }
void PGraphicsOpenGL_3::ambientLight(float r, float g, float b, float x, float y, float z) {
    lighting::ambient_light(*this, r, g, b, x, y, z);
}
void PGraphicsOpenGL_3::directionalLight(float r, float g, float b, float nx, float ny, float nz) {
    lighting::directional_light(*this, r, g, b, nx, ny, nz);
}
void PGraphicsOpenGL_3::pointLight(float r, float g, float b, float x, float y, float z) {
    lighting::point_light(*this, r, g, b, x, y, z);
}
void PGraphicsOpenGL_3::spotLight(float r, float g, float b, float x, float y, float z, float nx, float ny, float nz,
                                  float angle, float concentration) {
    lighting::spot_light(*this, r, g, b, x, y, z, nx, ny, nz, angle, concentration);
}
void PGraphicsOpenGL_3::lightFalloff(float constant, float linear, float quadratic) {
    lighting::light_falloff(*this, constant, linear, quadratic);
}
void PGraphicsOpenGL_3::lightSpecular(float r, float g, float b) { lighting::light_specular(*this, r, g, b); }
void PGraphicsOpenGL_3::ambient(float r, float g, float b) { lighting::ambient(*this, r, g, b); }
void PGraphicsOpenGL_3::specular(float r, float g, float b) { lighting::specular(*this, r, g, b); }
void PGraphicsOpenGL_3::emissive(float r, float g, float b) { lighting::emissive(*this, r, g, b); }
void PGraphicsOpenGL_3::shininess(float s) { lighting::shininess(*this, s); }

}  // namespace ostrel
