// A lit box and sphere with profile(RENDER_PROFILE_1) in setup(), as the README shows.
#include "tests/graphics/sketches/solids_sketch.h"

void settings() {
    solids::renderer = ostrel::RENDERER_DEFAULT;
    solids::profile_in_setup = true;
    solids::variant = "profile_1";
    solids::settings();
}
void setup() { solids::setup(); }
void draw() { solids::draw(); }
