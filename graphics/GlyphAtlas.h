#pragma once
// The glyphs of one font at one pixel density, packed into one coverage image. Internal to
// fonts: sketches reach it only through PFont.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include <hb.h>

#include "graphics/PImage.h"

namespace ostrel {

struct Glyph {
    std::vector<uint8_t> bitmap;  // rows x width coverage bytes, top row first
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int atlas_x = 0;
    int atlas_y = 0;
};

struct GlyphAtlas {
    GlyphAtlas() { glyphs.max_load_factor(1.0f); }

    int density = 1;
    FT_Size ft_size = nullptr;
    hb_font_t* hb_font = nullptr;
    std::unordered_map<uint32_t, Glyph> glyphs;
    int ascent = 0;
    int descent = 0;
    float cap_height = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
    std::unique_ptr<PImage> image;
};

}  // namespace ostrel
