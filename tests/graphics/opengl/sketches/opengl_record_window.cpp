// The default graphics record under Xvfb: the start-up report of the window and context, the
// drawing context at the framebuffer size, a few bracketed frames and the shutdown that leaves
// no context behind.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "graphics/opengl/opengl.h"
#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"

namespace {

int frames = 0;

}  // namespace

void settings() {
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::verbose_startup = false;
    ostrel::width = 320;
    ostrel::height = 240;
    ostrel::config.enable_graphics(true);
    ostrel::config.display_index(0);  // an index that exists: centred there, no message
    opengl_sketch::filter_machine_lines();
}

void setup() {
    opengl_sketch::keep_driver_loaded();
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
}

void shutdown() {
    ostrel::console("shutdown: frames ", frames, ", g ", ostrel::g == nullptr ? "null" : "set", ", context ",
                    ostrel::SUBSYSTEM_GRAPHICS_OPENGL33::get_context() == nullptr ? "none" : "set");
}
