/*
 * Checks the colour theme from single colour texts up to the colours the scene ends up with.
 * Themes are read from JSON files in a temporary sketch folder, and a load is judged by its
 * result, the Theme it was given and the captured log lines. A load can succeed and still warn
 * about single colours, which then keep their earlier values; a failed load changes nothing. The
 * last test works on global colours and flags and has to put them back.
 */
#include "app/editor/theme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/app_globals.h"
#include "editor_test_support.h"
#include "support/log_capture.h"
#include "util/colors.h"

namespace {

// Packing through the library keeps the order of the channels in the 32-bit value out of the
// expectations.
uint32_t rgba(int r, int g, int b, int a) { return ostrel::color_pack(r, g, b, a); }

TEST(ThemeTest, BuiltInColoursAreTheDocumentedOnes) {
    const Theme t;
    EXPECT_EQ(t.background, ostrel::color_pack_f(0.2f, 0.2f, 0.2f, 1.0f));
    // The same grey in bytes: 0.2 times 255 is 51.
    EXPECT_EQ(t.background, rgba(51, 51, 51, 255));
    EXPECT_EQ(t.foreground, rgba(255, 255, 255, 255));
    EXPECT_EQ(t.glyph, rgba(50, 50, 50, 255));
    for (int kind = 0; kind <= 5; ++kind) EXPECT_EQ(t.disc_for_kind(kind), rgba(255, 255, 255, 255));
}

TEST(ThemeTest, DiscColourFollowsTheEntityKind) {
    Theme t;
    // Small distinct numbers stand in for colours, so two swapped fields would show. The kinds run
    // from 0 for comment to 5 for trigger, in the order of these lines, which gives 10 plus the
    // kind.
    t.comment_disc = 10;
    t.listener_disc = 11;
    t.generator_disc = 12;
    t.manipulator_disc = 13;
    t.transporter_disc = 14;
    t.trigger_disc = 15;
    for (int kind = 0; kind <= 5; ++kind) EXPECT_EQ(t.disc_for_kind(kind), static_cast<uint32_t>(10 + kind));
}

TEST(ThemeTest, ColourTexts) {
    // A refused text must leave the caller's colour alone, and this value would reveal a partial
    // write.
    const uint32_t untouched = 0x12345678u;
    struct Case {
        const char* text;
        bool ok;
        uint32_t expected;
    };
    // A colour is six or eight hex digits after at most one '#'. Six digits get the alpha 0xFF,
    // while eight carry their own, so "00000000" is fully transparent. "0xabcdef" has a valid
    // length of eight and fails only because x is no hex digit. Blanks, signs and a trailing
    // newline are refused as well, even where a usual number conversion would skip or accept them.
    const std::vector<Case> cases = {
        {"ABCDEF", true, rgba(0xAB, 0xCD, 0xEF, 0xFF)},
        {"#abcdef", true, rgba(0xAB, 0xCD, 0xEF, 0xFF)},
        {"#aBcDeF", true, rgba(0xAB, 0xCD, 0xEF, 0xFF)},
        {"#102030", true, rgba(0x10, 0x20, 0x30, 0xFF)},
        {"#10203080", true, rgba(0x10, 0x20, 0x30, 0x80)},
        {"00000000", true, rgba(0, 0, 0, 0)},
        {"#abc", false, untouched},
        {"#abcdef1", false, untouched},
        {"##abcdef", false, untouched},
        {" abcdef", false, untouched},
        {"0xabcdef", false, untouched},
        {"+abcdef", false, untouched},
        {"#abcdeg", false, untouched},
        {"", false, untouched},
        {"#", false, untouched},
        {"#abcdef\n", false, untouched},
    };
    for (const Case& c : cases) {
        uint32_t color = untouched;
        EXPECT_EQ(parse_theme_color(c.text, color), c.ok) << c.text;
        EXPECT_EQ(color, c.expected) << c.text;
    }
}

TEST(ThemeTest, ThemePathIsInTheDataFolder) {
    TemporarySketchFolder folder;
    EXPECT_EQ(theme_path("night"), folder.data_file("themes/night.json"));
}

TEST(ThemeTest, FileReplacesOnlyTheColoursItNames) {
    TemporarySketchFolder folder;
    // The unknown key "other" is passed over without a warning.
    folder.write_data_file("themes/one.json", R"({"disc": {"generator": "#102030"}, "other": 5})");
    LogCapture log;
    Theme t;
    EXPECT_TRUE(load_theme(t, "one"));
    Theme expected;
    expected.generator_disc = rgba(0x10, 0x20, 0x30, 0xFF);
    // Comparing the bytes covers every field, including ones added later. It relies on Theme being
    // plain data without padding, whose bytes could differ between equal themes.
    EXPECT_EQ(std::memcmp(&t, &expected, sizeof(Theme)), 0);
    EXPECT_EQ(log.console(), std::vector<std::string>{"theme: one"});
    EXPECT_TRUE(log.warnings().empty());
}

TEST(ThemeTest, FullFileFillsEveryFieldButTheCommentDisc) {
    TemporarySketchFolder folder;
    // The three top colours use the three accepted forms: with '#', with '#' and alpha, and
    // without '#'.
    folder.write_data_file("themes/full.json", R"({
        "background": "#010203", "foreground": "#04050607", "glyph": "080910",
        "disc": {"listener": "#111111", "generator": "#222222", "manipulator": "#333333",
                 "transporter": "#444444", "trigger": "#555555", "comment": "#666666"}})");
    LogCapture log;
    Theme t;
    EXPECT_TRUE(load_theme(t, "full"));
    EXPECT_EQ(t.background, rgba(1, 2, 3, 255));
    EXPECT_EQ(t.foreground, rgba(4, 5, 6, 7));
    // The digits are hex, so the last pair "10" is 16, not ten.
    EXPECT_EQ(t.glyph, rgba(8, 9, 0x10, 255));
    // The file asks for #666666 here, but the comment disc is not read from a file and stays
    // white.
    EXPECT_EQ(t.comment_disc, rgba(255, 255, 255, 255));
    EXPECT_EQ(t.listener_disc, rgba(0x11, 0x11, 0x11, 255));
    EXPECT_EQ(t.generator_disc, rgba(0x22, 0x22, 0x22, 255));
    EXPECT_EQ(t.manipulator_disc, rgba(0x33, 0x33, 0x33, 255));
    EXPECT_EQ(t.transporter_disc, rgba(0x44, 0x44, 0x44, 255));
    EXPECT_EQ(t.trigger_disc, rgba(0x55, 0x55, 0x55, 255));
}

TEST(ThemeTest, RejectedColoursKeepTheirFieldAndAreReported) {
    TemporarySketchFolder folder;
    folder.write_data_file("themes/bad.json",
                           R"({"background": 16777215, "foreground": "##ffffff", "glyph": "#0a0b0c"})");
    LogCapture log;
    Theme t;
    EXPECT_TRUE(load_theme(t, "bad"));
    EXPECT_EQ(t.background, Theme().background);
    EXPECT_EQ(t.foreground, Theme().foreground);
    EXPECT_EQ(t.glyph, rgba(10, 11, 12, 255));
    // A number in place of a text warns twice: the JSON getter reports the wrong type and yields
    // an empty text, which the colour check then refuses. A malformed text warns once. Neither
    // stops the load, so the valid glyph after them is still taken.
    const std::vector<std::string> expected = {
        "JSONObject::getString: 'background' not a string",
        "theme: 'background' expects '#RRGGBB' or '#RRGGBBAA', got ''. using default.",
        "theme: 'foreground' expects '#RRGGBB' or '#RRGGBBAA', got '##ffffff'. using default.",
    };
    EXPECT_EQ(log.warnings(), expected);
    EXPECT_EQ(log.console(), std::vector<std::string>{"theme: bad"});
}

TEST(ThemeTest, DiscThatIsNotAnObjectChangesNoDisc) {
    TemporarySketchFolder folder;
    // The wrong type costs only the disc colours; the glyph beside it must still be read.
    folder.write_data_file("themes/disc.json", R"({"disc": "#102030", "glyph": "#000000"})");
    LogCapture log;
    Theme t;
    EXPECT_TRUE(load_theme(t, "disc"));
    EXPECT_EQ(t.generator_disc, Theme().generator_disc);
    EXPECT_EQ(t.glyph, rgba(0, 0, 0, 255));
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"JSONObject::getJSONObject: 'disc' not an object"});
}

TEST(ThemeTest, MissingOrUnreadableFilesLeaveTheThemeUntouched) {
    TemporarySketchFolder folder;
    folder.write_data_file("themes/array.json", R"(["#102030"])");
    folder.write_data_file("themes/empty.json", "");
    // The closing brace is missing. The array file, in contrast, is valid JSON but has no object
    // at its top.
    folder.write_data_file("themes/broken.json", R"({"background": "#102030")");
    struct Case {
        const char* name;
        std::string last_warning;
    };
    const std::vector<Case> cases = {
        {"missing",
         "theme 'missing' not found at '" + folder.data_file("themes/missing.json") + "'. using default theme."},
        {"array",
         "theme 'array' could not be read from '" + folder.data_file("themes/array.json") + "'. using default theme."},
        {"empty",
         "theme 'empty' could not be read from '" + folder.data_file("themes/empty.json") + "'. using default theme."},
        {"broken", "theme 'broken' could not be read from '" + folder.data_file("themes/broken.json") +
                       "'. using default theme."},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Theme t;
        // A value unlike the built-in one tells an untouched theme from one that was reset to the
        // defaults.
        t.glyph = 7;
        EXPECT_FALSE(load_theme(t, c.name)) << c.name;
        EXPECT_EQ(t.glyph, 7u) << c.name;
        Theme expected;
        expected.glyph = 7;
        EXPECT_EQ(std::memcmp(&t, &expected, sizeof(Theme)), 0) << c.name;
        ASSERT_FALSE(log.warnings().empty()) << c.name;
        // Only the last warning is compared, which leaves room for the JSON reader to report its
        // own error first.
        EXPECT_EQ(log.warnings().back(), c.last_warning);
        EXPECT_TRUE(log.console().empty()) << c.name;
    }
}

TEST(ThemeTest, NamesThatWouldLeaveTheThemesFolderAreRefused) {
    TemporarySketchFolder folder;
    // This file and the next exist and hold a valid colour, so the loads below can fail only
    // because of the name.
    folder.write_data_file("outside.json", R"({"glyph": "#102030"})");
    folder.write_data_file("themes/sub/inner.json", R"({"glyph": "#102030"})");
    const std::string absolute = folder.data_file("outside");
    for (const std::string& name :
         {std::string("../outside"), std::string("sub/inner"), absolute, std::string("..\\outside")}) {
        LogCapture log;
        Theme t;
        EXPECT_FALSE(load_theme(t, name)) << name;
        EXPECT_EQ(t.glyph, Theme().glyph) << name;
        EXPECT_EQ(log.warnings(), std::vector<std::string>{
                                      "theme '" + name + "' is not a name in the themes folder. using default theme."});
    }
    LogCapture log;
    // Two dots without a separator are an ordinary name: with the extension added they become the
    // file "...json" inside the themes folder. The check therefore must not refuse every name with
    // dots in it.
    folder.write_data_file("themes/...json", R"({"glyph": "#0a0b0c"})");
    Theme dots;
    EXPECT_TRUE(load_theme(dots, ".."));
    EXPECT_EQ(dots.glyph, rgba(10, 11, 12, 255));
}

TEST(ThemeTest, CommandLineOverridesWinOverTheThemeFile) {
    // These globals are shared with other tests in the same program, so they are saved here and
    // restored at the end. The checks between use EXPECT, which carries on after a failure and so
    // still reaches the restoring lines.
    const uint32_t saved_background = scene_background, saved_foreground = scene_foreground;
    const bool saved_bg_flag = background_overridden, saved_fg_flag = foreground_overridden;
    const Theme saved_theme = theme;

    theme.background = rgba(1, 2, 3, 255);
    theme.foreground = rgba(4, 5, 6, 255);
    // This plays the colour given on the command line, and the flag below protects it from the
    // theme's background.
    scene_background = rgba(9, 9, 9, 255);
    background_overridden = true;
    foreground_overridden = false;
    settle_effective_colors();
    EXPECT_EQ(scene_background, rgba(9, 9, 9, 255));
    EXPECT_EQ(scene_foreground, rgba(4, 5, 6, 255));

    // With the flag gone, settling again replaces the same colour by the theme's, so the decision
    // rests on the flag and not on the value found there.
    background_overridden = false;
    settle_effective_colors();
    EXPECT_EQ(scene_background, rgba(1, 2, 3, 255));

    theme = saved_theme;
    scene_background = saved_background;
    scene_foreground = saved_foreground;
    background_overridden = saved_bg_flag;
    foreground_overridden = saved_fg_flag;
}

}  // namespace
