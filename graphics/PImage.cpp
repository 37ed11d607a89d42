#include "graphics/PImage.h"

#include <algorithm>
#include <cstddef>

#include "graphics/PGraphics.h"
#include "runtime/Subsystem.h"

namespace ostrel {

PImage::PImage() = default;

PImage::PImage(int width, int height) { init(nullptr, width, height, true); }

PImage::PImage(PImage&& other) noexcept
    : width(other.width),
      height(other.height),
      pixels(other.pixels),
      texture_id(other.texture_id),
      generate_mipmaps(other.generate_mipmaps),
      owns_texture(other.owns_texture),
      texture_wrap_mode(other.texture_wrap_mode),
      texture_wrap_changed(other.texture_wrap_changed),
      texture_filter_mode(other.texture_filter_mode),
      texture_filter_changed(other.texture_filter_changed),
      flip_vertically(other.flip_vertically),
      owns_pixels_(other.owns_pixels_) {
    other.pixels = nullptr;
    other.owns_pixels_ = false;
    other.texture_id = -1;
}

// The texture belongs to the graphics API, so it is handed to the main context, which deletes
// it on the main thread at its next flush.
PImage::~PImage() {
    release_pixels();
    if (owns_texture && texture_id > 0 && g != nullptr) g->queue_texture_deletion(texture_id);
}

void PImage::release_pixels() {
    if (owns_pixels_) delete[] pixels;
    pixels = nullptr;
    owns_pixels_ = false;
}

// With no pixels given and owns_pixels set, the image allocates its own zero-filled array.
void PImage::init(uint32_t* new_pixels, int new_width, int new_height, bool owns_pixels) {
    if (new_pixels != pixels) release_pixels();
    width = static_cast<float>(std::max(new_width, 0));
    height = static_cast<float>(std::max(new_height, 0));
    if (new_pixels == nullptr && owns_pixels && new_width > 0 && new_height > 0) {
        new_pixels = new uint32_t[static_cast<size_t>(new_width) * static_cast<size_t>(new_height)]();
    }
    pixels = new_pixels;
    owns_pixels_ = owns_pixels && pixels != nullptr;
}

void PImage::resize(int new_width, int new_height, PGraphics*) { init(nullptr, new_width, new_height, true); }

void PImage::clear() { clear(0u); }

void PImage::clear(uint32_t color) {
    if (pixels == nullptr) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::fill(pixels, pixels + n, color);
}

void PImage::download_texture() {
    if (g != nullptr && texture_id > 0) g->download_texture(this);
}

void PImage::upload_texture() {
    if (g != nullptr) g->upload_texture(this, pixels, static_cast<int>(width), static_cast<int>(height), 0, 0);
}

PImage* PImage::get() { return get(0, 0, static_cast<int>(width), static_cast<int>(height)); }

PImage* PImage::get(int x, int y, int w, int h) {
    auto* out = new PImage(std::max(w, 0), std::max(h, 0));
    if (pixels == nullptr || out->pixels == nullptr) return out;
    const int iw = static_cast<int>(width);
    const int ih = static_cast<int>(height);
    for (int row = 0; row < h; ++row) {
        const int sy = y + row;
        if (sy < 0 || sy >= ih) continue;
        for (int col = 0; col < w; ++col) {
            const int sx = x + col;
            if (sx < 0 || sx >= iw) continue;
            out->pixels[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)] =
                pixels[static_cast<size_t>(sy) * static_cast<size_t>(iw) + static_cast<size_t>(sx)];
        }
    }
    return out;
}

bool PImage::loadPixels() { return pixels != nullptr; }

void PImage::updatePixels() { updatePixels(0, 0, static_cast<int>(width), static_cast<int>(height)); }

void PImage::updatePixels(int, int, int, int) {}

}  // namespace ostrel
