#pragma once
// The textured quad of one glyph in a line of text.

namespace ostrel {

// One corner of a glyph quad: atlas pixels relative to the line's top-left corner (the baseline
// at y = ascent) and texture coordinates.
struct GlyphCorner {
    float x, y, u, v;
};

// Corners in the order top left, top right, bottom right, bottom left.
struct GlyphQuad {
    GlyphCorner corners[4];
};

}  // namespace ostrel
