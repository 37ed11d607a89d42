#pragma once
// A GL buffer refilled every flush without stalling on data the GPU may still read: it hands
// out consecutive ranges of a ring of elements, writes them through an unsynchronised mapping
// and fences each range once the draws that read it are issued. Main (GL) thread only.
//
// Per flush: map, write exactly count elements, unmap, issue the draws, fence. Streams of one
// target may be mapped at once: each binds its buffer again to unmap.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "graphics/opengl/gl_api.h"

namespace ostrel {

struct StreamFence {
    GLsync fence;
    // The half-open range of elements [begin, end).
    uint32_t begin;
    uint32_t end;
};

struct StreamBuffer {
    StreamBuffer() = default;
    StreamBuffer(uint32_t target, uint32_t element_size, uint64_t byte_limit, uint32_t growth_factor = 8);
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    // Where to write count elements, and the first element's index in the buffer.
    std::pair<void*, uint32_t> map(uint32_t count);
    void unmap();
    void fence();
    void reallocate(uint32_t new_capacity);
    void wait_for_range(uint32_t begin, uint32_t end);

    uint32_t target = GL_ARRAY_BUFFER;
    uint32_t element_size = 1;
    uint32_t growth_factor = 8;
    uint32_t buffer = 0;
    uint32_t capacity = 0;
    uint32_t cursor = 0;
    // Largest ring in bytes; below one element it means no limit.
    uint64_t byte_limit = 0;
    uint64_t allocated_bytes = 0;
    std::deque<StreamFence> fences;
    std::vector<uint8_t> staging;
    bool mapped = false;
    uint32_t pending_first = 0;
    uint32_t pending_count = 0;

  private:
    void bind();
    void drop_fences();
};

// Keeps the flushes the driver has not yet drawn to a few. A software rasteriser holds each
// flush's binned triangles until its threads have drawn them, so a drawing thread that issues
// flushes faster than they are drawn holds that memory for every flush queued. The rings wait
// only where they wrap, which flushes that stream few vertices (most of theirs drawn from kept
// copies) seldom do.
class FlushesInFlight {
  public:
    explicit FlushesInFlight(uint32_t most) : limit(most) {}
    ~FlushesInFlight() { clear(); }
    FlushesInFlight(const FlushesInFlight&) = delete;
    FlushesInFlight& operator=(const FlushesInFlight&) = delete;

    // After a flush's draws: fences them, then waits until at most the limit of flushes
    // fenced so far may be undrawn.
    void fence();
    // Forgets the fences, as the context's objects are made again.
    void clear();
    size_t fenced() const { return fences.size(); }

  private:
    uint32_t limit;
    std::deque<GLsync> fences;
};

}  // namespace ostrel
