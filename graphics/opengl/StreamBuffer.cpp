/*
 * Streams elements into a ring held in one GL buffer. A call to map picks the range at the cursor
 * and waits for fences that overlap it, unmap delivers the data, and fence guards the range and
 * moves the cursor past it. The pending range carries the state between these calls, so their
 * order matters. FlushesInFlight works apart from the ring and limits how many fenced flushes may
 * be outstanding.
 */
#include "graphics/opengl/StreamBuffer.h"
#include "graphics/driver_time.h"

#include <algorithm>
#include <cstdint>

#include "graphics/opengl/GLStateCache.h"

namespace ostrel {

namespace {

// Waits for the fence, polling first so that only one not yet passed is waited for without a
// time-out, and deletes it.
void wait_and_delete(GLsync fence) {
    // The flush bit sends queued commands to the GPU; without it the endless wait below could be
    // for a fence that was never submitted.
    if (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0) == GL_TIMEOUT_EXPIRED) {
        glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    }
    glDeleteSync(fence);
}

}  // namespace

StreamBuffer::StreamBuffer(uint32_t buffer_target, uint32_t bytes_per_element, uint64_t limit, uint32_t growth)
    : target(buffer_target), element_size(bytes_per_element), growth_factor(growth), byte_limit(limit) {}

StreamBuffer::~StreamBuffer() {
    drop_fences();
    gl_state_cache.delete_buffer(buffer);
}

void StreamBuffer::bind() { gl_state_cache.bind_buffer(target, buffer); }

// Deletes without waiting. That suits its callers, which go on to replace the storage or delete
// the buffer: GL keeps the old storage alive for draws already issued.
void StreamBuffer::drop_fences() {
    for (const StreamFence& f : fences) glDeleteSync(f.fence);
    fences.clear();
}

std::pair<void*, uint32_t> StreamBuffer::map(uint32_t count) {
    DriverCall call;
    bind();
    mapped = false;
    if (count == 0) {
        // Nothing to write: GL refuses empty mappings, and there is nothing to fence.
        pending_first = cursor;
        pending_count = 0;
        staging.clear();
        return {staging.data(), cursor};
    }
    // The limit in whole elements: 1000 bytes at 16 bytes each give 62. Zero means no limit.
    const uint64_t max = byte_limit / element_size;
    const uint64_t bytes = static_cast<uint64_t>(count) * element_size;
    if (max >= 1 && max < count) {
        // Larger than the ring may grow: fresh storage of exactly this size, written from the
        // staging bytes at unmap, and never fenced.
        drop_fences();
        glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
        // A capacity of 0 makes fence skip this range and makes the next map of ordinary size
        // allocate a ring again.
        capacity = 0;
        allocated_bytes = bytes;
        pending_first = 0;
        pending_count = count;
        staging.assign(bytes, 0);
        return {staging.data(), 0};
    }
    // With a factor of 8, 100 elements ask for a ring of 800, or 500 if that is the limit. The
    // limit is at least count here, so the capped ring still holds the request.
    uint64_t wanted = static_cast<uint64_t>(growth_factor) * count;
    if (max >= 1) wanted = std::min(wanted, max);
    wanted = std::min<uint64_t>(wanted, UINT32_MAX);
    if (wanted > capacity) reallocate(static_cast<uint32_t>(wanted));
    // The range never straddles the end of the ring.
    if (static_cast<uint64_t>(cursor) + count > capacity) cursor = 0;
    // Has to precede the mapping, which is unsynchronised and waits for nothing. With capacity
    // 800, cursor 750 and count 100, the cursor wraps to 0 and only fences touching [0, 100) are
    // waited for.
    wait_for_range(cursor, cursor + count);
    pending_first = cursor;
    pending_count = count;
    void* p = glMapBufferRange(target, static_cast<GLintptr>(static_cast<uint64_t>(cursor) * element_size),
                               static_cast<GLsizeiptr>(bytes),
                               GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (p != nullptr) {
        mapped = true;
        return {p, cursor};
    }
    // If GL refuses the mapping, the caller writes to staging instead and unmap uploads it to the
    // same range.
    staging.assign(bytes, 0);
    return {staging.data(), cursor};
}

void StreamBuffer::unmap() {
    DriverCall call;
    // Another stream of the same target may have been mapped since.
    bind();
    if (mapped) {
        glUnmapBuffer(target);
    } else if (pending_count != 0) {
        glBufferSubData(target, static_cast<GLintptr>(static_cast<uint64_t>(pending_first) * element_size),
                        static_cast<GLsizeiptr>(static_cast<uint64_t>(pending_count) * element_size), staging.data());
    }
}

void StreamBuffer::fence() {
    DriverCall call;
    if (pending_count != 0 && capacity != 0) {
        fences.push_back({glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), pending_first, pending_first + pending_count});
        // The cursor advances only here, so a map that is not followed by fence gets its range
        // handed out again.
        cursor = pending_first + pending_count;
    }
    pending_count = 0;
}

void StreamBuffer::reallocate(uint32_t new_capacity) {
    drop_fences();
    capacity = new_capacity;
    cursor = 0;
    bind();
    const uint64_t bytes = static_cast<uint64_t>(capacity) * element_size;
    glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    allocated_bytes = bytes;
}

void StreamBuffer::wait_for_range(uint32_t begin, uint32_t end) {
    for (auto it = fences.begin(); it != fences.end();) {
        // Half-open ranges that merely touch do not overlap: [0, 100) and [100, 200) are
        // independent.
        if (!(it->begin < end && begin < it->end)) {
            ++it;
            continue;
        }
        wait_and_delete(it->fence);
        it = fences.erase(it);
    }
}

void FlushesInFlight::fence() {
    DriverCall call;
    fences.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    // With a limit of 2, the third fence waits for the first. The oldest goes first because fences
    // pass in the order they were issued.
    while (fences.size() > limit) {
        wait_and_delete(fences.front());
        fences.pop_front();
    }
}

void FlushesInFlight::clear() {
    for (GLsync f : fences) glDeleteSync(f);
    fences.clear();
}

}  // namespace ostrel
