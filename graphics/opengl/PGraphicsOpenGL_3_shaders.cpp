// Shader selection of the OpenGL 3.3 context and its full-screen passes: one triangle of three
// vertices over the whole viewport, drawn from an empty vertex array.
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "graphics/opengl/gl_api.h"

namespace ostrel {

PShader* PGraphicsOpenGL_3::loadShader(const char* vertex_source, const char* fragment_source,
                                       const char* geometry_source) {
    return PGraphicsOpenGL::loadShader(vertex_source, fragment_source, geometry_source);
}

void PGraphicsOpenGL_3::shader(PShader* s) { PGraphicsOpenGL::shader(s); }

void PGraphicsOpenGL_3::resetShader() {
    PGraphicsOpenGL::resetShader();
    gl_state_cache.use_program(0);
}

void PGraphicsOpenGL_3::apply_shader_pass(PShader* s) {
    if (s == nullptr) return;
}

void PGraphicsOpenGL_3::draw_texture_quad(uint32_t, bool) {
    if (texture_quad_shader == nullptr) return;
}

}  // namespace ostrel
