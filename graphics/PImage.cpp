/*
 * Holds an image as 32-bit pixels in memory, beside the id of the texture that a drawing context
 * keeps for it. Encoded files and raw bytes with 1 to 4 channels are brought to one packed format,
 * and the resulting array is handed to init. Changes to the array stay in memory until an update
 * or upload call passes them to a context. Two flags say whether the pixels and the texture belong
 * to the image; copying duplicates the pixels but not the texture, while moving hands both over
 * and leaves the source empty.
 */
#include "graphics/PImage.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstddef>
#include <new>

#include "graphics/PGraphics.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "util/colors.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace ostrel {

namespace {

// Cuts fractions off before multiplying, so 10.9 x 4 counts 40, and gives 0 when either side is
// below 1.
size_t pixel_count(float w, float h) {
    const int64_t iw = static_cast<int64_t>(w);
    const int64_t ih = static_cast<int64_t>(h);
    return iw > 0 && ih > 0 ? static_cast<size_t>(iw) * static_cast<size_t>(ih) : 0;
}

// Owned arrays are plain arrays of 32-bit values; a failed allocation leaves the image without
// pixels rather than ending the program.
uint32_t* new_pixel_array(size_t count) { return count > 0 ? new (std::nothrow) uint32_t[count]() : nullptr; }

// Whether an image of the size that a file declares may be decoded; a warning when not.
bool fits_decoding(int w, int h, const std::string& named) {
    // The product needs 64 bits: 65536 x 65536 is 2^32, which 32 bits would wrap to 0 and let
    // pass. Sizes of 0 or less count as 0 and pass here; the constructors turn them down after
    // decoding.
    const uint64_t declared = w > 0 && h > 0 ? static_cast<uint64_t>(w) * static_cast<uint64_t>(h) : 0;
    if (declared <= PImage::max_decoded_pixels) return true;
    warning("'PImage' :: failed to load image. it declares ", w, " x ", h, " = ", declared, " pixels, more than the ",
            PImage::max_decoded_pixels, " an image may have", named);
    return false;
}

// Whether colours can be copied into an image's pixel array; an error says why not.
bool can_copy_pixels(const uint32_t* colors, const uint32_t* pixels) {
    if (colors == nullptr) {
        error("invalid pixel data");
        return false;
    }
    if (pixels == nullptr) {
        error("pixel array not initialized");
        return false;
    }
    return true;
}

}  // namespace

PImage::PImage() = default;

PImage::PImage(int w, int h) : width(static_cast<float>(w)), height(static_cast<float>(h)) {
    // Two negative sides also have a positive product, (-2) * (-3) = 6, hence the extra test on w.
    // Without an array the given size is still kept.
    if (static_cast<int64_t>(w) * static_cast<int64_t>(h) > 0 && w > 0) {
        pixels = new_pixel_array(static_cast<size_t>(w) * static_cast<size_t>(h));
        owns_pixels = pixels != nullptr;
    }
}

PImage::PImage(const uint8_t* bytes, int w, int h, uint8_t channels)
    : width(static_cast<float>(w)), height(static_cast<float>(h)) {
    if (w <= 0 || h <= 0) {
        error("failed to create image. dimension is not valid: width=", w, ", height=", h, ". must be greater than 0");
        return;
    }
    if (bytes == nullptr) {
        error("failed to create image. raw byte data is null");
        return;
    }
    adopt_channels(bytes, w, h, channels);
}

PImage::PImage(const uint8_t* encoded, int32_t length) : PImage(encoded, length, std::string()) {}

