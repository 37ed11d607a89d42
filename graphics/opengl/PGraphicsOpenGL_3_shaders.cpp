// Shader selection of the OpenGL 3.3 context and its full-screen passes: one triangle of three
// vertices over the whole viewport, drawn from an empty vertex array (the vertex shader makes the
// positions from the vertex index).
#include <string>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "graphics/opengl/PShader.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

// Null sources become empty strings, and PShader::load takes an empty geometry source as "no
// geometry stage". On success the caller receives the raw object made here; on failure it is
// deleted and null is returned.
PShader* PGraphicsOpenGL_3::loadShader(const char* vertex_source, const char* fragment_source,
                                       const char* geometry_source) {
    const std::string vertex = vertex_source != nullptr ? vertex_source : "";
    const std::string fragment = fragment_source != nullptr ? fragment_source : "";
    const std::string geometry = geometry_source != nullptr ? geometry_source : "";
    auto* s = new PShader("<shader name>");
    if (s->load(vertex, fragment, geometry)) return s;
    error("'", "loadShader", "' :: ", "failed to load shader: \n\n", vertex, "\n\n", fragment, "\n\n", geometry);
    delete s;
    return nullptr;
}

void PGraphicsOpenGL_3::shader(PShader* s) {
    // A null shader leaves the current program bound, but the call still goes on to the base
    // class.
    if (s != nullptr) gl_state_cache.use_program(s->program.id);
    PGraphicsOpenGL::shader(s);
}

void PGraphicsOpenGL_3::resetShader() {
    PGraphicsOpenGL::resetShader();
    // The unbind comes last, so program 0 is current on return whatever the base call bound.
    gl_state_cache.use_program(0);
}

void PGraphicsOpenGL_3::bind_fullscreen_vao_and_draw() {
    // Made on first use. A core profile context refuses to draw without a bound vertex array, even
    // when the vertex shader reads no attributes.
    if (fullscreen_vao == 0) glGenVertexArrays(1, &fullscreen_vao);
    gl_state_cache.bind_vertex_array(fullscreen_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    gl_state_cache.bind_vertex_array(0);
}

void PGraphicsOpenGL_3::apply_shader_pass(PShader* s) {
    if (s == nullptr) return;
    ensure_bound();
    s->use();
    bind_fullscreen_vao_and_draw();
    // Counts the pass as a change of the framebuffer; draw_texture_quad leaves this counter alone.
    ++framebuffer_change_counter;
}

void PGraphicsOpenGL_3::draw_texture_quad(uint32_t texture, bool flip_y) {
    if (texture_quad_shader == nullptr) return;
    // Must precede the uniforms, since glUniform calls act on the current program.
    texture_quad_shader->use();
    texture_quad_shader->set_uniform("u_flip_y", flip_y ? 1.0f : 0.0f);
    texture_quad_shader->set_uniform_texture("u_texture_unit", texture, 0);
    bind_fullscreen_vao_and_draw();
}

}  // namespace ostrel
