#pragma once
// Vertices written as four 16-byte parts, in registers, and where asked past the caches. A
// frame's vertex stream is written once and then read by the driver; a plain store first loads
// each line it writes into the cache, which doubles the memory traffic of tens of megabytes a
// frame and evicts what the frame still reads.

#include <cstdint>
#include <cstring>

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

// Vertices written one after another as flat records: x, y and z with the transform word, the
// colour, and the first two texture coordinates. Two records are five 16-byte parts, so when
// streamed they go in pairs from 16-byte aligned addresses; a record elsewhere (the first, 8
// bytes past one, or the last, unpaired) takes plain stores.
class FlatVertexWriter {
  public:
    FlatVertexWriter(FlatVertex* out, bool streamed) : out(out), streamed(streamed) {}

    void put(const VertexParts& v) {
        const floats4 a = select4(ints4{-1, -1, -1, 0}, v.part[0], v.part[3]);
#if defined(__SSE__)
        if (streamed) {
            if (held) {
                float* to = reinterpret_cast<float*>(out);
                _mm_stream_ps(to, held_parts[0]);
                _mm_stream_ps(to + 4, held_parts[1]);
                _mm_stream_ps(to + 8, _mm_movelh_ps(held_parts[2], a));
                _mm_stream_ps(to + 12, _mm_shuffle_ps(a, v.part[2], _MM_SHUFFLE(1, 0, 3, 2)));
                _mm_stream_ps(to + 16, _mm_shuffle_ps(v.part[2], v.part[3], _MM_SHUFFLE(1, 0, 3, 2)));
                out += 2;
                held = false;
                return;
            }
            if (can_stream_to(out)) {
                held_parts[0] = a;
                held_parts[1] = v.part[2];
                held_parts[2] = v.part[3];
                held = true;
                return;
            }
        }
#endif
        store(a, v.part[2], v.part[3]);
    }

    // Writes a record held back for its pair; returns the end of what was written.
    FlatVertex* finish() {
        if (held) store(held_parts[0], held_parts[1], held_parts[2]);
        held = false;
        return out;
    }

  private:
    void store(const floats4& a, const floats4& color, const floats4& tex_coord) {
        float* to = reinterpret_cast<float*>(out);
        store4(to, a);
        store4(to + 4, color);
        std::memcpy(to + 8, &tex_coord, 2 * sizeof(float));
        ++out;
    }

    FlatVertex* out;
    bool streamed;
    bool held = false;
    floats4 held_parts[3];
};

// Orders the streamed stores before the stores after it, so that a driver's thread told of
// the data afterwards finds it written.
inline void end_streaming() {
#if defined(__SSE__)
    _mm_sfence();
#endif
}

}  // namespace ostrel
