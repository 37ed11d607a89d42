#pragma once
// Shapes for tests that hand a renderer or a capture its input directly.

#include <utility>
#include <vector>

#include "graphics/UShape.h"
#include "graphics/Vertex.h"

// A shape of mode over vertices, every other field its default.
inline ostrel::UShape shape_of(int mode, std::vector<ostrel::Vertex> vertices, bool closed = false) {
    ostrel::UShape s;
    s.mode = mode;
    s.vertices = std::move(vertices);
    s.closed = closed;
    return s;
}
