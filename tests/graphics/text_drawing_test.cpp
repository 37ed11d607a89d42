// Text through a drawing context: what a font and the debug font submit to the shape renderer,
// the context's text settings, the box layout and images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/FontFace.h"
#include "graphics/PFont.h"
#include "graphics/debug_font.h"
#include "graphics/tessellation.h"
#include "recording_renderer.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

// The folder comes from a macro that the build must define as a string literal.
const std::string font_path = std::string(OSTREL_FONTS_DIR) + "/JetBrainsMono-Thin.ttf";

// A font drawn into a recording context at density 1, with a recognisable atlas texture.
struct FontDrawing : ::testing::Test {
    // Clears the matrix first, so that the translations found in the recorded shapes come from the
    // text call and from what a test adds itself.
    FontDrawing() : font(font_path, 24) {
        c.resetMatrix();
        c.textFont(&font);
        font.atlas_image(1)->texture_id = 42;
    }
    // Asks for the resolved density rather than 1, so it still finds the right atlas after a test
    // overrides the font's density.
    GlyphAtlas& atlas() { return *font.glyph_atlas(font.resolve_density(1)); }
    // Distance between two baselines in atlas pixels, which equals the leading while the resolved
    // density is 1.
    float line_distance() { return font.leading * static_cast<float>(font.resolve_density(1)); }
    std::vector<UShape>& shapes() { return c.renderer.shapes; }

    // Declared before the context, which keeps a pointer to it: members are destroyed in reverse
    // order, so the font outlives its user.
    PFont font;
    RecordingContext c;
};

}  // namespace

TEST_F(FontDrawing, OneLineIsOneTexturedTransparentTriangleShapeInTheFillColour) {
    // Red fill and blue stroke share no channel, so the vertex colours tell which of the two was
    // used.
    c.fill_f(1, 0, 0, 1);
    c.stroke_f(0, 0, 1, 1);
    c.text("Hi", 10, 50, 0);
    ASSERT_EQ(shapes().size(), 1u);  // no stroke shape: strokes are off while glyphs are drawn
    const UShape& s = shapes()[0];
    EXPECT_EQ(s.mode, TRIANGLES);
    EXPECT_TRUE(s.filled);
    EXPECT_TRUE(s.transparent);
    EXPECT_EQ(s.texture_id, 42);
    EXPECT_FLOAT_EQ(s.model_matrix[12], 10.0f);
    // Glyph corners are measured from the top of the line, so the shape is moved up by the ascent
    // to put the baseline at y 50.
    EXPECT_FLOAT_EQ(s.model_matrix[13], 50.0f - static_cast<float>(atlas().ascent));  // baseline at y

    // The expected geometry is taken straight from the face. The comparison can be exact because
    // placement sits in the model matrix and the corners go into the vertices unchanged.
    std::vector<GlyphQuad> quads;
    font.face->line_quads(atlas(), "Hi", quads);
    ASSERT_EQ(quads.size(), 2u);
    ASSERT_EQ(s.vertices.size(), 12u);
    // Two triangles share the diagonal from corner 0 to corner 2, so a glyph takes six vertices
    // and "Hi" takes twelve.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (size_t q = 0; q < 2; ++q) {
        for (size_t k = 0; k < 6; ++k) {
            const Vertex& v = s.vertices[q * 6 + k];
            const GlyphCorner& corner = quads[q].corners[order[k]];
            EXPECT_EQ(v.position[0], corner.x);
            EXPECT_EQ(v.position[1], corner.y);
            EXPECT_EQ(v.tex_coord[0], corner.u);
            EXPECT_EQ(v.tex_coord[1], corner.v);
            EXPECT_EQ(v.color[0], 1.0f);
            EXPECT_EQ(v.color[2], 0.0f);
        }
    }
    // The second glyph lies one advance to the right of the first.
    EXPECT_GT(quads[1].corners[0].x, quads[0].corners[0].x);

    // The context's state is as it was.
    EXPECT_TRUE(c.stroke_enabled);
    // Drawing swaps in the atlas texture, turns strokes off and pushes the matrix. Each of these
    // has to be undone, or the next shape would inherit the text's settings.
    EXPECT_EQ(c.stroke_color, (color4{0, 0, 1, 1}));
    EXPECT_EQ(c.texture_image, nullptr);
    EXPECT_FALSE(c.texture_image_pushed);
    EXPECT_FALSE(c.stroke_pushed);
    EXPECT_FALSE(c.force_transparent);
    EXPECT_TRUE(c.matrix_stack.empty());
    EXPECT_EQ(c.model_matrix, MAT4_IDENTITY);
}

