#pragma once
// Retained geometry: a list of vertices on the CPU and its copy in a GL buffer object (with a
// vertex array object where the context has them), drawn with one primitive mode. The drawing
// layer fills it and reads its transparency; the OpenGL renderer uploads it lazily, when the
// list changed, and draws it. GL work happens on the thread with the GL context only.

#include <cstdint>
#include <vector>

#include "graphics/Vertex.h"

namespace ostrel {

class VertexBuffer {
  public:
    // The GPU storage keeps this many spare vertices, so small size changes reuse it.
    static constexpr int32_t RESERVE_VERTICES = 16384;
    static constexpr int32_t reserve_bytes = RESERVE_VERTICES * static_cast<int32_t>(sizeof(Vertex));

    VertexBuffer();
    VertexBuffer(VertexBuffer&& other) noexcept;
    VertexBuffer& operator=(VertexBuffer&& other) noexcept;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;
    virtual ~VertexBuffer();

    void create();
    void add_vertex(const Vertex& v);
    void add_vertices(const std::vector<Vertex>& more);
    void clear();
    // With is_shape_kind the mode is a shape kind (mapped to its GL primitive), else a GL mode.
    void set_shape(int mode, bool is_shape_kind);
    void update();
    void draw();
    void set_vertex_attributes();
    void disable_vertex_attributes();
    void check_vao_support();
    bool needs_reallocation(int32_t vertex_count) const;
    bool can_shrink(int32_t vertex_count) const;
    bool has_context() const;

    // The GPU vertex format on whatever array buffer is bound.
    static void set_vertex_attributes_of_bound_buffer();
    static void disable_vertex_attributes_of_bound_buffer();

    std::vector<Vertex> vertices;
    uint32_t vbo = 0;
    uint32_t vao = 0;
    bool vao_supported = false;
    bool buffer_allocated = false;
    bool initialized = false;
    int32_t capacity = 0;
    bool dirty = false;
    bool transparent = false;
    int32_t draw_mode;

  private:
    void delete_gl_objects(bool query_errors);
    void take_over(VertexBuffer& other);
};

}  // namespace ostrel
