/*
 * Vertices are built from position and colour with w set to 1, and shapes take them through
 * shape_of before the fill flag is set.
 */
#pragma once
// Small builders for the shape renderer's CPU-side tests.

#include <initializer_list>
#include <vector>

#include "graphics/UShape.h"
#include "graphics/Vertex.h"
#include "support/test_shapes.h"

// Normal, texture coordinates and transform_id are left as Vertex{} makes them.
inline ostrel::Vertex test_vertex(float x, float y, float z = 0, float r = 1, float g = 1, float b = 1, float a = 1) {
    ostrel::Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1;
    v.color[0] = r;
    v.color[1] = g;
    v.color[2] = b;
    v.color[3] = a;
    return v;
}

inline ostrel::UShape test_shape(int mode, std::initializer_list<ostrel::Vertex> vertices, bool filled = false) {
    ostrel::UShape s = shape_of(mode, vertices);
    s.filled = filled;
    return s;
}
