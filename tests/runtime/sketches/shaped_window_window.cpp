// A shaped window with the default OpenGL renderer under X11: start-up makes it without
// multisampling (a transparent multisampled window ends the program there), the mask is applied
// and the sketch draws its frames.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"

namespace {

int frames = 0;
ostrel::PImage* mask = nullptr;

}  // namespace

void settings() {
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::verbose_startup = false;
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("shape: ") != std::string::npos) std::cout << line << '\n';
    });
    ostrel::set_warning_log_hook([](const std::string& line) {
        if (!opengl_sketch::machine_dependent(line)) std::cerr << line << '\n';
    });
    ostrel::config.shaped_window(true);
    ostrel::size(100, 100);
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    // The left half of the window stays.
    mask = new ostrel::PImage(100, 100);
    for (int i = 0; i < 100 * 100; ++i) mask->pixels[i] = i % 100 < 50 ? 0xffffffffu : 0x00000000u;
    ostrel::window_shape(mask, true);
}

void draw() {
    ostrel::background(255.0f, 0.0f, 0.0f);
    if (frames == 2) {
        std::vector<uint32_t> pixels;
        ostrel::g->read_framebuffer(pixels);
        ostrel::console("shape: frames drawn ", frames, ", pixels read ", pixels.size(), ", antialiasing ",
                        ostrel::config.antialiasing().value_or(4));
    }
    if (++frames == 3) ostrel::exit();
}

void shutdown() { delete mask; }
