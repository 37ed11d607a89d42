#pragma once
// Drawing API, images and text.
#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "graphics/Vertex.h"
#include "graphics/meshes.h"
#include "graphics/stroke_outline.h"
#include "graphics/tessellation.h"
