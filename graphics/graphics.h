#pragma once
// Drawing API, images and text: what a sketch draws with. The renderers' shape pipeline
// (tessellation, stroke outlines, shape records, vertex buffers) has its own headers.
#include "graphics/Capture.h"
#include "graphics/Movie.h"
#include "graphics/PFont.h"
#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "graphics/PShape.h"
#include "graphics/drawing.h"
#include "graphics/drawing_constants.h"
#include "graphics/svg_loading.h"