PImage::PImage(const uint8_t* encoded, int32_t length, const std::string& name) {
    const std::string named = name.empty() ? std::string() : ". file: '" + escape_control_bytes(name) + "'";
    int w = 0;
    int h = 0;
    int channels = 0;
    uint8_t* decoded = nullptr;
    // Only the header is read here, so an image that declares too many pixels is refused before it
    // is decoded. An unreadable header falls through to the decoder, whose failure is reported
    // below.
    if (encoded != nullptr && length > 0 && stbi_info_from_memory(encoded, length, &w, &h, &channels) &&
        !fits_decoding(w, h, named))
        return;
    if (encoded != nullptr && length > 0) decoded = stbi_load_from_memory(encoded, length, &w, &h, &channels, 0);
    if (decoded == nullptr || w <= 0 || h <= 0) {
        // After a failed decode w and h may still hold what the header said, so 0 is printed
        // instead.
        warning("'PImage' :: failed to load image. dimension is not valid: width=", decoded ? w : 0,
                ", height=", decoded ? h : 0, ". should be greater than 0", named);
        if (decoded != nullptr) stbi_image_free(decoded);
        return;
    }
    adopt_channels(decoded, w, h, channels);
    stbi_image_free(decoded);
}

PImage::PImage(const std::string& path) {
    if (!file_exists(path)) {
        error("file not found: '", path, "'");
        return;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    if (stbi_info(path.c_str(), &w, &h, &channels) &&
        !fits_decoding(w, h, ". file: '" + escape_control_bytes(path) + "'"))
        return;
    uint8_t* decoded = stbi_load(path.c_str(), &w, &h, &channels, 0);
    if (decoded == nullptr) {
        error("failed to load image: ", path);
        return;
    }
    if (w <= 0 || h <= 0) {
        warning("'PImage' :: failed to load image. dimension is not valid: width=", w, ", height=", h,
                ". should be greater than 0");
    } else {
        adopt_channels(decoded, w, h, channels);
    }
    stbi_image_free(decoded);
}

PImage::PImage(const PImage& other) { copy_fields_from(other); }

PImage::PImage(const PImage* other) {
    if (other != nullptr) copy_fields_from(*other);
}

PImage::PImage(PImage&& other) noexcept {
    take_fields_from(other);
    // take_fields_from leaves this flag to its callers. The source may keep its own, as its
    // texture id is now -1 and release_texture skips that.
    owns_texture = other.owns_texture;
}

PImage& PImage::operator=(const PImage& other) {
    // Self-assignment must stop here, since the release below would delete the very pixels to be
    // copied.
    if (this == &other) return *this;
    // Both releases must come before the copy, which overwrites the pointer and the texture id and
    // would lose the old ones.
    release_pixels();
    release_texture();
    // copy_fields_from sets these two to fixed values, but an assigned image keeps its own.
    const bool keep_owns_texture = owns_texture;
    const int32_t keep_filter = resize_filter;
    copy_fields_from(other);
    owns_texture = keep_owns_texture;
    resize_filter = keep_filter;
    return *this;
}

PImage& PImage::operator=(PImage&& other) noexcept {
    if (this == &other) return *this;
    release_pixels();
    release_texture();
    const int32_t keep_filter = resize_filter;
    take_fields_from(other);
    owns_texture = other.owns_texture;
    resize_filter = keep_filter;
    return *this;
}

PImage::~PImage() {
    release_pixels();
    release_texture();
}

void PImage::copy_settings_from(const PImage& other) {
    width = other.width;
    height = other.height;
    flip_vertically = other.flip_vertically;
    generate_mipmaps = other.generate_mipmaps;
    texture_wrap_mode = other.texture_wrap_mode;
    texture_wrap_changed = other.texture_wrap_changed;
    texture_filter_mode = other.texture_filter_mode;
    texture_filter_changed = other.texture_filter_changed;
}

// Expects the old pixels and texture to be released already, or never set. The copy gets its own
// array and no texture. If the allocation fails, it keeps the size but has null pixels, so users
// must test pixels and not width.
void PImage::copy_fields_from(const PImage& other) {
    copy_settings_from(other);
    pixels_changed = false;
    texture_id = -1;
    owns_pixels = true;
    owns_texture = true;
    resize_filter = RESIZE_FILTER_DEFAULT;
    pixels = nullptr;
    const size_t n = pixel_count(other.width, other.height);
    if (other.pixels != nullptr && n > 0) {
        pixels = new_pixel_array(n);
        if (pixels != nullptr) std::copy(other.pixels, other.pixels + n, pixels);
    }
}

// Nothing is allocated, which suits the noexcept moves that call it. The source ends as a 0 x 0
// image whose destructor has nothing to release.
void PImage::take_fields_from(PImage& other) {
    copy_settings_from(other);
    pixels = other.pixels;
    texture_id = other.texture_id;
    owns_pixels = other.owns_pixels;
    pixels_changed = other.pixels_changed;
    resize_filter = RESIZE_FILTER_DEFAULT;
    other.width = 0;
    other.height = 0;
    other.pixels = nullptr;
    other.owns_pixels = false;
    other.texture_id = -1;
}

void PImage::release_pixels() {
    // A borrowed array is only forgotten. An owned one must come from new[], which also binds
    // those who pass owns = true to init.
    if (owns_pixels) delete[] pixels;
    pixels = nullptr;
}

// The texture belongs to the graphics API, so its id goes to the main context, which deletes it
// on the main thread at its next flush.
void PImage::release_texture() {
    if (owns_texture && texture_id > 0 && g != nullptr) g->queue_texture_deletion(texture_id);
    texture_id = -1;
}

// Each layout becomes one packed colour per pixel: a grey value of 128 turns into (128, 128, 128,
// 255), and in three-channel data pixel 2 starts at byte 6. An unknown channel count keeps the
// zeros that new_pixel_array filled in.
void PImage::adopt_channels(const uint8_t* bytes, int w, int h, int channels) {
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    uint32_t* out = new_pixel_array(n);
    if (out == nullptr) return;
    switch (channels) {
        case 1:
            for (size_t i = 0; i < n; ++i) out[i] = color_pack(bytes[i], bytes[i], bytes[i], 255);
            break;
        case 2:
            for (size_t i = 0; i < n; ++i) {
                const uint8_t v = bytes[2 * i];
                out[i] = color_pack(v, v, v, bytes[2 * i + 1]);
            }
            break;
        case 3:
            for (size_t i = 0; i < n; ++i) out[i] = color_pack(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2], 255);
            break;
        case 4:
            for (size_t i = 0; i < n; ++i) {
                out[i] = color_pack(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]);
            }
            break;
        default:
            error("unsupported image channels: ", channels, ". returning a blank (black) image.");
            break;
    }
    init(out, w, h, true);
}

