#pragma once
// Vertex counts of the OpenGL 3.3 shape renderer's draw items, shared by its sources alone.

#include <cstdint>

namespace ostrel {

// The count cut to whole primitives of multiple vertices: a trailing part draws nothing.
inline uint32_t round_down(uint32_t count, uint32_t multiple) { return count - count % multiple; }

}  // namespace ostrel
