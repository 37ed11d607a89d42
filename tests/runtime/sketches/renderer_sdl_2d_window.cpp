// size() with renderer code 184.
#define STARTUP_RENDERER 184
#include "tests/runtime/sketches/renderer_choice_sketch.h"
