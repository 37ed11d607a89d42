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

std::vector<uint8_t> font_bytes() {
    std::ifstream in(font_path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

TEST(FontLoading, DefaultCharacterSetHas95CharactersIn99Bytes) {
    const std::string set = DEFAULT_FONT_CHARSET;
    EXPECT_EQ(set.size(), 99u);
    EXPECT_EQ(set.substr(0, 27), " ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(set.substr(63, 30), "!@#$%^&*()[]{}-_=+;:'\",<.>/?`~");
    EXPECT_EQ(set.substr(93), "\u2014\u2013");
}

TEST(FontLoading, FailuresAreLoggedAndLeaveAFontThatMeasuresAndDrawsNothing) {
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
                ASSERT_EQ(atlas->coverage[static_cast<size_t>((a->atlas_y + r) * atlas->width + a->atlas_x + c)],
                          a->bitmap[static_cast<size_t>(r * a->width + c)]);
            }
        }
        for (const Glyph* b : glyphs) {
            if (a == b || a->width == 0 || b->width == 0) continue;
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
        ASSERT_EQ(image->pixels[i], 0x00FFFFFFu | (uint32_t{atlas->coverage[i]} << 24));
    }
}

TEST(GlyphAtlas, AGlyphWiderThanTheAtlasWidensIt) {
    PFont font(font_path, 1200, "W");
    GlyphAtlas* atlas = font.glyph_atlas(1);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->glyphs.size(), 1u);
    const Glyph& w = atlas->glyphs.begin()->second;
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
    EXPECT_EQ(font.glyph_atlas(1), one);
    EXPECT_EQ(font.face->atlases.size(), 2u);
    EXPECT_NEAR(two->ascent, 2 * one->ascent, 2);
    // Measured in the caller's units, both densities agree to within rounding.
    EXPECT_NEAR(font.ascent(2), font.ascent(1), 1.0f);
    EXPECT_NEAR(font.text_width("Hello", 2), font.text_width("Hello", 1), 3.0f);
}

TEST(GlyphAtlas, SizesWithoutAnAtlas) {
    for (const float size : {0.0f, -5.0f, NAN, 1e9f}) {
        PFont font(font_path, size);
        EXPECT_EQ(font.glyph_atlas(1), nullptr) << size;
        EXPECT_EQ(font.text_width("abc", 1), 0.0f) << size;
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
    font.text_size = 48;
    EXPECT_EQ(font.ascent(1), 2.0f * static_cast<float>(atlas->ascent));
    EXPECT_EQ(font.text_width("Hello", 1), 2 * width);

    // The override wins over the requested density; 0 and below mean none.
    font.text_size = 24;
    font.set_pixel_density(2);
    EXPECT_EQ(font.resolve_density(1), 2);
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
