#pragma once
// Integer colour calls as a sketch author writes them, drawn by a real renderer: the frame is
// saved, read back from the file and the colours at chosen points printed. Each sketch that
// includes this picks the renderer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"

namespace integer_colors {

inline int renderer = ostrel::RENDERER_DEFAULT;
inline std::unique_ptr<ostrel::PImage> white;

// The frame as the user saves it: saveFrame, then the file loaded back (rows top-down).
inline std::unique_ptr<ostrel::PImage> saved_frame() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ostrel-integer-colors-" + std::to_string(getpid()) + ".png"))
            .string();
    std::unique_ptr<ostrel::PImage> frame;
    if (ostrel::saveFrame(path)) frame.reset(ostrel::loadImage(path));
    std::filesystem::remove(path);
    return frame;
}
inline std::unique_ptr<ostrel::PImage> (*read_frame)() = saved_frame;

struct Probe {
    const char* what;
    int x, y;
};

inline void settings() {
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::verbose_startup = false;
    ostrel::size(100, 40, renderer);
    // Only this sketch's own lines and errors: the start-up report and its warnings differ from
    // machine to machine and from renderer to renderer.
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("probe ") != std::string::npos) std::cout << line << '\n';
    });
    ostrel::set_warning_log_hook([](const std::string&) {});
}

inline void setup() {
    opengl_sketch::keep_driver_loaded();  // leak reports from inside the driver then name it
    white = std::make_unique<ostrel::PImage>(4, 4);
    for (int i = 0; i < 16; ++i) white->pixels[i] = 0xFFFFFFFFu;
}

inline void draw() {
    using namespace ostrel;
    background(255);
    noStroke();
    fill(0);
    rect(5, 5, 20, 20);
    g->fill(0, 0, 255);  // the context's own member takes the same integers
    rect(30, 5, 20, 20);
    fill(color(255, 0, 0));
    rect(55, 5, 20, 20);
    fill(0);
    rect(80, 5, 15, 15);
    tint(255, 128);  // half-transparent white over black
    image(white.get(), 80, 5, 15, 15);
    noTint();
    stroke(0, 255, 0);
    strokeWeight(4);
    line(5, 33, 95, 33);
    if (frameCount < 3) return;

    const std::unique_ptr<PImage> frame = read_frame();
    if (frame == nullptr) {
        error("the frame could not be read back");
        exit();
        return;
    }
    const Probe probes[] = {{"background(255)", 95, 2},     {"fill(0)", 15, 15},
                            {"g->fill(0, 0, 255)", 40, 15}, {"fill(color(255, 0, 0))", 65, 15},
                            {"tint(255, 128)", 87, 12},     {"stroke(0, 255, 0)", 50, 33}};
    const int w = static_cast<int>(frame->width);
    for (const Probe& p : probes) {
        const uint32_t c = frame->pixels[p.y * w + p.x];
        char text[8];
        std::snprintf(text, sizeof text, "%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        console("probe ", p.what, ": ", text);
    }
    exit();
}

}  // namespace integer_colors
