// A lit box and sphere with profile(RENDER_PROFILE_1) in setup(), as the README shows.
#define SOLIDS_RENDERER ostrel::RENDERER_DEFAULT
#define SOLIDS_PROFILE_IN_SETUP true
#define SOLIDS_VARIANT "profile_1"
#include "tests/graphics/sketches/solids_sketch.h"
