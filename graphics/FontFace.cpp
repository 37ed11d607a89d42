/*
 * Turns a character set into one packed coverage image, and lines of text into quads that point
 * into it. build_atlas shapes the set, renders each distinct glyph and places it in rows;
 * line_quads and shaped_width later look glyphs up by the index HarfBuzz returns. All shaping
 * shares one buffer, so glyph infos and positions hold only until the next shape call. The
 * HarfBuzz font reads the FreeType face at its active size, so the atlas's size must be active
 * before shaping; build_atlas leaves that to its caller.
 */
#include "graphics/FontFace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "runtime/logging.h"

namespace ostrel {

namespace {

// Beyond this an atlas (four bytes a pixel in its image) would take more than a gigabyte; a
// font that asks for it is broken or hostile, so the atlas keeps no glyphs.
constexpr int64_t MAX_ATLAS_PIXELS = int64_t{1} << 28;
// Pixels per side. A glyph at the limit needs 16384 + 2 = 16386 columns, which rounds up to an
// atlas 32768 wide.
constexpr int MAX_GLYPH_EXTENT = 16384;

// Doubles from 1, so 512 stays 512, 513 gives 1024, and zero or less gives 1.
int64_t power_of_two_at_least(int64_t n) {
    int64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Value 0 switches a feature off over the whole text. A ligature formed inside a line could have a
// glyph index that shaping the character set never produced, and it would then be missing from the
// atlas.
const hb_feature_t NO_LIGATURES[4] = {
    {HB_TAG('l', 'i', 'g', 'a'), 0, 0, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
    {HB_TAG('d', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'a', 'l', 't'), 0, 0, HB_FEATURE_GLOBAL_END},
};

// The rendered bitmap as rows x width coverage bytes. FreeType may hand out rows with padding,
// upside down (negative pitch), one bit per pixel or colour; each is read within its own bytes.
std::vector<uint8_t> coverage_of(const FT_Bitmap& bm) {
    const int width = static_cast<int>(bm.width);
    const int rows = static_cast<int>(bm.rows);
    // Starts at zero, so a row whose format is not handled, or whose pitch is too short for the
    // width, stays transparent.
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
    if (bm.buffer == nullptr || width == 0 || rows == 0) return out;
    const int pitch = std::abs(bm.pitch);
    for (int r = 0; r < rows; ++r) {
        // With a negative pitch the top row is stored last: of 10 rows, row 0 is read from stored
        // row 9.
        const int stored_row = bm.pitch >= 0 ? r : rows - 1 - r;
        const uint8_t* src = bm.buffer + static_cast<size_t>(stored_row) * static_cast<size_t>(pitch);
        uint8_t* dst = out.data() + static_cast<size_t>(r) * static_cast<size_t>(width);
        switch (bm.pixel_mode) {
            case FT_PIXEL_MODE_GRAY:
                if (pitch >= width) std::memcpy(dst, src, static_cast<size_t>(width));
                break;
            case FT_PIXEL_MODE_MONO:
                if (pitch * 8 >= width) {
                    // The leftmost pixel is the highest bit: column 10 reads byte 1 with mask 0x80
                    // >> 2 = 0x20.
                    for (int c = 0; c < width; ++c) dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
                }
                break;
            case FT_PIXEL_MODE_BGRA:
                if (pitch >= width * 4) {
                    // Only the fourth byte, alpha, counts as coverage; the colour is dropped.
                    for (int c = 0; c < width; ++c) dst[c] = src[c * 4 + 3];
                }
                break;
            default:  // two- and four-bit grays and sub-pixel layouts stay empty
                break;
        }
    }
    return out;
}

// A glyph the atlas lacks draws nothing; it moves the pen only when it stands for a space, so
// that a character set without a space still separates words. Measuring and drawing agree.
bool advances_without_glyph(const std::string& text, uint32_t cluster) {
    // The cluster is a byte offset into the UTF-8 text, so it indexes the string directly even
    // after multi-byte characters.
    return cluster < text.size() && text[cluster] == ' ';
}

}  // namespace

// The order matters: FT_Done_Face also frees sizes still attached to the face, so they must go
// before it, and the HarfBuzz fonts that use the face go first. The library comes last. The null
// checks let a font that failed halfway through loading be destroyed.
FontFace::~FontFace() {
    for (auto& [density, atlas] : atlases) {
        if (atlas->hb_font != nullptr) hb_font_destroy(atlas->hb_font);
        if (atlas->ft_size != nullptr) FT_Done_Size(atlas->ft_size);
        atlas->image.reset();
    }
    atlases.clear();
    if (buffer != nullptr) hb_buffer_destroy(buffer);
    if (ft_face != nullptr) FT_Done_Face(ft_face);
    if (library != nullptr) FT_Done_FreeType(library);
}

void FontFace::shape(const GlyphAtlas& atlas, const std::string& text) {
    // After shaping, the buffer holds glyphs instead of text, so it must be emptied before text is
    // added again.
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
    hb_shape(atlas.hb_font, buffer, NO_LIGATURES, 4);
}

void FontFace::build_atlas(GlyphAtlas& atlas, const std::string& charset) {
    if (ft_face == nullptr || atlas.hb_font == nullptr || ft_face->size == nullptr) {
        error("font data not intizialized");
        return;
    }
    const FT_Size_Metrics& metrics = ft_face->size->metrics;
    // The metrics are in 1/64 pixel, so the shift gives whole pixels. The descender is negative
    // below the baseline and is stored positive: -450 becomes 450 >> 6 = 7.
    atlas.ascent = static_cast<int>(metrics.ascender >> 6);
    atlas.descent = static_cast<int>((-metrics.descender) >> 6);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft_face, FT_SFNT_OS2));
    // FreeType marks a missing or unusable OS/2 table with version 0xFFFF.
    if (os2 != nullptr && os2->version >= 2 && os2->version != 0xFFFF && os2->sCapHeight > 0) {
        // Scales font units to 1/64 pixel: with 2048 units per em at 32 pixels, y_scale is 1.0 in
        // 16.16, so a cap height of 1434 gives 1434 / 64 = 22.4 pixels.
        atlas.cap_height = static_cast<float>(FT_MulFix(os2->sCapHeight, metrics.y_scale)) / 64.0f;
    } else if (FT_Load_Char(ft_face, 'H', FT_LOAD_NO_BITMAP) == 0) {
        // Without a usable table value, the height of the H above the baseline stands in.
        atlas.cap_height = static_cast<float>(ft_face->glyph->metrics.horiBearingY) / 64.0f;
    } else {
        atlas.cap_height = static_cast<float>(atlas.ascent);
    }

