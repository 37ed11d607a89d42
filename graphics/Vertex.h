#pragma once
#include <cstdint>

namespace ostrel {

// The shared vertex record of every shape renderer.
struct Vertex {
    float position[4];
    float normal[4];
    float color[4];
    float tex_coord[3];
    uint32_t transform_id;
};
static_assert(sizeof(Vertex) == 64, "Vertex is a 64-byte record");

// The record of the colour and texture programs for vertices whose w is 1: the shared one
// without what those programs do not read (the normal, the third texture coordinate) and
// without w, which the attribute then gives as 1. The same values in five eighths of the bytes.
struct FlatVertex {
    float position[3];
    uint32_t transform_id;
    float color[4];
    float tex_coord[2];
};
static_assert(sizeof(FlatVertex) == 40, "FlatVertex is a 40-byte record");

}  // namespace ostrel
