#include "app/editor/icon_atlas.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "app/editor/theme.h"
#include "app/model/TarnwickEntity.h"
#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "runtime/logging.h"
#include "util/colors.h"
#include "util/paths.h"

// The decoder stays private to this file, so it cannot collide with another user of stb_image.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

IconAtlas icon_atlas;

IconAtlas::~IconAtlas() {
    for (ostrel::PImage*& cell : cell_images) {
        delete cell;
        cell = nullptr;
    }
}

namespace {

// Stands in for the framework's image loader: the file of the data folder decoded into a new
// image that owns its pixels, or null after the loader's warning.
ostrel::PImage* load_atlas_image(const std::string& file_name) {
    const std::string path = ostrel::dataPath(file_name);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0, height = 0, channels = 0;
    unsigned char* decoded = nullptr;
    if (!bytes.empty() && bytes.size() <= static_cast<size_t>(INT32_MAX))
        decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (decoded == nullptr) {
        ostrel::warning("'", "loadImage", "' :: ", "loading image failed: '", path, "'");
        return nullptr;
    }
    auto* image = new ostrel::PImage(width, height);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count && image->pixels != nullptr; ++i) {
        const unsigned char* p = decoded + i * 4;
        image->pixels[i] = ostrel::color_pack(p[0], p[1], p[2], p[3]);
    }
    stbi_image_free(decoded);
    return image;
}

}  // namespace

bool load_icon_atlas(IconAtlas& atlas, const std::string& file_name) {
    const std::string path = ostrel::dataPath(file_name);
    if (!ostrel::file_exists(path)) {
        ostrel::error("icon atlas not found at '", path, "'");
        return false;
    }
    ostrel::PImage* image = load_atlas_image(file_name);
    if (image == nullptr || image->pixels == nullptr) {
        ostrel::error("icon atlas could not be loaded from '", path, "'");
        delete image;
        return false;
    }
    const int width = static_cast<int>(image->width);
    const int height = static_cast<int>(image->height);
    if (width != icon_atlas_size || height != icon_atlas_size) {
        ostrel::error("icon atlas '", path, "' is ", width, "x", height, " pixels, expected ", icon_atlas_size, "x",
                      icon_atlas_size);
        delete image;
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) image->pixels[i] = (image->pixels[i] & 0xFF000000u) | 0x00FFFFFFu;
    for (int i = 0; i < 16; ++i) {
        ostrel::PImage* cell =
            image->get(icon_cell_size * (i % 4), icon_cell_size * (i / 4), icon_cell_size, icon_cell_size);
        // Icons are drawn far smaller than a cell; mipmaps keep them smooth.
        cell->generate_mipmaps = true;
        delete atlas.cell_images[static_cast<size_t>(i)];
        atlas.cell_images[static_cast<size_t>(i)] = cell;
    }
    delete image;
    ostrel::console("icon atlas: ", path);
    return true;
}

int icon_cell_index(const std::string& type_key) {
    static const std::map<std::string, int> cells = {
        {"listener", 0},
        {"listener_stereo", 1},
        {"generator_oscillator", 4},
        {"generator_sampler", 5},
        {"generator_room", 6},
        {"generator_sam", 7},
        {"manipulator_pitch", 8},
        {"manipulator_radius", 9},
        {"manipulator_cutoff", 10},
        {"manipulator_volume", 11},
        {"manipulator_trigger", 12},
        {"transporter_circle", 13},
        {"handle", 14},
        {"manipulator_q", 15},
    };
    const auto found = cells.find(type_key);
    return found == cells.end() ? -1 : found->second;
}

uint32_t icon_color_with_alpha(uint32_t color, float a) {
    if (a >= 1.0f) return color;
    float r, g, b, alpha;
    ostrel::color_unpack_f(color, r, g, b, alpha);
    // Written so that a factor that is not a number counts as 0, like a negative one.
    const float factor = a > 0.0f ? a : 0.0f;
    return ostrel::color_pack_f(r, g, b, alpha * factor);
}

void draw_entity_icon_from_atlas(const std::array<ostrel::PImage*, 16>& cells, ostrel::PGraphics& g,
                                 TarnwickEntity& entity, float x, float y, float size, float alpha,
                                 const Theme& theme) {
    const int index = icon_cell_index(entity.type_name());
    if (index < 0 || cells[static_cast<size_t>(index)] == nullptr) return;
    g.pushStyle();
    g.noStroke();
    g.fill(icon_color_with_alpha(theme.disc_for_kind(entity.kind()), alpha));
    g.circle(x, y, size);
    g.tint(icon_color_with_alpha(theme.glyph, alpha));
    g.image(cells[static_cast<size_t>(index)], x - size / 2.0f, y - size / 2.0f, size, size);
    g.noTint();
    g.popStyle();
}
