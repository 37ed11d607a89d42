#pragma once
// The entity icons: a disc in the theme colour of the entity's kind with a pictogram on top,
// a cell of the atlas "tarnwick-entity-icons.png" (4 x 4 cells of 256 x 256 pixels) in the data
// folder. Only the atlas's alpha matters: its colours become white, so the tint alone colours it.
// Every icon is drawn from the one atlas image, so that all icons share one texture.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {
class PGraphics;
class PImage;
}  // namespace ostrel

class TarnwickEntity;
struct Theme;

struct IconAtlas {
    ostrel::PImage* image = nullptr;

    IconAtlas() = default;
    IconAtlas(const IconAtlas&) = delete;
    IconAtlas& operator=(const IconAtlas&) = delete;
    ~IconAtlas();
};

extern IconAtlas icon_atlas;

inline constexpr int icon_atlas_size = 1024;
inline constexpr int icon_cell_size = 256;

// True when the atlas was loaded; on failure the image stays null and the error is logged.
bool load_icon_atlas(IconAtlas& atlas, const std::string& file_name);
// The cell of an entity type key, or -1 for a key without an icon.
int icon_cell_index(std::string_view type_key);
// The pixel of a cell at (x, y) within the cell, or 0 when the atlas is not loaded.
uint32_t icon_cell_pixel(const IconAtlas& atlas, int cell, int x, int y);
void draw_entity_icon_from_atlas(const IconAtlas& atlas, ostrel::PGraphics& g, TarnwickEntity& entity, float x, float y,
                                 float size, float alpha, const Theme& theme);
// The colour with its alpha scaled by max(a, 0) when a < 1; unchanged otherwise.
uint32_t icon_color_with_alpha(uint32_t color, float a);
