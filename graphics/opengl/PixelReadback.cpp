/*
 * Reads the framebuffer back into memory through two pixel pack buffers used in turn, so that the
 * caller seldom waits for the GPU. Each read_pixels_async starts a copy into one buffer and
 * delivers the other, filled by the call before, so the image is normally one call old. A fence
 * per buffer tells whether its copy has finished. New buffers, made at first use or when the size
 * changes, hold no image yet, so the read that follows is synchronous and fills both.
 */
#include "graphics/opengl/PixelReadback.h"

#include <cstring>
#include <vector>

#include "graphics/opengl/GLStateCache.h"

namespace ostrel {

namespace {

// Four bytes a pixel, multiplied in 64 bits: 30000 by 30000 gives 3,600,000,000, which a 32-bit
// int cannot hold.
GLsizeiptr image_bytes(int32_t w, int32_t h) { return static_cast<GLsizeiptr>(static_cast<int64_t>(w) * h * 4); }

void delete_fence(GLsync& f) {
    if (f != nullptr) glDeleteSync(f);
    f = nullptr;
}

}  // namespace

PixelReadback::~PixelReadback() { release(); }

void PixelReadback::release() {
    for (int i = 0; i < 2; ++i) {
        delete_fence(fence[i]);
        gl_state_cache.delete_buffer(pbo[i]);
    }
    write_index = 0;
    width = 0;
    height = 0;
    // Sends the next read down the synchronous path, as new buffers have nothing to deliver.
    primed = false;
}

void PixelReadback::ensure(int32_t new_width, int32_t new_height) {
    if (pbo[0] != 0 && new_width == width && new_height == height) return;
    release();
    // Pack-buffer bindings have no cache entry.
    for (uint32_t& buffer : pbo) {
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, image_bytes(new_width, new_height), nullptr, GL_STREAM_READ);
    }
    // While a pack buffer stays bound, glReadPixels takes its pointer as an offset into that
    // buffer, which would break plain reads into memory.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    width = new_width;
    height = new_height;
}

bool PixelReadback::read_pixels_async(uint32_t* dst, int32_t read_width, int32_t read_height, bool flip,
                                      uint32_t& skipped_reads) {
    // Nothing to read: GL would refuse the empty buffers and mappings.
    if (dst == nullptr || read_width <= 0 || read_height <= 0) return primed;
    ensure(read_width, read_height);
    const int i = write_index;
    // The buffers swap roles on each call: with write_index 0, buffer 0 is filled and 1 delivered;
    // the next call fills 1 and delivers 0.
    const int j = 1 - i;
    const GLsizeiptr bytes = image_bytes(read_width, read_height);
    const bool was_primed = primed;

    glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo[i]);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The null pointer is offset 0 in the bound buffer, so the copy is queued rather than waited
    // for.
    glReadPixels(0, 0, read_width, read_height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // A fence can remain here from a read that was skipped; it belongs to content now being
    // overwritten.
    delete_fence(fence[i]);
    fence[i] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);

    bool deliver = true;
    if (was_primed && fence[j] != nullptr) {
        // A poll: a read the GPU has not finished is skipped rather than waited for.
        const GLenum result = glClientWaitSync(fence[j], GL_SYNC_FLUSH_COMMANDS_BIT, 0);
        if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) {
            delete_fence(fence[j]);
        } else {
            ++skipped_reads;
            deliver = false;
        }
    }
    if (deliver && was_primed) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo[j]);
        // GL refuses an unsynchronised read mapping (GL_INVALID_OPERATION); the fence above has
        // passed, so a plain read mapping does not wait either.
        const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT);
        // When the mapping fails, dst keeps its former content.
        if (mapped != nullptr) {
            if (flip) {
                flip_rows_vertically(dst, mapped, read_width * 4, read_height);
            } else {
                std::memcpy(dst, mapped, static_cast<size_t>(bytes));
            }
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    } else if (!was_primed) {
        // The first read after the buffers were made: synchronous, and copied into both buffers
        // so that either holds a valid image.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, read_width, read_height, GL_RGBA, GL_UNSIGNED_BYTE, dst);
        for (uint32_t buffer : pbo) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
            glBufferSubData(GL_PIXEL_PACK_BUFFER, 0, bytes, dst);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // Flipped only after the copies: the buffers must keep GL's row order, since later
        // deliveries flip them on the way out.
        if (flip) flip_rows_in_place(dst, read_width, read_height);
    }
    primed = true;
    write_index = j;
    // Tells whether the buffers were primed before this call, not whether dst was written: the
    // first read fills dst and returns false, a skipped one leaves it and returns true.
    return was_primed;
}

void read_pixels(int32_t width, int32_t height, uint32_t* dst) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, dst);
}

void flip_rows_vertically(void* dst, const void* src, int32_t row_bytes, int32_t rows) {
    if (rows <= 0 || row_bytes <= 0) return;
    auto* out = static_cast<uint8_t*>(dst);
    const auto* in = static_cast<const uint8_t*>(src);
    for (int32_t r = 0; r < rows; ++r) {
        // With 3 rows, row 0 lands in row 2 and row 1 stays. The two blocks must not overlap.
        std::memcpy(out + static_cast<size_t>(rows - 1 - r) * row_bytes, in + static_cast<size_t>(r) * row_bytes,
                    static_cast<size_t>(row_bytes));
    }
}

void flip_rows_in_place(uint32_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || width <= 0 || height < 2) return;
    // One scratch row for the whole process; GL-thread only.
    static std::vector<uint32_t> scratch;
    // The scratch row grows to the widest image seen and never shrinks.
    if (scratch.size() < static_cast<size_t>(width)) scratch.resize(static_cast<size_t>(width));
    const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint32_t);
    // Half the rows suffice, as each step swaps a pair: height 5 swaps 0 with 4 and 1 with 3,
    // leaving row 2.
    for (int32_t r = 0; r < height / 2; ++r) {
        uint32_t* top = pixels + static_cast<size_t>(r) * width;
        uint32_t* bottom = pixels + static_cast<size_t>(height - 1 - r) * width;
        std::memcpy(scratch.data(), top, row_bytes);
        std::memcpy(top, bottom, row_bytes);
        std::memcpy(bottom, scratch.data(), row_bytes);
    }
}

}  // namespace ostrel
