// The image and font loaders read their resource the same way: a "data:" URI decoded on the
// spot, a "file:///" URL, or a name in the data folder; a missing file is one error in the
// loader's own words and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PFont.h"
#include "graphics/PImage.h"
#include "util/font_loading.h"
#include "util/image_loading.h"
#include "util_test_support.h"

using namespace ostrel;
using ResourceLoading = SketchFolderTest;

namespace {

// Packs three bytes into 24 bits and writes them as four 6-bit digits, so "abc" gives "YWJj". A
// remainder of one or two bytes is padded with '=' to four characters: "M" gives "TQ==".
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended where char is signed, which
        // would spill ones over the neighbouring bytes.
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += digits[(v >> k) & 63u];
    }
    if (i + 1 == bytes.size()) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        // The top digit needs no mask: v has at most 24 bits, so v >> 18 is at most 63.
        out += std::string{digits[v >> 18], digits[(v >> 12) & 63u], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += std::string{digits[v >> 18], digits[(v >> 12) & 63u], digits[(v >> 6) & 63u], '='};
    }
    return out;
}

const std::string font_file = std::string(OSTREL_FONTS_DIR) + "/JetBrainsMono-Thin.ttf";

TEST_F(ResourceLoading, DataURIsGiveImagesAndFonts) {
    PImage picture(3, 2);
    for (int i = 0; i < 6; ++i) picture.pixels[i] = 0xff00ff00u;
    // One odd pixel in the last place shows a picture that was decoded flipped or cut short.
    picture.pixels[5] = 0xff0000ffu;
    picture.save("picture.png");
    const std::string png = read(root / "picture.png");
    ASSERT_FALSE(png.empty());
    // Starts after the picture is saved, so the log checks below cover the loaders alone.
    LogCapture log;

    std::unique_ptr<PImage> image(loadImage("data:image/png;base64," + base64(png)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3.0f);
    EXPECT_EQ(image->height, 2.0f);
    EXPECT_EQ(image->pixels[0], 0xff00ff00u);
    EXPECT_EQ(image->pixels[5], 0xff0000ffu);

    std::unique_ptr<PFont> font(loadFont("data:font/ttf;base64," + base64(read(font_file)), 20));
    std::unique_ptr<PFont> from_file(loadFont(font_file, 20));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(from_file, nullptr);
    EXPECT_GT(font->text_width("abc", 1), 0.0f);
    // The same bytes at the same size must measure alike, whichever way they came in.
    EXPECT_EQ(font->text_width("abc", 1), from_file->text_width("abc", 1));
    EXPECT_TRUE(log.errors().empty());
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(ResourceLoading, AMissingFileIsOneErrorFromEitherLoader) {
    // Written to the sketch folder itself, not to its data folder, so the name must still count as
    // missing.
    write("beside.png", "only the data folder is looked in");
    struct Loader {
        const char* name;
        // The loaders return raw pointers; the unique_ptr in each lambda frees the result should a
        // load unexpectedly succeed.
        std::function<bool(const std::string&)> loads;
        std::string message_before, message_after;
    };
    const Loader loaders[] = {
        {"loadImage", [](const std::string& p) { return std::unique_ptr<PImage>(loadImage(p)) != nullptr; },
         "'loadImage' :: loading image failed: '", "'"},
        {"loadFont", [](const std::string& p) { return std::unique_ptr<PFont>(loadFont(p, 12)) != nullptr; },
         "loadFont() failed: '", "'"},
    };
    const std::string paths[] = {"gone.png", "beside.png", "file://" + (root / "data" / "gone.png").string(),
                                 "data:;base64,"};
    for (const Loader& loader : loaders) {
        for (const std::string& path : paths) {
            LogCapture log;
            EXPECT_FALSE(loader.loads(path)) << loader.name << " " << path;
            // Comparing the whole list also rules out a second error, and the path must appear
            // exactly as it was given.
            EXPECT_EQ(log.errors(), std::vector<std::string>{loader.message_before + path + loader.message_after})
                << loader.name << " " << path;
            EXPECT_TRUE(log.warnings().empty()) << loader.name << " " << path;
        }
    }
}

}  // namespace
