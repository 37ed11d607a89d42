// Shapes drawn through the real OpenGL 3.3 context under Xvfb and read back: the frame read
// delivers rows bottom-up, loadPixels delivers them top-down, and both see the same colours.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "graphics/opengl/opengl.h"
#include "ostrel.h"

namespace {

int frames = 0;

struct Probe {
    const char* what;
    int x, y;
};

const Probe probes[] = {{"background", 5, 5}, {"rect", 30, 25},      {"ellipse", 100, 50}, {"ellipse corner", 87, 37},
                        {"line", 160, 80},    {"triangle", 170, 20}, {"blend", 60, 75}};

bool machine_dependent(const std::string& line) {
    for (const char* key :
         {"frame pacing", "OpenGL Version", "Renderer ", "Vendor ", "GLSL Version", "Profile", "Deprecated functions",
          "line size", "point size", "==", "--", "OPENGL CAPABILITIES", "MSAA"}) {
        if (line.find(key) != std::string::npos) return true;
    }
    return false;
}

std::string hex(uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
    return s;
}

}  // namespace

void settings() {
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::verbose_startup = false;
    ostrel::width = 200;
    ostrel::height = 100;
    ostrel::config.enable_graphics(true);
    ostrel::set_console_log_hook([](const std::string& line) {
        if (!machine_dependent(line)) std::cout << line << '\n';
    });
    ostrel::set_warning_log_hook([](const std::string& line) {
        if (!machine_dependent(line)) std::cerr << line << '\n';
    });
}

void setup() {}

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
        const uint32_t bottom_up = frame[static_cast<size_t>((h - 1 - p.y) * w + p.x)];
        const uint32_t top_down = ostrel::pixels[p.y * w + p.x];
        ostrel::console(p.what, ": ", hex(bottom_up), bottom_up == top_down ? "" : " (loadPixels differs)");
    }
}
