// size() with renderer code 181.
#define STARTUP_RENDERER 181
#include "tests/runtime/sketches/renderer_choice_sketch.h"
