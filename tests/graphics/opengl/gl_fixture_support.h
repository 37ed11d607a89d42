#pragma once
// A real window with an OpenGL 3.3 core context for the OpenGL tests. The window and its
// context are made once per test program and stay current on the main thread until it exits;
// every test starts from an emptied GL state cache and no pending GL error.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/opengl/gl_api.h"

// Makes the window and context on the first call; false (with the reason in error) when none
// can be made.
bool gl_context_ready();
const char* gl_context_error();

// Swaps the window's buffers (keeps the window responsive in longer tests).
void gl_swap_window();

GLint gl_get_int(GLenum name);
// Every pending GL error, oldest first; empties the error queue.
std::vector<GLenum> gl_take_errors();

// A framebuffer of its own: an RGBA8 colour texture and, when asked, a 24-bit depth buffer.
struct GLTestTarget {
    GLTestTarget(int width, int height, bool with_depth = false);
    ~GLTestTarget();
    GLTestTarget(const GLTestTarget&) = delete;
    GLTestTarget& operator=(const GLTestTarget&) = delete;

    // The packed colour (R | G<<8 | B<<16 | A<<24) at a pixel, rows counted bottom-up.
    uint32_t pixel(int x, int y) const;
    float depth(int x, int y) const;

    GLuint fbo = 0;
    GLuint texture = 0;
    GLuint depth_buffer = 0;
    int width;
    int height;
};

class GLTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};