// An empty line submits no shape but still takes up its distance, so "ab\n\ncd" gives two shapes
// at 0 and 2. A newline at the end adds nothing.
TEST_F(FontDrawing, LinesFollowTheNewlinesLeadingApart) {
    struct Case {
        const char* text;
        std::vector<float> line_offsets;  // in line distances, one per submitted shape
    };
    const Case cases[] = {
        {"", {}}, {"ab\ncd", {0, 1}}, {"ab\n", {0}}, {"\n\nab", {2}}, {"ab\n\ncd", {0, 2}},
    };
    for (const Case& k : cases) {
        // The recorded shapes pile up in the fixture's context, so each case starts by dropping
        // those of the last.
        shapes().clear();
        c.text(k.text, 0, 0, 0);
        ASSERT_EQ(shapes().size(), k.line_offsets.size()) << k.text;
        for (size_t i = 0; i < shapes().size(); ++i) {
            EXPECT_FLOAT_EQ(shapes()[i].model_matrix[13],
                            -static_cast<float>(atlas().ascent) + k.line_offsets[i] * line_distance())
                << k.text;
        }
        EXPECT_TRUE(c.matrix_stack.empty());
    }
    // The lines lie leading x text_size / size apart in user units.
    font.text_size = 48;
    // The font was opened at 24 and is now drawn at 48, a factor of 2, so the baselines lie twice
    // the leading apart.
    shapes().clear();
    c.text("a\nb", 0, 0, 0);
    ASSERT_EQ(shapes().size(), 2u);
    EXPECT_FLOAT_EQ(shapes()[1].model_matrix[13] - shapes()[0].model_matrix[13], 2 * font.leading);
}

// Horizontal alignment shifts a line by its own width, so "wide" and "w" start at different x.
// Vertical alignment moves the block as a whole. With ascent 20, descent 5 and line distance 30,
// BOTTOM would start two lines at -20 - (60 - 5) = -75, and CENTER at minus half of 60.
TEST_F(FontDrawing, AlignmentMovesEveryLine) {
    const float a = static_cast<float>(atlas().ascent);
    const float d = static_cast<float>(atlas().descent);
    const float ld = line_distance();
    const float wide = font.face->shaped_width(atlas(), "wide");
    const float w = font.face->shaped_width(atlas(), "w");
    struct Case {
        int horizontal, vertical;
        float first_x, second_x;  // translation of the two lines "wide" and "w"
        float top;                // translation of the first line
    };
    const Case cases[] = {
        {LEFT, BASELINE, 0, 0, -a}, {RIGHT, BASELINE, -wide, -w, -a},        {CENTER, BASELINE, -wide / 2, -w / 2, -a},
        {12345, 999, 0, 0, -a},  // unknown codes act like the defaults
        {LEFT, TOP, 0, 0, 0},       {LEFT, BOTTOM, 0, 0, -a - (2 * ld - d)}, {LEFT, CENTER, 0, 0, -ld},
    };
    for (const Case& k : cases) {
        shapes().clear();
        // The alignment stays with the font until it is set again, so each case sets both parts.
        c.textAlign(k.horizontal, k.vertical);
        c.text("wide\nw", 100, 100, 0);
        ASSERT_EQ(shapes().size(), 2u);
        EXPECT_FLOAT_EQ(shapes()[0].model_matrix[12], 100 + k.first_x) << k.horizontal << " " << k.vertical;
        EXPECT_FLOAT_EQ(shapes()[1].model_matrix[12], 100 + k.second_x) << k.horizontal << " " << k.vertical;
        EXPECT_FLOAT_EQ(shapes()[0].model_matrix[13], 100 + k.top) << k.horizontal << " " << k.vertical;
    }
    // Three lines centred vertically start 1.5 line distances above y.
    shapes().clear();
    // Half of three line distances; the two-line case above gives one whole distance by the same
    // rule.
    c.textAlign(LEFT, CENTER);
    c.text("a\nb\nc", 0, 0, 0);
    ASSERT_EQ(shapes().size(), 3u);
    EXPECT_FLOAT_EQ(shapes()[0].model_matrix[13], -1.5f * ld);
}

TEST_F(FontDrawing, QuadsAreBuiltOnceForTheSameTextSizeAndDensity) {
    c.text("same", 0, 0, 0);
    ASSERT_EQ(shapes().size(), 1u);
    // Emptying the kept quads shows whether the next draw rebuilds them.
    font.line_quads[0].clear();
    c.text("same", 0, 0, 0);
    // The count stays at 1 because the emptied quads were reused and a line without quads submits
    // no shape. A rebuild would have given 2.
    EXPECT_EQ(shapes().size(), 1u);
    // A new text size makes the kept quads stale, so the same string is laid out again and a shape
    // appears.
    c.textSize(30);
    c.text("same", 0, 0, 0);
    EXPECT_EQ(shapes().size(), 2u);
    EXPECT_EQ(font.cached_text_size, 30.0f);
}

