// Canvas sizes the sdl2d renderer cannot make, refused by createGraphics.
#include "tests/util/sketches/canvas_sizes_sketch.h"

void settings() {
    canvas_sizes::renderer = ostrel::RENDERER_SDL_2D;
    canvas_sizes::settings();
}
void setup() { canvas_sizes::setup(); }
void draw() { canvas_sizes::draw(); }
