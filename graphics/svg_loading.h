#pragma once
// SVG files into shape trees and images. Lengths are read in pixels at 96 dots per inch.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class PImage;
class PShape;

// The most path points (the parser's, of all paths together) that a drawing may have: each
// curve of three becomes twelve outline points of 64 bytes, so at the limit a shape takes about
// 128 MB. A file with more is refused with an error that gives its count.
constexpr uint64_t max_svg_points = uint64_t{1} << 19;

// A GROUP root with one polygon child per visible SVG shape, then the outlines of the text
// elements; null when the file is missing, does not parse or has too many points. The caller owns the tree.
PShape* load_svg_shape(const std::string& path);
// The drawing rasterised at the scale (0 or less acts as 1); null on failure.
PImage* loadSVGImage(const std::string& path, float scale);
// The font used for SVG text whose family is not found; used as given.
void set_svg_default_font(const std::string& path);

// The text outlines come from the font subsystem: by default the hook loads the font file at
// size 64, sets its text size and returns the text's contours in pixels (baseline at 0, y down),
// as the font's text_outline gives them. Tests may put another in its place; null restores the
// font's.
using SvgTextContours = std::vector<std::vector<std::array<float, 2>>>;
using SvgTextOutlineHook = SvgTextContours (*)(const std::string& font_path, float size, const std::string& text);
void set_svg_text_outline_hook(SvgTextOutlineHook hook);

std::array<float, 4> parse_svg_color(const std::string& text, const std::array<float, 4>& fallback);

}  // namespace ostrel