// At density 2 the atlas holds glyphs at twice the size, so the model matrix scales by 1 / 2 and
// the ascent, measured in atlas pixels, is halved as well.
TEST_F(FontDrawing, DensityOverrideUsesItsAtlasAndKeepsTheSizeOnScreen) {
    font.set_pixel_density(2);
    font.atlas_image(1)->texture_id = 43;  // resolves to the density-2 atlas
    c.text("x", 0, 0, 0);
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(shapes()[0].texture_id, 43);
    EXPECT_FLOAT_EQ(shapes()[0].model_matrix[0], 0.5f);
    EXPECT_FLOAT_EQ(shapes()[0].model_matrix[13], -static_cast<float>(font.glyph_atlas(2)->ascent) / 2);
}

TEST_F(FontDrawing, PixelSnapRoundsThePlainTranslationOnly) {
    font.pixel_snap = true;
    c.textAlign(CENTER, BASELINE);
    const float w = font.face->shaped_width(atlas(), "odd");
    // The values tell rounding the sum from rounding the parts. In x, 0.3 + 10.2 = 10.5 rounds to
    // 11, where the parts would give 0 + 10. In y, 0.6 + 20.7 = 21.3 rounds to 21, where the parts
    // would give 1 + 21. The shift from centring is rounded on its own.
    c.translate(0.3f, 0.6f);
    c.text("odd", 10.2f, 20.7f, 0);
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_FLOAT_EQ(shapes()[0].model_matrix[12], 11.0f + std::round(-w / 2));
    EXPECT_FLOAT_EQ(shapes()[0].model_matrix[13], 21.0f - static_cast<float>(atlas().ascent));

    // z other than 0, a scale or a rotation switch snapping off.
    const auto unsnapped_x = 0.3f + 10.2f - w / 2;
    shapes().clear();
    // The depth of 1 is the one change from the snapped call, and it is enough to leave the
    // translation unrounded.
    c.text("odd", 10.2f, 20.7f, 1);
    EXPECT_FLOAT_EQ(shapes()[0].model_matrix[12], unsnapped_x);
    shapes().clear();
    // Scaling z alone leaves the expected x as it was while the matrix is no longer a plain
    // translation, so the same value proves that snapping is off.
    c.scale(1.0f, 1.0f, 2.0f);
    c.text("odd", 10.2f, 20.7f, 0);
    EXPECT_FLOAT_EQ(shapes()[0].model_matrix[12], unsnapped_x);
}

TEST_F(FontDrawing, UnbalancedSavesAreReported) {
    LogCapture log;
    PImage other(2, 2);
    // Sets the flags as though an earlier save had never been restored, which is the state the
    // text call has to notice when it makes its own saves.
    c.texture_image_pushed = true;
    c.saved_texture_image = &other;
    c.stroke_pushed = true;
    c.text("a", 0, 0, 0);
    // Both problems are reported, texture first, and drawing still goes on.
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"unbalanced texture id *push*/pop", "unbalanced stroke stack *push*/pop"}));
    EXPECT_EQ(shapes().size(), 1u);
    EXPECT_EQ(c.texture_image, &other);  // the earlier save is what is restored
}

// The context keeps no text settings of its own: the setters write to the current font and the
// metrics are read back from it at density 1. The steps build on one another, and the font is
// removed last because nothing is forwarded after that.
TEST_F(FontDrawing, ContextSettingsGoToTheCurrentFont) {
    c.textSize(36);
    c.textLeading(50);
    c.textAlign(RIGHT, TOP);
    EXPECT_EQ(font.text_size, 36.0f);
    EXPECT_EQ(font.leading, 50.0f);
    EXPECT_EQ(font.align_x, RIGHT);
    EXPECT_EQ(font.align_y, TOP);
    EXPECT_EQ(c.textWidth("abc"), font.text_width("abc", 1));
    EXPECT_EQ(c.textAscent(), font.ascent(1));
    EXPECT_EQ(c.textDescent(), font.descent(1));
    EXPECT_EQ(c.textCapHeight(), font.cap_height(1));
    // A null C string measures as 0 wide. The cast makes the argument a character pointer, so the
    // call tests that case and not an empty string.
    EXPECT_EQ(c.textWidth(static_cast<const char*>(nullptr)), 0.0f);

    // With fill off a font draws nothing; any printable value goes through the template.
    c.noFill();
    c.text("hidden", 0, 0, 0);
    EXPECT_TRUE(shapes().empty());
    c.fill_f(1, 1, 1, 1);
    // The number is turned into text before it reaches the font, as the cached text below shows.
    c.text(42, 0, 0);
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(font.cached_text, "42");

    // Without a font the settings are ignored and the metrics are 0.
    c.textFont(nullptr);
    c.textSize(99);
    // Still the 36 set at the start, so the 99 reached no font.
    EXPECT_EQ(font.text_size, 36.0f);
    EXPECT_EQ(c.textWidth("abc"), 0.0f);
    EXPECT_EQ(c.textAscent(), 0.0f);
}

