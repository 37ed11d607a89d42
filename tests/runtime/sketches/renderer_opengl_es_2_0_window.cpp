// size() with renderer code 183.
#define STARTUP_RENDERER 183
#include "tests/runtime/sketches/renderer_choice_sketch.h"
