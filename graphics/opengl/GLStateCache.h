#pragma once
// The process-wide shadow of the OpenGL state. Every OpenGL part of the framework binds and
// enables through it, so a state change reaches the driver only when it changes something.
// The cache never reads state back from GL: code that changes an entry's state around it must
// reset the cache afterwards. Main (GL) thread only.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel {

class PGraphicsOpenGL;

template <typename T>
struct GLCachedValue {
    T value;
    uint8_t valid;
};

struct GLStateCache {
    static constexpr uint32_t CACHED_TEXTURE_UNITS = 16;

    GLCachedValue<int32_t> blend_enabled;
    GLCachedValue<int32_t> depth_test_enabled;
    GLCachedValue<int32_t> cull_face_enabled;
    GLCachedValue<uint32_t> cull_face;
    // Source colour, destination colour, source alpha, destination alpha.
    GLCachedValue<std::array<uint32_t, 4>> blend_factors;
    // Colour, alpha.
    GLCachedValue<std::array<uint32_t, 2>> blend_equations;
    GLCachedValue<int32_t> depth_write;
    GLCachedValue<uint32_t> depth_function;
    GLCachedValue<uint32_t> program;
    GLCachedValue<uint32_t> vertex_array;
    GLCachedValue<uint32_t> array_buffer;
    GLCachedValue<uint32_t> uniform_buffer;
    // A unit index: 0 means GL_TEXTURE0.
    GLCachedValue<uint32_t> active_texture_unit;
    std::array<GLCachedValue<uint32_t>, CACHED_TEXTURE_UNITS> texture_2d;
    GLCachedValue<uint32_t> draw_framebuffer;
    GLCachedValue<uint32_t> read_framebuffer;
    // x, y, width, height.
    GLCachedValue<std::array<int32_t, 4>> viewport;

    void set_blend_enabled(bool on);
    void set_depth_test_enabled(bool on);
    void set_cull_face_enabled(bool on);
    void set_cull_face(uint32_t face);
    void set_blend_factors(uint32_t src_color, uint32_t dst_color, uint32_t src_alpha, uint32_t dst_alpha);
    void set_blend_equations(uint32_t color, uint32_t alpha);
    void set_depth_write(bool on);
    void set_depth_function(uint32_t function);
    void use_program(uint32_t id);
    void bind_vertex_array(uint32_t id);
    void bind_array_buffer(uint32_t id);
    void bind_uniform_buffer(uint32_t id);
    // glBindBufferRange on binding point 0 of GL_UNIFORM_BUFFER; always issued (the range is not
    // cached), it also binds the generic uniform buffer, which the entry records.
    void bind_uniform_buffer_range(uint32_t id, ptrdiff_t offset, ptrdiff_t size);
    // Array and uniform buffers go through their entries, every other target straight to GL.
    void bind_buffer(uint32_t target, uint32_t id);
    void set_active_texture_unit(uint32_t unit);
    // Makes the unit active and binds the texture on its GL_TEXTURE_2D target. Units above 15
    // have no entry and bind every time; force binds even when the entry already holds the id.
    void bind_texture_2d(uint32_t unit, uint32_t id, bool force = false);
    // GL_FRAMEBUFFER sets both framebuffer entries, compared as a pair.
    void bind_framebuffer(uint32_t target, uint32_t id);
    void set_viewport(int32_t x, int32_t y, int32_t width, int32_t height);

    // Deleted objects: the driver reverts bindings of a deleted name to 0, and so does the cache.
    void forget_texture(int32_t id);
    void forget_buffer(uint32_t id);
    void forget_vertex_array(uint32_t id);
    void forget_framebuffer(uint32_t id);
    // Deletes the object (where id is not 0), forgets it and sets id to 0.
    void delete_buffer(uint32_t& id);
    void delete_vertex_array(uint32_t& id);

    void invalidate_all();
};

extern GLStateCache gl_state_cache;
// The context whose framebuffer and viewport were bound last, or null.
extern PGraphicsOpenGL* bound_graphics;
// Raised whenever the bound framebuffer's contents may have changed; pixel read-back skips a
// read while it is unchanged.
extern uint64_t framebuffer_change_counter;

void OGL_set_blend_mode(int32_t mode);
void OGL_enable_depth_test();
void OGL_disable_depth_test();
void OGL_enable_depth_write();
void OGL_disable_depth_write();
void OGL_bind_texture(uint32_t id, bool force);
// The OpenGL primitive of a shape kind; kinds core OpenGL cannot draw come back unchanged.
int32_t OGL_get_draw_mode(int32_t kind);

// A binding as the cache holds it or, where the cache does not know it, as GL gives it for
// `query` (GL_CURRENT_PROGRAM, GL_READ_FRAMEBUFFER_BINDING, ...).
uint32_t cached_or_queried(const GLCachedValue<uint32_t>& cached, uint32_t query);

// Forgets the framebuffer bindings and the viewport (after binding around the cache).
void reset_gl_state_cache();
void reset_gl_state_cache_full();
// Forgets everything but the framebuffer bindings and the viewport.
void invalidate_gl_pipeline_state();

}  // namespace ostrel
