#pragma once
// The glyphs of one font at one pixel density, packed into one coverage image. Internal to
// fonts: sketches reach it only through PFont.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include <hb.h>

#include "graphics/GlyphQuad.h"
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

// One line of text as the atlas draws it: its glyph quads and its width in atlas pixels.
struct ShapedLine {
    std::vector<GlyphQuad> quads;
    float width = 0;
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
    // Lines shaped before, by their text: most of what a frame writes (the head-up display's
    // labels and hints) the frame before wrote too, and the glyphs of an atlas never change.
    std::unordered_map<std::string, ShapedLine> shaped_lines;
};

}  // namespace ostrel
