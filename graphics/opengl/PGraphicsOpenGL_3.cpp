/*
 * Brings an OpenGL 3.3 drawing context up and down, brackets its frames and shows the finished
 * frame in the window. init records the framebuffer bound at that moment as the window's, sizes
 * the render target and builds the shader programs. An offscreen frame runs from beginDraw, which
 * saves the bindings it finds, to endDraw, which restores the saved ones and resolves multisampled
 * colour; present_framebuffer then copies the result to the window. Most bindings go through the
 * shared gl_state_cache, so code that deletes names or changes GL directly has to bring the cache
 * back in line. framebuffer_change_counter rises with changes to the target, which lets pixel
 * downloads skip repeated reads.
 */
#include "graphics/opengl/PGraphicsOpenGL_3.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PShader.h"
#include "graphics/opengl/UShapeRendererOpenGL_3.h"
#include "graphics/opengl/builtin_shaders.h"
#include "graphics/opengl/gl_api.h"
#include "graphics/opengl/lights.h"
#include "runtime/OstrelSettings.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// One flag for each operation, shared by the contexts in the process, so a second context does not
// repeat a warning the first has given.
bool store_warned = false;
bool restore_warned = false;
bool bind_warned = false;

// The flag is set before the message goes out, so an operation called every frame in window mode
// logs once.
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

// GL may hand a deleted name out again. If the cache still held it, a bind of the new framebuffer
// with the same number could be taken for a repeat and dropped. Zeroing the caller's variable
// makes a second call harmless.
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

// Only the kind of target and the starting blend mode are settled here. Sizes, framebuffer and
// programs come from init.
PGraphicsOpenGL_3::PGraphicsOpenGL_3(bool offscreen) {
    render_to_offscreen = offscreen;
    blendMode(ALPHA_BLEND);
}

// The GL context has to be current here, because the names are deleted directly.
PGraphicsOpenGL_3::~PGraphicsOpenGL_3() {
    // A deleted program that is still current lives on until it is unbound; a later save of the
    // current program would then hold a name that dies and cannot be made current again.
    glUseProgram(0);
    delete shape_renderer;
    shape_renderer = nullptr;
    delete texture_quad_shader;
    texture_quad_shader = nullptr;
    // The atlas would otherwise queue its texture on g, which may be this context, half destroyed.
    if (debug_font_atlas != nullptr) delete_texture(debug_font_atlas.get());
    // The glUseProgram(0) above went past the cache, so the cache is reset before the remaining
    // names are deleted through it.
    reset_gl_state_cache_full();
    delete_texture_name(staging_texture);
    gl_state_cache.delete_buffer(staging_buffer);
    framebuffer_readback.release();
    colorbuffer_readback.release();
    delete_framebuffer(texture_read_framebuffer);
    copy_target.release();
    read_scale_target.release();
    gl_state_cache.delete_vertex_array(fullscreen_vao);
    // The offscreen framebuffer and its colour texture are this context's too; the image part
    // does not own its texture, so nothing queues these names for a second deletion.
    delete_framebuffer(framebuffer.id);
    delete_texture_name(framebuffer.texture_id);
    // In window mode texture_id names a texture of its own, made by setup_framebuffer. Offscreen
    // it repeats the framebuffer's or the resolve target's texture, so deleting it here as well
    // would delete one name twice.
    if (!render_to_offscreen && texture_id > 0) {
        uint32_t window_texture = static_cast<uint32_t>(texture_id);
        delete_texture_name(window_texture);
    }
    texture_id = -1;
}

