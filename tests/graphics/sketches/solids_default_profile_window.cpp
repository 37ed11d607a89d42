// A lit box and sphere with the default render profile: drawn inside out.
#define SOLIDS_RENDERER ostrel::RENDERER_DEFAULT
#define SOLIDS_PROFILE_IN_SETUP false
#define SOLIDS_VARIANT "default_profile"
#include "tests/graphics/sketches/solids_sketch.h"
