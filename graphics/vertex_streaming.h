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
// colour, and the first two texture coordinates. Two records are five 16-byte parts, so they
// are streamed in pairs from 16-byte aligned addresses; a record 8 bytes past one (the first,
// say) or left unpaired at the end takes plain stores.
class FlatVertexWriter {
  public:
    explicit FlatVertexWriter(FlatVertex* out) : out(out) {
#if defined(__SSE__)
        streamed = reinterpret_cast<uintptr_t>(out) % 8 == 0;
#endif
    }

    // A run of records of one colour and one texture word (the texture coordinates in its first
    // two lanes, the transform word in its last), at position(0) .. position(count - 1).
    template <typename Position>
    void put_run(uint32_t count, const floats4& color, const floats4& tex_word, Position position) {
        const auto first_part = [&](uint32_t i) { return select4(ints4{-1, -1, -1, 0}, position(i), tex_word); };
        // In a local: the stores might otherwise be taken to change the member.
        FlatVertex* at = out;
        uint32_t i = 0;
        if (!streamed) {
            for (; i < count; ++i) store(at, first_part(i), color, tex_word);
            out = at;
            return;
        }
        if (count == 0) return;
        if (held) {
            stream_pair(at, held_parts[0], held_parts[1], held_parts[2], first_part(0), color, tex_word);
            held = false;
            i = 1;
        } else if (!can_stream_to(at)) {
            store(at, first_part(0), color, tex_word);
            i = 1;
        }
        for (; i + 2 <= count; i += 2)
            stream_pair(at, first_part(i), color, tex_word, first_part(i + 1), color, tex_word);
        out = at;
        if (i < count) {
            held_parts[0] = first_part(i);
            held_parts[1] = color;
            held_parts[2] = tex_word;
            held = true;
        }
    }

    // One record from a vertex's parts.
    void put(const VertexParts& v) {
        put_run(1, v.part[2], v.part[3], [&](uint32_t) { return v.part[0]; });
    }

    // Writes a record held back for its pair; returns the end of what was written.
    FlatVertex* finish() {
        if (held) store(out, held_parts[0], held_parts[1], held_parts[2]);
        held = false;
        return out;
    }

  private:
    static void store(FlatVertex*& at, const floats4& first, const floats4& color, const floats4& tex_word) {
        float* to = reinterpret_cast<float*>(at);
        store4(to, first);
        store4(to + 4, color);
        std::memcpy(to + 8, &tex_word, 2 * sizeof(float));
        ++at;
    }

    // Two records at at, 16-byte aligned.
    static void stream_pair(FlatVertex*& at, const floats4& first_a, const floats4& color_a, const floats4& tex_a,
                            const floats4& first_b, const floats4& color_b, const floats4& tex_b) {
#if defined(__SSE__)
        float* to = reinterpret_cast<float*>(at);
        _mm_stream_ps(to, first_a);
        _mm_stream_ps(to + 4, color_a);
        _mm_stream_ps(to + 8, _mm_movelh_ps(tex_a, first_b));
        _mm_stream_ps(to + 12, _mm_shuffle_ps(first_b, color_b, _MM_SHUFFLE(1, 0, 3, 2)));
        _mm_stream_ps(to + 16, _mm_shuffle_ps(color_b, tex_b, _MM_SHUFFLE(1, 0, 3, 2)));
        at += 2;
#else
        store(at, first_a, color_a, tex_a);
        store(at, first_b, color_b, tex_b);
#endif
    }

    FlatVertex* out;
    bool streamed = false;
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
