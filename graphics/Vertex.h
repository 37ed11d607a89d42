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

}  // namespace ostrel
