#include "app/editor/icon_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/theme.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickHandle.h"
#include "app/model/TarnwickTransporterAB.h"
#include "editor_test_support.h"
#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "support/log_capture.h"
#include "util/colors.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// RGBA bytes of a w x h image whose pixel (x, y) is colour(x, y).
template <typename Colour>
std::string png_of(int w, int h, Colour colour) {
    // Four bytes per pixel and no padding between rows; this has to agree with the stride of w * 4
    // handed to the PNG writer below.
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            unsigned char* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            // The lowest byte of the packed colour is red and the highest is alpha, while the PNG
            // writer expects the bytes in the order red, green, blue, alpha.
            p[0] = static_cast<unsigned char>(c);
            p[1] = static_cast<unsigned char>(c >> 8);
            p[2] = static_cast<unsigned char>(c >> 16);
            p[3] = static_cast<unsigned char>(c >> 24);
        }
    std::string out;
    // The writer hands encoded bytes to the callback, with the output string as its context.
    // Appending keeps the result right however many pieces arrive.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

// Every cell is told apart by its alpha: cell i has alpha 10 + i, pixel (1, 2) of each cell a
// coloured marker (10, 20, 30, 200), pixel (3, 3) full transparency.
uint32_t marked_atlas_pixel(int x, int y) {
    // Coordinates inside the cell, so the two special pixels repeat in all 16 cells. Pixel (257,
    // 258) gives (1, 2) and is therefore the marker of cell 5.
    const int cx = x % 256, cy = y % 256;
    if (cx == 1 && cy == 2) return ostrel::color_pack(10, 20, 30, 200);
    if (cx == 3 && cy == 3) return ostrel::color_pack(40, 50, 60, 0);
    // Four cells to a row: pixel (300, 600) lies in row 2, column 1, which is cell 9 with alpha
    // 19. A cell read from the wrong place thus shows a wrong alpha.
    const int cell = (y / 256) * 4 + x / 256;
    return ostrel::color_pack(7, 8, 9, 10 + cell);
}

// Loading must turn the colour of visible pixels white and leave their alpha alone, so that a tint
// alone decides the glyph's colour. For the fully transparent pixel only the alpha is checked.
TEST(IconAtlasTest, CellsLieRowByRowAndAreWhitened) {
    // Has to exist before the load, because the bare file name is looked up in this folder's data
    // directory, as the logged path confirms.
    TemporarySketchFolder folder;
    folder.write_data_file("atlas.png", png_of(1024, 1024, marked_atlas_pixel));
    LogCapture log;
    IconAtlas atlas;
    ASSERT_TRUE(load_icon_atlas(atlas, "atlas.png"));
    EXPECT_EQ(log.console(), std::vector<std::string>{"icon atlas: " + folder.data_file("atlas.png")});
    EXPECT_TRUE(log.errors().empty());
    ASSERT_NE(atlas.image, nullptr);
    ASSERT_NE(atlas.image->pixels, nullptr);
    EXPECT_EQ(atlas.image->width, 1024.0f);
    EXPECT_EQ(atlas.image->height, 1024.0f);
    EXPECT_TRUE(atlas.image->generate_mipmaps);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(icon_cell_pixel(atlas, i, 0, 0), ostrel::color_pack(255, 255, 255, 10 + i)) << i;
        EXPECT_EQ(icon_cell_pixel(atlas, i, 1, 2), ostrel::color_pack(255, 255, 255, 200)) << i;
        EXPECT_EQ(icon_cell_pixel(atlas, i, 3, 3) >> 24, 0u) << i;
        // The last pixel of the cell catches an offset that is wrong by one, since the next pixel
        // in either direction belongs to another cell or lies outside the picture.
        EXPECT_EQ(icon_cell_pixel(atlas, i, 255, 255), ostrel::color_pack(255, 255, 255, 10 + i)) << i;
    }
}