// The pixel pointer and ownership flag are ignored. The window's framebuffer has to be bound on
// entry: with another context's framebuffer bound, that one would be recorded as the window's.
void PGraphicsOpenGL_3::init(uint32_t*, int w, int h, bool) {
    // A repeated init replaces the renderer and the texture-quad program; the old ones go.
    delete shape_renderer;
    shape_renderer = nullptr;
    delete texture_quad_shader;
    texture_quad_shader = nullptr;
    GLint draw_binding = 0;
    GLint renderbuffer_binding = 0;
    // Asked from the driver and not taken as 0, since a host can show its window through a
    // framebuffer object. This has to come before setup_framebuffer, which may change the
    // bindings.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer_binding);
    default_framebuffer = static_cast<uint32_t>(draw_binding);
    default_renderbuffer = static_cast<uint32_t>(renderbuffer_binding);
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    set_framebuffer_size(w, h);
    const OptionalSetting<int32_t>& aa = config.antialiasing();
    // Offscreen, an unset option or a value of 2 or more turns multisampling on, while 0 or 1
    // turns it off. In window mode it stays off here, since the samples belong to the window's own
    // framebuffer.
    framebuffer.msaa = render_to_offscreen && (!aa.is_set() || aa.value >= 2);
    msaa_enabled = framebuffer.msaa;
    setup_framebuffer(true);
    auto* renderer = new UShapeRendererOpenGL_3();
    // List index = table index = shader role; a program that failed to build stays null.
    std::vector<PShader*> programs;
    for (size_t i = 0; i < BUILTIN_SHADER_ROLE_COUNT; ++i) {
        const ShaderSource& source = builtin_shader_sources[i];
        // Entries 7 and 8 alone are built with a geometry stage; the others pass an empty string.
        const std::string geometry = i == 7 || i == 8 ? source.get_geometry_source() : std::string();
        programs.push_back(
            loadShader(source.get_vertex_source().c_str(), source.get_fragment_source().c_str(), geometry.c_str()));
    }
    renderer->init(this, programs);
    const auto built = [&](size_t entry) {
        const ShaderSource& source = builtin_shader_sources[entry];
        return loadShader(source.get_vertex_source().c_str(), source.get_fragment_source().c_str(), "");
    };
    renderer->set_two_matrix_programs(built(BUILTIN_SHADER_TWO_MATRIX_COLOR), built(BUILTIN_SHADER_TWO_MATRIX_TEXTURE));
    shape_renderer = renderer;
    // The quad's sources sit directly behind the role entries, so this index is one past the list
    // given to the renderer. A role added to the table has to keep that slot in place.
    const ShaderSource& quad = builtin_shader_sources[BUILTIN_SHADER_ROLE_COUNT];
    texture_quad_shader = loadShader(quad.get_vertex_source().c_str(), quad.get_fragment_source().c_str(), "");
    reset_gl_state_cache_full();
}

// Run by init and resize after set_framebuffer_size, whose sizes it reads. Offscreen it makes the
// render target. In window mode it makes only a texture, through which upload_colorbuffer brings
// pixel arrays into the window.
void PGraphicsOpenGL_3::setup_framebuffer(bool verbose) {
    const uint32_t format = color_format(colorbuffer_format);
    if (render_to_offscreen) {
        int samples = 0;
        if (framebuffer.msaa) {
            GLint max_samples = 0;
            glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
            // The setting is capped by the driver: 16 on a driver that allows 8 gives 8, and an
            // unset option asks for 4.
            samples = std::min(config.antialiasing().value_or(4), static_cast<int32_t>(max_samples));
            if (verbose) {
                console("using multisample anti-aliasing (MSAA)");
                console(format_label("Max supported MSAA samples"), max_samples);
                console(format_label("number of used MSAA samples"), samples);
            }
        }
        gl_framebuffer.create(framebuffer, format, samples);
        texture_id = static_cast<int>(framebuffer.texture_id);
    } else {
        // A resize keeps the texture name and only gives it new storage below.
        if (texture_id < 1) {
            GLuint name = 0;
            glGenTextures(1, &name);
            texture_id = static_cast<int>(name);
        }
        OGL_bind_texture(static_cast<uint32_t>(texture_id), true);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), framebuffer.width, framebuffer.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps. Without this line the single-level texture
        // would be incomplete and would not sample its pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        OGL_bind_texture(0, false);
        gl_state_cache.set_viewport(0, 0, framebuffer.width, framebuffer.height);
    }
    // The new storage does not hold the old picture, so the next synchronous download must not be
    // skipped as unchanged.
    ++framebuffer_change_counter;
}