// A font whose file cannot be opened can still be constructed and set as current. Drawing with it
// must leave neither shapes nor an unpopped matrix behind.
TEST(FontDrawingFailure, FontWithoutFaceOrContextDrawsNothing) {
    LogCapture log;
    PFont broken("no/such/font.ttf", 24);
    RecordingContext c;
    c.textFont(&broken);
    c.text("abc", 0, 0, 0);
    // Goes past the context to the font itself, with no context to draw into.
    broken.draw(nullptr, "abc", 0, 0, 0);
    EXPECT_TRUE(c.renderer.shapes.empty());
    EXPECT_TRUE(c.matrix_stack.empty());
}

namespace {

// Records the lines the box layout draws, with fixed metrics: 6 units a character.
struct BoxContext : RecordingContext {
    // The font only has to be current: the metrics above stand in for its own.
    BoxContext() : font(font_path, 24) { current_font = &font; }
    using PGraphics::text;
    // The layout ends in this overload once for each finished line, which makes it the place to
    // record. The using-declaration above keeps the sized overloads visible, since declaring text
    // here would otherwise hide them.
    void text(const std::string& s, float x, float y, float z) override { drawn.push_back({s, x, y, z}); }
    // A fixed width makes the wrap points easy to work out: "one two" has 7 characters and is 42
    // wide.
    float textWidth(const std::string& s) override { return 6.0f * static_cast<float>(s.size()); }
    float textAscent() override { return ascent; }
    float textDescent() override { return descent; }
    // Catches the fallback taken when no font is current, apart from the lines of the layout.
    void debug_text(const std::string& s, float, float) override { debug.push_back(s); }

