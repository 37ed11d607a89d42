// Shapes drawn through the real OpenGL 3.3 context under Xvfb and read back: the frame read
// delivers rows bottom-up, loadPixels delivers them top-down, and both see the same colours.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "graphics/opengl/opengl.h"
#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"

namespace {

int frames = 0;

// A point to read back, in sketch coordinates: x from the left and y down from the top of the 200
// x 100 window. The name labels its line of output.
struct Probe {
    const char* what;
    int x, y;
};

// The point (87, 37) lies in the square around the ellipse, 85..115 by 35..65, but about 18.4 from
// its centre against a radius of 15, so it reads the background there.
const Probe probes[] = {{"background", 5, 5}, {"rect", 30, 25},      {"ellipse", 100, 50}, {"ellipse corner", 87, 37},
                        {"line", 160, 80},    {"triangle", 170, 20}, {"blend", 60, 75}};

std::string hex(uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
    return s;
}

}  // namespace

void settings() {
    opengl_sketch::window_settings(200, 100);
    opengl_sketch::filter_machine_lines();
}

void setup() { opengl_sketch::keep_driver_loaded(); }

void draw() {
    ++frames;
    ostrel::background(32.0f);
    ostrel::noStroke();
    ostrel::fill(255.0f, 0.0f, 0.0f);
    ostrel::rect(10, 10, 40, 30);
    ostrel::fill(0.0f, 255.0f, 0.0f);
    ostrel::ellipse(100, 50, 30, 30);
    ostrel::fill(255.0f, 255.0f, 0.0f);
    ostrel::triangle(150, 10, 190, 10, 170, 40);
    // Half-transparent white over black: mid grey.
    ostrel::fill(0.0f);
    ostrel::rect(50, 70, 20, 10);
    ostrel::fill(255.0f, 128.0f);
    ostrel::rect(50, 70, 20, 10);
    ostrel::stroke(0.0f, 0.0f, 255.0f);
    ostrel::strokeWeight(6);
    ostrel::line(130, 80, 190, 80);
    if (frames == 3) ostrel::exit();
}

void postDraw() {
    if (frames != 2) return;
    std::vector<uint32_t> frame;
    ostrel::g->read_framebuffer(frame);
    ostrel::loadPixels();
    const int w = 200;
    const int h = 100;
    for (const Probe& p : probes) {
        // Row 0 of this read is the bottom of the window, so y is flipped: for the probe at (5, 5)
        // the index is 94 * 200 + 5 = 18805, against 5 * 200 + 5 = 1005 in the top-down array.
        const uint32_t bottom_up = frame[static_cast<size_t>((h - 1 - p.y) * w + p.x)];
        const uint32_t top_down = ostrel::pixels[p.y * w + p.x];
        ostrel::console(p.what, ": ", hex(bottom_up), bottom_up == top_down ? "" : " (loadPixels differs)");
    }
}