void PGraphicsOpenGL_3::ensure_depth_buffer() {
    // The window's own framebuffer comes with the depth buffer its visual asked for.
    if (render_to_offscreen) gl_framebuffer.ensure_depth_stencil(framebuffer);
}

// The base class binds through this virtual method, so its beginDraw and ensure_bound reach the
// framebuffer recorded by init and not a fixed 0.
uint32_t PGraphicsOpenGL_3::framebuffer_id() { return render_to_offscreen ? framebuffer.id : default_framebuffer; }

// The state is stored first because the base beginDraw empties the cache and binds this context's
// framebuffer; stored afterwards, it would name this framebuffer as the one to go back to.
void PGraphicsOpenGL_3::beginDraw() {
    if (render_to_offscreen) store_fbo_state();
    gl_framebuffer.resolve_stale = true;
    drawing = true;
    noLights();
    resetShader();
    PGraphicsOpenGL::beginDraw();
    // Drops the image left from the previous frame, so untextured drawing does not start with it.
    texture(nullptr);
}

void PGraphicsOpenGL_3::endDraw() {
    PGraphicsOpenGL::endDraw();
    drawing = false;
    if (render_to_offscreen && framebuffer.msaa) {
        // Marked stale to force a copy of the finished frame, then fresh so that later reads reuse
        // that copy until something draws again.
        gl_framebuffer.resolve_stale = true;
        gl_framebuffer.resolve(framebuffer);
        gl_framebuffer.resolve_stale = false;
        // Users of this context as an image need a plain 2D texture, which the multisampled colour
        // is not, so they get the resolved copy.
        texture_id = static_cast<int>(gl_framebuffer.resolve_target.texture);
        // The base endDraw has already restored these, but the resolve binds framebuffers of its
        // own, so they are put back a second time.
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, saved_read_framebuffer);
        gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, saved_draw_framebuffer);
    }
}

void PGraphicsOpenGL_3::present_framebuffer(bool blit) {
    // In window mode the frame is already in the window: there is nothing to present.
    if (!render_to_offscreen || framebuffer.id == 0) return;
    // A density other than the window's (chosen by the sketch) makes the frame larger or smaller
    // than the window; it is scaled to fill it.
    const int32_t target_width = present_width > 0 ? present_width : framebuffer.width;
    const int32_t target_height = present_height > 0 ? present_height : framebuffer.height;
    // With a framebuffer of 1600 x 1200 and a present size of 800 x 600 the frame is scaled with
    // linear filtering. At equal sizes pixels map one to one and nearest keeps them exact.
    const bool scaled = target_width != framebuffer.width || target_height != framebuffer.height;
    if (blit) {
        // A multisampled framebuffer cannot be blitted at another size: its resolved copy is.
        const uint32_t source =
            scaled || gl_framebuffer.is_resolved(framebuffer) ? gl_framebuffer.resolve(framebuffer) : framebuffer.id;
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, source);
        gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, default_framebuffer);
        glBlitFramebuffer(0, 0, framebuffer.width, framebuffer.height, 0, 0, target_width, target_height,
                          GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, default_framebuffer);
    } else {
        uint32_t texture = framebuffer.texture_id;
        if (framebuffer.msaa) {
            gl_framebuffer.resolve(framebuffer);
            texture = gl_framebuffer.resolve_target.texture;
        }
        gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, default_framebuffer);
        gl_state_cache.set_viewport(0, 0, target_width, target_height);
        const GLStateCache& c = gl_state_cache;
        // A valid cache entry answers without a driver query; otherwise GL is asked.
        const bool depth_was_on =
            c.depth_test_enabled.valid ? c.depth_test_enabled.value != 0 : glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        const bool blend_was_on = c.blend_enabled.valid ? c.blend_enabled.value != 0 : glIsEnabled(GL_BLEND) == GL_TRUE;
        // Blending would mix the frame with the window's old pixels, and a depth test could reject
        // the quad.
        gl_state_cache.set_depth_test_enabled(false);
        gl_state_cache.set_blend_enabled(false);
        draw_texture_quad(texture, false);
        // Both are off at this point, so only a state that was on needs setting.
        if (depth_was_on) gl_state_cache.set_depth_test_enabled(true);
        if (blend_was_on) gl_state_cache.set_blend_enabled(true);
    }
    if (default_renderbuffer != 0) glBindRenderbuffer(GL_RENDERBUFFER, default_renderbuffer);
    // The window's framebuffer is bound now, so the next ensure_bound must bind again even for the
    // context that drew last.
    bound_graphics = nullptr;
}

