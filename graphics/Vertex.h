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

// The record of the colour and texture programs, which read no normal: the shared one without
// it, so the same values in three quarters of the bytes.
struct FlatVertex {
    float position[4];
    float color[4];
    float tex_coord[3];
    uint32_t transform_id;
};
static_assert(sizeof(FlatVertex) == 48, "FlatVertex is a 48-byte record");

}  // namespace ostrel
