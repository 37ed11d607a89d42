/*
 * Checks a vertex buffer from its CPU-side record to the pixels it draws. Vertices collect in
 * memory and mark the buffer dirty; the first draw creates the GL objects, and a draw with new
 * vertices uploads them, into the same storage when the count allows. The drawing tests render a
 * triangle over a small target and read back pixels, buffer sizes and cached bindings. Moves and
 * destruction are checked for who owns the GL names and for what gl_state_cache remembers of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/VertexBuffer.h"
#include "graphics/drawing_constants.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PShader.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

using namespace ostrel;

namespace {

// Shows either the vertex colour or the two integer attributes of the last word.
const char* const vertex_source = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec3 a_tex_coord;
layout(location = 4) in uint a_transform_id;
layout(location = 5) in uint a_user_data;
uniform int u_show_ids;
out vec4 v_color;
void main() {
    gl_Position = a_position;
    v_color = u_show_ids == 0 ? a_color
                              : vec4(float(a_transform_id) / 255.0, float(a_user_data) / 255.0,
                                     a_tex_coord.z, a_normal.w);
}
)";

// Passes the colour through unchanged so that pixels can be compared exactly.
const char* const fragment_source = R"(#version 330 core
in vec4 v_color;
out vec4 frag_color;
void main() { frag_color = v_color; }
)";

// Fifteen floats and one 32-bit word make 64 bytes, the figure behind the buffer sizes below. The
// colour is opaque red; z of the texture coordinate and w of the normal are 1 so that they show up
// as blue and alpha.
Vertex vertex_at(float x, float y, uint32_t last_word = 0) {
    return Vertex{{x, y, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 1}, last_word};
}

// One triangle that covers the whole target.
std::vector<Vertex> covering_triangle(uint32_t last_word = 0) {
    // The long edge runs along x + y = 2 and touches the corner (1, 1), so the whole -1 to 1
    // square lies inside.
    return {vertex_at(-1, -1, last_word), vertex_at(3, -1, last_word), vertex_at(-1, 3, last_word)};
}

// Binds around the cache and leaves 0 bound, so the cached array buffer entry has to be
// invalidated.
GLint buffer_size(GLuint vbo) {
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl_state_cache.array_buffer.valid = 0;
    return size;
}

class VertexBufferTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // A failed assertion here ends SetUp and skips the test body, so no test draws without a
        // shader.
        ASSERT_TRUE(shader.load(vertex_source, fragment_source, ""));
        shader.use();
        shader.set_uniform("u_show_ids", 0);
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, target.width, target.height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // The framebuffer, viewport and clear calls above went straight to GL, so whatever the
        // cache held is dropped before the test starts.
        reset_gl_state_cache();
    }
    void TearDown() override {
        shader.unuse();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLTest::TearDown();
    }
    GLTestTarget target{4, 4};
    PShader shader{"vertex buffer test"};
};

}  // namespace

// Runs without the GL fixture, since it checks the mode mapping and the capacity arithmetic
// without drawing.
TEST(VertexBufferRecord, StartsEmptyAndMapsShapeKinds) {
    LogCapture log;
    VertexBuffer b;
    EXPECT_EQ(b.draw_mode, GL_TRIANGLES);
    EXPECT_FALSE(b.dirty);
    EXPECT_EQ(VertexBuffer::reserve_bytes, 1048576);
    struct Case {
        int mode;
        bool is_shape_kind;
        int expected;
    };
    // With the flag false the mode is already a GL value and passes through; 20 is a shape kind
    // with no mapping and comes out unchanged.
    const Case cases[] = {
        {TRIANGLES, true, GL_TRIANGLES}, {LINE_STRIP, true, GL_LINE_STRIP}, {4, false, 4}, {20, true, 20}};
    for (const Case& c : cases) {
        b.set_shape(c.mode, c.is_shape_kind);
        EXPECT_EQ(b.draw_mode, c.expected) << c.mode;
    }
    b.add_vertex(vertex_at(0, 0));
    EXPECT_TRUE(b.dirty);
    EXPECT_EQ(b.needs_reallocation(1), true);

    // The reserve is 1048576 / 64 = 16384 vertices. 16388 + 16384 = 32772 just matches the
    // capacity and keeps it; 16387 + 16384 = 32771 is less, so the storage can shrink. 32773 does
    // not fit and must grow.
    b.capacity = 32772;
    EXPECT_FALSE(b.needs_reallocation(16388));
    EXPECT_TRUE(b.needs_reallocation(16387));
    EXPECT_TRUE(b.can_shrink(16387));
    EXPECT_TRUE(b.needs_reallocation(32773));
    // No GL storage stands behind this figure, so it is put back before the destructor runs.
    b.capacity = 0;
}

TEST_F(VertexBufferTest, FirstDrawCreatesUploadsWithTheReserveAndDraws) {
    VertexBuffer b;
    b.add_vertices(covering_triangle());
    const uint64_t counter = framebuffer_change_counter;
    b.draw();
    EXPECT_TRUE(b.initialized);
    EXPECT_TRUE(b.vao_supported);
    EXPECT_NE(b.vbo, 0u);
    EXPECT_NE(b.vao, 0u);
    EXPECT_TRUE(b.buffer_allocated);
    EXPECT_FALSE(b.dirty);
    // 3 vertices plus the reserve of 16384 give 16387, and 16387 * 64 = 1048768 bytes.
    EXPECT_EQ(b.capacity, 16387);
    EXPECT_EQ(buffer_size(b.vbo), 1048768);
    EXPECT_EQ(framebuffer_change_counter, counter + 1);
    EXPECT_EQ(target.pixel(1, 1), 0xff0000ffu);
    EXPECT_EQ(gl_get_int(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(gl_get_int(GL_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(VertexBufferTest, TheLastWordArrivesAsTransformIdAndUserData) {
    VertexBuffer b;
    // The transform id sits in the low 16 bits and the user data in the high 16.
    b.add_vertices(covering_triangle(51u | (204u << 16)));
    shader.set_uniform("u_show_ids", 1);
    b.draw();
    // Red from the transform id 51, green from the user data 204, blue and alpha from the
    // tex_coord and normal that precede them.
    EXPECT_EQ(target.pixel(2, 2), 0xffffcc33u);
}

TEST_F(VertexBufferTest, StorageIsReusedWithinTheReserveAndReallocatedOutsideIt) {
    VertexBuffer b;
    b.add_vertices(covering_triangle());
    b.draw();
    struct Step {
        size_t count;
        int32_t capacity;
        GLint bytes;
    };
    // From 3 vertices (capacity 16,387): up to 16,387 in place, 16,388 grows; back down to
    // 16,388 in place, 16,387 shrinks.
    const Step steps[] = {{16387, 16387, 1048768},
                          {16388, 32772, 16388 * 64 + 1048576},
                          {20000, 32772, 16388 * 64 + 1048576},
                          {16388, 32772, 16388 * 64 + 1048576},
                          {16387, 32771, 16387 * 64 + 1048576}};
    for (const Step& s : steps) {
        b.clear();
        // The filler lies at one point outside the clip space, so its triangles have no area. The
        // one or two vertices left over when the count is not a multiple of 3 are ignored by
        // GL_TRIANGLES.
        std::vector<Vertex> more(s.count, vertex_at(5, 5));
        more[0] = vertex_at(-1, -1);
        more[1] = vertex_at(3, -1);
        more[2] = vertex_at(-1, 3);
        b.add_vertices(more);
        b.draw();
        EXPECT_EQ(b.capacity, s.capacity) << s.count;
        EXPECT_EQ(buffer_size(b.vbo), s.bytes) << s.count;
    }
    EXPECT_EQ(target.pixel(0, 3), 0xff0000ffu);
}

TEST_F(VertexBufferTest, AClearedBufferDrawsNothingUntilVerticesArrive) {
    VertexBuffer b;
    b.add_vertices(covering_triangle());
    b.draw();
    glClear(GL_COLOR_BUFFER_BIT);
    b.clear();
    // An empty draw must leave the counter alone, since nothing in the framebuffer changed, and
    // must keep the dirty flag for the vertices still to come.
    const uint64_t counter = framebuffer_change_counter;
    b.draw();
    EXPECT_TRUE(b.dirty);
    EXPECT_EQ(framebuffer_change_counter, counter);
    EXPECT_EQ(target.pixel(1, 1), 0u);
    b.add_vertices(covering_triangle());
    b.draw();
    EXPECT_FALSE(b.dirty);
    EXPECT_EQ(target.pixel(1, 1), 0xff0000ffu);
}

TEST_F(VertexBufferTest, MovingHandsOverTheGLObjects) {
    VertexBuffer a;
    a.add_vertices(covering_triangle());
    a.draw();
    const GLuint vbo = a.vbo;
    VertexBuffer b(std::move(a));
    EXPECT_EQ(b.vbo, vbo);
    // The source gives up its names; if both objects kept them, both destructors would delete the
    // same buffer.
    EXPECT_EQ(a.vbo, 0u);
    EXPECT_FALSE(a.initialized);
    EXPECT_TRUE(a.vertices.empty());
    EXPECT_EQ(b.vertices.size(), 3u);

    VertexBuffer c;
    c.add_vertices(covering_triangle());
    c.draw();
    // Move assignment has to delete the target's own buffer before taking over the other, or that
    // buffer would leak.
    const GLuint replaced = c.vbo;
    c = std::move(b);
    EXPECT_FALSE(glIsBuffer(replaced));
    EXPECT_EQ(c.vbo, vbo);
    glClear(GL_COLOR_BUFFER_BIT);
    c.draw();
    EXPECT_EQ(target.pixel(1, 1), 0xff0000ffu);
}

TEST_F(VertexBufferTest, DestructionForgetsCachedBindingsOfItsNames) {
    GLuint vbo = 0;
    {
        VertexBuffer b;
        b.add_vertices(covering_triangle());
        b.draw();
        vbo = b.vbo;
        // Binding through the cache makes it remember both names, which gives the destructor
        // something to forget.
        gl_state_cache.bind_array_buffer(vbo);
        gl_state_cache.bind_vertex_array(b.vao);
    }
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_EQ(gl_state_cache.array_buffer.valid, 1);
    EXPECT_EQ(gl_state_cache.array_buffer.value, 0u);
    EXPECT_EQ(gl_state_cache.vertex_array.value, 0u);
}

TEST_F(VertexBufferTest, DestructionUnderAnInvalidOperationErrorDeletesNothing) {
    GLuint vbo = 0;
    GLuint vao = 0;
    {
        VertexBuffer b;
        b.add_vertices(covering_triangle());
        b.draw();
        vbo = b.vbo;
        vao = b.vao;
        // Leaves the name in the cache, to show below that a destructor that deletes nothing also
        // leaves the cache untouched.
        gl_state_cache.bind_array_buffer(vbo);
        // A name that was never generated: GL_INVALID_OPERATION.
        glBindVertexArray(987654);
    }
    EXPECT_TRUE(glIsBuffer(vbo));
    EXPECT_EQ(gl_state_cache.array_buffer.value, vbo);
    // The object is gone but its GL names are not, so they are deleted through the saved copies.
    // The cache has to be told as well, or it would take a reused name for one that is already
    // bound.
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    gl_state_cache.forget_buffer(vbo);
    gl_state_cache.bind_array_buffer(0);
}
