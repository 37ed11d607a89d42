#include "graphics/PImage.h"

#include <algorithm>
#include <cstddef>

namespace ostrel {

PImage::PImage() = default;

PImage::PImage(int width, int height) { init(nullptr, width, height, true); }

PImage::PImage(PImage&& other) noexcept
    : width(other.width),
      height(other.height),
      pixels(other.pixels),
      texture_id(other.texture_id),
      owns_pixels_(other.owns_pixels_) {
    other.pixels = nullptr;
    other.owns_pixels_ = false;
    other.texture_id = -1;
}

PImage::~PImage() { release_pixels(); }

void PImage::release_pixels() {
    if (owns_pixels_) delete[] pixels;
    pixels = nullptr;
    owns_pixels_ = false;
}

// With no pixels given and owns_pixels set, the image allocates its own zero-filled array.
void PImage::init(uint32_t* new_pixels, int new_width, int new_height, bool owns_pixels) {
    release_pixels();
    width = static_cast<float>(std::max(new_width, 0));
    height = static_cast<float>(std::max(new_height, 0));
    if (new_pixels == nullptr && owns_pixels && new_width > 0 && new_height > 0) {
        new_pixels = new uint32_t[static_cast<size_t>(new_width) * static_cast<size_t>(new_height)]();
    }
    pixels = new_pixels;
    owns_pixels_ = owns_pixels && pixels != nullptr;
}

void PImage::resize(int new_width, int new_height, PGraphics*) { init(nullptr, new_width, new_height, true); }

}  // namespace ostrel
