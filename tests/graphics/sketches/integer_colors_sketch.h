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
#include "tests/graphics/sketches/frame_reading.h"

namespace integer_colors {

inline int renderer = ostrel::RENDERER_DEFAULT;
inline std::unique_ptr<ostrel::PImage> white;

// The frame as the user saves it, in a file of its own that is removed again.
inline std::unique_ptr<ostrel::PImage> saved_frame() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ostrel-integer-colors-" + std::to_string(getpid()) + ".png"))
            .string();
    std::unique_ptr<ostrel::PImage> frame = frame_reading::saved_frame(path);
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
    ostrel::size(100, 60, renderer);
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
    noStroke();
    // 64-bit integers as counters and sums give them: read as an int would.
    fill(size_t(0));
    rect(5, 42, 15, 15);
    const long long blue = color(0, 0, 255);
    fill(blue);
    rect(30, 42, 15, 15);
    for (size_t i = 1; i < 3; ++i) {
        fill(i * 64);
        rect(static_cast<float>(35 + 20 * i), 42, 15, 15);
    }
    if (frameCount < 3) return;

    const std::unique_ptr<PImage> frame = read_frame();
    if (frame == nullptr) {
        error("the frame could not be read back");
        exit();
        return;
    }
    const Probe probes[] = {{"background(255)", 95, 2},     {"fill(0)", 15, 15},
                            {"g->fill(0, 0, 255)", 40, 15}, {"fill(color(255, 0, 0))", 65, 15},
                            {"tint(255, 128)", 87, 12},     {"stroke(0, 255, 0)", 50, 33},
                            {"fill(size_t(0))", 12, 50},    {"fill(long long packed blue)", 37, 50},
                            {"fill(size_t 64)", 62, 50},    {"fill(size_t 128)", 82, 50}};
    for (const Probe& p : probes) console("probe ", p.what, ": ", frame_reading::hex_at(*frame, p.x, p.y));
    exit();
}

}  // namespace integer_colors
