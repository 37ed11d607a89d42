#pragma once
// A lit box and a lit sphere drawn the way the README says 3D is drawn, by a real renderer: the
// frame is read back, the colours at chosen points printed and the frame kept in the build folder
// (solids-<variant>.png) for a look. Each sketch that includes this defines SOLIDS_RENDERER (the
// renderer code), SOLIDS_PROFILE_IN_SETUP (whether setup() chooses profile 1) and SOLIDS_VARIANT
// (the frame's name). The default profile draws the solids inside out (far faces, dark where they
// face away from the light, over the near ones) and shows a square that lies behind the box;
// profile 1 tests depth. SDL 2D has neither lighting (every face has the fill colour) nor a depth
// test (the square shows), and saveFrame reads nothing.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>

#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"
#include "tests/graphics/sketches/frame_reading.h"

namespace solids {

constexpr int renderer = SOLIDS_RENDERER;
constexpr bool profile_in_setup = SOLIDS_PROFILE_IN_SETUP;
constexpr const char* variant = SOLIDS_VARIANT;

inline void settings() {
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::verbose_startup = false;
    ostrel::size(200, 120, renderer);
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("probe ") != std::string::npos) std::cout << line << '\n';
    });
    // The start-up's own warnings differ between renderers; what this sketch calls may not warn.
    ostrel::set_warning_log_hook([](const std::string& line) {
        if (line.find("RENDERER_SDL_2D") == std::string::npos && !opengl_sketch::machine_dependent(line))
            std::cerr << line << '\n';
    });
}

inline void setup() {
    opengl_sketch::keep_driver_loaded();
    if (profile_in_setup) ostrel::profile(ostrel::RENDER_PROFILE_1);
}

inline void draw() {
    using namespace ostrel;
    background(0);
    lights();
    noStroke();
    fill(255, 200, 0);
    pushMatrix();
    translate(60, 60);
    rotateX(-0.5f);
    rotateY(0.6f);
    box(60);
    popMatrix();
    // A square well behind the box, drawn after it: a depth test hides it.
    fill(255, 0, 0);
    pushMatrix();
    translate(60, 60, -100);
    rect(-10, -10, 20, 20);
    popMatrix();
    fill(0, 160, 255);
    pushMatrix();
    translate(150, 60);
    sphere(36);
    popMatrix();
    if (frameCount < 3) return;

    const std::string path = sketchPath() + "solids-" + variant + ".png";
    std::unique_ptr<PImage> frame = frame_reading::saved_frame(path);
    if (renderer == RENDERER_SDL_2D) {
        console("probe saveFrame reads the frame: ", frame != nullptr ? "yes" : "no");
        loadPixels();
        console("probe loadPixels at (22, 58): ", g->pixels != nullptr ? frame_reading::hex_at(*g, 22, 58) : "none");
        frame = frame_reading::sdl_rendered_frame();
    }
    if (frame == nullptr) {
        error("the frame could not be read back");
        exit();
        return;
    }
    if (renderer == RENDERER_SDL_2D) frame->save(path);
    // Where the default profile shows a far face, or the square, over the box's near face, and the
    // sphere's far half over its near half.
    for (const auto& [what, x, y] :
         {std::tuple{"box near face (22, 58)", 22, 58}, std::tuple{"box near face (58, 82)", 58, 82},
          std::tuple{"box near face over the square (80, 60)", 80, 60},
          std::tuple{"sphere near side (178, 34)", 178, 34}}) {
        console("probe ", what, ": ", frame_reading::hex_at(*frame, x, y));
    }
    exit();
}

}  // namespace solids

void settings() { solids::settings(); }
void setup() { solids::setup(); }
void draw() { solids::draw(); }
