// A sketch that asks for pixel density 2 at run time on a density-1 display: the framebuffer
// grows to twice the window, the saved frame has that size, and the pixel operations on the
// drawing context (get, filter, copy, blend) and the sketch's pixel array keep working.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/image_operations.h"
#include "graphics/opengl/opengl.h"
#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"

namespace {

int frames = 0;

std::string hex(uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
    return s;
}

// A pixel of the context's own array, in framebuffer pixels.
uint32_t framebuffer_pixel(int x, int y) {
    ostrel::g->loadPixels();
    return ostrel::g->pixels[y * ostrel::g->framebuffer_width + x];
}

}  // namespace

void settings() {
    opengl_sketch::window_settings(60, 40);
    ostrel::config.antialiasing(1);
    opengl_sketch::filter_machine_lines();
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    ostrel::pixelDensity(2);
    ostrel::console("density ", ostrel::get_pixel_density(), ", framebuffer ", ostrel::g->framebuffer_width, " x ",
                    ostrel::g->framebuffer_height, ", sketch ", ostrel::g->width, " x ", ostrel::g->height);
}

void draw() {
    ++frames;
    ostrel::background(0.0f);
    ostrel::noStroke();
    ostrel::fill(255.0f, 0.0f, 0.0f);
    ostrel::rect(0, 0, 30, 20);
    ostrel::fill(0.0f, 0.0f, 255.0f);
    ostrel::rect(30, 20, 30, 20);
    if (frames == 2) ostrel::exit();
}

void postDraw() {
    if (frames != 1) return;
    char folder[] = "/tmp/pixel_density_XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    const std::string path = std::string(folder) + "/frame.png";
    ostrel::saveFrame(path.c_str(), false);
    std::unique_ptr<ostrel::PImage> saved(ostrel::loadImage(path));
    unlink(path.c_str());
    rmdir(folder);
    ostrel::console("saved frame ", saved->width, " x ", saved->height, ": ", hex(saved->pixels[10 * 120 + 10]), " ",
                    hex(saved->pixels[60 * 120 + 90]), " ", hex(saved->pixels[10 * 120 + 90]));

    std::unique_ptr<ostrel::PImage> region(ostrel::g->get(0, 0, 30, 20));
    ostrel::console("get 0 0 30 20: ", region->width, " x ", region->height, ", ", hex(region->pixels[0]));

    ostrel::loadPixels();
    ostrel::console("sketch pixels: ", hex(ostrel::get(10, 10)), " ", hex(ostrel::get(45, 30)));

    ostrel::g->filter(ostrel::INVERT);
    ostrel::console("filter INVERT: ", hex(framebuffer_pixel(10, 10)), " ", hex(framebuffer_pixel(90, 60)));

    ostrel::g->hint(ostrel::DISABLE_FRAMEBUFFER_COPY);
    ostrel::g->copy(0, 0, 30, 20, 30, 0, 30, 20);
    ostrel::console("copy: ", hex(framebuffer_pixel(90, 10)));

    ostrel::g->blend(30, 20, 30, 20, 0, 20, 30, 20, ostrel::MULTIPLY);
    ostrel::console("blend MULTIPLY: ", hex(framebuffer_pixel(20, 60)));
}
