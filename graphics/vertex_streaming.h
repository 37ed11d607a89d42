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
#if defined(__SSE2__)
#include <emmintrin.h>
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

// Writes base + from[i] for the count indices of from to out, streamed past the caches as the
// vertices are (out takes any alignment: the stores start at its first 16-byte boundary).
inline void put_indices(uint32_t* out, const uint32_t* from, uint32_t count, uint32_t base) {
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i < count && reinterpret_cast<uintptr_t>(out + i) % 16 != 0; ++i) out[i] = base + from[i];
    const __m128i add = _mm_set1_epi32(static_cast<int>(base));
    for (; i + 4 <= count; i += 4) {
        const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi32(read, add));
    }
#endif
    for (; i < count; ++i) out[i] = base + from[i];
}

// The same for the indices base, base + 1, ... of count vertices drawn in their order.
inline void put_index_run(uint32_t* out, uint32_t count, uint32_t base) {
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i < count && reinterpret_cast<uintptr_t>(out + i) % 16 != 0; ++i) out[i] = base + i;
    __m128i next = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(base + i)), _mm_set_epi32(3, 2, 1, 0));
    const __m128i step = _mm_set1_epi32(4);
    for (; i + 4 <= count; i += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), next);
        next = _mm_add_epi32(next, step);
    }
#endif
    for (; i < count; ++i) out[i] = base + i;
}

// Orders the streamed stores before the stores after it, so that a driver's thread told of
// the data afterwards finds it written.
inline void end_streaming() {
#if defined(__SSE__)
    _mm_sfence();
#endif
}

}  // namespace ostrel
