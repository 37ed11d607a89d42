#pragma once
// The one way the framework reaches OpenGL: the core entry points that the system's libGL
// (GLVND with Mesa) exports directly, declared by the registry headers. Include this header
// instead of any GL header of its own so that every file sees the same prototypes.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