// Saves program, viewport and both framebuffer bindings for restore_fbo_state. The cache is
// preferred to glGet calls, which can make the driver wait.
void PGraphicsOpenGL_3::store_fbo_state() {
    if (!render_to_offscreen) {
        warn_window_mode(store_warned, "store_fbo_state");
        return;
    }
    const GLStateCache& c = gl_state_cache;
    saved_program = cached_or_queried(c.program, GL_CURRENT_PROGRAM);
    if (c.viewport.valid) {
        std::copy(c.viewport.value.begin(), c.viewport.value.end(), saved_viewport);
    } else {
        glGetIntegerv(GL_VIEWPORT, saved_viewport);
    }
    saved_read_framebuffer = cached_or_queried(c.read_framebuffer, GL_READ_FRAMEBUFFER_BINDING);
    saved_draw_framebuffer = cached_or_queried(c.draw_framebuffer, GL_DRAW_FRAMEBUFFER_BINDING);
}

void PGraphicsOpenGL_3::restore_fbo_state() {
    if (!render_to_offscreen) {
        warn_window_mode(restore_warned, "restore_fbo_state");
        return;
    }
    // Read and draw bindings are restored apart, as they may have differed when they were saved.
    gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, saved_read_framebuffer);
    gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, saved_draw_framebuffer);
    gl_state_cache.set_viewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
    // The saved program may have been deleted since (it outlived its deletion while current).
    gl_state_cache.use_program(saved_program != 0 && glIsProgram(saved_program) == GL_TRUE ? saved_program : 0);
}

// Binds for reading and drawing but leaves the viewport alone; callers set it afterwards.
void PGraphicsOpenGL_3::bind_fbo() {
    if (!render_to_offscreen) {
        warn_window_mode(bind_warned, "bind_fbo");
        return;
    }
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, framebuffer.id);
}

// Takes framebuffer pixels and makes them the logical size too; pixelDensity puts its logical size
// back afterwards. A size below 1 is refused before anything changes, so the old target stays
// usable.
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

void PGraphicsOpenGL_3::pixelDensity(int density) {
    // The density is kept in a uint8_t, hence the upper bound of 255.
    const int d = std::clamp(density, 1, 255);
    if (!initialized) {
        PGraphics::pixelDensity(d);
        return;
    }
    const float logical_width = width;
    const float logical_height = height;
    // Multiplied in 64 bits so the check below sees the true value: a width of 20,000,000 at
    // density 255 gives 5,100,000,000, beyond INT32_MAX.
    const int64_t w = static_cast<int64_t>(logical_width) * d;
    const int64_t h = static_cast<int64_t>(logical_height) * d;
    if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) {
        error("'", "pixelDensity", "' :: ", "invalid size for pixel density ", d, ": ", w, " x ", h);
        return;
    }
    if (w != framebuffer.width || h != framebuffer.height) {
        resize(static_cast<int>(w), static_cast<int>(h), nullptr);
    }
    // resize has overwritten the logical size. For 400 x 300 at density 2 it left 800 x 600, and
    // these lines bring 400 x 300 back.
    width = logical_width;
    height = logical_height;
    pixel_density = static_cast<uint8_t>(d);
}

void PGraphicsOpenGL_3::hint(int code) {
    PGraphics::hint(code);
    // Only the low 16 bits choose a case, so 0x100a0 acts like 160. The base class has already had
    // the whole code.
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

// One level deep: a second push warns and keeps the first saved image. Only the image pointer is
// saved, so pop_texture does not rebind anything in GL.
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

// The light and material methods pass this context on to the lighting functions. beginDraw calls
// noLights, so a sketch sets its lights anew within each frame.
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
