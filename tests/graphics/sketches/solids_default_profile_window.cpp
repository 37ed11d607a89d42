// A lit box and sphere with the default render profile: drawn inside out.
#include "tests/graphics/sketches/solids_sketch.h"

void settings() {
    solids::renderer = ostrel::RENDERER_DEFAULT;
    solids::profile_in_setup = false;
    solids::variant = "default_profile";
    solids::settings();
}
void setup() { solids::setup(); }
void draw() { solids::draw(); }
