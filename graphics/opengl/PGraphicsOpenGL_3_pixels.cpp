// Moving pixels between the context's framebuffer, GL textures and pixel arrays. Arrays in memory
// hold rows top-down; framebuffers and the textures written here hold them bottom-up.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/OGL_textures.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "graphics/opengl/PixelReadback.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

// Leaves a framebuffer bound from which w x h pixels can be read at the origin. At the
// framebuffer's own size nothing is turned over and the result is false even when flip was asked,
// so the caller has to flip the rows itself.
bool PGraphicsOpenGL_3::bind_read_source(int w, int h, bool flip) {
    // In window mode the window's framebuffer: the one bound when the context was made.
    uint32_t source = render_to_offscreen ? gl_framebuffer.resolve(framebuffer) : default_framebuffer;
    bool flipped = false;
    if (w != framebuffer.width || h != framebuffer.height) {
        ResolveTarget& target = read_scale_target;
        target.ensure(w, h);
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, source);
        gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
        // Swapping the destination's y ends mirrors the picture during the scaling. With h = 300
        // and flip, source row 0 lands at the upper end near 300, so a read from y = 0 meets the
        // top image row first.
        glBlitFramebuffer(0, 0, framebuffer.width, framebuffer.height, 0, flip ? h : 0, w, flip ? 0 : h,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        source = target.fbo;
        flipped = flip;
    }
    // This sets the draw binding as well. Callers bind their own framebuffer again before anything
    // is drawn, and clearing bound_graphics makes ensure_bound do its work.
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, source);
    bound_graphics = nullptr;
    return flipped;
}

std::pair<int, int> PGraphicsOpenGL_3::read_size(bool logical_size) const {
    // A 400 x 300 sketch at density 2 has an 800 x 600 framebuffer: a logical read returns 400 x
    // 300, any other read 800 x 600.
    if (logical_size && get_pixel_density() >= 2) return {static_cast<int>(width), static_cast<int>(height)};
    return {framebuffer.width, framebuffer.height};
}

bool PGraphicsOpenGL_3::read_framebuffer(std::vector<uint32_t>& pixels_out) {
    return read_framebuffer(pixels_out, false);
}

// No flip is asked for and none is done afterwards, so the rows arrive in GL order, bottom row
// first, unlike those of download_colorbuffer.
bool PGraphicsOpenGL_3::read_framebuffer(std::vector<uint32_t>& pixels_out, bool logical_size) {
    const auto [w, h] = read_size(logical_size);
    if (w < 1 || h < 1) {
        // An empty framebuffer counts as a successful read of no pixels.
        pixels_out.clear();
        return true;
    }
    pixels_out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    bind_read_source(w, h, false);
    read_pixels(w, h, pixels_out.data());
    // The resolved or scaled copy is still bound; later drawing would land in it and not in the
    // context's framebuffer.
    if (render_to_offscreen) gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, framebuffer.id);
    return true;
}

bool PGraphicsOpenGL_3::read_framebuffer_async(std::vector<uint32_t>& pixels_out, bool logical_size) {
    const auto [w, h] = read_size(logical_size);
    if (w < 1 || h < 1) return false;
    // The vector is resized even if the call then returns false, so the return value and not the
    // size tells whether it holds a frame.
    pixels_out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const bool flipped = bind_read_source(w, h, true);
    // The readback turns the rows over only if the scaling blit has not done so already.
    const bool result = framebuffer_readback.read_pixels_async(pixels_out.data(), w, h, !flipped, skipped_readbacks);
    if (render_to_offscreen) gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, framebuffer.id);
    return result;
}

void PGraphicsOpenGL_3::download_colorbuffer(uint32_t* pixel_data, bool synchronous) {
    download_colorbuffer(pixel_data, framebuffer.width, framebuffer.height, synchronous);
}

