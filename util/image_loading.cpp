#include "util/image_loading.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "graphics/drawing.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "runtime/platform.h"
#include "util/files.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace ostrel {

namespace {

constexpr int DEFAULT_PNG_COMPRESSION_LEVEL = 8;
constexpr int DEFAULT_JPEG_QUALITY = 100;

void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool supported_ending(const std::string& target) {
    return ends_with(target, ".png") || ends_with(target, ".jpg") || ends_with(target, ".bmp") ||
           ends_with(target, ".tga");
}

// The file's bytes in the format of the target's ending (one of supported_ending's); empty when
// the encoder refuses.
std::vector<uint8_t> encode_image(const std::string& target, const uint32_t* pixels, int w, int h) {
    std::vector<uint8_t> encoded;
    // The encoders count bytes in ints.
    if (int64_t{w} * h * 4 > INT_MAX) return encoded;
    int ok = 0;
    if (ends_with(target, ".png")) {
        ok = stbi_write_png_to_func(append_bytes, &encoded, w, h, 4, pixels, w * 4);
    } else if (ends_with(target, ".jpg")) {
        ok = stbi_write_jpg_to_func(append_bytes, &encoded, w, h, 4, pixels,
                                    config.jpeg_quality().value_or(DEFAULT_JPEG_QUALITY));
    } else if (ends_with(target, ".bmp")) {
        ok = stbi_write_bmp_to_func(append_bytes, &encoded, w, h, 4, pixels);
    } else if (ends_with(target, ".tga")) {
        ok = stbi_write_tga_to_func(append_bytes, &encoded, w, h, 4, pixels);
    }
    if (ok == 0) encoded.clear();
    return encoded;
}

// Encodes and writes the file, replacing an existing one. A failure is logged under the
// operation's name with the path and the system's reason, and answered with false.
bool write_image(const char* operation, const std::string& target, const uint32_t* pixels, int w, int h) {
    const std::vector<uint8_t> encoded = encode_image(target, pixels, w, h);
    if (encoded.empty()) {
        error("'", operation, "' :: could not write '", target, "': the image could not be encoded");
        return false;
    }
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (file == nullptr) {
        error("'", operation, "' :: could not write '", target, "': ", std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
    const int write_errno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error("'", operation, "' :: could not write '", target, "': ", std::strerror(written ? errno : write_errno));
        return false;
    }
    return true;
}

}  // namespace

PImage* loadImage(const std::string& path) {
    // What a file declares is checked before decoding; what is left of memory may still be short.
    try {
        const std::vector<uint8_t> bytes = load_resource_bytes(path);
        if (bytes.empty()) {
            error("'loadImage' :: loading image failed: '", escape_control_bytes(path), "'");
            return nullptr;
        }
        const int32_t length = bytes.size() > static_cast<size_t>(INT32_MAX) ? 0 : static_cast<int32_t>(bytes.size());
        // A data URI would fill the line; only a file's path names the image.
        return new PImage(bytes.data(), length, path.rfind("data:", 0) == 0 ? std::string() : path);
    } catch (const std::bad_alloc&) {
        error("'loadImage' :: not enough memory to load '", escape_control_bytes(path), "'");
        return nullptr;
    }
}

bool PImage::save(const std::string& path) {
    if (pixels == nullptr || !(width > 0) || !(height > 0)) {
        warning("invalid PImage. not saving image.");
        return false;
    }
    const std::string target = resolve_output_path(path);
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (!supported_ending(target)) {
        warning("Unsupported file format: ", escape_control_bytes(target),
                ". Supported formats are: .png, .jpg, .bmp, .tga");
        return false;
    }
    return w >= 1 && h >= 1 && write_image("save", target, pixels, w, h);
}

bool saveFrame(const std::string& path, bool logical_size) {
    if (g == nullptr) return false;
    const std::string target = resolve_output_path(path);
    if (flush_before_pixel_read) flush();
    const int w = logical_size ? static_cast<int>(width) : g->framebuffer_width;
    const int h = logical_size ? static_cast<int>(height) : g->framebuffer_height;
    std::vector<uint32_t> read;
    if (!g->read_framebuffer(read, logical_size) || read.empty()) {
        warning("saveFrame: could not read pixel buffer.");
        return false;
    }
    // The level stays for later saves of images as well.
    stbi_write_png_compression_level = config.png_compression_level().value_or(DEFAULT_PNG_COMPRESSION_LEVEL);
    if (!supported_ending(target)) {
        warning("Unsupported file format: ", escape_control_bytes(path), ". Supported formats: .png .jpg .bmp .tga");
        return false;
    }
    if (w < 1 || h < 1) return false;
    // The rows arrive bottom row first; a short read fills only the rows it delivered.
    std::vector<uint32_t> upright(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    const size_t row = static_cast<size_t>(w);
    for (size_t r = 0; r < static_cast<size_t>(h) && (r + 1) * row <= read.size(); ++r) {
        std::copy(read.begin() + static_cast<ptrdiff_t>(r * row), read.begin() + static_cast<ptrdiff_t>((r + 1) * row),
                  upright.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(h) - 1 - r) * row));
    }
    return write_image("saveFrame", target, upright.data(), w, h);
}

}  // namespace ostrel
