// Integer colour calls drawn by the OpenGL 3.3 renderer, checked in the saved frame.
#include "tests/graphics/sketches/integer_colors_sketch.h"

void settings() {
    integer_colors::renderer = ostrel::RENDERER_OPENGL_3_3_CORE;
    integer_colors::settings();
}
void setup() { integer_colors::setup(); }
void draw() { integer_colors::draw(); }
void shutdown() { integer_colors::white.reset(); }
