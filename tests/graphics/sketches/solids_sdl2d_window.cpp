// A lit box and sphere on SDL 2D: no lighting, no depth test, and saveFrame reads nothing.
#include "tests/graphics/sketches/solids_sketch.h"

void settings() {
    solids::renderer = ostrel::RENDERER_SDL_2D;
    solids::profile_in_setup = false;
    solids::variant = "sdl2d";
    solids::settings();
}
void setup() { solids::setup(); }
void draw() { solids::draw(); }
