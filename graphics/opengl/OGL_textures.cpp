/*
 * Uploads an image's pixels as a GL texture, sets filter and wrap modes, and keeps a list of
 * textures that contain a solid white square. An upload checks the image, creates and binds the
 * texture, transfers the pixels and then records the square's centre. OGL_white_texel looks that
 * centre up by texture name. The filter and wrap functions take no texture: they change whichever
 * one is bound to GL_TEXTURE_2D, so the bind must come first.
 */
#include "graphics/opengl/OGL_textures.h"
#include "graphics/driver_time.h"

#include <vector>

#include "graphics/PImage.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/gl_api.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {
// TextureFilter and TextureWrap codes.
constexpr int32_t FILTER_NEAREST = 192;
constexpr int32_t FILTER_LINEAR = 193;
constexpr int32_t FILTER_MIPMAP = 194;
constexpr int32_t WRAP_REPEAT = 208;
constexpr int32_t WRAP_CLAMP_TO_EDGE = 209;
constexpr int32_t WRAP_CLAMP_TO_BORDER = 210;
constexpr int32_t WRAP_MIRRORED_REPEAT = 211;

// A texture name and the centre of its white square, in texture coordinates from 0 to 1.
struct WhiteTexel {
    uint32_t texture;
    std::array<float, 2> at;
};
// Few textures have one: a list.
std::vector<WhiteTexel> white_texels;
}  // namespace

bool OGL_generate_and_upload_image_as_texture(PImage* image) {
    if (image == nullptr) {
        error("'OGL_generate_and_upload_image_as_texture' :: image is nullptr");
        return false;
    }
    if (image->pixels == nullptr) {
        error("'OGL_generate_and_upload_image_as_texture' :: pixel data is nullptr");
        return false;
    }
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    if (w <= 0 || h <= 0) {
        error("'OGL_generate_and_upload_image_as_texture' :: invalid width or height");
        return false;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) {
        error("'OGL_generate_and_upload_image_as_texture' :: texture ID generation failed");
        return false;
    }
    image->texture_id = static_cast<int>(id);
    // The parameter and upload calls below act on the bound texture, so the bind has to precede
    // them.
    gl_state_cache.bind_texture_2d(0, id, true);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Without mipmaps the minifying filter must be a plain one: GL's default expects mip levels,
    // and a texture lacking them is incomplete and does not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    image->generate_mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    DriverCall call;
    // An RGBA row takes w * 4 bytes, always a multiple of 4, so this alignment adds no padding
    // between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
    // The mip levels are computed from level 0, so this has to follow the upload.
    if (image->generate_mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    image->pixels_changed = false;
    OGL_note_white_square(*image);
    return true;
}

void OGL_note_white_square(const PImage& image) {
    if (image.texture_id <= 0) return;
    const uint32_t texture = static_cast<uint32_t>(image.texture_id);
    // Dropping the old entry first means that each early return below leaves none behind, and that
    // a texture has at most one.
    OGL_forget_white_square(texture);
    // Left, top and side are in texels. The bounds test compares left with w - side, as left +
    // side could overflow; a square that touches the right edge still passes.
    const int32_t left = image.white_square[0];
    const int32_t top = image.white_square[1];
    const int32_t side = image.white_square[2];
    const int32_t w = static_cast<int32_t>(image.width);
    const int32_t h = static_cast<int32_t>(image.height);
    // The centre's bilinear footprint is the 2 x 2 texels around it: a side of 2 at least. A
    // texture of the rows bottom-up would put the square elsewhere.
    if (image.pixels == nullptr || image.flip_vertically || side < 2 || left < 0 || top < 0 || left > w - side ||
        top > h - side)
        return;
    for (int32_t y = top; y < top + side; ++y) {
        const uint32_t* row = image.pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int32_t x = left; x < left + side; ++x) {
            if (row[x] != 0xFFFFFFFFu) return;
        }
    }
    // A square of side 4 at (8, 0) in a 64 x 32 image has its centre 2 texels in: (8 + 2) / 64 =
    // 0.15625 and (0 + 2) / 32 = 0.0625.
    const float centre = static_cast<float>(side) / 2.0f;
    white_texels.push_back({texture,
                            {(static_cast<float>(left) + centre) / static_cast<float>(w),
                             (static_cast<float>(top) + centre) / static_cast<float>(h)}});
}

void OGL_forget_white_square(uint32_t texture) {
    std::erase_if(white_texels, [&](const WhiteTexel& t) { return t.texture == texture; });
}

void OGL_forget_white_squares() { white_texels.clear(); }

// When nothing is noted for the texture, at keeps the caller's value.
bool OGL_white_texel(uint32_t texture, std::array<float, 2>& at) {
    for (const WhiteTexel& t : white_texels) {
        if (t.texture == texture) {
            at = t.at;
            return true;
        }
    }
    return false;
}

void OGL_texture_filter(int32_t filter) {
    GLint min_filter = 0;
    GLint mag_filter = 0;
    switch (filter) {
        case FILTER_NEAREST:
            min_filter = mag_filter = GL_NEAREST;
            break;
        case FILTER_LINEAR:
            min_filter = mag_filter = GL_LINEAR;
            break;
        case FILTER_MIPMAP:
            // Magnification has no mipmap modes in GL, so the two filters differ here. The mip
            // levels must already exist; this call does not create them.
            min_filter = GL_LINEAR_MIPMAP_LINEAR;
            mag_filter = GL_LINEAR;
            break;
        default:
            error("'OGL_texture_filter' :: unknown texture filter type");
            return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
}

void OGL_texture_wrap(int32_t wrap, const std::array<float, 4>& border_color) {
    GLint mode = 0;
    switch (wrap) {
        case WRAP_REPEAT:
            mode = GL_REPEAT;
            break;
        case WRAP_CLAMP_TO_EDGE:
            mode = GL_CLAMP_TO_EDGE;
            break;
        case WRAP_CLAMP_TO_BORDER:
            mode = GL_CLAMP_TO_BORDER;
            break;
        case WRAP_MIRRORED_REPEAT:
            mode = GL_MIRRORED_REPEAT;
            break;
        default:
            error("'OGL_texture_wrap' :: unknown texture wrap type");
            return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    // The other modes do not sample the border, so they leave the texture's border colour as it
    // was.
    if (wrap == WRAP_CLAMP_TO_BORDER) {
        const std::array<float, 4> border = border_color;
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border.data());
    }
}

}  // namespace ostrel
