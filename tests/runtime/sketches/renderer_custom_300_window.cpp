// size() with renderer code 300.
#define STARTUP_RENDERER 300
#include "tests/runtime/sketches/renderer_choice_sketch.h"