// Gives rows in image order. w and h may differ from the framebuffer's size, in which case
// bind_read_source scales. The array must have room for w * h pixels.
void PGraphicsOpenGL_3::download_colorbuffer(uint32_t* pixel_data, int w, int h, bool synchronous) {
    if (pixel_data == nullptr) {
        error("'", "download_colorbuffer", "' :: ", "pixels pointer is null.");
        return;
    }
    if (w < 1 || h < 1) return;
    // Only synchronous downloads into the same array can be skipped: nothing was drawn since.
    if (synchronous && pixel_data == last_download_pixels && w == last_download_width && h == last_download_height &&
        last_download_counter == framebuffer_change_counter) {
        // Only pointer, size and counter are compared, not the contents, so edits made to the
        // array since the last download stay in it.
        return;
    }
    const bool flipped = bind_read_source(w, h, true);
    if (synchronous) {
        read_pixels(w, h, pixel_data);
        // At the framebuffer's own size the read comes bottom-up and is turned here; a scaled read
        // was already mirrored by the blit.
        if (!flipped) flip_rows_in_place(pixel_data, w, h);
    } else {
        colorbuffer_readback.read_pixels_async(pixel_data, w, h, !flipped, skipped_readbacks);
    }
    if (render_to_offscreen) gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, framebuffer.id);
    // An asynchronous read may deliver an earlier frame. Storing null, which a valid array never
    // equals, makes the next synchronous call read again.
    last_download_pixels = synchronous ? pixel_data : nullptr;
    last_download_width = w;
    last_download_height = h;
    last_download_counter = framebuffer_change_counter;
}

// Expects a full array of framebuffer.width x framebuffer.height pixels, top row first, in
// framebuffer pixels and not logical ones. Multisampled targets and the window get the pixels
// drawn as a quad; a plain offscreen target has them written into its colour texture.
void PGraphicsOpenGL_3::upload_colorbuffer(uint32_t* pixel_data) {
    if (pixel_data == nullptr) {
        error("'", "upload_colorbuffer", "' :: ", "pixels pointer is null, cannot upload color buffer.");
        return;
    }
    const int w = framebuffer.width;
    const int h = framebuffer.height;
    if (w < 1 || h < 1) return;
    if (render_to_offscreen && framebuffer.msaa) {
        // A multisample texture cannot be written directly: the pixels are drawn into it.
        if (staging_texture != 0 && (staging_texture_width != w || staging_texture_height != h)) {
            // Storage is replaced only when the size changes. The cache forgets the old name
            // because the glGenTextures below may return the same number.
            glDeleteTextures(1, &staging_texture);
            gl_state_cache.forget_texture(static_cast<int32_t>(staging_texture));
            staging_texture = 0;
        }
        if (staging_texture == 0) {
            glGenTextures(1, &staging_texture);
            OGL_bind_texture(staging_texture, true);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            OGL_bind_texture(0, false);
            staging_texture_width = w;
            staging_texture_height = h;
        }
        OGL_bind_texture(staging_texture, true);
        // Four-byte pixels make each row a multiple of 4 bytes, so this alignment adds no padding.
        // It is set each time because unpack state is shared by all uploads.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixel_data);
        OGL_bind_texture(0, false);
        store_fbo_state();
        bind_fbo();
        // The quad covers the viewport, so with the full framebuffer size one texel falls on one
        // pixel.
        gl_state_cache.set_viewport(0, 0, w, h);
        push_texture();
        OGL_bind_texture(staging_texture, false);
        // The rows went up top-down, which GL would show upside down; flip_y puts them upright.
        draw_texture_quad(staging_texture, true);
        pop_texture();
        gl_framebuffer.resolve_stale = true;
        // During a frame endDraw will resolve. Outside one nothing else is due to, so the copy is
        // refreshed now and texture_id shows the new pixels.
        if (!drawing) {
            gl_framebuffer.resolve(framebuffer);
            texture_id = static_cast<int>(gl_framebuffer.resolve_target.texture);
        }
        restore_fbo_state();
    } else if (render_to_offscreen) {
        if (staging_buffer != 0 && (staging_buffer_width != w || staging_buffer_height != h)) {
            gl_state_cache.delete_buffer(staging_buffer);
        }
        if (staging_buffer == 0) glGenBuffers(1, &staging_buffer);
        staging_buffer_width = w;
        staging_buffer_height = h;
        // Counted in 64 bits: 30,000 x 30,000 pixels take 3,600,000,000 bytes, more than an int
        // holds.
        const int64_t bytes = static_cast<int64_t>(w) * static_cast<int64_t>(h) * 4;
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, staging_buffer);
        // Fresh storage of the same size lets the driver keep the old block for a transfer still
        // under way, so mapping need not wait for it.
        glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
        void* mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        const bool have_data = mapped != nullptr;
        if (have_data) {
            // The rows are turned over while being copied, because the colour texture is stored
            // bottom-up. This saves a separate pass over the pixels.
            flip_rows_vertically(mapped, pixel_data, w * 4, h);
            // GL must not read from the buffer while it is mapped, so this has to come before the
            // texture update.
            glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        }
        push_texture();
        OGL_bind_texture(framebuffer.texture_id, true);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (have_data) {
            // With an unpack buffer bound the last argument is an offset into it: nullptr means
            // its first byte, not missing data.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        } else {
            // A buffer that could not be mapped holds nothing defined; the rows go up directly.
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            // Flipping a copy leaves the caller's array as it was. The pointer counts as memory
            // here because the unpack buffer was unbound just before.
            std::vector<uint32_t> rows(pixel_data, pixel_data + static_cast<size_t>(w) * h);
            flip_rows_in_place(rows.data(), w, h);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        }
        // Left bound, the buffer would make later texture uploads treat their memory pointers as
        // offsets into it.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        pop_texture();
    } else {
        // Here texture_id is the texture sized by setup_framebuffer. The quad goes to whatever
        // framebuffer and viewport are bound, so the window's have to be bound already.
        push_texture();
        OGL_bind_texture(static_cast<uint32_t>(texture_id), true);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixel_data);
        draw_texture_quad(static_cast<uint32_t>(texture_id), true);
        pop_texture();
    }
    ++framebuffer_change_counter;
}

