#pragma once
// Drawing API, images and text.
#include "graphics/LightState.h"
#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "graphics/ShaderSource.h"
#include "graphics/UShape.h"
#include "graphics/UShapeRenderer.h"
#include "graphics/Vertex.h"
#include "graphics/VertexBuffer.h"
#include "graphics/drawing.h"
#include "graphics/drawing_constants.h"
#include "graphics/mat4.h"
