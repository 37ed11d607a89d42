#include "app/editor/icon_atlas.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/editor/retained_rings.h"
#include "app/editor/theme.h"
#include "app/model/TarnwickEntity.h"
#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "runtime/logging.h"
#include "util/colors.h"
#include "util/formatting.h"
#include "util/image_loading.h"
#include "util/paths.h"

IconAtlas icon_atlas;

IconAtlas::~IconAtlas() {
    delete image;
    image = nullptr;
}

bool load_icon_atlas(IconAtlas& atlas, const std::string& file_name) {
    const std::string path = ostrel::dataPath(file_name);
    if (!ostrel::file_exists(path)) {
        ostrel::error("icon atlas not found at '", ostrel::escape_control_bytes(path), "'");
        return false;
    }
    ostrel::PImage* image = ostrel::loadImage(file_name);
    if (image == nullptr || image->pixels == nullptr) {
        ostrel::error("icon atlas could not be loaded from '", ostrel::escape_control_bytes(path), "'");
        delete image;
        return false;
    }
    const int width = static_cast<int>(image->width);
    const int height = static_cast<int>(image->height);
    if (width != icon_atlas_size || height != icon_atlas_size) {
        ostrel::error("icon atlas '", ostrel::escape_control_bytes(path), "' is ", width, "x", height,
                      " pixels, expected ", icon_atlas_size, "x", icon_atlas_size);
        delete image;
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) image->pixels[i] = (image->pixels[i] & 0xFF000000u) | 0x00FFFFFFu;
    // Icons are drawn far smaller than a cell; mipmaps keep them smooth. The cells lie on a
    // grid of 256, so down to cells of one pixel a mip level holds each cell's own mip level.
    image->generate_mipmaps = true;
    // The opaque square that the atlas tool draws in cell 3, which has no icon: the renderer
    // draws plain colour through it, in the icons' draw calls.
    image->white_square[0] = 3 * icon_cell_size + 64;
    image->white_square[1] = 64;
    image->white_square[2] = 128;
    image->updatePixels();
    delete atlas.image;
    atlas.image = image;
    ostrel::console("icon atlas: ", path);
    return true;
}

int icon_cell_index(std::string_view type_key) {
    // Looked up for every icon of every frame: a scan of a few keys, most of which differ from
    // the one sought in their length, is quicker than a tree of strings.
    struct Cell {
        std::string_view key;
        int index;
    };
    static constexpr Cell cells[] = {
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
    for (const Cell& cell : cells) {
        if (cell.key == type_key) return cell.index;
    }
    return -1;
}

uint32_t icon_color_with_alpha(uint32_t color, float a) {
    if (a >= 1.0f) return color;
    float r, g, b, alpha;
    ostrel::color_unpack_f(color, r, g, b, alpha);
    // Written so that a factor that is not a number counts as 0, like a negative one.
    const float factor = a > 0.0f ? a : 0.0f;
    return ostrel::color_pack_f(r, g, b, alpha * factor);
}

uint32_t icon_cell_pixel(const IconAtlas& atlas, int cell, int x, int y) {
    if (atlas.image == nullptr || atlas.image->pixels == nullptr) return 0;
    const size_t column = static_cast<size_t>(icon_cell_size * (cell % 4) + x);
    const size_t row = static_cast<size_t>(icon_cell_size * (cell / 4) + y);
    return atlas.image->pixels[row * icon_atlas_size + column];
}

void draw_entity_icon_from_atlas(const IconAtlas& atlas, ostrel::PGraphics& g, TarnwickEntity& entity, float x, float y,
                                 float size, float alpha, const Theme& theme) {
    const int index = icon_cell_index(entity.type_name());
    if (index < 0 || atlas.image == nullptr) return;
    g.pushStyle();
    g.noStroke();
    g.fill(icon_color_with_alpha(theme.disc_for_kind(entity.kind()), alpha));
    // On the scene canvas the discs of one kind and size are one kept shape, drawn moved.
    if (&g == scene_rings().canvas()) {
        scene_rings().circle(&g, x, y, size);
    } else {
        g.circle(x, y, size);
    }
    g.tint(icon_color_with_alpha(theme.glyph, alpha));
    constexpr float cell = static_cast<float>(icon_cell_size) / static_cast<float>(icon_atlas_size);
    const float u = cell * static_cast<float>(index % 4);
    const float v = cell * static_cast<float>(index / 4);
    g.image_part(atlas.image, x - size / 2.0f, y - size / 2.0f, size, size, u, v, u + cell, v + cell);
    g.noTint();
    g.popStyle();
}
