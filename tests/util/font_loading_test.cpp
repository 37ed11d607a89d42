/*
 * These tests load fonts through loadFont() and check both the returned PFont and the text that
 * LogCapture collected. Each test runs in the SketchFolderTest fixture, whose root holds the data
 * folder where relative names are looked up. A read that yields no bytes gives null and one error,
 * while bytes that are no font give a PFont that measures text as zero wide.
 */
#include "util/font_loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "graphics/FontFace.h"
#include "graphics/PFont.h"
#include "util_test_support.h"

using namespace ostrel;
using FontLoading = SketchFolderTest;

namespace {

const std::filesystem::path system_font = std::filesystem::path(OSTREL_FONTS_DIR) / "JetBrainsMono-Thin.ttf";

}  // namespace

TEST_F(FontLoading, ReadsFromTheDataFolderWithTheDefaultCharacterSet) {
    std::filesystem::copy_file(system_font, root / "data" / "mono.ttf");
    LogCapture log;
    // loadFont() hands back a raw pointer, so the test takes ownership at once and a failing
    // ASSERT further down leaks nothing.
    std::unique_ptr<PFont> font(loadFont("mono.ttf", 24));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(log.errors().empty());
    EXPECT_EQ(font->size, 24.0f);
    EXPECT_EQ(font->charset, DEFAULT_FONT_CHARSET);
    ASSERT_NE(font->glyph_atlas(1), nullptr);
    EXPECT_EQ(font->glyph_atlas(1)->glyphs.size(), 95u);

    // The third argument replaces the default character set: "AB" gives an atlas of two glyphs
    // instead of 95.
    std::unique_ptr<PFont> letters(loadFont("mono.ttf", 24, "AB"));
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(letters->glyph_atlas(1)->glyphs.size(), 2u);

    // Absolute paths and file URLs are read as they are.
    std::unique_ptr<PFont> absolute(loadFont(system_font.string(), 12));
    ASSERT_NE(absolute, nullptr);
    EXPECT_GT(absolute->text_width("abc", 1), 0.0f);
    // The system path starts with a slash, so the joined text has three slashes, as is_url()
    // requires of a file URL. The same file must then give exactly the same text width.
    std::unique_ptr<PFont> url(loadFont("file://" + system_font.string(), 12));
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->text_width("abc", 1), absolute->text_width("abc", 1));
}

TEST_F(FontLoading, NoBytesIsOneErrorAndNull) {
    // Only the data folder is looked in: a font in the sketch folder is not found.
    write("beside.ttf", "not looked at");
    const std::string missing_url = "file://" + (root / "data" / "gone.ttf").string();
    for (const std::string& path : {std::string("beside.ttf"), std::string("gone.ttf"), missing_url}) {
        // A fresh capture for each path lets the whole error list be compared with a single entry.
        LogCapture log;
        EXPECT_EQ(loadFont(path, 24), nullptr) << path;
        EXPECT_EQ(log.errors(), std::vector<std::string>{"loadFont() failed: '" + path + "'"});
        // Warnings are ruled out for the two relative names; for the missing URL the test leaves
        // them open.
        if (path != missing_url) {
            EXPECT_TRUE(log.warnings().empty()) << path;
        }
    }
}

TEST_F(FontLoading, BytesThatAreNoFontStillGiveAFont) {
    write("data/junk.ttf", "this is not a font");
    LogCapture log;
    std::unique_ptr<PFont> font(loadFont("junk.ttf", 24));
    ASSERT_NE(font, nullptr);
    // The failure is told by this error and by the zero width below, not by a null result.
    EXPECT_EQ(log.errors(), std::vector<std::string>{"PFont / FT_New_Memory_Face failed"});
    EXPECT_EQ(font->text_width("abc", 1), 0.0f);
}
