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
void OGL_texture_wrap(int32_t wrap, const std::array<float, 4>& border_color);

}  // namespace ostrel