TEST(IconAtlasTest, FailuresLeaveTheAtlasEmpty) {
    TemporarySketchFolder folder;
    const auto opaque = [](int, int) { return 0xFFFFFFFFu; };
    // One row short, with the right width, so a check of the width alone would let it through.
    folder.write_data_file("short.png", png_of(1024, 1023, opaque));
    folder.write_data_file("small.png", png_of(512, 512, opaque));
    folder.write_data_file("noise.png", "not a picture at all");
    folder.write_data_file("empty.png", "");
    struct Case {
        const char* file;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"missing.png", {"icon atlas not found at '" + folder.data_file("missing.png") + "'"}},
        {"short.png", {"icon atlas '" + folder.data_file("short.png") + "' is 1024x1023 pixels, expected 1024x1024"}},
        {"small.png", {"icon atlas '" + folder.data_file("small.png") + "' is 512x512 pixels, expected 1024x1024"}},
        {"noise.png", {"icon atlas could not be loaded from '" + folder.data_file("noise.png") + "'"}},
        // The image loader reports a file without bytes itself.
        {"empty.png",
         {"'loadImage' :: loading image failed: 'empty.png'",
          "icon atlas could not be loaded from '" + folder.data_file("empty.png") + "'"}},
    };
    for (const Case& c : cases) {
        // A fresh capture and a fresh atlas for each file keep one failure's messages and state
        // out of the next comparison.
        LogCapture log;
        IconAtlas atlas;
        EXPECT_FALSE(load_icon_atlas(atlas, c.file)) << c.file;
        EXPECT_EQ(log.errors(), c.errors) << c.file;
        EXPECT_TRUE(log.console().empty()) << c.file;
        EXPECT_EQ(atlas.image, nullptr) << c.file;
    }
}

TEST(IconAtlasTest, ShippedAtlasHoldsAPictogramInEveryUsedCell) {
    LogCapture log;
    IconAtlas atlas;
    ASSERT_TRUE(load_icon_atlas(atlas, std::string(OSTREL_TEST_DATA_DIR) + "/../data/tarnwick-entity-icons.png"));
    ASSERT_NE(atlas.image, nullptr);
    for (int i = 0; i < 16; ++i) {
        size_t covered = 0;
        // Walks the cell row by row with one counter: p = 300 is pixel (44, 1). A pixel counts as
        // covered when its alpha is above 128, which leaves out faint edge pixels.
        for (int p = 0; p < 256 * 256; ++p)
            covered += (icon_cell_pixel(atlas, i, p % 256, p / 256) >> 24) > 128 ? 1 : 0;
        // A pictogram, not a filled square; cell 2 is spare, cell 3 holds the white square the
        // atlas declares, opaque white, and nothing else.
        if (i == 2) {
            EXPECT_EQ(covered, 0u) << i;
        } else if (i == 3) {
            // Read here as left edge, top edge and side length, in pixels of the whole atlas and
            // not of the cell.
            const int32_t* square = atlas.image->white_square;
            ASSERT_EQ(covered, static_cast<size_t>(square[2] * square[2]));
            size_t white = 0;
            for (int y = square[1]; y < square[1] + square[2]; ++y) {
                for (int x = square[0]; x < square[0] + square[2]; ++x)
                    white += atlas.image->pixels[static_cast<size_t>(y * icon_atlas_size + x)] == 0xFFFFFFFFu ? 1 : 0;
            }
            // Opaque white pixels also count as covered. The cell has exactly side x side covered
            // pixels, so if all of those inside the square are white, none can lie outside it.
            EXPECT_EQ(white, covered);
        } else {
            EXPECT_GT(covered, 1500u) << i;
            // The upper bound is half the cell, 32768 of 65536 pixels.
            EXPECT_LT(covered, 256u * 256u / 2u) << i;
        }
        // The disc it is drawn over is round: the cell's corners stay clear.
        EXPECT_EQ(icon_cell_pixel(atlas, i, 0, 0) >> 24, 0u) << i;
        EXPECT_EQ(icon_cell_pixel(atlas, i, 255, 255) >> 24, 0u) << i;
    }
}

