#pragma once
// The textures of images: creation from an image's pixels and the filter and wrap codes applied
// to the texture bound on GL_TEXTURE_2D. GL thread only; binds go through the state cache, on
// texture unit 0.

#include <array>
#include <cstdint>

namespace ostrel {

class PImage;

// Creates and fills the image's texture (RGBA8, clamp-to-edge, linear) and leaves it bound on
// unit 0; the image's own filter and wrap are applied later, through its changed flags.
bool OGL_generate_and_upload_image_as_texture(PImage* image);
void OGL_texture_filter(int32_t filter);
// After an upload of the image's own pixels, whole: remembers the texture's white square where
// its pixels are opaque white (and forgets it otherwise). A colour times the texel at its centre
// is the colour, bit for bit: at the base level and at every mip level that still holds the
// square's centre texels whole, whatever the filter. Texture coordinates that are the same at
// every corner of a triangle sample the base level.
void OGL_note_white_square(const PImage& image);
// Forgets what was noted of a texture (its content changed in part, or it was deleted).
void OGL_forget_white_square(uint32_t texture);
// Forgets every texture's: their GL context is gone, and a new one hands out the names again.
void OGL_forget_white_squares();
// Whether the texture has a white square noted, and the coordinates of its centre.
bool OGL_white_texel(uint32_t texture, std::array<float, 2>& at);
void OGL_texture_wrap(int32_t wrap, const std::array<float, 4>& border_color);

}  // namespace ostrel
