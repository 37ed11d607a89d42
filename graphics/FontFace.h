#pragma once
// The FreeType and HarfBuzz objects of one font and its atlases: shaping, atlas building,
// widths and the quads of a line. Internal to fonts.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "graphics/GlyphAtlas.h"
#include "graphics/GlyphQuad.h"

namespace ostrel {

struct FontFace {
    FontFace() { atlases.max_load_factor(1.0f); }
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Shapes the text left to right as Latin, English, without ligatures or contextual
    // alternates, so every character yields the glyph that the atlas holds for it.
    void shape(const GlyphAtlas& atlas, const std::string& text);
    // Renders the characters at the atlas's active size and packs them into its coverage.
    void build_atlas(GlyphAtlas& atlas, const std::string& charset);
    // In atlas pixels.
    float shaped_width(const GlyphAtlas& atlas, const std::string& text);
    void line_quads(const GlyphAtlas& atlas, const std::string& line, std::vector<GlyphQuad>& quads);
    // The line's quads and width, shaped once and then kept in the atlas.
    const ShapedLine& shaped_line(GlyphAtlas& atlas, const std::string& line);

    FT_Library library = nullptr;
    FT_Face ft_face = nullptr;
    hb_buffer_t* buffer = nullptr;
    std::vector<uint8_t> font_bytes;
    std::unordered_map<int, std::unique_ptr<GlyphAtlas>> atlases;
};

}  // namespace ostrel
