// Fonts on their own: loading and its failures, the glyph atlas, metrics, widths and outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/FontFace.h"
#include "graphics/PFont.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

const std::string font_path = std::string(OSTREL_FONTS_DIR) + "/JetBrainsMono-Thin.ttf";

// A file that cannot be opened gives an empty vector rather than an exception, so the caller has
// to assert that bytes came back before using them.
std::vector<uint8_t> font_bytes() {
    std::ifstream in(font_path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Clearing the lowest set bit leaves zero when a single bit was set: 512 & 511 is 0, while 513 &
// 512 is 512. The n > 0 test is needed because 0 & -1 is also 0.
bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// A TrueType font of squares made here: glyph 0 is .notdef, glyph i (1..) is a square of the
// given extent in font units drawn for the character chars[i - 1], on an em of 16 units.
std::vector<uint8_t> square_font(const std::string& chars, const std::vector<int>& extents) {
    using Bytes = std::vector<uint8_t>;
    // TrueType stores numbers high byte first. Negative values come out in two's complement, so -8
    // becomes FF F8, which the signed deltas and metrics rely on.
    auto u16 = [](Bytes& b, int v) {
        b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        b.push_back(static_cast<uint8_t>(v & 0xFF));
    };
    auto u32 = [&](Bytes& b, uint32_t v) {
        u16(b, static_cast<int>(v >> 16));
        u16(b, static_cast<int>(v & 0xFFFF));
    };
    auto pad = [](Bytes& b) {
        while (b.size() % 4 != 0) b.push_back(0);
    };
    Bytes glyf, loca, hmtx, cmap, head, hhea, maxp;
    const int count = static_cast<int>(extents.size()) + 1;
    for (int g = 0; g < count; ++g) {
        // Taken before the glyph is appended, so this is where glyph g starts. An unpadded glyph
        // here is 34 bytes and pads to 36, giving starts of 0, 36, 72 and so on.
        u32(loca, static_cast<uint32_t>(glyf.size()));
        const int e = g == 0 ? 8 : extents[static_cast<size_t>(g - 1)];
        u16(glyf, 1);  // one contour: a square from (1, 0) to (1 + e, e)
        for (const int v : {1, 0, 1 + e, e}) u16(glyf, v);
        u16(glyf, 3);
        u16(glyf, 0);
        for (int i = 0; i < 4; ++i) glyf.push_back(1);  // on-curve points, 16-bit deltas
        // Each delta is relative to the point before. For e = 8 the points are (1, 0), (1, 8), (9,
        // 8) and (9, 0), clockwise with y up, which is the direction TrueType fills.
        for (const int dx : {1, 0, e, 0}) u16(glyf, dx);
        for (const int dy : {0, e, 0, -e}) u16(glyf, dy);
        pad(glyf);
        // Each glyph advances 10 units whatever its extent, with a left bearing of 1 that matches
        // the outline's smallest x.
        u16(hmtx, 10);
        u16(hmtx, 1);
    }
    // One entry more than there are glyphs: a glyph's length is the next offset minus its own, so
    // the last glyph needs this end mark.
    u32(loca, static_cast<uint32_t>(glyf.size()));
    // cmap format 4, one segment per character and the closing segment.
    const int segments = static_cast<int>(chars.size()) + 1;
    Bytes sub;
    // The second value is the subtable length, written as 0 here and filled in once the size is
    // known. Segments must be sorted by end code, so chars has to be in ascending order.
    for (const int v : {4, 0, 0, segments * 2, 2, 0, segments * 2 - 2}) u16(sub, v);
    for (const char c : chars) u16(sub, static_cast<uint8_t>(c));
    u16(sub, 0xFFFF);
    u16(sub, 0);
    for (const char c : chars) u16(sub, static_cast<uint8_t>(c));
    u16(sub, 0xFFFF);
    // The delta is added to the character code modulo 65536 to give the glyph index. For 'A' (65)
    // as first character it is 1 - 65 = 0xFFC0, and 65 + 0xFFC0 wraps to 1.
    for (size_t i = 0; i < chars.size(); ++i)
        u16(sub, (static_cast<int>(i) + 1 - static_cast<uint8_t>(chars[i])) & 0xFFFF);
    // The closing segment wraps as well: 0xFFFF + 1 is 0, the .notdef glyph.
    u16(sub, 1);
    // A range offset of zero means that the glyph comes from the delta alone, so no glyph index
    // array follows.
    for (int i = 0; i < segments; ++i) u16(sub, 0);
    // With "AB" there are three segments and the subtable is 40 bytes long, stored high byte first
    // like the other numbers.
    sub[2] = static_cast<uint8_t>(sub.size() >> 8);
    sub[3] = static_cast<uint8_t>(sub.size() & 0xFF);
    for (const int v : {0, 1, 3, 1}) u16(cmap, v);
    // The subtable starts after the 4-byte cmap header and its single 8-byte encoding record.
    u32(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());
    u32(head, 0x10000);
    u32(head, 0x10000);
    u32(head, 0);
    u32(head, 0x5F0F3CF5);
    u16(head, 0);
    u16(head, 16);  // units per em
    for (int i = 0; i < 4; ++i) u32(head, 0);
    for (const int v : {0, 0, 16, 16, 0, 8, 2, 1, 0}) u16(head, v);  // long loca offsets
    u32(hhea, 0x10000);
    for (const int v : {14, 0xFFFE, 0, 10, 0, 0, 16, 1, 0, 0, 0, 0, 0, 0, 0}) u16(hhea, v);
    // Equal to the glyph count, because hmtx holds a full advance and bearing pair for each glyph.
    u16(hhea, count);
    u32(maxp, 0x10000);
    u16(maxp, count);
    for (const int v : {4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) u16(maxp, v);
    // The table directory has to be sorted by tag. Both loops below walk this same array, so the
    // offsets written first match the order in which the data is appended.
    const std::pair<const char*, Bytes*> tables[] = {{"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
                                                     {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
    Bytes font;
    u32(font, 0x10000);
    // Seven tables, then the search fields derived from them: the largest power of two not above 7
    // is 4, so 4 * 16 = 64, log2(4) = 2 and 7 * 16 - 64 = 48.
    for (const int v : {7, 64, 2, 48}) u16(font, v);
    // Table data begins after the 12-byte header and seven 16-byte directory records, at byte 124.
    uint32_t offset = 12 + 16 * 7;
    for (const auto& [tag, data] : tables) {
        font.insert(font.end(), tag, tag + 4);
        u32(font, 0);  // FreeType does not insist on checksums
        u32(font, offset);
        u32(font, static_cast<uint32_t>(data->size()));
        // Rounds up to a multiple of 4 just as pad() does below; the two must agree or later
        // offsets would miss their tables. A 54-byte head takes up 56.
        offset += static_cast<uint32_t>((data->size() + 3) / 4 * 4);
    }
    for (const auto& [tag, data] : tables) {
        font.insert(font.end(), data->begin(), data->end());
        pad(font);
    }
    return font;
}

}  // namespace

TEST(FontLoading, DefaultCharacterSetHas95CharactersIn99Bytes) {
    const std::string set = DEFAULT_FONT_CHARSET;
    EXPECT_EQ(set.size(), 99u);
    EXPECT_EQ(set.substr(0, 27), " ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(set.substr(63, 30), "!@#$%^&*()[]{}-_=+;:'\",<.>/?`~");
    // Each dash takes three bytes in UTF-8, so 93 single-byte characters and two dashes make 95
    // characters in 99 bytes.
    EXPECT_EQ(set.substr(93), "\u2014\u2013");
}

TEST(FontLoading, FailuresAreLoggedAndLeaveAFontThatMeasuresAndDrawsNothing) {
    // This source file serves as a file that exists but is no font, so the failure comes from
    // FreeType and not from the missing-file check.
    const std::string not_a_font = std::string(OSTREL_TEST_DATA_DIR) + "/graphics/text_font_test.cpp";
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        std::function<PFont*()> make;
        std::string error;
    };
    const Case cases[] = {
        {"missing file", [] { return new PFont("no/such/font.ttf", 24); },
         "PFont / file not found: 'no/such/font.ttf'"},
        {"not a font file", [&] { return new PFont(not_a_font, 24); }, "PFont / FT_New_Face failed: " + not_a_font},
        {"empty memory", [&] { return new PFont(junk, 0, 24); }, "PFont / No font source provided"},
        {"null memory", [] { return new PFont(nullptr, 10, 24); }, "PFont / No font source provided"},
        {"empty path", [] { return new PFont(std::string(), 24); }, "PFont / No font source provided"},
        {"junk memory", [&] { return new PFont(junk, sizeof junk, 24); }, "PFont / FT_New_Memory_Face failed"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, made before the font, keeps errors of earlier cases out.
        // Comparing the whole vector also demands exactly one error.
        LogCapture log;
        std::unique_ptr<PFont> font(c.make());
        EXPECT_EQ(log.errors(), std::vector<std::string>{c.error}) << c.name;
        EXPECT_EQ(font->text_size, 1.0f) << c.name;
        EXPECT_EQ(font->leading, 0.0f) << c.name;
        EXPECT_EQ(font->ascent(1), 0.0f) << c.name;
        EXPECT_EQ(font->text_width("abc", 1), 0.0f) << c.name;
        EXPECT_EQ(font->atlas_image(1), nullptr) << c.name;
        std::vector<std::vector<std::array<float, 2>>> contours;
        font->text_outline("abc", contours);
        EXPECT_TRUE(contours.empty()) << c.name;
    }
}

TEST(FontLoading, MemoryFontCopiesTheBytesAndTakesItsSize) {
    std::vector<uint8_t> bytes = font_bytes();
    ASSERT_FALSE(bytes.empty()) << font_path;
    LogCapture log;
    PFont font(bytes.data(), bytes.size(), 24);
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});  // the caller's buffer is no longer needed
    EXPECT_TRUE(log.errors().empty());
    EXPECT_EQ(font.text_size, 24.0f);
    // The default leading is 1.2 times the size: 24 * 1.2 = 28.8.
    EXPECT_FLOAT_EQ(font.leading, 28.8f);
    EXPECT_EQ(font.charset, DEFAULT_FONT_CHARSET);
    EXPECT_GT(font.text_width("Hello", 1), 0.0f);
}

TEST(GlyphAtlas, DefaultSetAt24PixelsPacksEveryCharacterWithTwoFreePixels) {
    PFont font(font_path, 24);
    GlyphAtlas* atlas = font.glyph_atlas(1);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->glyphs.size(), 95u);
    EXPECT_EQ(atlas->width, 512);
    EXPECT_TRUE(is_power_of_two(atlas->height)) << atlas->height;
    EXPECT_GT(atlas->ascent, 0);
    EXPECT_GT(atlas->descent, 0);
    EXPECT_GT(atlas->cap_height, 0.0f);
    EXPECT_LE(atlas->cap_height, static_cast<float>(atlas->ascent));
    ASSERT_EQ(atlas->coverage.size(), static_cast<size_t>(atlas->width * atlas->height));

    // Every bitmap sits at its place, inside the atlas, and its box widened by the two free
    // pixels overlaps no other glyph.
    std::vector<const Glyph*> glyphs;
    for (const auto& [index, glyph] : atlas->glyphs) glyphs.push_back(&glyph);
    for (const Glyph* a : glyphs) {
        EXPECT_LE(a->atlas_x + a->width, atlas->width);
        EXPECT_LE(a->atlas_y + a->rows, atlas->height);
        for (int r = 0; r < a->rows; ++r) {
            for (int c = 0; c < a->width; ++c) {
                // The glyph's bitmap is packed at its own width while the atlas has rows of
                // atlas->width, so the two indices use different strides.
                ASSERT_EQ(atlas->coverage[static_cast<size_t>((a->atlas_y + r) * atlas->width + a->atlas_x + c)],
                          a->bitmap[static_cast<size_t>(r * a->width + c)]);
            }
        }
        for (const Glyph* b : glyphs) {
            // Glyphs without a bitmap, such as the space, take up no pixels and cannot overlap
            // anything.
            if (a == b || a->width == 0 || b->width == 0) continue;
            // A gap along one axis in either direction is enough. A glyph at x = 0 that is 10 wide
            // lets a neighbour on the same rows start at 12 or later.
            const bool apart = a->atlas_x + a->width + 2 <= b->atlas_x || b->atlas_x + b->width + 2 <= a->atlas_x ||
                               a->atlas_y + a->rows + 2 <= b->atlas_y || b->atlas_y + b->rows + 2 <= a->atlas_y;
            EXPECT_TRUE(apart);
        }
    }

    // The image is white with the coverage as alpha and asks for mipmaps.
    PImage* image = font.atlas_image(1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, static_cast<float>(atlas->width));
    EXPECT_EQ(image->height, static_cast<float>(atlas->height));
    EXPECT_TRUE(image->generate_mipmaps);
    for (size_t i = 0; i < atlas->coverage.size(); ++i) {
        // Alpha is the top byte, so a coverage of 0x80 gives 0x80FFFFFF and zero coverage gives
        // transparent white, not transparent black.
        ASSERT_EQ(image->pixels[i], 0x00FFFFFFu | (uint32_t{atlas->coverage[i]} << 24));
    }
}

TEST(GlyphAtlas, AGlyphWiderThanTheAtlasWidensIt) {
    PFont font(font_path, 1200, "W");
    GlyphAtlas* atlas = font.glyph_atlas(1);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->glyphs.size(), 1u);
    const Glyph& w = atlas->glyphs.begin()->second;
    // 510 plus the two free pixels still fits 512. Beyond that the atlas must widen, and the width
    // expected below is at least 1024.
    ASSERT_GT(w.width, 510);
    int expected = 1;
    while (expected < w.width + 2) expected *= 2;
    EXPECT_EQ(atlas->width, expected);
    EXPECT_TRUE(is_power_of_two(atlas->height));
}

TEST(GlyphAtlas, EmptyCharacterSetGivesA512By1Atlas) {
    PFont font(font_path, 24, "");
    GlyphAtlas* atlas = font.glyph_atlas(1);
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->glyphs.empty());
    EXPECT_EQ(atlas->width, 512);
    EXPECT_EQ(atlas->height, 1);
}

TEST(GlyphAtlas, EachDensityHasItsOwnAtlasAtItsOwnPixelSize) {
    PFont font(font_path, 20);
    GlyphAtlas* one = font.glyph_atlas(1);
    GlyphAtlas* two = font.glyph_atlas(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    // Asking again for a density returns the same atlas, so the three calls leave two entries in
    // the face.
    EXPECT_EQ(font.glyph_atlas(1), one);
    EXPECT_EQ(font.face->atlases.size(), 2u);
    EXPECT_NEAR(two->ascent, 2 * one->ascent, 2);
    // Measured in the caller's units, both densities agree to within rounding.
    EXPECT_NEAR(font.ascent(2), font.ascent(1), 1.0f);
    EXPECT_NEAR(font.text_width("Hello", 2), font.text_width("Hello", 1), 3.0f);
}

TEST(GlyphAtlas, SizesWithoutAnAtlas) {
    // NAN needs its own case since it compares false with any number, so a plain size <= 0 check
    // would let it through.
    for (const float size : {0.0f, -5.0f, NAN, 1e9f}) {
        PFont font(font_path, size);
        EXPECT_EQ(font.glyph_atlas(1), nullptr) << size;
        EXPECT_EQ(font.text_width("abc", 1), 0.0f) << size;
        std::vector<std::vector<std::array<float, 2>>> contours;
        font.text_outline("abc", contours);
        EXPECT_TRUE(contours.empty()) << size;
    }
}

TEST(FontMetrics, ScaleWithTextSizeAndDivideByDensity) {
    PFont font(font_path, 24);
    const GlyphAtlas* atlas = font.glyph_atlas(1);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(font.ascent(1), static_cast<float>(atlas->ascent));
    EXPECT_EQ(font.descent(1), static_cast<float>(atlas->descent));
    EXPECT_EQ(font.cap_height(1), atlas->cap_height);
    const float width = font.text_width("Hello", 1);
    // The atlas built at 24 stays in use and its metrics are scaled by 48 / 24. Doubling is exact
    // in floating point, which is why plain equality works.
    font.text_size = 48;
    EXPECT_EQ(font.ascent(1), 2.0f * static_cast<float>(atlas->ascent));
    EXPECT_EQ(font.text_width("Hello", 1), 2 * width);

    // The override wins over the requested density; 0 and below mean none.
    font.text_size = 24;
    font.set_pixel_density(2);
    EXPECT_EQ(font.resolve_density(1), 2);
    // The caller asks for density 1 but gets the ascent of the density 2 atlas, divided by 2 to
    // return to the caller's units.
    EXPECT_EQ(font.ascent(1), static_cast<float>(font.glyph_atlas(2)->ascent) / 2.0f);
    font.set_pixel_density(-3);
    EXPECT_EQ(font.density_override, 0);
    EXPECT_EQ(font.resolve_density(3), 3);
}

TEST(FontMetrics, WidthsCountOnlyCharactersOfTheSet) {
    PFont font(font_path, 24);
    const float a = font.text_width("A", 1);
    ASSERT_GT(a, 0.0f);
    struct Case {
        const char* text;
        float glyphs;  // in advances of "A" (the face is monospaced)
    };
    // A character outside the set adds no width, not even that of a replacement glyph. The em dash
    // counts as one advance although it is three bytes, so text is measured by character.
    const Case cases[] = {{"", 0}, {"AAAA", 4}, {"A A", 3}, {"A\u00e9A", 2}, {"\u00e9", 0}, {"\u2014", 1}};
    for (const Case& c : cases) EXPECT_EQ(font.text_width(c.text, 1), c.glyphs * a) << c.text;

    // A set without a space still separates words by the space's advance.
    PFont letters(font_path, 24, "AB");
    EXPECT_EQ(letters.text_width("A B", 1), 3 * a);
    EXPECT_EQ(letters.text_width("AxB", 1), 2 * a);
}

TEST(FontOutline, GlyphsBecomeContoursAboveTheBaselineAtTextSize) {
    PFont font(font_path, 32);
    std::vector<std::vector<std::array<float, 2>>> none;
    font.text_outline("", none);
    EXPECT_TRUE(none.empty());

    std::vector<std::vector<std::array<float, 2>>> one, two;
    font.text_outline("I", one);
    ASSERT_FALSE(one.empty());
    // Starting top at 0, the baseline, works because points above it have negative y. The very low
    // start for bottom lets the first point replace it.
    float top = 0, bottom = -1e9f;
    for (const auto& contour : one) {
        for (const auto& p : contour) {
            top = std::min(top, p[1]);
            bottom = std::max(bottom, p[1]);
            EXPECT_GE(p[0], 0.0f);
        }
    }
    EXPECT_NEAR(bottom, 0.0f, 0.5f);  // "I" stands on the baseline, y pointing down
    EXPECT_NEAR(-top, font.cap_height(1), 1.5f);

    // A second glyph starts one advance to the right; a doubled text size doubles every point.
    font.text_outline("II", two);
    // Contours are appended in text order, so index one.size() is the first contour of the second
    // glyph.
    ASSERT_EQ(two.size(), 2 * one.size());
    const float advance = font.text_width("I", 1);
    EXPECT_NEAR(two[one.size()][0][0], one[0][0][0] + advance, 1.0f);
    font.text_size = 64;
    std::vector<std::vector<std::array<float, 2>>> big;
    font.text_outline("I", big);
    ASSERT_EQ(big.size(), one.size());
    EXPECT_FLOAT_EQ(big[0][0][0], 2 * one[0][0][0]);
    EXPECT_FLOAT_EQ(big[0][0][1], 2 * one[0][0][1]);
}

TEST(GlyphAtlas, AnOutlineFarLargerThanTheEmIsLeftOut) {
    // At 24 pixels on a 16-unit em, 6000 units would be a 9000-pixel square bitmap.
    const std::vector<uint8_t> bytes = square_font("AB", {8, 6000});
    LogCapture log;
    PFont font(bytes.data(), bytes.size(), 24, "AB");
    EXPECT_TRUE(log.errors().empty());
    GlyphAtlas* atlas = font.glyph_atlas(1);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->glyphs.size(), 1u);
    // Glyphs are keyed by glyph index, not by character code: 1 is "A", the first character given
    // to square_font.
    EXPECT_EQ(atlas->glyphs.count(1), 1u);
    EXPECT_EQ(atlas->width, 512);
    // The advance of "A" is 10 units on a 16-unit em, so 10 * 24 / 16 = 15 pixels; measuring "B"
    // too would give 30.
    EXPECT_EQ(font.text_width("AB", 1), 15.0f);  // "B" is neither drawn nor measured
}
