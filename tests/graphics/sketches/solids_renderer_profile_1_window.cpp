// A lit box and sphere with size() asking for RENDERER_DEFAULT_PROFILE_1, as the README shows.
#define SOLIDS_RENDERER ostrel::RENDERER_DEFAULT_PROFILE_1
#define SOLIDS_PROFILE_IN_SETUP false
#define SOLIDS_VARIANT "renderer_profile_1"
#include "tests/graphics/sketches/solids_sketch.h"
