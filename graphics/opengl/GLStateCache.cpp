/*
 * Keeps a copy of the GL state and passes a change on to the driver only when it differs from that
 * copy. The setters ask needs_set, which compares, stores and tells them whether to make the GL
 * call. Deleting an object sets matching entries to 0 through the forget methods, whereas the
 * invalidate and reset functions mark entries unknown, so the next set goes through. The OGL_
 * functions build blending, depth and texture changes on these setters and translate shape kinds
 * to GL primitives. All of it shares the single gl_state_cache.
 */
#include "graphics/opengl/GLStateCache.h"

#include <atomic>

#include "graphics/drawing_constants.h"
#include "graphics/opengl/OGL_textures.h"
#include "graphics/opengl/PGraphicsOpenGL.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

// Zero-initialised, so every entry starts with valid at 0 and the first set of each reaches GL,
// even a set to 0.
GLStateCache gl_state_cache{};
PGraphicsOpenGL* bound_graphics = nullptr;
uint64_t framebuffer_change_counter = 0;

namespace {

// The cache set rule: true (and the value stored) when the call must reach GL.
template <typename T>
bool needs_set(GLCachedValue<T>& entry, const T& value) {
    // With 5 held, setting 5 returns false and setting 7 stores 7 and returns true. As the value
    // is stored before GL has it, a caller that gets true must make the call, or the entry goes
    // wrong.
    if (entry.valid == 1 && entry.value == value) return false;
    entry.value = value;
    entry.valid = 1;
    return true;
}

void set_capability(GLCachedValue<int32_t>& entry, GLenum capability, bool on) {
    if (!needs_set(entry, static_cast<int32_t>(on ? 1 : 0))) return;
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

template <typename T>
void invalidate(GLCachedValue<T>& entry) {
    // The old value stays but no longer counts: needs_set and cached_or_queried look at valid
    // first.
    entry.valid = 0;
}

void forget_name(GLCachedValue<uint32_t>& entry, uint32_t id) {
    // The entry stays valid at 0, matching the binding GL falls back to on deletion. A later bind
    // of 0 is therefore skipped, while a new object given the same number is bound properly.
    if (entry.valid == 1 && entry.value == id) entry.value = 0;
}

struct BlendRow {
    GLenum equation_color, equation_alpha;
    GLenum src_color, dst_color, src_alpha, dst_alpha;
};

// Gives the equations and factors for a blend mode, colour and alpha apart. The result is source
// times its factor combined with destination times its factor, so ADDITIVE with source 0.8 at
// alpha 0.5 over 0.3 gives 0.4 + 0.3 = 0.7.
BlendRow blend_row(int32_t mode) {
    switch (mode) {
        case ADDITIVE:
            return {GL_FUNC_ADD, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE};
        case SUBTRACTIVE:
            // Reverse subtract takes the source from the destination: 0.9 under a source of 0.8 at
            // alpha 0.5 becomes 0.9 - 0.4 = 0.5. Alpha is still added.
            return {GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE};
        case LIGHTEN:
            // GL_MAX and GL_MIN ignore the factors, so the colour factors in this row and the next
            // have no effect.
            return {GL_MAX, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE, GL_ONE};
        case DARKEN:
            return {GL_MIN, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE, GL_ONE};
        case MULTIPLY:
            return {GL_FUNC_ADD, GL_FUNC_ADD, GL_ZERO, GL_SRC_COLOR, GL_ONE, GL_ONE};
        case SCREEN:
            // Source 0.5 over 0.4 gives 0.5 * 0.6 + 0.4 = 0.7, the same as 1 - 0.5 * 0.6.
            return {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_ONE, GL_ONE};
        case EXCLUSION:
            return {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE};
        // The image-blending modes have no fixed-function form: they replace.
        case OVERWRITE:
        case DIFFERENCE:
        case OVERLAY:
        case HARD_LIGHT:
        case SOFT_LIGHT:
        case COLOR_DODGE:
        case COLOR_BURN:
            return {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
        case MULTIPLY_ALPHA:
            // Works out as destination * (source + 1 - alpha): source 0.25 at alpha 0.5 over 0.4
            // gives 0.3.
            return {GL_FUNC_ADD, GL_FUNC_ADD, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        default:
            // Ordinary alpha blending for colour, while the alphas are summed.
            return {GL_FUNC_ADD, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE};
    }
}

std::atomic<bool> quads_warned{false};

}  // namespace

void GLStateCache::set_blend_enabled(bool on) { set_capability(blend_enabled, GL_BLEND, on); }
void GLStateCache::set_depth_test_enabled(bool on) { set_capability(depth_test_enabled, GL_DEPTH_TEST, on); }
void GLStateCache::set_cull_face_enabled(bool on) { set_capability(cull_face_enabled, GL_CULL_FACE, on); }

void GLStateCache::set_cull_face(uint32_t face) {
    if (needs_set(cull_face, face)) glCullFace(face);
}

void GLStateCache::set_blend_factors(uint32_t src_color, uint32_t dst_color, uint32_t src_alpha, uint32_t dst_alpha) {
    if (needs_set(blend_factors, std::array<uint32_t, 4>{src_color, dst_color, src_alpha, dst_alpha})) {
        glBlendFuncSeparate(src_color, dst_color, src_alpha, dst_alpha);
    }
}

void GLStateCache::set_blend_equations(uint32_t color, uint32_t alpha) {
    if (needs_set(blend_equations, std::array<uint32_t, 2>{color, alpha})) glBlendEquationSeparate(color, alpha);
}

void GLStateCache::set_depth_write(bool on) {
    if (needs_set(depth_write, static_cast<int32_t>(on ? 1 : 0))) glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GLStateCache::set_depth_function(uint32_t function) {
    if (needs_set(depth_function, function)) glDepthFunc(function);
}

void GLStateCache::use_program(uint32_t id) {
    if (needs_set(program, id)) glUseProgram(id);
}

void GLStateCache::bind_vertex_array(uint32_t id) {
    if (needs_set(vertex_array, id)) glBindVertexArray(id);
}

void GLStateCache::bind_array_buffer(uint32_t id) {
    if (needs_set(array_buffer, id)) glBindBuffer(GL_ARRAY_BUFFER, id);
}

void GLStateCache::bind_uniform_buffer(uint32_t id) {
    if (needs_set(uniform_buffer, id)) glBindBuffer(GL_UNIFORM_BUFFER, id);
}

void GLStateCache::bind_uniform_buffer_range(uint32_t id, ptrdiff_t offset, ptrdiff_t size) {
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, id, offset, size);
    uniform_buffer = {id, 1};
}

void GLStateCache::bind_buffer(uint32_t target, uint32_t id) {
    // These two targets must go through their entries, or the entries would no longer match GL.
    // The element array binding could not be held in one entry, since it belongs to the bound
    // vertex array and changes with it.
    if (target == GL_ARRAY_BUFFER) {
        bind_array_buffer(id);
    } else if (target == GL_UNIFORM_BUFFER) {
        bind_uniform_buffer(id);
    } else {
        glBindBuffer(target, id);
    }
}

void GLStateCache::set_active_texture_unit(uint32_t unit) {
    if (needs_set(active_texture_unit, unit)) glActiveTexture(GL_TEXTURE0 + unit);
}

void GLStateCache::bind_texture_2d(uint32_t unit, uint32_t id, bool force) {
    // Has to come first, as glBindTexture acts on the active unit.
    set_active_texture_unit(unit);
    if (unit >= CACHED_TEXTURE_UNITS) {
        glBindTexture(GL_TEXTURE_2D, id);
        return;
    }
    GLCachedValue<uint32_t>& entry = texture_2d[unit];
    // needs_set stands before force so that it always runs and records the id; the other way
    // round, a forced bind would skip it and leave the old id in the entry.
    if (needs_set(entry, id) || force) glBindTexture(GL_TEXTURE_2D, id);
}

void GLStateCache::bind_framebuffer(uint32_t target, uint32_t id) {
    if (target == GL_DRAW_FRAMEBUFFER) {
        if (needs_set(draw_framebuffer, id)) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, id);
    } else if (target == GL_READ_FRAMEBUFFER) {
        if (needs_set(read_framebuffer, id)) glBindFramebuffer(GL_READ_FRAMEBUFFER, id);
    } else {
        // With 3 bound for drawing and 0 for reading, as after a split bind, asking for 3 on both
        // must still reach GL because the read side differs.
        const bool both_held = draw_framebuffer.valid == 1 && read_framebuffer.valid == 1 &&
                               draw_framebuffer.value == id && read_framebuffer.value == id;
        if (both_held) return;
        glBindFramebuffer(GL_FRAMEBUFFER, id);
        draw_framebuffer = {id, 1};
        read_framebuffer = {id, 1};
    }
}

void GLStateCache::set_viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (needs_set(viewport, std::array<int32_t, 4>{x, y, width, height})) glViewport(x, y, width, height);
}

void GLStateCache::forget_texture(int32_t id) {
    if (id <= 0) return;
    OGL_forget_white_square(static_cast<uint32_t>(id));
    // One texture can be bound on several units, and deletion resets them all. The caller does the
    // deleting; this only updates the records.
    for (auto& entry : texture_2d) forget_name(entry, static_cast<uint32_t>(id));
}

void GLStateCache::forget_buffer(uint32_t id) {
    if (id == 0) return;
    forget_name(array_buffer, id);
    forget_name(uniform_buffer, id);
}

void GLStateCache::forget_vertex_array(uint32_t id) {
    if (id != 0) forget_name(vertex_array, id);
}

void GLStateCache::delete_buffer(uint32_t& id) {
    if (id == 0) return;
    glDeleteBuffers(1, &id);
    // Must run before id is zeroed, because the entries are matched by the old name.
    forget_buffer(id);
    id = 0;
}

void GLStateCache::delete_vertex_array(uint32_t& id) {
    if (id == 0) return;
    glDeleteVertexArrays(1, &id);
    forget_vertex_array(id);
    id = 0;
}

void GLStateCache::forget_framebuffer(uint32_t id) {
    if (id == 0) return;
    forget_name(draw_framebuffer, id);
    forget_name(read_framebuffer, id);
}

void GLStateCache::invalidate_all() {
    invalidate_gl_pipeline_state();
    invalidate(draw_framebuffer);
    invalidate(read_framebuffer);
    invalidate(viewport);
}

// The two parts are compared separately: going from ADDITIVE to SCREEN sends only new factors, the
// equations being equal. Blending stays on even for OVERWRITE, whose factors of one and zero give
// the plain source.
void OGL_set_blend_mode(int32_t mode) {
    gl_state_cache.set_blend_enabled(true);
    const BlendRow row = blend_row(mode);
    gl_state_cache.set_blend_equations(row.equation_color, row.equation_alpha);
    gl_state_cache.set_blend_factors(row.src_color, row.dst_color, row.src_alpha, row.dst_alpha);
}

void OGL_enable_depth_test() {
    // Done before the test is turned on, since GL lets every fragment pass when the framebuffer
    // has no depth buffer. With no bound context the step is skipped.
    if (bound_graphics != nullptr) bound_graphics->ensure_depth_buffer();
    gl_state_cache.set_depth_test_enabled(true);
    // Equal depth passes, so a later shape at the same depth covers an earlier one.
    gl_state_cache.set_depth_function(GL_LEQUAL);
}

// In GL this also stops depth from being written, whatever the depth mask says.
void OGL_disable_depth_test() { gl_state_cache.set_depth_test_enabled(false); }
void OGL_enable_depth_write() { gl_state_cache.set_depth_write(true); }
void OGL_disable_depth_write() { gl_state_cache.set_depth_write(false); }

void OGL_bind_texture(uint32_t id, bool force) { gl_state_cache.bind_texture_2d(0, id, force); }

int32_t OGL_get_draw_mode(int32_t kind) {
    switch (kind) {
        case TRIANGLES:
            return GL_TRIANGLES;
        case TRIANGLE_STRIP:
            return GL_TRIANGLE_STRIP;
        case TRIANGLE_FAN:
            return GL_TRIANGLE_FAN;
        case QUADS:
            // exchange returns the previous value, so only the first QUADS request in the process
            // logs; QUAD_STRIP and POLYGON warn on each call.
            if (!quads_warned.exchange(true)) {
                warning("'OGL_get_draw_mode' :: QUADS not supported in this OpenGL version");
            }
            return kind;
        case QUAD_STRIP:
            warning("'OGL_get_draw_mode' :: QUAD_STRIP not supported in this OpenGL version");
            return kind;
        case POLYGON:
            warning("'OGL_get_draw_mode' :: POLYGON not supported in this OpenGL version");
            return kind;
        case POINTS:
            return GL_POINTS;
        case LINES:
            return GL_LINES;
        case LINE_STRIP:
            return GL_LINE_STRIP;
        case LINE_LOOP:
            return GL_LINE_LOOP;
        default:
            return kind;
    }
}

// A queried value is not stored, so an unknown entry costs a glGetIntegerv on each call until a
// setter fills it.
uint32_t cached_or_queried(const GLCachedValue<uint32_t>& cached, uint32_t query) {
    if (cached.valid) return cached.value;
    GLint value = 0;
    glGetIntegerv(query, &value);
    return static_cast<uint32_t>(value);
}

void reset_gl_state_cache() {
    invalidate(gl_state_cache.draw_framebuffer);
    invalidate(gl_state_cache.read_framebuffer);
    invalidate(gl_state_cache.viewport);
    bound_graphics = nullptr;
}

void reset_gl_state_cache_full() {
    gl_state_cache.invalidate_all();
    bound_graphics = nullptr;
    // Raised because the framebuffer may have been drawn to around the cache, and pixel read-back
    // would otherwise skip its read.
    ++framebuffer_change_counter;
}

// Together with the three entries that invalidate_all adds, this covers the whole cache. A new
// entry must be listed in one of the two, or it would keep its old value after outside code has
// changed the GL state.
void invalidate_gl_pipeline_state() {
    GLStateCache& c = gl_state_cache;
    invalidate(c.blend_enabled);
    invalidate(c.depth_test_enabled);
    invalidate(c.cull_face_enabled);
    invalidate(c.cull_face);
    invalidate(c.blend_factors);
    invalidate(c.blend_equations);
    invalidate(c.depth_write);
    invalidate(c.depth_function);
    invalidate(c.program);
    invalidate(c.vertex_array);
    invalidate(c.array_buffer);
    invalidate(c.uniform_buffer);
    invalidate(c.active_texture_unit);
    for (auto& entry : c.texture_2d) invalidate(entry);
}

}  // namespace ostrel