// The caller owns the copy and has to delete it.
PImage* PImage::get() { return new PImage(*this); }

void PImage::init(uint32_t* pixel_array, int w, int h, bool owns) {
    if (pixel_array == nullptr) {
        warning(format_label("PImage::init()"), "pixel buffer is not initialized ( might be intentional )");
    }
    // Passing in the array already held must not free it, as it stays in use.
    if (pixel_array != pixels) release_pixels();
    pixels = pixel_array;
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    owns_pixels = owns;
}

void PImage::download_texture(PGraphics* graphics) {
    if (graphics != nullptr && texture_id > 0) graphics->download_texture(this);
}

void PImage::download_texture() { download_texture(g); }

void PImage::upload_texture() {
    if (g == nullptr) return;
    if (pixels == nullptr) {
        error("pixel array not initialized");
        return;
    }
    g->upload_texture(this, pixels, static_cast<int>(width), static_cast<int>(height), 0, 0);
}

void PImage::clear(PGraphics* graphics, uint32_t color) {
    if (pixels == nullptr) {
        error("'clear' :: pixel array not initialized");
        return;
    }
    if (width > 0 && height > 0) std::fill(pixels, pixels + pixel_count(width, height), color);
    // With a context the new pixels are uploaded at once; without one the flag marks them as
    // changed.
    if (graphics != nullptr) {
        graphics->upload_texture(this, pixels, static_cast<int>(width), static_cast<int>(height), 0, 0);
    } else {
        pixels_changed = true;
    }
}

