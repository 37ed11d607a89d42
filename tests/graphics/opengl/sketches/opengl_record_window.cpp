// The default graphics record under Xvfb: the start-up report of the window and context, the
// drawing context at the framebuffer size, a few bracketed frames, the window's own framebuffer
// (without samples or depth, as the frame is drawn offscreen and copied in) and the shutdown
// that leaves no context behind.
#include <iostream>
#include <string>
#include <vector>

#include "graphics/opengl/gl_api.h"
#include "graphics/opengl/opengl.h"
#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"

namespace {

int frames = 0;

}  // namespace

void settings() {
    opengl_sketch::window_settings(320, 240);
    ostrel::config.display_index(0);  // an index that exists: centred there, no message
    opengl_sketch::filter_machine_lines();
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    // The pacing decision is logged when its inputs change, not on every call.
    const int before = opengl_sketch::pacing_lines;
    ostrel::subsystem_graphics->frame_pacing(12.5f);
    ostrel::subsystem_graphics->frame_pacing(12.5f);
    const int same_target = opengl_sketch::pacing_lines - before;
    ostrel::subsystem_graphics->frame_pacing(25.0f);
    ostrel::console("pacing lines: ", same_target, " for two calls with one target, ",
                    opengl_sketch::pacing_lines - before - same_target, " for a new target");
    ostrel::SubsystemGraphics* record = ostrel::subsystem_graphics;
    ostrel::console("setup: record ", record->name(), ", renderer id ", record->renderer_id(), ", context ",
                    record->get_context() != nullptr ? "set" : "none", ", g ", ostrel::g->name(), " ", ostrel::g->width,
                    " x ", ostrel::g->height, ", sketch ", ostrel::width, " x ", ostrel::height);
}

void draw() {
    ostrel::background(255.0f, 0.0f, 0.0f);
    if (++frames == 3) ostrel::exit();
}

void postDraw() {
    if (frames != 2) return;
    std::vector<uint32_t> pixels;
    ostrel::g->read_framebuffer(pixels);
    ostrel::console("frame 2: ", pixels.size(), " pixels, first ", std::hex, pixels.front(), ", last ", pixels.back());

    // The frame presented once more, read back from the window's back buffer.
    ostrel::g->present_framebuffer(true);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint samples = -1;
    GLint depth = -1;
    GLint stencil = -1;
    glGetIntegerv(GL_SAMPLES, &samples);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencil);
    glReadBuffer(GL_BACK);
    std::vector<uint32_t> window(2);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &window[0]);
    glReadPixels(319, 239, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &window[1]);
    ostrel::reset_gl_state_cache_full();
    ostrel::console("window: samples ", samples, ", depth ", depth == GL_NONE ? "none" : "present", ", stencil ",
                    stencil == GL_NONE ? "none" : "present", ", corners ", std::hex, window[0], " ", window[1]);
}

void shutdown() {
    ostrel::console("shutdown: frames ", frames, ", g ", ostrel::g == nullptr ? "null" : "set", ", context ",
                    ostrel::SUBSYSTEM_GRAPHICS_OPENGL33::get_context() == nullptr ? "none" : "set");
}
