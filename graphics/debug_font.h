#pragma once
// The built-in 7 x 10 pixel font that draws text when no font file is loaded: its glyph table,
// its atlas image and the mapping from code points to its 95 glyphs.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PImage.h"

namespace ostrel {

constexpr int DEBUG_FONT_FIRST_CODE = 32;
constexpr int DEBUG_FONT_GLYPH_COUNT = 95;
constexpr int DEBUG_FONT_GLYPH_ROWS = 10;
// The atlas: 16 cells of 10 x 14 pixels per row, each glyph at (1, 1) inside its cell.
constexpr int DEBUG_FONT_ATLAS_WIDTH = 160;
constexpr int DEBUG_FONT_ATLAS_HEIGHT = 112;
constexpr int DEBUG_FONT_CELL_WIDTH = 10;
constexpr int DEBUG_FONT_CELL_HEIGHT = 14;
// A drawn glyph covers 8 x 12 pixels, and the pen moves by that much.
constexpr int DEBUG_FONT_ADVANCE = 8;
constexpr int DEBUG_FONT_LINE_HEIGHT = 12;

// Ten rows per glyph, top row first; bit 15 is the leftmost pixel, bits 15 to 9 the seven pixels.
extern const std::array<uint16_t, DEBUG_FONT_GLYPH_COUNT * DEBUG_FONT_GLYPH_ROWS> DEBUG_FONT_GLYPHS;

// The glyph code (32..126) that draws a code point; "?" for those the font lacks.
uint32_t debug_font_glyph(uint32_t code_point);

// The atlas rectangle (u left, v top, u right, v bottom) that a glyph code's quad samples.
std::array<float, 4> debug_font_uv_rect(uint32_t glyph);

// The atlas image: opaque white where a glyph pixel is set, transparent elsewhere; sampled
// with nearest filtering and clamped edges.
std::unique_ptr<PImage> make_debug_font_atlas();

// Lenient UTF-8: a byte that cannot start or continue a sequence stands for itself, and a cut
// sequence gives the code point built so far.
std::vector<uint32_t> decode_utf8_lenient(const std::string& text);

}  // namespace ostrel
