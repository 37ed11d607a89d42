#include "util/image_loading.h"

#include <stb/stb_image_write.h>

#include <climits>
#include <cstdint>
#include <fstream>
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

void stream_bytes(void* context, void* data, int size) {
    static_cast<std::ofstream*>(context)->write(static_cast<const char*>(data), size);
}

bool supported_ending(const std::string& target) {
    return ends_with(target, ".png") || ends_with(target, ".jpg") || ends_with(target, ".bmp") ||
           ends_with(target, ".tga");
}

// Write failures are not reported: the file is simply not there afterwards.
void write_image(const std::string& target, const uint32_t* pixels, int w, int h) {
    // The encoders count bytes in ints.
    if (int64_t{w} * h * 4 > INT_MAX) return;
    if (ends_with(target, ".png")) {
        std::vector<uint8_t> encoded;
        if (stbi_write_png_to_func(append_bytes, &encoded, w, h, 4, pixels, w * 4) != 0 && !encoded.empty()) {
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            if (out)
                out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
        }
    } else if (ends_with(target, ".jpg")) {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (out) {
            stbi_write_jpg_to_func(stream_bytes, &out, w, h, 4, pixels,
                                   config.jpeg_quality().value_or(DEFAULT_JPEG_QUALITY));
        }
    } else if (ends_with(target, ".bmp")) {
        stbi_write_bmp(target.c_str(), w, h, 4, pixels);
    } else if (ends_with(target, ".tga")) {
        stbi_write_tga(target.c_str(), w, h, 4, pixels);
    }
}

}  // namespace

PImage* loadImage(const std::string& path) {
    const std::vector<uint8_t> bytes = load_resource_bytes(path);
    if (bytes.empty()) {
        error("'loadImage' :: loading image failed: '", path, "'");
        return nullptr;
    }
    const int32_t length = bytes.size() > static_cast<size_t>(INT32_MAX) ? 0 : static_cast<int32_t>(bytes.size());
    return new PImage(bytes.data(), length);
}

void PImage::save(const std::string& path) {
    if (pixels == nullptr || !(width > 0) || !(height > 0)) {
        warning("invalid PImage. not saving image.");
        return;
    }
    const std::string target = resolve_output_path(path);
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (!supported_ending(target)) {
        warning("Unsupported file format: ", target, ". Supported formats are: .png, .jpg, .bmp, .tga");
        return;
    }
    if (w >= 1 && h >= 1) write_image(target, pixels, w, h);
}

void saveFrame(const std::string& path, bool logical_size) {
    if (g == nullptr) return;
    const std::string target = resolve_output_path(path);
    if (flush_before_pixel_read) flush();
    const int w = logical_size ? static_cast<int>(width) : g->framebuffer_width;
    const int h = logical_size ? static_cast<int>(height) : g->framebuffer_height;
    std::vector<uint32_t> read;
    if (!g->read_framebuffer(read, logical_size) || read.empty()) {
        warning("saveFrame: could not read pixel buffer.");
        return;
    }
    // The level stays for later saves of images as well.
    stbi_write_png_compression_level = config.png_compression_level().value_or(DEFAULT_PNG_COMPRESSION_LEVEL);
    if (!supported_ending(target)) {
        warning("Unsupported file format: ", path, ". Supported formats: .png .jpg .bmp .tga");
        return;
    }
    if (w < 1 || h < 1) return;
    // The rows arrive bottom row first; a short read fills only the rows it delivered.
    std::vector<uint32_t> upright(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    const size_t row = static_cast<size_t>(w);
    for (size_t r = 0; r < static_cast<size_t>(h) && (r + 1) * row <= read.size(); ++r) {
        std::copy(read.begin() + static_cast<ptrdiff_t>(r * row), read.begin() + static_cast<ptrdiff_t>((r + 1) * row),
                  upright.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(h) - 1 - r) * row));
    }
    write_image(target, upright.data(), w, h);
}

}  // namespace ostrel
