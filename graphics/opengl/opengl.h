#pragma once
// The OpenGL renderer.
#include "graphics/VertexBuffer.h"
#include "graphics/opengl/GLFramebuffer.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/OGL_diagnostics.h"
#include "graphics/opengl/OGL_textures.h"
#include "graphics/opengl/OffscreenFramebuffer.h"
#include "graphics/opengl/PGraphicsOpenGL.h"
#include "graphics/opengl/PShader.h"
#include "graphics/opengl/PixelReadback.h"
#include "graphics/opengl/ShaderProgram.h"
#include "graphics/opengl/StreamBuffer.h"