    shape(atlas, charset);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    int64_t atlas_width = 512, x = 0, y = 0, row_height = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Once shaped, this field holds a glyph index, not a character; characters that share a
        // glyph are packed once.
        const uint32_t index = infos[i].codepoint;
        if (atlas.glyphs.count(index) != 0) continue;
        // Loaded and rendered in two steps (as FT_LOAD_RENDER does) so that an outline far larger
        // than the em, which only a broken or hostile font has, is skipped before its bitmap exists.
        if (FT_Load_Glyph(ft_face, index, FT_LOAD_DEFAULT) != 0) continue;
        const FT_GlyphSlot slot = ft_face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            // In pixels: at 32 pixels per em the limit is 16 * 32 + 64 = 576. The box is in 1/64
            // pixel, hence the division below.
            const int64_t limit = std::min<int64_t>(16 * int64_t{metrics.y_ppem} + 64, MAX_GLYPH_EXTENT);
            if ((int64_t{box.xMax} - box.xMin) / 64 > limit || (int64_t{box.yMax} - box.yMin) / 64 > limit) continue;
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        Glyph glyph;
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.rows = static_cast<int>(slot->bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        if (glyph.width > MAX_GLYPH_EXTENT || glyph.rows > MAX_GLYPH_EXTENT) continue;
        const int64_t needed_width = power_of_two_at_least(int64_t{glyph.width} + 2);
        glyph.bitmap = coverage_of(slot->bitmap);
        atlas_width = std::max(atlas_width, needed_width);
        // Each glyph takes its width plus a gap of 2. In a 512 wide atlas, 23 glyphs of width 20
        // fill 506 columns, and the next would reach 528, so it opens a new row. A glyph at x = 0
        // always fits, because the width was raised first.
        if (x + glyph.width + 2 > atlas_width) {
            y += row_height + 2;
            x = 0;
            row_height = 0;
        }
        glyph.atlas_x = static_cast<int>(x);
        glyph.atlas_y = static_cast<int>(y);
        row_height = std::max<int64_t>(row_height, glyph.rows);
        x += glyph.width + 2;
        atlas.glyphs.emplace(index, std::move(glyph));
    }
    const int64_t used_height = y + row_height;
    int64_t atlas_height = used_height == 0 ? 1 : power_of_two_at_least(used_height);
    // 16384 x 16384 is exactly the limit and still passes. Past it, the empty 512 x 1 atlas keeps
    // the divisors in line_quads above zero.
    if (atlas_width * atlas_height > MAX_ATLAS_PIXELS) {
        error("PFont / glyph atlas too large");
        atlas.glyphs.clear();
        atlas_height = 1;
        atlas_width = 512;
    }
    atlas.width = static_cast<int>(atlas_width);
    atlas.height = static_cast<int>(atlas_height);
    // The width is the row stride and could grow with each glyph, so pixels are copied only now
    // that it is final; the positions given earlier stay valid.
    atlas.coverage.assign(static_cast<size_t>(atlas_width) * static_cast<size_t>(atlas_height), 0);
    for (const auto& [index, glyph] : atlas.glyphs) {
        if (glyph.width == 0) continue;  // rows without pixels: nothing to copy
        for (int r = 0; r < glyph.rows; ++r) {
            std::memcpy(atlas.coverage.data() +
                            static_cast<size_t>(glyph.atlas_y + r) * static_cast<size_t>(atlas_width) +
                            static_cast<size_t>(glyph.atlas_x),
                        glyph.bitmap.data() + static_cast<size_t>(r) * static_cast<size_t>(glyph.width),
                        static_cast<size_t>(glyph.width));
        }
    }
}

float FontFace::shaped_width(const GlyphAtlas& atlas, const std::string& text) {
    FT_Activate_Size(atlas.ft_size);
    shape(atlas, text);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    float width = 0;
    for (unsigned i = 0; i < count; ++i) {
        // The same test as in line_quads, so that the measured width matches where the pen ends.
        if (atlas.glyphs.count(infos[i].codepoint) == 0 && !advances_without_glyph(text, infos[i].cluster)) continue;
        width += static_cast<float>(positions[i].x_advance >> 6);
    }
    return width;
}

const ShapedLine& FontFace::shaped_line(GlyphAtlas& atlas, const std::string& line) {
    const auto found = atlas.shaped_lines.find(line);
    if (found != atlas.shaped_lines.end()) return found->second;
    // Texts that keep changing (a counter, typed values) would grow it without end.
    constexpr size_t most_lines = 128;
    // This ends the life of references returned earlier, so a caller must use or copy a line
    // before asking for another.
    if (atlas.shaped_lines.size() >= most_lines) atlas.shaped_lines.clear();
    ShapedLine& shaped = atlas.shaped_lines[line];
    line_quads(atlas, line, shaped.quads);
    shaped.width = shaped_width(atlas, line);
    return shaped;
}

void FontFace::line_quads(const GlyphAtlas& atlas, const std::string& line, std::vector<GlyphQuad>& quads) {
    quads.clear();
    FT_Activate_Size(atlas.ft_size);
    shape(atlas, line);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    quads.reserve(count);
    const float w = static_cast<float>(atlas.width);
    const float h = static_cast<float>(atlas.height);
    // Counts whole atlas pixels. Each advance is cut down separately, as in shaped_width: 650 / 64
    // = 10.16 moves the pen by 10.
    int pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        const auto found = atlas.glyphs.find(infos[i].codepoint);
        if (found == atlas.glyphs.end()) {
            if (advances_without_glyph(line, infos[i].cluster)) pen += positions[i].x_advance >> 6;
            continue;
        }
        const Glyph& glyph = found->second;
        const float left = static_cast<float>((positions[i].x_offset >> 6) + glyph.left + pen);
        // FreeType measures upwards from the baseline and quads measure downwards from the line's
        // top: with ascent 30, a glyph reaching 24 above the baseline starts at y = 6.
        const float top = static_cast<float>(atlas.ascent - ((positions[i].y_offset >> 6) + glyph.top));
        const float right = left + static_cast<float>(glyph.width);
        const float bottom = top + static_cast<float>(glyph.rows);
        // Texture coordinates are fractions of the atlas: column 128 of 512 gives 0.25.
        const float u0 = static_cast<float>(glyph.atlas_x) / w;
        const float u1 = static_cast<float>(glyph.atlas_x + glyph.width) / w;
        const float v0 = static_cast<float>(glyph.atlas_y) / h;
        const float v1 = static_cast<float>(glyph.atlas_y + glyph.rows) / h;
        quads.push_back(
            GlyphQuad{{{left, top, u0, v0}, {right, top, u1, v0}, {right, bottom, u1, v1}, {left, bottom, u0, v1}}});
        pen += positions[i].x_advance >> 6;
    }
}

}  // namespace ostrel