void PImage::clear(uint32_t color) {
    if (g != nullptr) clear(g, color);
}

void PImage::clear() {
    if (g != nullptr) clear(g, 0u);
}

bool PImage::loadPixels() { return pixels != nullptr; }

// The region is ignored: the image as a whole is marked as changed.
void PImage::updatePixels(int, int, int, int) { pixels_changed = true; }

void PImage::updatePixels() { updatePixels(0, 0, static_cast<int>(width), static_cast<int>(height)); }

void PImage::update(PGraphics* graphics) {
    if (graphics == nullptr) return;
    if (pixels == nullptr) {
        error("pixel array not initialized");
        return;
    }
    graphics->upload_texture(this, pixels, static_cast<int>(width), static_cast<int>(height), 0, 0);
}

void PImage::update(PGraphics* graphics, const uint32_t* colors) {
    if (!can_copy_pixels(colors, pixels)) return;
    std::copy(colors, colors + pixel_count(width, height), pixels);
    update(graphics);
}

void PImage::update(PGraphics* graphics, const uint32_t* colors, int w, int h, int x, int y) {
    if (!can_copy_pixels(colors, pixels)) return;
    const int64_t iw = static_cast<int>(width);
    const int64_t ih = static_cast<int>(height);
    // Negative sizes are refused too, so the copy below never runs backwards.
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t{x} + w > iw || int64_t{y} + h > ih) {
        error("subregion is out of bounds");
        return;
    }
    for (int64_t r = 0; r < h; ++r) {
        const uint32_t* from = colors + r * w;
        // In an image 100 wide, a region at x = 10, y = 5 has its first row at index 5 * 100 + 10
        // = 510 and the next at 610; source rows lie w apart without gaps.
        std::copy(from, from + w, pixels + (y + r) * iw + x);
    }
    if (graphics != nullptr) graphics->upload_texture(this, pixels, w, h, x, y);
}

void PImage::update_f(PGraphics* graphics, const float* rgba, int w, int h, int x, int y) {
    static bool warned = false;
    if (!warned) {
        warned = true;
        warning("'update_f' :: PImage::update() might mix up colors due to different color formats ( RGBA <-> ABGR )");
    }
    if (rgba == nullptr) {
        error("invalid pixel data");
        return;
    }
    if (w < 0 || h < 0) {
        error("subregion is out of bounds");
        return;
    }
    // At least one entry, so an empty region is not taken for missing data.
    std::vector<uint32_t> packed(std::max<size_t>(1, static_cast<size_t>(w) * static_cast<size_t>(h)));
    // Keeps each channel in 0 to 1: -0.2 becomes 0 and 1.7 becomes 1. The argument order also
    // turns NaN into 0, since a comparison with NaN is false.
    const auto unit = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) {
        const float* q = rgba + 4 * i;
        packed[i] = color_pack_f(unit(q[0]), unit(q[1]), unit(q[2]), unit(q[3]));
    }
    update(graphics, packed.data(), w, h, x, y);
}

void PImage::update(PGraphics* graphics, int x, int y, int w, int h) {
    if (pixels == nullptr) {
        error("pixel array not initialized");
        return;
    }
    const int64_t iw = static_cast<int>(width);
    const int64_t ih = static_cast<int>(height);
    // Only uploads; the pixels are taken as they stand. A region past the edge is skipped without
    // an error, and the sums use 64 bits so that a large x + w cannot wrap.
    if (graphics != nullptr && x >= 0 && y >= 0 && int64_t{x} + w <= iw && int64_t{y} + h <= ih) {
        graphics->upload_texture(this, pixels, w, h, x, y);
    }
}

}  // namespace ostrel
