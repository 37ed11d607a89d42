#pragma once
// A real window with an OpenGL 3.3 core context for the OpenGL tests. The window and its
// context are made once per test program and stay current on the main thread until it exits;
// every test starts from an emptied GL state cache and no pending GL error.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PGraphicsOpenGL.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/OstrelSettings.h"

// Makes the window and context on the first call; false (with the reason in error) when none
// can be made.
bool gl_context_ready();
const char* gl_context_error();

// Swaps the window's buffers (keeps the window responsive in longer tests).
void gl_swap_window();

GLint gl_get_int(GLenum name);
// The viewport as x, y, width, height.
std::vector<GLint> gl_viewport();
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

// Counts the flushes of the context it is installed in.
struct GLCountingRenderer : ostrel::UShapeRenderer {
    void flush(const ostrel::mat4&, const ostrel::mat4&) override { ++flushes; }
    void init(ostrel::PGraphics*, const std::vector<ostrel::PShader*>&) override {}
    void submit_shape(ostrel::UShape&&) override {}
    void set_shader_program(ostrel::PShader*, unsigned) override {}
    int flushes = 0;
};

// The smallest concrete context: it renders into a test framebuffer and counts the hooks.
struct GLTestContext : ostrel::PGraphicsOpenGL {
    explicit GLTestContext(const GLTestTarget& target) : PGraphicsOpenGL(true) {
        framebuffer.id = target.fbo;
        set_framebuffer_size(target.width, target.height);
        shape_renderer = &renderer;
    }
    ~GLTestContext() override { shape_renderer = nullptr; }
    std::string name() const override { return "GLTestContext"; }
    void upload_texture(ostrel::PImage*, const uint32_t*, int, int, int, int) override {}
    void download_texture(ostrel::PImage*) override {}
    void store_fbo_state() override { ++stored; }
    void restore_fbo_state() override { ++restored; }
    void bind_fbo() override { ostrel::gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, framebuffer.id); }
    void offscreen_end_hook() override { ++end_hooks; }
    void init(uint32_t*, int, int, bool) override {}

    GLCountingRenderer renderer;
    int stored = 0;
    int restored = 0;
    int end_hooks = 0;
};

class GLTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// A test of the framework's own OpenGL 3.3 contexts. It starts from the default settings; the
// settings and the current graphics it changes are put back afterwards, once `context` is gone.
class GLContextTest : public GLTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A context of w x h pixels made from the settings as they stand.
    static std::unique_ptr<ostrel::PGraphicsOpenGL_3> make(int w, int h, bool offscreen = true);
    // The same from the default settings with `samples` a pixel; below 2 it is single-sample.
    static std::unique_ptr<ostrel::PGraphicsOpenGL_3> make_sampled(int w, int h, int samples, bool offscreen = true);
    // Makes `made` the main context, initialised as start-up leaves it and current as g.
    void use_as_main(std::unique_ptr<ostrel::PGraphicsOpenGL_3> made);

    // An image of w pixels a row, a row of each colour, top row first.
    static std::vector<uint32_t> rows(int w, std::initializer_list<uint32_t> colors);

    std::unique_ptr<ostrel::PGraphicsOpenGL_3> context;

  private:
    ostrel::OstrelSettings saved_config;
    ostrel::PGraphics* saved_g = nullptr;
};
