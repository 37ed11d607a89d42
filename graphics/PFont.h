#pragma once
// A TrueType or OpenType font: loaded with FreeType from a file or from memory, shaped with
// HarfBuzz, and rendered once per pixel density into a glyph atlas (a white image whose alpha
// is the glyph coverage). Lengths inside a font are atlas pixels; `draw` scales to the context.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GlyphQuad.h"

namespace ostrel {

class PGraphics;
class PImage;
struct FontFace;
struct GlyphAtlas;

// A space, A-Z, a-z, 0-9, thirty punctuation characters, the em dash and the en dash.
inline constexpr const char* DEFAULT_FONT_CHARSET =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#$%^&*()[]{}-_=+;:'\",<.>/?`~"
    "\xE2\x80\x94\xE2\x80\x93";

class PFont {
  public:
    // The memory forms copy the bytes, so the caller may free its buffer at once. None throws:
    // a failure is logged and leaves a font that measures 0 and draws nothing.
    PFont(const uint8_t* data, size_t length, float size, const std::string& charset);
    PFont(const uint8_t* data, size_t length, float size);
    // The path is used as it is given.
    PFont(const std::string& path, float size, const std::string& charset);
    PFont(const std::string& path, float size);
    PFont(const PFont&) = delete;
    PFont& operator=(const PFont&) = delete;

    virtual float ascent(int density);
    virtual float descent(int density);
    virtual float cap_height(int density);
    virtual float text_width(const std::string& text, int density);
    virtual PImage* atlas_image(int density);
    virtual ~PFont();
    virtual void draw(PGraphics* ctx, const std::string& text, float x, float y, float z);

    int resolve_density(int requested) const;
    void set_pixel_density(int value);
    GlyphAtlas* glyph_atlas(int d);
    // Outlines in pixels at text_size, baseline at y = 0, y pointing down; curves become
    // straight segments between their on-curve points.
    void text_outline(const std::string& text, std::vector<std::vector<std::array<float, 2>>>& contours);

    float size = 0;
    std::unique_ptr<FontFace> face;
    std::string charset;
    float text_size = 1.0f;
    float leading = 0;
    int align_x = 80;
    int align_y = 178;
    int density_override = 0;
    bool pixel_snap = false;
    std::string cached_text;
    float cached_text_size = -1;
    int cached_density = 0;
    std::vector<std::string> lines;
    std::vector<std::vector<GlyphQuad>> line_quads;
    std::vector<float> line_widths;  // shaped width of each entry of lines, atlas pixels

  private:
    void load(const std::string& path, const uint8_t* data, size_t length);
};

}  // namespace ostrel