    struct Line {
        std::string text;
        float x, y, z;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> drawn;
    std::vector<std::string> debug;
    // Each case can change these before it draws, as the two overrides above return them.
    float ascent = 8;
    float descent = 2;
    PFont font;
};

}  // namespace

// In a box 50 wide "one two" fits with 42, while adding "three" would make 78, so it moves to a
// second line. The first baseline is the box's y plus the ascent, 10 + 8 = 18, and with ascent 8
// and descent 2 the next follows 12 lower at 30.
TEST(TextBox, WrapsAtWordsAndStopsBelowTheBox) {
    using Lines = std::vector<BoxContext::Line>;
    // Tabs, newlines and runs of spaces all become single spaces, so a newline does not force a
    // break. Height is judged in two ways: a text that wraps draws its first line even in a box 5
    // high, but one that fits on a single line is skipped if the box is lower than the ascent.
    struct Case {
        const char* text;
        float width, height;
        float ascent, descent;
        Lines expected;
    };
    const Case cases[] = {
        {"one two three", 50, 100, 8, 2, {{"one two", 5, 18, 3}, {"three", 5, 30, 3}}},
        {"  one\ttwo\n\nthree  ", 200, 100, 8, 2, {{"one two three", 5, 18, 3}}},
        // Narrower than every word: one word a line, starting on the first line.
        {"ab cd ef", 1, 100, 8, 2, {{"ab", 5, 18, 3}, {"cd", 5, 30, 3}, {"ef", 5, 42, 3}}},
        // Lower than a line: the first line is drawn, then the layout stops.
        {"ab cd ef", 1, 5, 8, 2, {{"ab", 5, 18, 3}}},
        // A text that fits on one line needs the height of its ascent.
        {"ab", 100, 8, 8, 2, {{"ab", 5, 18, 3}}},
        {"ab", 100, 7, 8, 2, {}},
        // Without ascent and descent a line is 28.8 high.
        {"ab cd", 1, 100, 0, 0, {{"ab", 5, 10, 3}, {"cd", 5, 38.8f, 3}}},
        {"", 100, 100, 8, 2, {}},
    };
    for (const Case& k : cases) {
        // A new context for each case, since the drawn lines accumulate and the metrics differ.
        BoxContext c;
        c.ascent = k.ascent;
        c.descent = k.descent;
        c.text(k.text, 5, 10, k.width, k.height, 3);
        ASSERT_EQ(c.drawn.size(), k.expected.size()) << k.text << " " << k.width << "x" << k.height;
        for (size_t i = 0; i < c.drawn.size(); ++i) {
            EXPECT_EQ(c.drawn[i].text, k.expected[i].text) << k.text;
            // Compared with a tolerance because 38.8 has no exact float value; x and z are passed
            // through unchanged and can be compared exactly.
            EXPECT_FLOAT_EQ(c.drawn[i].y, k.expected[i].y) << k.text;
            EXPECT_EQ(c.drawn[i].x, 5.0f);
            EXPECT_EQ(c.drawn[i].z, 3.0f);
        }
    }
}

TEST(TextBox, NullTextFillOffAndNoFont) {
    BoxContext c;
    c.text(nullptr, 0, 0, 100, 100);
    c.noFill();
    c.text("a b", 0, 0, 100, 100);
    EXPECT_TRUE(c.drawn.empty());
    // Fill is still off at this point, yet the text arrives: the fallback does not ask for it. Nor
    // does it wrap, so the string reaches the debug font whole, newline included, despite the 1 x
    // 1 box.
    c.current_font = nullptr;
    c.text("a long text\nkept whole", 0, 0, 1, 1);
    EXPECT_EQ(c.debug, std::vector<std::string>{"a long text\nkept whole"});
}

namespace {

// Hands out a fixed texture id in place of a real upload and notes which image was asked for and
// how often.
struct TextureContext : RecordingContext {
    int texture_update_and_bind(PImage* img) override {
        bound.push_back(img);
        return 7;
    }
    std::vector<PImage*> bound;
};

// Texture rectangle of a glyph as left, top, right, bottom. Cells are 10 x 14 pixels in a 160 x
// 112 atlas, and the rectangle starts one pixel in and spans 8 x 12. "A" is glyph 65 - 32 = 33,
// hence column 1, row 2, with its corner at pixel (11, 29).
std::array<float, 4> atlas_rect(int column, int row) {
    const float l = static_cast<float>(column * 10 + 1), t = static_cast<float>(row * 14 + 1);
    return {l / 160, t / 112, (l + 8) / 160, (t + 12) / 112};
}

}  // namespace

// No font is set, so the text goes to the debug font. Its pen moves 8 to the right for a glyph and
// 12 down for a line, back at the starting x: A at (10,20), B at (18,20), C at (10,32). All three
// share one shape, with 3 x 6 = 18 vertices.
TEST(DebugText, OneShapeOfTwoTrianglesPerGlyph) {
    TextureContext c;
    c.fill_f(0, 1, 0, 1);
    c.noFill();  // the debug font does not ask the fill switch
    c.text("AB\nC", 10, 20, 5);
    ASSERT_EQ(c.renderer.shapes.size(), 1u);
    const UShape& s = c.renderer.shapes[0];
    EXPECT_EQ(s.mode, TRIANGLES);
    EXPECT_TRUE(s.filled);
    EXPECT_TRUE(s.transparent);
    EXPECT_FALSE(s.closed);
    EXPECT_EQ(s.texture_id, 7);
    // The atlas was asked for once, not once for each glyph.
    EXPECT_EQ(c.bound, std::vector<PImage*>{c.debug_font_atlas.get()});
    ASSERT_EQ(s.vertices.size(), 18u);
    struct Glyph {
        float x, y;
        std::array<float, 4> uv;
    };
    const Glyph glyphs[3] = {{10, 20, atlas_rect(1, 2)}, {18, 20, atlas_rect(2, 2)}, {10, 32, atlas_rect(3, 2)}};
    for (size_t g = 0; g < 3; ++g) {
        const auto& [x, y, uv] = glyphs[g];
        // The quad's corners run clockwise on a y-down screen from the top left, and the two
        // triangles share the diagonal to the bottom right.
        const float expected[6][4] = {{x, y, uv[0], uv[1]},          {x + 8, y, uv[2], uv[1]},
                                      {x + 8, y + 12, uv[2], uv[3]}, {x, y, uv[0], uv[1]},
                                      {x + 8, y + 12, uv[2], uv[3]}, {x, y + 12, uv[0], uv[3]}};
        for (size_t k = 0; k < 6; ++k) {
            const Vertex& v = s.vertices[g * 6 + k];
            EXPECT_EQ(v.position[0], expected[k][0]) << g << " " << k;
            EXPECT_EQ(v.position[1], expected[k][1]) << g << " " << k;
            // The 5 passed as z does not reach the vertices.
            EXPECT_EQ(v.position[2], 0.0f);
            EXPECT_EQ(v.position[3], 1.0f);
            EXPECT_FLOAT_EQ(v.tex_coord[0], expected[k][2]);
            EXPECT_FLOAT_EQ(v.tex_coord[1], expected[k][3]);
            EXPECT_EQ(v.color[1], 1.0f);
            EXPECT_EQ(v.color[0], 0.0f);
        }
    }
}

// An instanced renderer gets no vertices from the debug font. Each glyph carries its own
// transform, colour and texture rectangle instead, and the newline yields no shape of its own.
TEST(DebugText, InstancedRenderersGetOneShapePerGlyph) {
    TextureContext c;
    c.renderer.instanced = true;
    // Immediate mode is chosen because it brings flushes into play, which makes it visible how
    // many a text of several glyphs causes.
    c.shape_render_mode = SHAPE_RENDER_MODE_IMMEDIATE;
    c.fill_f(1, 0, 0, 1);
    c.resetMatrix();
    c.translate(100, 0);
    c.debug_text("Hi\n!", 1, 2);
    ASSERT_EQ(c.renderer.shapes.size(), 3u);
    EXPECT_EQ(c.bound.size(), 1u);  // the texture id is fetched once
    // One flush after the whole text, not one per glyph.
    ASSERT_EQ(c.renderer.flushes.size(), 1u);
    EXPECT_EQ(c.renderer.flushes[0].shapes_before, 3u);
    // Pen positions for the start at (1, 2): one advance of 8 gives x 9, and the newline returns
    // to x 1 and goes 12 down to y 14.
    const float pen[3][2] = {{1, 2}, {9, 2}, {1, 14}};
    const char glyphs[3] = {'H', 'i', '!'};
    for (size_t i = 0; i < 3; ++i) {
        const UShape& s = c.renderer.shapes[i];
        EXPECT_EQ(s.instance_kind, 3);
        EXPECT_EQ(s.mode, POLYGON);
        EXPECT_TRUE(s.filled);
        EXPECT_FALSE(s.transparent);
        EXPECT_TRUE(s.vertices.empty());
        EXPECT_EQ(s.texture_id, 7);
        EXPECT_EQ(s.instance_color, (color4{1, 0, 0, 1}));
        // Column by column: a scale of 8 x 12 that stretches a unit square to the glyph's size,
        // then the context's translation of 100 added to the pen position.
        const mat4 expected{8, 0, 0, 0, 0, 12, 0, 0, 0, 0, 1, 0, 100 + pen[i][0], pen[i][1], 0, 1};
        EXPECT_EQ(s.instance_transform, expected) << i;
        // The shape keeps the context's own matrix too. Its translation is already part of the
        // instance transform, so the two must not be multiplied together.
        EXPECT_EQ(s.model_matrix[12], 100.0f);
        // The atlas begins at the space, code 32, with 16 glyphs in a row: "H" is 72 - 32 = 40,
        // hence column 8, row 2.
        const int index = glyphs[i] - 32;
        EXPECT_EQ(s.instance_uv_rect, atlas_rect(index % 16, index / 16)) << i;
    }
}

// Typographic dashes, quotes and arrows fall back to a similar ASCII glyph, and anything else
// without a glyph, control codes included, becomes a question mark. A four-byte sequence gives one
// mark and not four, so decoding has to come before the lookup.
TEST(DebugText, CodePointsMapToTheFontsGlyphs) {
    struct Case {
        const char* text;
        std::string drawn;
    };
    const Case cases[] = {
        {"a~", "a~"},
        {"\u2014\u2013", "--"},
        {"\u00e9", "?"},
        {"\xA0", " "},  // a lone continuation byte stands for itself: U+00A0
        {"\u2192\u2190\u2026", "><."},
        {"\u201c\u201d\u2018\u2019", "\"\"''"},
        {"\xE2\x80"
         "A",
         "?A"},  // a cut sequence gives its partial code point, then the next byte is read again
        {"\xF0\x9F\x8E\xB5", "?"},
        {"\x7F\x01", "??"},
    };
    for (const Case& k : cases) {
        std::string drawn;
        // Both steps run as a pair: bytes to code points first, then one glyph for each code
        // point.
        for (const uint32_t cp : decode_utf8_lenient(k.text)) drawn += static_cast<char>(debug_font_glyph(cp));
        EXPECT_EQ(drawn, k.drawn) << k.text;
    }
}

TEST(DebugText, NothingWithoutARendererOrAtlas) {
    PGraphics bare;
    bare.debug_text("abc", 0, 0);  // no renderer: nothing to reach
    RecordingContext c;
    // Dropping the atlas while the renderer stays covers the second reason to draw nothing.
    c.debug_font_atlas.reset();
    c.debug_text("abc", 0, 0);
    EXPECT_TRUE(c.renderer.shapes.empty());
    // A context constructed with true is built without the debug atlas, so its pointer stays null.
    PGraphics without_extras(true);
    EXPECT_EQ(without_extras.debug_font_atlas, nullptr);
}

TEST(DebugFontAtlas, GlyphsSitInTheirCellsAsOpaqueWhite) {
    const std::unique_ptr<PImage> atlas = make_debug_font_atlas();
    // The sizes are asserted because the loops below index the pixels with 160 and 112 fixed, and
    // a smaller image would be read past its end.
    ASSERT_EQ(atlas->width, 160.0f);
    ASSERT_EQ(atlas->height, 112.0f);
    EXPECT_EQ(atlas->texture_filter_mode, 192);
    EXPECT_EQ(atlas->texture_wrap_mode, 209);
    EXPECT_TRUE(atlas->texture_filter_changed);
    EXPECT_TRUE(atlas->texture_wrap_changed);
    // Every set pixel is opaque white inside its glyph's 7 x 10 area; "A" lies at x 11..17, y 29..38.
    int a_pixels = 0;
    for (int y = 0; y < 112; ++y) {
        for (int x = 0; x < 160; ++x) {
            const uint32_t p = atlas->pixels[y * 160 + x];
            if (p == 0) continue;
            ASSERT_EQ(p, 0xFFFFFFFFu);
            // Splits the pixel into its place within the cell and the cell's number, counted 16 to
            // a row. The atlas has room for 16 x 8 = 128 cells, of which the first 95 hold glyphs;
            // the rest must stay empty.
            const int cx = x % 10, cy = y % 14;
            const int glyph = (y / 14) * 16 + x / 10;
            EXPECT_TRUE(cx >= 1 && cx <= 7 && cy >= 1 && cy <= 10 && glyph < 95) << x << "," << y;
            if (glyph == 'A' - 32) {
                EXPECT_TRUE(x >= 11 && x <= 17 && y >= 29 && y <= 38);
                ++a_pixels;
            }
        }
    }
    // The loop above would also pass on an empty image, so this makes sure that something was
    // drawn.
    EXPECT_GT(a_pixels, 10);
}

// A glyph takes ten consecutive 16-bit rows. Its seven pixels sit in the top bits, so the low
// nine, mask 0x1FF, must be clear. Glyph 0 is the space and the one that may be blank.
TEST(DebugFontAtlas, TableHoldsSevenPixelRowsOfDistinctGlyphs) {
    std::set<std::vector<uint16_t>> seen;
    for (int glyph = 0; glyph < 95; ++glyph) {
        std::vector<uint16_t> rows(DEBUG_FONT_GLYPHS.begin() + glyph * 10, DEBUG_FONT_GLYPHS.begin() + glyph * 10 + 10);
        for (const uint16_t row : rows) EXPECT_EQ(row & 0x1FF, 0) << glyph;
        const bool blank = std::all_of(rows.begin(), rows.end(), [](uint16_t r) { return r == 0; });
        EXPECT_EQ(blank, glyph == 0) << static_cast<char>(glyph + 32);
        // A set refuses a second equal entry, so a false here means that two characters would look
        // the same.
        EXPECT_TRUE(seen.insert(rows).second) << "duplicate glyph " << static_cast<char>(glyph + 32);
    }
}

// CENTER puts the 4 x 3 image at 10 - 2 = 8 and 10 - 1.5 = 8.5, while CORNERS reads the last two
// arguments as the opposite corner.
TEST(Image, DrawsATexturedRectangleAndRestoresTheStyle) {
    struct Case {
        int mode;
        float x, y, w, h;
        float left, top, right, bottom;
    };
    const Case cases[] = {
        {CORNER, 10, 10, -1, -1, 10, 10, 14, 13},  // negative sizes take the image's own
        {CENTER, 10, 10, -1, -1, 8, 8.5f, 12, 11.5f},
        {CORNERS, 10, 10, 30, 40, 10, 10, 30, 40},
    };
    for (const Case& k : cases) {
        RecordingContext c;
        PImage img(4, 3);
        c.imageMode(k.mode);
        // A rectangle mode unlike the image mode shows that the image is placed by its own mode,
        // and that the rectangle mode is put back afterwards.
        c.rectMode(RADIUS);
        c.fill_f(0, 0, 1, 0.5f);
        c.stroke_f(0, 1, 0, 1);
        c.tint_f(1, 0, 0, 1);
        c.image(&img, k.x, k.y, k.w, k.h);
        ASSERT_EQ(c.renderer.shapes.size(), 1u) << k.mode;  // stroke off
        const UShape& s = c.renderer.shapes[0];
        EXPECT_TRUE(s.transparent);
        ASSERT_EQ(s.vertices.size(), 6u);  // the quad's two triangles
        EXPECT_EQ(s.vertices[0].position[0], k.left) << k.mode;
        EXPECT_EQ(s.vertices[0].position[1], k.top) << k.mode;
        // Vertex 0 is the top left corner and vertex 2 the bottom right, the ends of the diagonal
        // both triangles share.
        EXPECT_EQ(s.vertices[2].position[0], k.right) << k.mode;
        EXPECT_EQ(s.vertices[2].position[1], k.bottom) << k.mode;
        // The tint stands in for the fill while the image is drawn, so the blue fill must not show
        // here and must be back below.
        EXPECT_EQ(s.vertices[0].color[0], 1.0f);  // tinted red
        EXPECT_EQ(s.vertices[0].color[2], 0.0f);
        EXPECT_EQ(c.fill_color, (color4{0, 0, 1, 0.5f}));
        EXPECT_TRUE(c.stroke_enabled);
        EXPECT_EQ(c.rect_mode, RADIUS);
        EXPECT_EQ(c.texture_image, nullptr);
        EXPECT_FALSE(c.force_transparent);
    }
}

TEST(Image, APartIsTheQuadItsCornersGiveOneByOne) {
    // Upright and flipped, tinted and not, under a normal: the very vertex bytes of the
    // triangles the renderer cuts the quad given through vertex() into, under the same texture
    // and fill.
    for (const bool flipped : {false, true}) {
        for (const bool tinted : {false, true}) {
            PImage img(8, 8);
            img.flip_vertically = flipped;
            RecordingContext drawn;
            RecordingContext given;
            for (RecordingContext* c : {&drawn, &given}) {
                // Vertices take the normal current when they are made, so it has to be set on both
                // contexts before either draws.
                c->normal(0, 0.5f, 1);
                if (tinted) c->tint_f(0.2f, 0.4f, 0.6f, 0.8f);
            }
            drawn.image_part(&img, 1.5f, -2.25f, 30.1f, 7.3f, 0.25f, 0.5f, 0.5f, 0.75f);
            // A vertically flipped image swaps the v of the upper and lower edge; positions and u
            // stay the same.
            const float top = flipped ? 0.75f : 0.5f;
            const float bottom = flipped ? 0.5f : 0.75f;
            given.noStroke();
            if (tinted) {
                given.fill_f(0.2f, 0.4f, 0.6f, 0.8f);
            } else {
                // Without a tint the image is drawn in plain white, which leaves the texture's
                // colours unchanged.
                given.fill_f(1, 1, 1, 1);
            }
            given.texture(&img);
            given.beginShape(QUADS);
            given.vertex(1.5f, -2.25f, 0, 0.25f, top);
            // The far edge is written as a sum so that it rounds the way x plus width does; a
            // literal 31.6 could differ in the last bit and fail the byte comparison.
            given.vertex(1.5f + 30.1f, -2.25f, 0, 0.5f, top);
            given.vertex(1.5f + 30.1f, -2.25f + 7.3f, 0, 0.5f, bottom);
            given.vertex(1.5f, -2.25f + 7.3f, 0, 0.25f, bottom);
            given.endShape(false);
            ASSERT_EQ(drawn.renderer.shapes.size(), 1u);
            ASSERT_EQ(given.renderer.shapes.size(), 1u);
            const UShape& a = drawn.renderer.shapes[0];
            // Copied, because the conversion below rewrites the shape's kind and vertices in
            // place.
            UShape b = given.renderer.shapes[0];
            EXPECT_EQ(b.mode, QUADS);
            convert_fill_shape_to_triangles(b, POLYGON_TRIANGULATION_EARCUT);
            EXPECT_EQ(a.mode, b.mode);
            EXPECT_EQ(a.texture_id, b.texture_id);
            EXPECT_EQ(a.transparent, b.transparent);
            ASSERT_EQ(a.vertices.size(), 6u);
            ASSERT_EQ(b.vertices.size(), 6u);
            // Compares bits and not values, so even 0 and -0 differ. The size checks above keep
            // the read of six vertices within both lists.
            EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), 6 * sizeof(Vertex)), 0) << flipped << tinted;
        }
    }
}

// Neither form draws anything for a null image. The form without a size returns silently, while
// the sized one logs an error.
TEST(Image, NullImageIsAnErrorOnlyInTheSizedForm) {
    LogCapture log;
    RecordingContext c;
    c.image(nullptr, 0, 0);
    EXPECT_TRUE(log.errors().empty());
    c.image(nullptr, 0, 0, 5, 5);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"'image' :: image is null"});
    EXPECT_TRUE(c.renderer.shapes.empty());
}
