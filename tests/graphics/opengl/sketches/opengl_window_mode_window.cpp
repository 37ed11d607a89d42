// The graphics record with its settings turned the other way: no multisampling, drawing straight
// into the window, a display index that does not exist, a resizable window. A resize reaches the
// drawing context and the sketch size before the next frame.
#include <SDL3/SDL.h>

#include <iostream>
#include <string>
#include <vector>

#include "graphics/opengl/opengl.h"
#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"

namespace {

int frames = 0;

void report(const char* moment) {
    auto* c = static_cast<ostrel::PGraphicsOpenGL_3*>(ostrel::g);
    ostrel::console(moment, ": sketch ", ostrel::width, " x ", ostrel::height, ", framebuffer ", c->framebuffer.width,
                    " x ", c->framebuffer.height, ", offscreen framebuffer ", c->framebuffer.id);
}

}  // namespace

void settings() {
    opengl_sketch::window_settings(160, 120);
    ostrel::config.antialiasing(1);
    ostrel::config.display_index(3);
    ostrel::config.vsync(false);
    ostrel::config.resizable(true);
    ostrel::config.render_to_buffer(false);
    opengl_sketch::filter_machine_lines();
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    report("setup");
}

void draw() {
    ++frames;
    ostrel::background(0.0f, 255.0f, 0.0f);
    if (frames == 2) {
        std::vector<uint32_t> pixels;
        ostrel::g->read_framebuffer(pixels);
        ostrel::console("frame 2: ", pixels.size(), " pixels, first ", std::hex, pixels.front(), std::dec);
        SDL_SetWindowSize(ostrel::get_main_window(), 200, 100);
        SDL_SyncWindow(ostrel::get_main_window());
    }
    // The window manager may take a few frames to apply the new size.
    auto* c = static_cast<ostrel::PGraphicsOpenGL_3*>(ostrel::g);
    if (frames > 2 && (c->framebuffer.width == 200 || frames == 600)) {
        report("after resize");
        ostrel::exit();
    }
}