TEST(IconAtlasTest, CellOfEveryTypeKey) {
    struct Case {
        const char* key;
        int cell;
    };
    const std::vector<Case> cases = {
        {"listener", 0},
        {"listener_stereo", 1},
        {"generator_oscillator", 4},
        {"generator_sampler", 5},
        {"generator_room", 6},
        {"generator_sam", 7},
        {"manipulator_pitch", 8},
        {"manipulator_radius", 9},
        {"manipulator_cutoff", 10},
        {"manipulator_volume", 11},
        {"manipulator_trigger", 12},
        {"transporter_circle", 13},
        {"handle", 14},
        {"manipulator_q", 15},
        {"transporter_ab", -1},
        {"transporter_path", -1},
        {"comment_box", -1},
        {"Listener", -1},
        {"", -1},
    };
    // Keys are matched exactly, including case, and a key without a pictogram gives -1. Cells 2
    // and 3 belong to no key in this table.
    for (const Case& c : cases) EXPECT_EQ(icon_cell_index(c.key), c.cell) << c.key;
}

// Keeps the calls the icon drawing makes.
class RecordingGraphics : public ostrel::PGraphics {
  public:
    RecordingGraphics() : ostrel::PGraphics(true) {}
    // The names are kept in call order, while the colours and arguments below hold only the latest
    // call's values.
    std::vector<std::string> calls;
    uint32_t fill_color = 0, tint_color = 0;
    float circle_args[3] = {};
    float image_args[8] = {};
    const ostrel::PImage* image_drawn = nullptr;

    // The overrides record and do not forward to the base class, so these calls draw nothing.
    void pushStyle() override { calls.push_back("pushStyle"); }
    void popStyle() override { calls.push_back("popStyle"); }
    void noStroke() override { calls.push_back("noStroke"); }
    void fill(uint32_t c) override {
        calls.push_back("fill");
        fill_color = c;
    }
    void circle(float x, float y, float d) override {
        calls.push_back("circle");
        circle_args[0] = x, circle_args[1] = y, circle_args[2] = d;
    }
    void tint(uint32_t c) override {
        calls.push_back("tint");
        tint_color = c;
    }
    void noTint() override { calls.push_back("noTint"); }
    void image_part(ostrel::PImage* img, float x, float y, float w, float h, float u0, float v0, float u1,
                    float v1) override {
        calls.push_back("image");
        image_drawn = img;
        // Position and size come first, then the texture corners, so index 4 is u0 and index 5 is
        // v0 in the checks below.
        const float args[8] = {x, y, w, h, u0, v0, u1, v1};
        std::copy(args, args + 8, image_args);
    }
};

// An atlas whose image is a stand-in: the drawing only passes it on.
struct StandInAtlas : IconAtlas {
    // A non-null image is what sets this apart from an unloaded atlas, for which the drawing makes
    // no calls at all.
    StandInAtlas() { image = new ostrel::PImage(); }
};

TEST(IconAtlasTest, IconIsADiscInTheKindColourWithTheTintedCellOnTop) {
    const StandInAtlas atlas;
    Theme t;
    t.generator_disc = ostrel::color_pack(200, 100, 50, 255);
    t.glyph = ostrel::color_pack(10, 20, 30, 255);
    TarnwickGeneratorOscillator oscillator(48000.0f);
    RecordingGraphics g;
    // The position is the icon's centre: with size 48 the picture starts at 100 - 24 = 76 and 50 -
    // 24 = 26. The circle takes the centre and the diameter unchanged.
    draw_entity_icon_from_atlas(atlas, g, oscillator, 100.0f, 50.0f, 48.0f, 1.0f, t);
    // The order matters: the disc must come before the glyph that covers it, the tint must be set
    // before the image, and it is removed again before the style is restored.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"pushStyle", "noStroke", "fill", "circle", "tint", "image", "noTint",
                                                 "popStyle"}));
    EXPECT_EQ(g.fill_color, t.generator_disc);
    EXPECT_EQ(g.tint_color, t.glyph);
    EXPECT_EQ(g.circle_args[0], 100.0f);
    EXPECT_EQ(g.circle_args[1], 50.0f);
    EXPECT_EQ(g.circle_args[2], 48.0f);
    EXPECT_EQ(g.image_drawn, atlas.image);
    // Cell 4 starts the second row of the 4 x 4 cells.
    const std::vector<float> args(g.image_args, g.image_args + 8);
    EXPECT_EQ(args, (std::vector<float>{76.0f, 26.0f, 48.0f, 48.0f, 0.0f, 0.25f, 0.25f, 0.5f}));
}

