#include "graphics/opengl/PGraphicsOpenGL.h"
#include "graphics/driver_time.h"

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/ShapeProcessor.h"
#include "graphics/opengl/gl_api.h"

namespace ostrel {

uint32_t PGraphicsOpenGL::framebuffer_id() { return render_to_offscreen ? framebuffer.id : 0; }

void PGraphicsOpenGL::set_framebuffer_size(int32_t w, int32_t h) {
    framebuffer.width = w;
    framebuffer.height = h;
    framebuffer_width = w;
    framebuffer_height = h;
}

void PGraphicsOpenGL::ensure_bound() {
    if (bound_graphics == this) return;
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, framebuffer_id());
    gl_state_cache.set_viewport(0, 0, framebuffer.width, framebuffer.height);
    bound_graphics = this;
}

void PGraphicsOpenGL::beginDraw() {
    PGraphics::beginDraw();
    gl_state_cache.invalidate_all();
    ++framebuffer_change_counter;
    if (render_to_offscreen) {
        bind_fbo();
    } else {
        gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, framebuffer_id());
    }
    gl_state_cache.set_viewport(0, 0, framebuffer.width, framebuffer.height);
    bound_graphics = this;

    // The baseline every frame starts from; the cache was emptied above, so each cached call
    // reaches the driver. Scissor, stencil and colour mask have no entries and are always set.
    gl_state_cache.set_blend_enabled(false);
    gl_state_cache.set_depth_test_enabled(false);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_state_cache.set_depth_write(true);
    gl_state_cache.use_program(0);
    gl_state_cache.bind_vertex_array(0);
    gl_state_cache.set_active_texture_unit(0);
    gl_state_cache.bind_texture_2d(0, 0);
}

void PGraphicsOpenGL::endDraw() {
    PGraphics::endDraw();
    if (render_to_offscreen) {
        restore_fbo_state();
        offscreen_end_hook();
    }
    bound_graphics = nullptr;
}

void PGraphicsOpenGL::flush() {
    ensure_bound();
    PGraphics::flush();
}

bool PGraphicsOpenGL::convert_for_retaining(std::vector<UShape>& shapes, std::vector<UShape>& triangles) {
    // In submission order strokes and points become triangles on the CPU, in the world, before
    // anything is drawn; the other modes draw them in forms made at the flush.
    if (shape_render_mode != SHAPE_RENDER_MODE_SUBMISSION_ORDER ||
        stroke_render_mode != STROKE_RENDER_MODE_TRIANGULATE_2D || point_render_mode != POINT_RENDER_MODE_TRIANGULATE ||
        fill_triangles_callback != nullptr || stroke_line_strip_callback != nullptr)
        return false;
    ShapeProcessor processor;
    processor.graphics = this;
    processor.process_shapes_submission_order(shapes, triangles);
    return true;
}

void PGraphicsOpenGL::background_f(float r, float g, float b, float a) {
    PGraphics::background_f(r, g, b, a);
    ensure_bound();
    // An entry that is not valid counts as on: only writes known to be off are turned off again.
    const bool writes_were_off = gl_state_cache.depth_write.valid == 1 && gl_state_cache.depth_write.value == 0;
    gl_state_cache.set_depth_write(true);
    {
        DriverCall call;
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ++framebuffer_change_counter;
    if (writes_were_off) gl_state_cache.set_depth_write(false);
}

void PGraphicsOpenGL::set_default_state() {
    background(0xff202020u);
    blendMode(ALPHA_BLEND);
}

void PGraphicsOpenGL::blendMode(int mode) {
    if (mode != get_blend_mode()) flush();
    PGraphics::blendMode(mode);
    OGL_set_blend_mode(mode);
}

}  // namespace ostrel