// pixel_data is the whole framebuffer array and the rectangle selects a part of it. A window or
// multisampled target, an empty rectangle or one reaching outside falls back to uploading the full
// array.
void PGraphicsOpenGL_3::upload_colorbuffer(uint32_t* pixel_data, int x, int y, int w, int h) {
    if (pixel_data == nullptr) {
        error("'", "upload_colorbuffer", "' :: ", "pixels pointer is null, cannot upload color buffer.");
        return;
    }
    const int fw = framebuffer.width;
    const int fh = framebuffer.height;
    // The sums are made in 64 bits, so a huge x + w cannot wrap round and pass the bounds check.
    const bool direct = render_to_offscreen && !framebuffer.msaa && w > 0 && h > 0 && x >= 0 && y >= 0 &&
                        static_cast<int64_t>(x) + w <= fw && static_cast<int64_t>(y) + h <= fh;
    if (!direct) {
        upload_colorbuffer(pixel_data);
        return;
    }
    std::vector<uint32_t> rect(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int i = 0; i < h; ++i) {
        // Rows in the source are fw pixels apart, not w. With h = 3 the top row, i = 0, goes to
        // row 2 of rect, which gives the bottom-up order of the texture.
        const uint32_t* src = pixel_data + static_cast<size_t>(y + i) * fw + x;
        std::copy(src, src + w, rect.begin() + static_cast<ptrdiff_t>(h - 1 - i) * w);
    }
    push_texture();
    OGL_bind_texture(framebuffer.texture_id, true);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The lower edge is counted from the bottom. With fh = 600, y = 10 and h = 50 it is 540, so
    // image rows 10 to 59 fill texture rows 540 to 589.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, fh - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rect.data());
    pop_texture();
    ++framebuffer_change_counter;
}

