#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/OGL_textures.h"
#include "graphics/opengl/PGraphicsOpenGL.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"
#include "util/colors.h"

namespace ostrel {

namespace {

void bind_no_texture() { gl_state_cache.bind_texture_2d(0, 0); }

// A texture setting of the context's texture image: set on its texture at once, bound for it,
// or, while the image has no texture, marked to be set when it is made.
template <typename Apply>
void set_texture_setting(PGraphicsOpenGL& context, int32_t PImage::*mode, bool PImage::*changed, int value,
                         Apply apply) {
    PImage* img = context.texture_image;
    if (img == nullptr) return;
    context.texture_update_and_bind(img);
    if (img->texture_id <= 0) {
        img->*mode = value;
        img->*changed = true;
        return;
    }
    gl_state_cache.bind_texture_2d(0, static_cast<uint32_t>(img->texture_id), true);
    if (value != img->*mode) {
        img->*mode = value;
        img->*changed = true;
    }
    apply();
    img->*changed = false;
}

}  // namespace

int PGraphicsOpenGL::texture_update_and_bind(PImage* img) {
    if (img == nullptr) {
        bind_no_texture();
        return 0;
    }
    if (img->texture_id == -1) {
        if (!OGL_generate_and_upload_image_as_texture(img) || img->texture_id == -1) {
            error("'texture_update_and_bind' :: cannot create texture from image.");
            bind_no_texture();
            return 0;
        }
    } else {
        if (img->pixels_changed && img->pixels != nullptr) {
            // The shapes already waiting were drawn with the old content: they go first.
            flush();
            upload_texture(img, img->pixels, static_cast<int>(img->width), static_cast<int>(img->height), 0, 0);
            img->pixels_changed = false;
        }
        // A pending change is applied to this very texture, so the bind must reach GL.
        const bool changes_pending = img->texture_filter_changed || img->texture_wrap_changed;
        gl_state_cache.bind_texture_2d(0, static_cast<uint32_t>(img->texture_id), changes_pending);
    }
    if (img->texture_filter_changed) {
        img->texture_filter_changed = false;
        OGL_texture_filter(img->texture_filter_mode);
    }
    if (img->texture_wrap_changed) {
        img->texture_wrap_changed = false;
        OGL_texture_wrap(img->texture_wrap_mode, stroke_color);
    }
    return img->texture_id;
}

void PGraphicsOpenGL::image_part(PImage* img, float x, float y, float w, float h, float u0, float v0, float u1,
                                 float v1) {
    // Without a texture its quad would be drawn with a name that GL does not know. Why there is
    // none is said by the first draw alone, not by every draw of every frame.
    const bool empty =
        img != nullptr && img->texture_id <= 0 &&
        (img->pixels == nullptr || static_cast<int>(img->width) <= 0 || static_cast<int>(img->height) <= 0);
    if (empty) {
        if (!empty_image_reported) texture_update_and_bind(img);
        empty_image_reported = true;
        return;
    }
    PGraphics::image_part(img, x, y, w, h, u0, v0, u1, v1);
}

void PGraphicsOpenGL::texture_filter(int filter) {
    set_texture_setting(*this, &PImage::texture_filter_mode, &PImage::texture_filter_changed, filter,
                        [&] { OGL_texture_filter(filter); });
}

void PGraphicsOpenGL::texture_wrap(int wrap, uint32_t border_color) { texture_wrap(wrap, color_unpack_f(border_color)); }

void PGraphicsOpenGL::texture_wrap(int wrap, const std::array<float, 4>& border_color) {
    set_texture_setting(*this, &PImage::texture_wrap_mode, &PImage::texture_wrap_changed, wrap,
                        [&] { OGL_texture_wrap(wrap, border_color); });
}

void PGraphicsOpenGL::delete_texture(PImage* img) {
    if (img == nullptr || img->texture_id <= 0) return;
    delete_texture(img->texture_id);
    img->texture_id = -1;
}

void PGraphicsOpenGL::delete_texture(int id) {
    if (id <= 0) return;
    const GLuint name = static_cast<GLuint>(id);
    glDeleteTextures(1, &name);
    gl_state_cache.forget_texture(id);
}

}  // namespace ostrel
