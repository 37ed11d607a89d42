#pragma once
// Reading the colour buffer back to memory. PixelReadback never waits for the GPU after its
// first read: two pixel-pack buffers are written in turn, each read is fenced, and a call
// delivers the pixels of the read issued by the previous call once its fence has passed. The
// reads take whatever framebuffer is bound for reading. Pixels are RGBA bytes (the packed colour
// as little-endian words), rows bottom-up as GL gives them unless flipped. Main (GL) thread only.

#include <cstdint>

#include "graphics/opengl/gl_api.h"

namespace ostrel {

struct PixelReadback {
    PixelReadback() = default;
    ~PixelReadback();
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;

    void ensure(int32_t new_width, int32_t new_height);
    void release();
    // Returns whether the buffers were primed before the call: false means dst holds the current
    // frame, read synchronously; true means dst holds the previous call's read, or was left as
    // it was (and skipped_reads raised) when that read has not finished.
    bool read_pixels_async(uint32_t* dst, int32_t read_width, int32_t read_height, bool flip, uint32_t& skipped_reads);

    uint32_t pbo[2] = {0, 0};
    GLsync fence[2] = {nullptr, nullptr};
    int32_t write_index = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool primed = false;
};

// A synchronous read of the framebuffer bound for reading; no flip.
void read_pixels(int32_t width, int32_t height, uint32_t* dst);
// Source row i goes to destination row rows - 1 - i; the two do not overlap.
void flip_rows_vertically(void* dst, const void* src, int32_t row_bytes, int32_t rows);
void flip_rows_in_place(uint32_t* pixels, int32_t width, int32_t height);

}  // namespace ostrel