// The rectangle applies to both sides: it is read at x, y from pixel_data, laid out with the
// image's full width, and written at x, y in the texture.
void PGraphicsOpenGL_3::upload_texture(PImage* img, const uint32_t* pixel_data, int w, int h, int x, int y) {
    const char* op = "upload_texture";
    if (img == nullptr) return error("'", op, "' :: ", "image is nullptr.");
    if (pixel_data == nullptr) return error("'", op, "' :: ", "pixel data is nullptr");
    if (w < 1 || h < 1) return error("'", op, "' :: ", "invalid width or height");
    if (x < 0 || y < 0 || static_cast<float>(x + w) > img->width || static_cast<float>(y + h) > img->height) {
        return error("'", op, "' :: ", "parameters exceed image dimensions");
    }
    if (img->texture_id <= 0) {
        OGL_generate_and_upload_image_as_texture(img);
        if (img->texture_id <= 0) return error("'", op, "' :: ", "failed to create texture");
        if (x > 0 || y > 0) console("'", op, "' :: ", ": offset was ignored (WIP)");
        return;
    }
    // Remembered so the update does not change which texture the following draws use.
    const int remembered = current_texture_id();
    OGL_bind_texture(static_cast<uint32_t>(img->texture_id), true);
    const int iw = static_cast<int>(img->width);
    const int ih = static_cast<int>(img->height);
    if (x > 0 || y > 0 || w < iw || h < ih) {
        // These let GL pick the rectangle out of the full array without a copy. In an image 100
        // wide, x = 10 and y = 5 start the read at pixel 5 * 100 + 10 = 510.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, iw);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, y);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, x);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixel_data);
    // Unpack settings are global to the GL context; left in place, they would make the next upload
    // read with this image's stride and offsets.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // Only level 0 was written, so the smaller levels would still show the old pixels.
    if (img->generate_mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    // Texture and array agree only after a full upload from the image's own pixels. After a
    // partial or foreign upload pixels_changed keeps its value, and the white-square note for the
    // texture is dropped.
    if (pixel_data == img->pixels && x == 0 && y == 0 && w >= iw && h >= ih) {
        img->pixels_changed = false;
        OGL_note_white_square(*img);
    } else {
        OGL_forget_white_square(static_cast<uint32_t>(img->texture_id));
    }
    OGL_bind_texture(static_cast<uint32_t>(remembered > 0 ? remembered : 0), false);
}

// Attaches the image's texture to a framebuffer kept for this purpose and reads it back from
// there. The framebuffer is made on first use and lives until the destructor. img->pixels must
// already have room for the whole image.
void PGraphicsOpenGL_3::download_texture(PImage* img) {
    const char* op = "download_texture";
    if (img == nullptr) return error("'", op, "' :: ", "image is nullptr");
    if (img->pixels == nullptr) return error("'", op, "' :: ", "pixel data is nullptr");
    if (img->texture_id <= 0) return;
    const int w = static_cast<int>(img->width);
    const int h = static_cast<int>(img->height);
    if (w < 1 || h < 1) return;
    if (texture_read_framebuffer == 0) glGenFramebuffers(1, &texture_read_framebuffer);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, texture_read_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(img->texture_id),
                           0);
    read_pixels(w, h, img->pixels);
    gl_state_cache.bind_framebuffer(GL_FRAMEBUFFER, render_to_offscreen ? framebuffer.id : default_framebuffer);
    bound_graphics = nullptr;
    flip_rows_in_place(img->pixels, w, h);
}

// Changes to pixel units and bottom-up rows on both sides, then blits. The false results come
// before any flush or binding, so the caller can still take another route with nothing altered.
bool PGraphicsOpenGL_3::copy_by_blit(PGraphicsOpenGL_3* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                                     int dh) {
    if (source == nullptr) return false;
    const int sd = source->get_pixel_density();
    const int dd = get_pixel_density();
    const int hs = source->framebuffer.height;
    const int hd = framebuffer.height;
    if (hs <= 0 || hd <= 0) return false;
    // Each side is scaled by its own density, as source and destination may differ in it.
    const int psx = sx * sd, psy = sy * sd, psw = sw * sd, psh = sh * sd;
    const int pdx = dx * dd, pdy = dy * dd, pdw = dw * dd, pdh = dh * dd;
    // Compared in pixels: 100 x 100 units at density 1 into 50 x 50 units at density 2 are both
    // 100 x 100 pixels, so nothing is scaled.
    const bool same_size = psw == pdw && psh == pdh;
    if (framebuffer.msaa && !same_size) return false;
    // Shapes still queued have to be drawn first, or the source would lack them and this context's
    // older shapes would later cover the copy.
    source->flush();
    flush();
    // Taken after the flushes, which may rebind, and before the resolve below, so the caller gets
    // back the state that followed its own drawing.
    const uint32_t saved_read = cached_or_queried(gl_state_cache.read_framebuffer, GL_READ_FRAMEBUFFER_BINDING);
    const uint32_t saved_draw = cached_or_queried(gl_state_cache.draw_framebuffer, GL_DRAW_FRAMEBUFFER_BINDING);
    const uint32_t read_fbo =
        source->render_to_offscreen ? source->gl_framebuffer.resolve(source->framebuffer) : source->default_framebuffer;
    const uint32_t draw_fbo = render_to_offscreen ? framebuffer.id : default_framebuffer;
    const GLenum filter = same_size ? GL_NEAREST : GL_LINEAR;
    // Rows are counted from the bottom in GL. With hs = 600, psy = 20 and psh = 100 the blit
    // covers 480 to 580. Both sides are turned the same way, so the picture stays upright.
    const int sy0 = hs - psy - psh;
    const int sy1 = hs - psy;
    const int dy0 = hd - pdy - pdh;
    const int dy1 = hd - pdy;
    if (source == this || read_fbo == draw_fbo) {
        // Source and destination may overlap: go through a copy of the source rectangle.
        copy_target.ensure(psw, psh);
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, read_fbo);
        gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, copy_target.fbo);
        // This step is one to one, so nearest loses nothing; scaling happens only in the second
        // blit and the pixels are filtered at most once.
        glBlitFramebuffer(psx, sy0, psx + psw, sy1, 0, 0, psw, psh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, copy_target.fbo);
        gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo);
        glBlitFramebuffer(0, 0, psw, psh, pdx, dy0, pdx + pdw, dy1, GL_COLOR_BUFFER_BIT, filter);
    } else {
        gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, read_fbo);
        gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo);
        glBlitFramebuffer(psx, sy0, psx + psw, sy1, pdx, dy0, pdx + pdw, dy1, GL_COLOR_BUFFER_BIT, filter);
    }
    gl_state_cache.bind_framebuffer(GL_READ_FRAMEBUFFER, saved_read);
    gl_state_cache.bind_framebuffer(GL_DRAW_FRAMEBUFFER, saved_draw);
    bound_graphics = nullptr;
    // The blit wrote to the framebuffer itself, so an earlier resolved copy no longer matches it.
    gl_framebuffer.resolve_stale = true;
    ++framebuffer_change_counter;
    return true;
}

}  // namespace ostrel

namespace ostrel {

void PGraphicsOpenGL_3::copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    if (sw > 0 && sh > 0 && dw > 0 && dh > 0 && hint_framebuffer_copy) {
        // A source that is not an OpenGL 3.3 context gives null here and goes to PImage::copy, as
        // do sizes of zero or less and a blit that was refused.
        auto* context = source == nullptr ? this : dynamic_cast<PGraphicsOpenGL_3*>(source);
        if (context != nullptr && copy_by_blit(context, sx, sy, sw, sh, dx, dy, dw, dh)) return;
    }
    PImage::copy(source, sx, sy, sw, sh, dx, dy, dw, dh);
}

}  // namespace ostrel
