/*
 * Supplies the window tests with one hidden OpenGL 3.3 core window, shared by the whole process
 * and created on first demand. GLTest resets the bindings before each test and looks for GL errors
 * after it, and GLContextTest adds saving and restoring of the global config and current graphics
 * object. GLTestTarget is an offscreen framebuffer whose pixels and depths can be read back. Since
 * these helpers call OpenGL directly, behind the renderer's state cache, they reset that cache
 * after changing bindings.
 */
#include "tests/graphics/opengl/gl_fixture_support.h"

#include <SDL3/SDL.h>

#include <string>
#include <utility>

#include "graphics/opengl/GLStateCache.h"
#include "runtime/Subsystem.h"

namespace {

struct GLWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string error;
    // Set before the first attempt, so a machine without a usable display fails once and later
    // calls return the same answer without trying again.
    bool tried = false;
};

GLWindow& gl_window() {
    static GLWindow w;
    return w;
}

}  // namespace

bool gl_context_ready() {
    GLWindow& w = gl_window();
    if (w.tried) return w.context != nullptr;
    w.tried = true;
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        w.error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    // The attributes must be set before the window is created, because SDL chooses the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    w.window = SDL_CreateWindow("ostrel gl test", 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (w.window == nullptr) {
        w.error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return false;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (w.context == nullptr) {
        w.error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(w.window, w.context);
    return true;
}

// Points into the shared window's string, so the text lasts beyond the call. It is empty as long
// as nothing has failed.
const char* gl_context_error() { return gl_window().error.c_str(); }

void gl_swap_window() {
    if (gl_window().window != nullptr) SDL_GL_SwapWindow(gl_window().window);
}

GLint gl_get_int(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

std::vector<GLint> gl_viewport() {
    std::vector<GLint> v(4);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// Reading an error clears it, so this also empties the queue. The cap of 32 ends the loop when
// glGetError keeps reporting, as it may without a working context.
std::vector<GLenum> gl_take_errors() {
    std::vector<GLenum> errors;
    for (GLenum e = glGetError(); e != GL_NO_ERROR && errors.size() < 32; e = glGetError()) errors.push_back(e);
    return errors;
}

// The storage starts with undefined content, so a test has to clear the target before relying on
// its pixels. Afterwards framebuffer 0 is bound, not this target.
GLTestTarget::GLTestTarget(int w, int h, bool with_depth) : width(w), height(h) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and a texture without them would be incomplete
    // when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (with_depth) {
        glGenRenderbuffers(1, &depth_buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_buffer);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Bound around the cache: forget what it believed.
    ostrel::reset_gl_state_cache_full();
}

// Deleting a bound framebuffer or texture makes OpenGL fall back to binding 0, which the cache
// cannot notice, so it is reset here too.
GLTestTarget::~GLTestTarget() {
    glDeleteFramebuffers(1, &fbo);
    if (depth_buffer != 0) glDeleteRenderbuffers(1, &depth_buffer);
    glDeleteTextures(1, &texture);
    ostrel::reset_gl_state_cache_full();
}

// The bytes arrive as red, green, blue, alpha, so on a little-endian machine opaque red reads as
// 0xff0000ff. Rows count from the bottom. Only the read binding is changed and then put back, so
// drawing can go on where it was.
uint32_t GLTestTarget::pixel(int x, int y) const {
    uint32_t p = 0;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return p;
}

float GLTestTarget::depth(int x, int y) const {
    // A depth lies between 0 and 1, so -1 shows that nothing was read, for instance from a target
    // made without a depth buffer.
    float d = -1;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return d;
}

void GLTest::SetUp() {
    ASSERT_TRUE(gl_context_ready()) << gl_context_error();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    ostrel::reset_gl_state_cache_full();
    // Drops errors from before the test, so that TearDown reports only what the test itself
    // caused.
    gl_take_errors();
}

void GLTest::TearDown() {
    if (gl_context_ready()) {
        EXPECT_TRUE(gl_take_errors().empty()) << "GL errors left by the test";
    }
    ostrel::reset_gl_state_cache_full();
}

void GLContextTest::SetUp() {
    GLTest::SetUp();
    // Saved before config is replaced by default settings, so each test starts from the same
    // values and the old ones can return in TearDown.
    saved_config = ostrel::config;
    saved_g = ostrel::g;
    ostrel::config = ostrel::OstrelSettings{};
}

void GLContextTest::TearDown() {
    // The global pointer is put back before the context it may point to is destroyed. The base
    // TearDown runs last, so GL errors raised while the context is released are still reported.
    ostrel::g = saved_g;
    context.reset();
    ostrel::config = saved_config;
    GLTest::TearDown();
}

std::unique_ptr<ostrel::PGraphicsOpenGL_3> GLContextTest::make(int w, int h, bool offscreen) {
    auto made = std::make_unique<ostrel::PGraphicsOpenGL_3>(offscreen);
    made->init(nullptr, w, h, false);
    return made;
}

std::unique_ptr<ostrel::PGraphicsOpenGL_3> GLContextTest::make_sampled(int w, int h, int samples, bool offscreen) {
    // Starts again from defaults, which discards settings the test made earlier. The sample count
    // has to be in config before make constructs and initialises the object.
    ostrel::config = ostrel::OstrelSettings{};
    ostrel::config.antialiasing(samples);
    return make(w, h, offscreen);
}

// The fixture takes ownership, while the global g is only a plain pointer into it.
void GLContextTest::use_as_main(std::unique_ptr<ostrel::PGraphicsOpenGL_3> made) {
    context = std::move(made);
    context->set_initialized(true);
    ostrel::g = context.get();
}

// Builds the expected image row by row: width 3 with colours a and b gives a a a b b b.
std::vector<uint32_t> GLContextTest::rows(int w, std::initializer_list<uint32_t> colors) {
    std::vector<uint32_t> pixels;
    for (uint32_t c : colors) pixels.insert(pixels.end(), static_cast<size_t>(w), c);
    return pixels;
}
