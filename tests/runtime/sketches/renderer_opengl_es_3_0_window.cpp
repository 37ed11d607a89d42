// size() with renderer code 182.
#define STARTUP_RENDERER 182
#include "tests/runtime/sketches/renderer_choice_sketch.h"
