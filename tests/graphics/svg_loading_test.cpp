#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/PImage.h"
#include "graphics/PShape.h"
#include "graphics/svg_loading.h"
#include "support/log_capture.h"
#include "util/colors.h"

using namespace ostrel;

namespace {
const std::string fixture = std::string(OSTREL_TEST_DATA_DIR) + "/graphics/fixtures/shapes.svg";
}

TEST(SvgLoading, ShapesBecomeChildrenOfAGroup) {
    LogCapture log;
    std::unique_ptr<PShape> root(load_svg_shape(fixture));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->family, GROUP);
    EXPECT_EQ(root->source_path, fixture);
    ASSERT_EQ(root->getChildCount(), 3u);

    PShape* box = root->getChild("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getFill(-1), color_pack(0, 255, 0, 255));
    EXPECT_FALSE(box->stroke_enabled);

    PShape* line = root->getChild("line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getVertexCount(), 13);  // one cubic segment
    EXPECT_FALSE(line->fill_enabled);
    EXPECT_TRUE(line->stroke_enabled);
    EXPECT_FLOAT_EQ(line->stroke_weight, 3);

    // A gradient colours every vertex by its position and keeps the shape's fill colour.
    PShape* faded = root->getChild("faded");
    ASSERT_NE(faded, nullptr);
    EXPECT_TRUE(faded->fill_enabled);
    EXPECT_EQ(faded->getFill(-1), color_pack(255, 255, 255, 255));
    float left_red = 0, right_red = 0;
    for (int i = 0; i < faded->getVertexCount(); ++i) {
        const float r = faded->vertices[static_cast<size_t>(i)].color[0];
        if (faded->getVertexX(i) < 1) left_red = r;
        if (faded->getVertexX(i) > 99) right_red = r;
    }
    EXPECT_GT(left_red, 0.9f);
    EXPECT_LT(right_red, 0.1f);

    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0],
              "load_svg_shape(): <text> found but no font resolved (font-family='missing-font'); call "
              "set_svg_default_font() or place the font in data/ :: skipping text");
}

TEST(SvgLoading, ImagesAtAScaleAndFittedRasters) {
    std::unique_ptr<PImage> doubled(loadSVGImage(fixture, 2));
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->width, 200);
    EXPECT_EQ(doubled->height, 100);
    std::unique_ptr<PImage> plain(loadSVGImage(fixture, 0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width, 100);
    // The green box covers the top left corner.
    EXPECT_EQ(plain->pixels[5 * 100 + 5], color_pack(0, 255, 0, 255));

    std::unique_ptr<PShape> root(load_svg_shape(fixture));
    std::unique_ptr<PImage> fitted(root->rasterize(100, 100));
    ASSERT_NE(fitted, nullptr);
    // 100 x 50 fitted into 100 x 100: centred, so the top rows stay empty.
    EXPECT_EQ(fitted->pixels[5 * 100 + 5], 0u);
    EXPECT_EQ(fitted->pixels[30 * 100 + 5], color_pack(0, 255, 0, 255));

    LogCapture log;
    PShape plain_shape;
    EXPECT_EQ(plain_shape.rasterize(10, 10), nullptr);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"PShape::rasterize() is only supported on SVG-sourced shapes "
                                                       "(loadShape(\".svg\"))"});
}

TEST(SvgLoading, MissingFilesNameBothPaths) {
    LogCapture log;
    EXPECT_EQ(load_svg_shape("/no/such.svg"), nullptr);
    EXPECT_EQ(loadSVGImage("/no/such.svg", 1), nullptr);
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"load_svg_shape() file not found: '/no/such.svg' (resolved: '/no/such.svg')",
                                        "loadSVGImage() file not found: '/no/such.svg' (resolved: '/no/such.svg')"}));
}

TEST(SvgLoading, Colours) {
    struct Case {
        std::string text;
        std::array<float, 4> expected;
    };
    const std::array<float, 4> fallback{0.25f, 0.25f, 0.25f, 1};
    const Case cases[] = {
        {"", fallback},         {"none", fallback},          {"#ff0000", {1, 0, 0, 1}},
        {"#f00", {1, 0, 0, 1}}, {"#00ff00ee", {0, 1, 0, 1}}, {"green", {0, 0.5f, 0, 1}},
        {"teal", fallback},     {"#zz0000", {0, 0, 0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_svg_color(c.text, fallback), c.expected) << c.text;
}