TEST(IconAtlasTest, AlphaFactorScalesDiscAndGlyph) {
    const StandInAtlas atlas;
    const Theme t;
    struct Case {
        float alpha;
        uint32_t alpha_byte;
    };
    // Factors outside 0 to 1 are clamped, and 80 / 255 of an opaque colour gives alpha 80.
    // Not-a-number needs its own care, since its comparisons are false and a plain clamp would
    // pass it on; it must give 0. A result of 255 at factor 1 also requires the default theme
    // colours to be opaque.
    const std::vector<Case> cases = {{80.0f / 255.0f, 80}, {1.5f, 255}, {1.0f, 255},
                                     {-2.0f, 0},           {0.0f, 0},   {std::nanf(""), 0}};
    for (const Case& c : cases) {
        TarnwickGeneratorOscillator oscillator(48000.0f);
        RecordingGraphics g;
        draw_entity_icon_from_atlas(atlas, g, oscillator, 0.0f, 0.0f, 48.0f, c.alpha, t);
        EXPECT_EQ(g.fill_color >> 24, c.alpha_byte) << c.alpha;
        EXPECT_EQ(g.tint_color >> 24, c.alpha_byte) << c.alpha;
        // The factor may change only the top byte; the three colour bytes stay as the theme has
        // them.
        EXPECT_EQ(g.fill_color & 0xFFFFFFu, t.generator_disc & 0xFFFFFFu) << c.alpha;
        EXPECT_EQ(g.tint_color & 0xFFFFFFu, t.glyph & 0xFFFFFFu) << c.alpha;
    }
}

TEST(IconAtlasTest, EntitiesWithoutACellOrWithoutAnAtlasDrawNothing) {
    const StandInAtlas atlas;
    const Theme t;
    TarnwickTransporterAB ab(48000.0f);
    TarnwickCommentBox comment;
    for (TarnwickEntity* e : std::vector<TarnwickEntity*>{&ab, &comment}) {
        RecordingGraphics g;
        // Neither type has a cell, so the function must return before its first call; even a lone
        // pushStyle would fail the check.
        draw_entity_icon_from_atlas(atlas, g, *e, 0.0f, 0.0f, 48.0f, 1.0f, t);
        EXPECT_TRUE(g.calls.empty()) << e->type_name();
    }
    // Left as constructed, without an image. The oscillator does have a cell, so only the absent
    // image can stop the drawing.
    const IconAtlas unloaded;
    TarnwickGeneratorOscillator oscillator(48000.0f);
    RecordingGraphics g;
    draw_entity_icon_from_atlas(unloaded, g, oscillator, 0.0f, 0.0f, 48.0f, 1.0f, t);
    EXPECT_TRUE(g.calls.empty());
}

TEST(IconAtlasTest, HandlesUseTheTransporterDisc) {
    const StandInAtlas atlas;
    Theme t;
    t.transporter_disc = ostrel::color_pack(1, 2, 3, 255);
    TarnwickTransporterAB ab(48000.0f);
    std::vector<TarnwickEntity*> handles;
    ab.collect_children(handles);
    ASSERT_FALSE(handles.empty());
    RecordingGraphics g;
    draw_entity_icon_from_atlas(atlas, g, *handles[0], 0.0f, 0.0f, 48.0f, 1.0f, t);
    EXPECT_EQ(g.fill_color, t.transporter_disc);
    // A handle uses cell 14, which is column 2 and row 3, so its texture corner is 2 / 4 = 0.5 and
    // 3 / 4 = 0.75.
    EXPECT_EQ(g.image_args[4], 0.5f);
    EXPECT_EQ(g.image_args[5], 0.75f);
}

}  // namespace
