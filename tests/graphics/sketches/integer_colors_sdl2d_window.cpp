// Integer colour calls drawn by the SDL 2D renderer, checked in the frame read back from the
// window's SDL renderer: this renderer cannot read its frame for saveFrame.
#include "tests/graphics/sketches/integer_colors_sketch.h"

void settings() {
    integer_colors::renderer = ostrel::RENDERER_SDL_2D;
    integer_colors::read_frame = frame_reading::sdl_rendered_frame;
    integer_colors::settings();
}
void setup() { integer_colors::setup(); }
void draw() { integer_colors::draw(); }
void shutdown() { integer_colors::white.reset(); }
