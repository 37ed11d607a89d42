/*
 * Keeps a list of vertices on the CPU and mirrors it in a GL buffer that is created on first use.
 * Edits only mark the list dirty; draw() creates the objects if needed, uploads through update()
 * and then draws from the vertex array, or sets the attributes by hand where vertex arrays are
 * missing. Storage is allocated with spare room, so small growth reuses it. Bindings go through
 * the shared gl_state_cache, which has to be told about direct binds and deletions. Moving hands
 * the GL names to the new owner, so each name is deleted by one object.
 */
#include "graphics/VertexBuffer.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "graphics/drawing_constants.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/OGL_diagnostics.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

constexpr GLsizei STRIDE = sizeof(Vertex);
constexpr GLuint ATTRIBUTE_COUNT = 6;

const void* at_offset(size_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace

VertexBuffer::VertexBuffer() : draw_mode(OGL_get_draw_mode(TRIANGLES)) {}

VertexBuffer::VertexBuffer(VertexBuffer&& other) noexcept : draw_mode(other.draw_mode) { take_over(other); }

VertexBuffer& VertexBuffer::operator=(VertexBuffer&& other) noexcept {
    if (this == &other) return *this;
    // No error query happens here, so assignment expects a current context whenever this object
    // holds GL names.
    delete_gl_objects(false);
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<Vertex>().swap(vertices);
    take_over(other);
    return *this;
}

VertexBuffer::~VertexBuffer() { delete_gl_objects(true); }

// Overwrites this object's names without deleting them, so the caller must have released them
// first. The source ends up empty and uninitialised, which keeps its destructor off the moved
// names and lets it create new ones if it is used again.
void VertexBuffer::take_over(VertexBuffer& other) {
    vertices = std::move(other.vertices);
    vbo = other.vbo;
    vao = other.vao;
    vao_supported = other.vao_supported;
    buffer_allocated = other.buffer_allocated;
    initialized = other.initialized;
    capacity = other.capacity;
    dirty = other.dirty;
    transparent = other.transparent;
    draw_mode = other.draw_mode;
    other.vertices = {};
    other.vbo = 0;
    other.vao = 0;
    other.vao_supported = false;
    other.buffer_allocated = false;
    other.initialized = false;
    other.capacity = 0;
    other.dirty = false;
    other.transparent = false;
    other.draw_mode = GL_TRIANGLES;
}

// Resets only the names; initialized, capacity and buffer_allocated keep their values, so the
// object must be destroyed or refilled by take_over afterwards.
void VertexBuffer::delete_gl_objects(bool query_errors) {
    try {
        // GL_INVALID_OPERATION here is taken to mean that no usable context is current.
        const bool usable = !query_errors || glGetError() != GL_INVALID_OPERATION;
        if (usable && vbo != 0) {
            glDeleteBuffers(1, &vbo);
            // GL may hand out a deleted name again, and a cache still holding it could take the
            // new buffer for one already bound.
            gl_state_cache.forget_buffer(vbo);
            if (query_errors) glGetError();
        }
        if (usable && vao_supported && vao != 0) {
            glDeleteVertexArrays(1, &vao);
            gl_state_cache.forget_vertex_array(vao);
            if (query_errors) glGetError();
        }
    } catch (...) {
        // A destructor never throws; the objects are given up.
    }
    vbo = 0;
    vao = 0;
    if (query_errors) std::vector<Vertex>().swap(vertices);
}

void VertexBuffer::check_vao_support() {
    int32_t major = 0;
    int32_t minor = 0;
    OGL_get_version(major, minor);
    // Version 3.3 passes at once, while 3.2 has to find the extension in the string, which may be
    // null in a core profile.
    bool supported = major > 3 || (major == 3 && minor > 2);
    if (!supported) {
        const GLubyte* extensions = glGetString(GL_EXTENSIONS);
        supported = extensions != nullptr &&
                    std::strstr(reinterpret_cast<const char*>(extensions), "GL_ARB_vertex_array_object") != nullptr;
    }
    if (supported) vao_supported = true;
}

// On failure initialized stays false, so the next draw() or update() tries again.
void VertexBuffer::create() {
    if (initialized) return;
    check_vao_support();
    glGenBuffers(1, &vbo);
    if (vbo == 0) {
        error("Failed to generate VBO");
        return;
    }
    if (vao_supported) {
        glGenVertexArrays(1, &vao);
        if (vao == 0) {
            error("Failed to generate VAO");
            gl_state_cache.delete_buffer(vbo);
            vao_supported = false;
            return;
        }
    }
    initialized = true;
}

void VertexBuffer::add_vertex(const Vertex& v) {
    vertices.push_back(v);
    dirty = true;
}

void VertexBuffer::add_vertices(const std::vector<Vertex>& more) {
    vertices.insert(vertices.end(), more.begin(), more.end());
    dirty = true;
}

void VertexBuffer::clear() {
    vertices.clear();
    dirty = true;
}

// With is_shape_kind false, mode must already be a GL primitive, since it reaches glDrawArrays
// unchanged.
void VertexBuffer::set_shape(int mode, bool is_shape_kind) {
    draw_mode = is_shape_kind ? OGL_get_draw_mode(mode) : mode;
}

// After an upload of 100 vertices the capacity is 100 + RESERVE_VERTICES: any count from 100 up to
// that fits, and 99 reallocates. The 64-bit sum cannot overflow for counts near the int32_t limit.
bool VertexBuffer::needs_reallocation(int32_t count) const {
    return capacity < count || static_cast<int64_t>(count) + RESERVE_VERTICES < capacity;
}

bool VertexBuffer::can_shrink(int32_t count) const { return static_cast<int64_t>(count) + RESERVE_VERTICES < capacity; }

bool VertexBuffer::has_context() const {
    if (glGetError() == GL_INVALID_OPERATION) return false;
    return glGetString(GL_VERSION) != nullptr;
}

void VertexBuffer::update() {
    if (!initialized) create();
    if (!initialized) return;
    dirty = false;
    if (vertices.empty()) return;
    const bool use_vao = vao_supported && vao != 0;
    if (use_vao) gl_state_cache.bind_vertex_array(vao);
    if (vbo == 0) {
        error("Invalid VBO in update()");
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The bind above went past the cache, so its record is set by hand to match the real binding.
    gl_state_cache.array_buffer = {vbo, 1};

    const int32_t n = static_cast<int32_t>(vertices.size());
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(n) * STRIDE;
    if (buffer_allocated && !needs_reallocation(n)) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
    } else {
        const GLsizeiptr size = bytes + reserve_bytes;
        vertices.reserve(static_cast<size_t>(size / STRIDE));
        // Only the first n vertices are ever drawn: the reserve is left undefined rather than
        // filled from the list's uninitialised spare storage.
        glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
        // reserve_bytes must cover RESERVE_VERTICES vertices, because later uploads rely on this
        // capacity when they write without reallocating.
        capacity = n + RESERVE_VERTICES;
        // Once is enough: a vertex array remembers the pointers, and a later glBufferData keeps
        // the same buffer name. Without one, draw() sets them each time.
        if (!buffer_allocated) {
            buffer_allocated = true;
            set_vertex_attributes();
        }
    }
    if (use_vao) gl_state_cache.bind_vertex_array(0);
    gl_state_cache.bind_array_buffer(0);
}

void VertexBuffer::draw() {
    if (!initialized) create();
    if (!initialized) return;
    if (vertices.empty()) return;
    if (dirty) update();
    ++framebuffer_change_counter;
    const GLsizei n = static_cast<GLsizei>(vertices.size());
    if (vao_supported && vao != 0) {
        gl_state_cache.bind_vertex_array(vao);
        glDrawArrays(static_cast<GLenum>(draw_mode), 0, n);
        gl_state_cache.bind_vertex_array(0);
    } else if (vbo != 0) {
        gl_state_cache.bind_array_buffer(vbo);
        set_vertex_attributes();
        glDrawArrays(static_cast<GLenum>(draw_mode), 0, n);
        disable_vertex_attributes();
        gl_state_cache.bind_array_buffer(0);
    }
}

void VertexBuffer::set_vertex_attributes() {
    if (vbo == 0) {
        error("Attempting to set vertex attributes with invalid VBO");
        return;
    }
    set_vertex_attributes_of_bound_buffer();
}

void VertexBuffer::disable_vertex_attributes() { disable_vertex_attributes_of_bound_buffer(); }

// The wanted buffer must be bound to GL_ARRAY_BUFFER, because each pointer call records the buffer
// bound at that moment. Locations and component types have to match the mesh inputs of the
// built-in shaders.
void VertexBuffer::set_vertex_attributes_of_bound_buffer() {
    struct FloatAttribute {
        GLint components;
        size_t offset;
    };
    constexpr FloatAttribute floats[] = {{4, offsetof(Vertex, position)},
                                         {4, offsetof(Vertex, normal)},
                                         {4, offsetof(Vertex, color)},
                                         {3, offsetof(Vertex, tex_coord)}};
    for (GLuint location = 0; location < 4; ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, floats[location].components, GL_FLOAT, GL_FALSE, STRIDE,
                              at_offset(floats[location].offset));
    }
    // The last word holds two 16-bit integers: the transform id, then the user data word.
    const size_t last_word = offsetof(Vertex, transform_id);
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(4, 1, GL_UNSIGNED_SHORT, STRIDE, at_offset(last_word));
    glEnableVertexAttribArray(5);
    glVertexAttribIPointer(5, 1, GL_UNSIGNED_SHORT, STRIDE, at_offset(last_word + 2));
}

void VertexBuffer::disable_vertex_attributes_of_bound_buffer() {
    for (GLuint location = 0; location < ATTRIBUTE_COUNT; ++location) glDisableVertexAttribArray(location);
}

}  // namespace ostrel
