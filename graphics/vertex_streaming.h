#pragma once
// Vertices written as four 16-byte parts, in registers, and where asked past the caches. A
// frame's vertex stream is written once and then read by the driver; a plain store first loads
// each line it writes into the cache, which doubles the memory traffic of tens of megabytes a
// frame and evicts what the frame still reads.

#include <cstdint>

#include "audio/dsp_vectors.h"
#include "graphics/Vertex.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace ostrel {

// A vertex's parts: position, normal, colour, and texture coordinates with the transform word.
struct VertexParts {
    floats4 part[4];
};

inline VertexParts load_vertex(const Vertex& v) {
    return {{load4(v.position), load4(v.normal), load4(v.color), load4(v.tex_coord)}};
}

// Whether vertices can be streamed to out: the stores take 16-byte aligned addresses, and every
// vertex after the first keeps the first one's alignment.
inline bool can_stream_to(const void* out) { return reinterpret_cast<uintptr_t>(out) % 16 == 0; }

// Writes v to out, streamed where asked (out then aligned as can_stream_to says).
inline void put_vertex(Vertex* out, const VertexParts& v, bool streamed) {
    float* to = out->position;
#if defined(__SSE__)
    if (streamed) {
        for (int i = 0; i < 4; ++i) _mm_stream_ps(to + 4 * i, v.part[i]);
        return;
    }
#endif
    (void)streamed;
    for (int i = 0; i < 4; ++i) store4(to + 4 * i, v.part[i]);
}

// The same without the normal (part 1).
inline void put_vertex(FlatVertex* out, const VertexParts& v, bool streamed) {
    float* to = out->position;
#if defined(__SSE__)
    if (streamed) {
        _mm_stream_ps(to, v.part[0]);
        _mm_stream_ps(to + 4, v.part[2]);
        _mm_stream_ps(to + 8, v.part[3]);
        return;
    }
#endif
    (void)streamed;
    store4(to, v.part[0]);
    store4(to + 4, v.part[2]);
    store4(to + 8, v.part[3]);
}

// Orders the streamed stores before the stores after it, so that a driver's thread told of
// the data afterwards finds it written.
inline void end_streaming() {
#if defined(__SSE__)
    _mm_sfence();
#endif
}

}  // namespace ostrel
