// A lit box and sphere with size() asking for RENDERER_DEFAULT_PROFILE_1, as the README shows.
#include "tests/graphics/sketches/solids_sketch.h"

void settings() {
    solids::renderer = ostrel::RENDERER_DEFAULT_PROFILE_1;
    solids::profile_in_setup = false;
    solids::variant = "renderer_profile_1";
    solids::settings();
}
void setup() { solids::setup(); }
void draw() { solids::draw(); }
