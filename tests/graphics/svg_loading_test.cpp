/*
 * Checks the two ways of loading an SVG file: load_svg_shape builds a group with the drawn
 * elements as children, and loadSVGImage paints the document to pixels. A loaded shape can also be
 * painted later through rasterize, so that route is checked too. The caller owns the returned
 * pointers, and a refusal is a null pointer plus a logged report, which LogCapture collects. The
 * default font and the outline hook outlive a test, so tests that change them set them again right
 * after loading. Packed colours hold red in the low byte and alpha in the top one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "documents/temp_folder.h"
#include "graphics/PImage.h"
#include "graphics/PShape.h"
#include "graphics/svg_loading.h"
#include "support/address_space_limit.h"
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
    // The fixture's text element is not among the three, because no font resolves for it; the
    // warning checked at the end accounts for it.
    ASSERT_EQ(root->getChildCount(), 3u);

    PShape* box = root->getChild("box");
    ASSERT_NE(box, nullptr);
    // Index -1 asks for the shape's own fill, while an index of 0 or more, as in red_near, asks
    // for the colour at that vertex.
    EXPECT_EQ(box->getFill(-1), color_pack(0, 255, 0, 255));
    EXPECT_FALSE(box->stroke_enabled);

    PShape* line = root->getChild("line");
    ASSERT_NE(line, nullptr);
    // The curve is flattened into its start point and 12 further points.
    EXPECT_EQ(line->getVertexCount(), 13);  // one cubic segment
    EXPECT_FALSE(line->fill_enabled);
    EXPECT_TRUE(line->stroke_enabled);
    EXPECT_FLOAT_EQ(line->stroke_weight, 3);

    // A gradient colours every vertex by its position and keeps the shape's fill colour.
    PShape* faded = root->getChild("faded");
    ASSERT_NE(faded, nullptr);
    EXPECT_TRUE(faded->fill_enabled);
    EXPECT_EQ(faded->getFill(-1), color_pack(255, 255, 255, 255));
    // The gradient runs from red at x 0 to a colour without red at x 100, so vertices within 1 of
    // either edge show nearly pure end colours.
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
    // The document is 100 x 50, so scale 2 doubles both sides. A scale of 0 is treated as 1 below.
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
    // Half of the 50 spare rows lie above the drawing, so row 30 is row 5 of the document, inside
    // the green box.
    EXPECT_EQ(fitted->pixels[30 * 100 + 5], color_pack(0, 255, 0, 255));

    // The capture starts after the loads above, since loading the fixture logs its own warning
    // about skipped text and the list below must match exactly.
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
    // The path is absolute, so the resolved path equals the given one. Each loader reports under
    // its own name, in call order.
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"load_svg_shape() file not found: '/no/such.svg' (resolved: '/no/such.svg')",
                                        "loadSVGImage() file not found: '/no/such.svg' (resolved: '/no/such.svg')"}));
}

// A file name is outside text: the loaders' reports show its control bytes and the bytes that are
// no UTF-8 as \xNN, so a name cannot drive the terminal the log is read on.
TEST(SvgLoading, ReportsShowTheControlBytesOfFileNames) {
    TempFolder temp;
    // Three kinds of bytes are covered: 1B is a control byte, C2 9B is well-formed UTF-8 for the
    // control character U+009B, and FF occurs in no UTF-8 text. The printable "[2J" between them
    // must pass unchanged.
    const std::string missing = "/no/such\x1b[2J\xc2\x9b\xff.svg";
    const std::string broken = (temp.path / "broken\x1b[2J\xc2\x9b\xff.svg").string();
    std::ofstream(broken) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><g></svg>)";
    LogCapture log;
    EXPECT_EQ(load_svg_shape(missing), nullptr);
    EXPECT_EQ(loadSVGImage(missing, 1), nullptr);
    // A parse failure can still yield a shape, so the result is deleted instead of being compared
    // with null.
    delete load_svg_shape(broken);
    std::vector<std::string> lines = log.errors();
    const std::vector<std::string> warnings = log.warnings();
    lines.insert(lines.end(), warnings.begin(), warnings.end());
    // Two errors for the missing file come first, then the parse warning for the broken one.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "load_svg_shape() file not found: '/no/such\\x1B[2J\\xC2\\x9B\\xFF.svg' (resolved: "
                        "'/no/such\\x1B[2J\\xC2\\x9B\\xFF.svg')");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        EXPECT_NE(line.find("\\x1B[2J\\xC2\\x9B\\xFF.svg"), std::string::npos) << line;
    }
}

// A path of more points than a drawing may have is refused by both loaders, with its count; a
// broken document's parse failure names the file. Under a memory limit it is the same.
TEST(SvgLoading, OversizedAndBrokenFilesAreNamed) {
    TempFolder temp;
    std::string points = "M 0 0";
    // Each curve adds three points to the one from "M 0 0". With a limit of 524288 that makes
    // 174763 curves and 524290 points, two over the limit.
    for (uint64_t i = 0; i < max_svg_points / 3 + 1; ++i) points += " C 1 1 2 2 3 3";
    const std::string many = (temp.path / "many.svg").string(), broken = (temp.path / "broken.svg").string();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before a loader opens it.
    std::ofstream(many) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><path d=")" << points
                        << R"(" fill="red"/></svg>)";
    // The rect is complete before the unclosed <g>, and the loader still returns a shape for this
    // document.
    std::ofstream(broken) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="4")"
                             R"( height="4" fill="red"/><g></svg>)";
    // This is the same sum as above, 174762 * 3 + 4 = 524290: three points for the extra curve and
    // one for the move.
    const std::string count = std::to_string(max_svg_points / 3 * 3 + 4);
    {
        // This capture ends with its block, so the two refusals stay out of the warnings checked
        // for the broken file.
        LogCapture log;
        EXPECT_EQ(load_svg_shape(many), nullptr);
        EXPECT_EQ(loadSVGImage(many, 1), nullptr);
        EXPECT_EQ(log.errors(), (std::vector<std::string>{
                                    "'load_svg_shape' :: '" + many + "' has " + count +
                                        " path points, more than the 524288 a drawing may have. not loading it.",
                                    "'loadSVGImage' :: '" + many + "' has " + count +
                                        " path points, more than the 524288 a drawing may have. not loading it."}));
    }
    LogCapture log;
    std::unique_ptr<PShape> shape(load_svg_shape(broken));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"XML::parse failed: Start-end tags mismatch. file: '" + broken + "'"}));
    // The limit is 512 MiB. The refusal must still be a null result with exactly one error, not a
    // failed allocation.
    const LimitedRun run = run_with_address_space_limit(size_t{512} << 20, [&] {
        LogCapture limited;
        return load_svg_shape(many) == nullptr && limited.errors().size() == 1;
    });
    // Where the limited run could not be carried out there is no result to judge, so the check is
    // skipped.
    if (run != LimitedRun::not_run) {
        EXPECT_EQ(run, LimitedRun::passed);
    }
}

TEST(SvgLoading, Colours) {
    struct Case {
        std::string text;
        std::array<float, 4> expected;
    };
    const std::array<float, 4> fallback{0.25f, 0.25f, 0.25f, 1};
    // Results are compared exactly. The short form doubles its digits, the alpha digits of
    // "#00ff00ee" are ignored, and "green" gives 0.5 rather than 128 / 255. An unknown name such
    // as "teal" yields the fallback, but bad hex digits count as zero, so "#zz0000" is black.
    const Case cases[] = {
        {"", fallback},         {"none", fallback},          {"#ff0000", {1, 0, 0, 1}},
        {"#f00", {1, 0, 0, 1}}, {"#00ff00ee", {0, 1, 0, 1}}, {"green", {0, 0.5f, 0, 1}},
        {"teal", fallback},     {"#zz0000", {0, 0, 0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_svg_color(c.text, fallback), c.expected) << c.text;
}

namespace {

// The arguments of one call to the outline hook.
struct OutlineCall {
    std::string font;
    float size;
    std::string text;
};
// Filled by square_outline in call order. It lives as long as the program, so a test must clear it
// before loading.
std::vector<OutlineCall> outline_calls;

// One unit square per text, so the placement of every text can be read from its first vertex.
SvgTextContours square_outline(const std::string& font, float size, const std::string& text) {
    outline_calls.push_back({font, size, text});
    return {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
}

}  // namespace

TEST(SvgLoading, TextIsOutlinedWithTheFontsOwnGlyphs) {
    const std::string text_fixture = std::string(OSTREL_TEST_DATA_DIR) + "/graphics/fixtures/text.svg";
    set_svg_default_font(std::string(OSTREL_FONTS_DIR) + "/JetBrainsMono-Thin.ttf");
    std::unique_ptr<PShape> root(load_svg_shape(text_fixture));
    // Done ahead of the assertions, because a failing ASSERT leaves the test at once and the font
    // would carry over to later tests.
    set_svg_default_font("");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildCount(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_GT(root->getChild(static_cast<int>(i))->getVertexCount(), 3) << i;
}

TEST(SvgLoading, TextElementsBecomeOutlinedChildren) {
    const std::string text_fixture = std::string(OSTREL_TEST_DATA_DIR) + "/graphics/fixtures/text.svg";
    outline_calls.clear();
    // With the hook in place the outlines come from square_outline, so the font file is never read
    // for glyphs. Its path still has to resolve, since that is what the hook is handed.
    set_svg_text_outline_hook(square_outline);
    set_svg_default_font(text_fixture);  // any regular file stands for the font here
    std::unique_ptr<PShape> root(load_svg_shape(text_fixture));
    set_svg_text_outline_hook(nullptr);
    set_svg_default_font("");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildCount(), 4u);
    // The size is the one given to the hook. x and y are where the square's (0, 0) corner lands,
    // which is the text's position after the transforms that apply.
    struct Expected {
        std::string text;
        float size, x, y;
        uint32_t fill;
    };
    const Expected expected[] = {
        {"a", 16, 11, 22, color_pack(0, 0, 0, 255)},  // parent translate applies, rotate is ignored
        {"b", 12, 0, 0, color_pack(255, 0, 0, 255)},  // inside defs all the same
        {"c", 20, 7, 6, color_pack(0, 0, 0, 255)},
        {"d", 20, 5, 9, color_pack(0, 0, 255, 255)},
    };
    // The hook is called once per text in child order, so one index serves both lists below.
    ASSERT_EQ(outline_calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        PShape* s = root->getChild(static_cast<int>(i));
        EXPECT_EQ(outline_calls[i].text, expected[i].text);
        EXPECT_EQ(outline_calls[i].font, text_fixture);
        EXPECT_FLOAT_EQ(outline_calls[i].size, expected[i].size) << expected[i].text;
        EXPECT_FLOAT_EQ(s->getVertexX(0), expected[i].x) << expected[i].text;
        EXPECT_FLOAT_EQ(s->getVertexY(0), expected[i].y) << expected[i].text;
        EXPECT_EQ(s->getFill(-1), expected[i].fill) << expected[i].text;
        EXPECT_FALSE(s->stroke_enabled);
        EXPECT_TRUE(s->closed);
    }
}

// A shape whose numbers the rasteriser's integers cannot hold is left out; the green box beside it
// is drawn as always, and the rest of the image stays empty. Run under the sanitizers, any of these
// reaching the rasteriser is reported as undefined behaviour.
TEST(SvgLoading, ShapesBeyondTheRastersReachAreLeftOut) {
    const std::string box = R"svg(<rect x="0" y="0" width="10" height="10" fill="#00ff00"/>)svg";
    // The numbers fail in different ways. 11111111111111111111110 is past even 64-bit integers,
    // and the scale turns a small rect into a huge one. The gradient's ends each fit a float, but
    // their distance of 6e38 does not. The "svg" delimiter is needed because scale(1e25)" and
    // url(#g)" contain the characters that would end a plain raw string.
    const struct Case {
        const char* what;
        std::string shape;
    } cases[] = {
        {"huge coordinate", R"svg(<rect x="11111111111111111111110" y="0" width="40" height="20" fill="#ff0000"/>)svg"},
        {"huge stroke width", R"svg(<path d="M 20 20 L 30 30" fill="none" stroke="#ff0000" stroke-width="1e30"/>)svg"},
        {"huge scale",
         R"svg(<g transform="scale(1e25)"><rect x="-1" y="-1" width="2" height="2" fill="#ff0000"/></g>)svg"},
        {"huge gradient",
         R"svg(<defs><linearGradient id="g" gradientUnits="userSpaceOnUse" x1="-3e38" y1="0" x2="3e38" y2="0">)svg"
         R"svg(<stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient></defs>)svg"
         R"svg(<rect x="20" y="20" width="20" height="20" fill="url(#g)"/>)svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.file("hostile.svg");
        write_file(path, R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="50">)svg" + box + c.shape +
                             "</svg>");
        std::unique_ptr<PImage> image(loadSVGImage(path, 1));
        ASSERT_NE(image, nullptr);
        // The tested shape follows the box in the document, so the hugely scaled rect would cover
        // this pixel in red if it were drawn.
        EXPECT_EQ(image->pixels[5 * 50 + 5], color_pack(0, 255, 0, 255));
        // Where a drawable stand-in would have painted: still empty.
        EXPECT_EQ(image->pixels[25 * 50 + 25] >> 24, 0u);
        std::unique_ptr<PShape> root(load_svg_shape(path));
        ASSERT_NE(root, nullptr);
        // Painting from the loaded shape is a second route to the rasteriser and must leave the
        // shape out too. At 50 x 50 the document fits without an offset, so the same pixel is
        // read.
        std::unique_ptr<PImage> fitted(root->rasterize(50, 50));
        ASSERT_NE(fitted, nullptr);
        EXPECT_EQ(fitted->pixels[5 * 50 + 5], color_pack(0, 255, 0, 255));
    }
}

namespace {

// The red channel of the fill at the shape's vertex nearest to (x, y).
int red_near(const PShape& s, float x, float y) {
    int best = 0;
    float best_distance = 1e30f;
    for (int i = 0; i < s.getVertexCount(); ++i) {
        const float dx = s.getVertexX(i) - x;
        const float dy = s.getVertexY(i) - y;
        // Squared distances rank vertices just as true ones do. The strict comparison keeps the
        // lowest index when two are equally near, such as a closing vertex that repeats the first.
        if (dx * dx + dy * dy < best_distance) {
            best_distance = dx * dx + dy * dy;
            best = i;
        }
    }
    return static_cast<int>(s.getFill(best) & 0xff);
}

}  // namespace

TEST(SvgLoading, GradientsInBoxUnitsSpanTheShapesBox) {
    // A 100 x 40 rect at (20, 10), red at gradient position 0 and black at 1.
    struct Case {
        // Just the opening tag; the test adds the stops and the matching end tag.
        const char* gradient;
        // Expected red at x 20, 70 and 120 on the rect's top edge, which is y 10.
        int red_left, red_middle, red_right;
    };
    // Without gradientUnits the numbers are fractions of the box, so 0 to 1 means x 20 to 120.
    // Before the start and past the end the nearest stop's colour continues: from 0.5 to 1 the
    // left half stays red, and in user units 0 to 1 the whole rect lies past the end and is black.
    // For the circle, 20 / 38.08 = 0.525, which leaves 255 * 0.475 = 121.
    const Case cases[] = {
        {R"(<linearGradient id="g" x1="0" y1="0" x2="1" y2="0">)", 255, 128, 0},
        {R"(<linearGradient id="g" x1="0%" x2="100%">)", 255, 128, 0},
        {R"(<linearGradient id="g" gradientUnits="objectBoundingBox" x1='0.5' x2=' 1 '>)", 255, 255, 0},
        {R"(<linearGradient id="g" x1="1" x2="0">)", 0, 128, 255},
        {R"(<linearGradient id="g" x1="0" x2="10e-1" y2="0">)", 255, 128, 0},
        {R"(<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="20" x2="120">)", 255, 128, 0},
        {R"(<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" x2="1">)", 0, 0, 0},
        // The radius of a box-unit circle is a fraction of the box's diagonal over the root of 2
        // (38.08 here); the middle of the top edge is 20 from the centre.
        {R"(<radialGradient id="g" cx="0.5" cy="0.5" r="0.5">)", 0, 121, 0},
    };
    TempFolder folder;
    const std::string path = folder.file("gradient.svg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gradient);
        const bool radial = std::string(c.gradient).find("radial") != std::string::npos;
        // Each case overwrites the same file, and the temporary stream closes it before it is
        // loaded.
        std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="140" height="60"><defs>)" << c.gradient
                            << R"(<stop offset="0" stop-color="#ff0000"/>)"
                            << R"(<stop offset="1" stop-color="#000000"/>)"
                            << (radial ? "</radialGradient>" : "</linearGradient>")
                            << R"svg(</defs><rect x="20" y="10" width="100" height="40" fill="url(#g)"/></svg>)svg";
        std::unique_ptr<PShape> root(load_svg_shape(path));
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getChildCount(), 1u);
        const PShape& rect = *root->getChild(0);
        EXPECT_NEAR(red_near(rect, 20, 10), c.red_left, 2);
        // Corner vertices alone would give 255 or 0 here, so the outline needs a vertex near the
        // middle of the edge. Red falls by 2.55 per unit in a full-width gradient, so a tolerance
        // of 2 allows it to be less than one unit off.
        EXPECT_NEAR(red_near(rect, 70, 10), c.red_middle, 2);
        EXPECT_NEAR(red_near(rect, 120, 10), c.red_right, 2);
        // The pixels below are taken from row 30, which runs through the circle's centre. The
        // middle there would be full red, not the 121 expected on the top edge.
        if (radial) continue;
        // Rasterised, the same gradient runs across the rect's pixels.
        std::unique_ptr<PImage> image(loadSVGImage(path, 1));
        ASSERT_NE(image, nullptr);
        EXPECT_NEAR(static_cast<int>(image->pixels[30 * 140 + 20] & 0xff), c.red_left, 8);
        EXPECT_NEAR(static_cast<int>(image->pixels[30 * 140 + 70] & 0xff), c.red_middle, 8);
        // Column 119 is the last one inside the rect, which ends at x 120. Pixels lie slightly
        // inside the edges, so their colours are a few steps off the end values and the tolerance
        // is wider than for vertices.
        EXPECT_NEAR(static_cast<int>(image->pixels[30 * 140 + 119] & 0xff), c.red_right, 8);
    }
}
