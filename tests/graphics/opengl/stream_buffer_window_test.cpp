/*
 * Checks on a real OpenGL context how a StreamBuffer hands out ranges of a ring and how
 * FlushesInFlight bounds the work queued for drawing. A stream goes through start, then write
 * (map, fill, unmap), then fence, which records the range just written and moves the cursor past
 * it. The tests look at the stream's fields between those steps and read the bytes back. The
 * helpers bind through gl_state_cache, which the stream uses too, so that the cache and the
 * context agree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PShader.h"
#include "graphics/opengl/StreamBuffer.h"
#include "tests/graphics/opengl/gl_fixture_support.h"

using namespace ostrel;

namespace {

// In bytes: 4194304 elements of 64 bytes, far above what these tests ask for, so streams made with
// it stay on the ring path.
constexpr uint64_t VERTEX_LIMIT = 268435456;

// A stream as the renderer sets one up: a generated name, then an initial ring.
void start(StreamBuffer& s, uint32_t initial_capacity) {
    // The name must exist before reallocate can give it storage. With a capacity of 0 the first
    // write has to create the ring.
    glGenBuffers(1, &s.buffer);
    s.reallocate(initial_capacity);
}

// Writes count elements whose bytes all hold the value and submits them.
uint32_t write(StreamBuffer& s, uint32_t count, uint8_t value) {
    auto [p, first] = s.map(count);
    if (count != 0) std::memset(p, value, static_cast<size_t>(count) * s.element_size);
    s.unmap();
    return first;
}

std::vector<uint8_t> buffer_bytes(const StreamBuffer& s, uint64_t offset, uint64_t size) {
    std::vector<uint8_t> bytes(size);
    gl_state_cache.bind_buffer(s.target, s.buffer);
    glGetBufferSubData(s.target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), bytes.data());
    return bytes;
}

GLint64 buffer_size(const StreamBuffer& s) {
    GLint64 size = 0;
    gl_state_cache.bind_buffer(s.target, s.buffer);
    glGetBufferParameteri64v(s.target, GL_BUFFER_SIZE, &size);
    return size;
}

}  // namespace

using StreamBufferTest = GLTest;

TEST_F(StreamBufferTest, TheRingGrowsToEightRequestsAndFencesEachRange) {
    StreamBuffer s(GL_ARRAY_BUFFER, 64, VERTEX_LIMIT);
    start(s, 0);
    EXPECT_EQ(write(s, 100, 0xab), 0u);
    EXPECT_TRUE(s.mapped);
    // Eight requests of 100 elements give 800, and 800 * 64 = 51200 bytes.
    EXPECT_EQ(s.capacity, 800u);
    EXPECT_EQ(s.allocated_bytes, 51200u);
    EXPECT_EQ(buffer_size(s), 51200);
    s.fence();
    ASSERT_EQ(s.fences.size(), 1u);
    EXPECT_EQ(s.fences[0].begin, 0u);
    EXPECT_EQ(s.fences[0].end, 100u);
    EXPECT_EQ(s.cursor, 100u);
    EXPECT_EQ(s.pending_count, 0u);
    EXPECT_EQ(buffer_bytes(s, 0, 6400), std::vector<uint8_t>(6400, 0xab));

    EXPECT_EQ(write(s, 50, 0xcd), 100u);
    s.fence();
    EXPECT_EQ(s.cursor, 150u);
    EXPECT_EQ(buffer_bytes(s, 0, 6400), std::vector<uint8_t>(6400, 0xab)) << "earlier ranges stay";
    EXPECT_EQ(buffer_bytes(s, 6400, 3200), std::vector<uint8_t>(3200, 0xcd));
}

TEST_F(StreamBufferTest, AWrappedRequestWaitsForTheFencesItOverlaps) {
    StreamBuffer s(GL_ARRAY_BUFFER, 64, VERTEX_LIMIT);
    start(s, 0);
    write(s, 100, 1);
    s.fence();
    write(s, 100, 2);
    s.fence();
    ASSERT_EQ(s.capacity, 800u);
    // 750 + 100 = 850 runs past the capacity of 800, so the next request starts again at 0. It
    // then overlaps [0, 100) but not [100, 200), whose fence has to survive.
    s.cursor = 750;
    EXPECT_EQ(write(s, 100, 3), 0u);
    // Only the fence over [0, 100) overlapped and was waited for.
    ASSERT_EQ(s.fences.size(), 1u);
    EXPECT_EQ(s.fences[0].begin, 100u);
    s.fence();
    EXPECT_EQ(s.cursor, 100u);
    EXPECT_EQ(buffer_bytes(s, 0, 6400), std::vector<uint8_t>(6400, 3));
}

TEST_F(StreamBufferTest, RequestsBeyondTheLimitGoThroughStagingAndAreNotFenced) {
    // 100 elements of 64 bytes at most; 150 are asked for.
    StreamBuffer s(GL_ARRAY_BUFFER, 64, 6400);
    start(s, 0);
    write(s, 10, 1);
    s.fence();
    const uint32_t cursor = s.cursor;
    // 150 * 64 = 9600 bytes exceed the limit of 6400, so the buffer is sized to this one request
    // and no ring is left: capacity 0, no fences, and the fence call that follows leaves the
    // cursor where it was.
    EXPECT_EQ(write(s, 150, 7), 0u);
    EXPECT_FALSE(s.mapped);
    EXPECT_EQ(s.capacity, 0u);
    EXPECT_EQ(s.allocated_bytes, 9600u);
    EXPECT_EQ(buffer_size(s), 9600);
    EXPECT_TRUE(s.fences.empty());
    EXPECT_EQ(buffer_bytes(s, 0, 9600), std::vector<uint8_t>(9600, 7));
    s.fence();
    EXPECT_TRUE(s.fences.empty());
    EXPECT_EQ(s.cursor, cursor);

    // The next ring request reallocates within the limit.
    write(s, 10, 2);
    EXPECT_EQ(s.capacity, 80u);
    s.fence();
}

// A limit of 0 means none. Eight times the request decides the growth: 1 element takes the ring
// from 4 to 8, 3 elements take it to 24.
TEST_F(StreamBufferTest, AnUnlimitedUniformStreamGrowsWithItsRequests) {
    StreamBuffer s(GL_UNIFORM_BUFFER, 16384, 0);
    start(s, 4);
    EXPECT_EQ(s.capacity, 4u);
    write(s, 1, 0);
    EXPECT_EQ(s.capacity, 8u);
    s.fence();
    write(s, 3, 0);
    EXPECT_EQ(s.capacity, 24u);
    s.fence();
    EXPECT_EQ(gl_state_cache.uniform_buffer.value, s.buffer);
    // An empty request returns the cursor and adds no fence; the one counted below belongs to the
    // write of 3 elements.
    EXPECT_EQ(write(s, 0, 0), s.cursor);
    s.fence();
    EXPECT_EQ(s.fences.size(), 1u);
}

TEST_F(StreamBufferTest, DestructionDeletesTheBufferAndForgetsItsBinding) {
    GLuint name = 0;
    {
        StreamBuffer s(GL_ARRAY_BUFFER, 64, VERTEX_LIMIT);
        start(s, 0);
        write(s, 4, 1);
        s.fence();
        name = s.buffer;
        EXPECT_EQ(gl_state_cache.array_buffer.value, name);
    }
    EXPECT_FALSE(glIsBuffer(name));
    // Deleting a bound buffer resets the binding to 0 in OpenGL. The cache has to follow, or a new
    // buffer given the same name would seem bound already and its bind could be skipped.
    EXPECT_EQ(gl_state_cache.array_buffer.valid, 1);
    EXPECT_EQ(gl_state_cache.array_buffer.value, 0u);
}

TEST_F(StreamBufferTest, AFlushBeyondTheLimitWaitsUntilTheOldestIsDrawn) {
    // Flushes of many layers over a large target each, so that they take the rasteriser a
    // while: a triangle that covers the target, drawn in instances, added up.
    GLTestTarget target(2048, 2048);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.width, target.height);
    PShader layer("layer");
    // The triangle of corners (-1, -1), (3, -1) and (-1, 3).
    constexpr const char* cover = R"(#version 330 core
void main() { gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0, 1); }
)";
    constexpr const char* faint = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0 / 256.0); }
)";
    ASSERT_TRUE(layer.load(cover, faint, ""));
    GLuint array = 0;
    glGenVertexArrays(1, &array);
    gl_state_cache.bind_vertex_array(array);
    layer.use();
    gl_state_cache.set_blend_enabled(true);
    gl_state_cache.set_blend_factors(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
    const auto layers = [] { glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 64); };

    FlushesInFlight flushes(2);
    layers();
    // Passed once the first flush is drawn.
    GLsync first_drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    flushes.fence();
    EXPECT_EQ(flushes.fenced(), 1u);
    layers();
    flushes.fence();
    EXPECT_EQ(flushes.fenced(), 2u);
    // The third fence would exceed the limit of 2, so it has to wait for the oldest flush and drop
    // it. The check on first_drawn has a timeout of 0 and only polls, so the sync must have passed
    // by then.
    layers();
    flushes.fence();
    EXPECT_EQ(flushes.fenced(), 2u);
    EXPECT_EQ(glClientWaitSync(first_drawn, 0, 0), static_cast<GLenum>(GL_ALREADY_SIGNALED));
    glDeleteSync(first_drawn);
    flushes.clear();
    EXPECT_EQ(flushes.fenced(), 0u);

    // A limit of none waits for each flush at once.
    FlushesInFlight none(0);
    layers();
    none.fence();
    EXPECT_EQ(none.fenced(), 0u);
    // Four flushes of 64 layers of 1/256 each add up to white.
    EXPECT_EQ(target.pixel(1000, 1000), 0xFFFFFFFFu);
    EXPECT_TRUE(gl_take_errors().empty());
    gl_state_cache.set_blend_enabled(false);
    layer.unuse();
    gl_state_cache.delete_vertex_array(array);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, 0);
}
