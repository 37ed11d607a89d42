// A lit box and sphere on SDL 2D: no lighting, no depth test, and saveFrame reads nothing.
#define SOLIDS_RENDERER ostrel::RENDERER_SDL_2D
#define SOLIDS_PROFILE_IN_SETUP false
#define SOLIDS_VARIANT "sdl2d"
#include "tests/graphics/sketches/solids_sketch.h"
