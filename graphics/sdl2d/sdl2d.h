#pragma once
// The SDL 2D renderer: the main window and offscreen contexts drawn with SDL3's 2D renderer.
#include "graphics/sdl2d/PGraphicsSDL2D.h"
#include "graphics/sdl2d/SDLTextureCache.h"
#include "graphics/sdl2d/SubsystemGraphicsSDL2D.h"
#include "graphics/sdl2d/UShapeRendererSDL2D.h"
