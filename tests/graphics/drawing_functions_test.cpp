/*
 * Exercises the free drawing functions that a sketch calls, which forward to the context in the
 * global g. MainContext installs a recording context there, sets the global width and height and
 * brings the pixels array in step; its destructor undoes the installation. The tests then check
 * the forwarded shapes, the logical and device pixel paths, shader sources, debug text and the
 * logo, as well as the fallbacks used while g is null.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/drawing.h"
#include "graphics/recording_renderer.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/main_loop.h"
#include "support/log_capture.h"
#include "util/colors.h"

using namespace ostrel;

namespace {

// Records text, pixel transfers and shader sources in place of performing them. The two download
// overloads share one list, and a width of 0 marks the one that takes no size.
struct SketchContext : RecordingContext {
    using RecordingContext::RecordingContext;
    // Just the text and its y are kept; adding 0 * x leaves y as it is while still using the
    // parameter.
    void debug_text(const std::string& s, float x, float y) override { texts.push_back({s, y + 0 * x}); }
    void upload_colorbuffer(uint32_t* data) override { uploads.push_back(data); }
    void download_colorbuffer(uint32_t* data, bool) override { downloads.push_back({data, 0}); }
    void download_colorbuffer(uint32_t* data, int w, int, bool) override { downloads.push_back({data, w}); }
    PShader* loadShader(const char* v, const char* f, const char* geo) override {
        shader_sources = {v, f, geo};
        return nullptr;
    }
    std::vector<std::pair<std::string, float>> texts;
    std::vector<uint32_t*> uploads;
    std::vector<std::pair<uint32_t*, int>> downloads;
    std::vector<std::string> shader_sources;
};

// Installs a context as `g` with the sketch size and the pixels mirror in step, as the runtime does.
struct MainContext {
    explicit MainContext(float w = 4, float h = 3, int density = 1) : context(w, h) {
        // The density is set before the context becomes current, and the sync comes last because
        // it needs g, the global size and the density to be final.
        context.pixelDensity(density);
        g = &context;
        width = w;
        height = h;
        sync_pixels_array();
    }
    ~MainContext() {
        // Clearing g first lets the sync see that no context is left. Both steps run before the
        // context member is destroyed, so the global does not outlive it as a dangling pointer.
        g = nullptr;
        sync_pixels_array();
    }
    SketchContext context;
};

}  // namespace

TEST(DrawingFunctions, WithoutAContextNothingHappens) {
    LogCapture log;
    g = nullptr;
    rect(0, 0, 1, 1);
    fill(0.5f);
    text(static_cast<const char*>(nullptr), 10, 10);
    loadPixels();
    EXPECT_EQ(get(0, 0), 0u);
    EXPECT_EQ(screenX(1, 2), 0);
    EXPECT_EQ(get_pixel_density(), 0);
    // With no context the getters for render modes answer with the same values a new context
    // starts with, whereas the other queries give 0.
    EXPECT_EQ(get_point_render_mode(), 97);
    EXPECT_EQ(get_stroke_render_mode(), 80);
    EXPECT_EQ(get_shape_render_mode(), 145);
    EXPECT_EQ(red(0xFFFFFFFFu), 0);
    EXPECT_EQ(hue(0xFFFFFFFFu), 0);
    pixelDensity(2);
    EXPECT_EQ(loadShader("a", "b"), nullptr);
    // Many calls above lack a context but share a single warning. Functions that need settings()
    // to have finished log an error naming themselves instead.
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"graphics functions called before graphics system was initialized."}));
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"`pixelDensity` is only available after `settings()` has finished",
                                        "`loadShader` is only available after `settings()` has finished"}));
    // Colour packing and blending need no context. Halfway between 0 and 255 is 127.5, which is
    // cut to 127.
    EXPECT_EQ(color_f(1, 0, 0, 1), color_pack(255, 0, 0, 255));
    EXPECT_EQ(lerpColor(color_pack(0, 0, 0, 255), color_pack(255, 255, 255, 255), 0.5f),
              color_pack(127, 127, 127, 255));
}

TEST(DrawingFunctions, ForwardToTheMainContext) {
    MainContext main(200, 100);
    SketchContext& c = main.context;
    c.beginDraw();
    fill(color_pack(255, 0, 0, 255));
    stroke(static_cast<int32_t>(0xFF00FF00));
    strokeWeight(2);
    pushMatrix();
    translate(10, 20);
    rect(0, 0, 5, 5);
    popMatrix();
    set_shape_render_mode(146);
    EXPECT_EQ(get_shape_render_mode(), 146);
    // One rect gives two shapes, the fill first and the outline second, each with the colour that
    // was current for it.
    ASSERT_EQ(c.renderer.shapes.size(), 2u);
    // Element 12 is the x translation of a column-major matrix. It shows that the translate was
    // captured at submission, although popMatrix has undone it since.
    EXPECT_FLOAT_EQ(c.renderer.shapes[0].model_matrix[12], 10);
    EXPECT_FLOAT_EQ(c.renderer.shapes[0].vertices[0].color[0], 1);
    EXPECT_FLOAT_EQ(c.renderer.shapes[1].vertices[0].color[1], 1);
    EXPECT_EQ(c.renderer.shapes[1].stroke_weight, 2);
    EXPECT_FLOAT_EQ(red(color_pack(255, 0, 0, 255)), 255);
    noStroke();
    // Twelve numbers make four corners of x, y and z, so the last corner is (0, 1, 5).
    quad(0, 0, 5, 1, 0, 5, 1, 1, 5, 0, 1, 5);
    ASSERT_EQ(c.renderer.shapes.size(), 3u);
    EXPECT_FLOAT_EQ(c.renderer.shapes[2].vertices[3].position[2], 5);
}

TEST(DrawingFunctions, PixelAccessAtDensityOneUsesTheContextsBuffer) {
    MainContext main(4, 3, 1);
    set(1, 2, 0xAABBCCDDu);
    EXPECT_EQ(get(1, 2), 0xAABBCCDDu);
    // At density 1 no separate mirror is needed: the write lands in the context's own row-major
    // buffer, here at 1 + 2 * 4 = 9.
    EXPECT_EQ(main.context.pixels[1 + 2 * 4], 0xAABBCCDDu);
    set(-1, 0, 5);
    set(4, 0, 5);
    EXPECT_EQ(get(-1, 0), 0u);
    EXPECT_EQ(get(0, 3), 0u);
    updatePixels(true);
    ASSERT_EQ(main.context.uploads.size(), 1u);
    EXPECT_EQ(main.context.uploads[0], main.context.pixels);
    // With a width of 8, pixel (5, 2) would be entry 2 * 8 + 5 = 21 of a buffer that still holds
    // 12. Both set and get must therefore check the real buffer size and not just the width.
    main.context.width = 8;  // grown, but its buffer not yet reallocated
    set(5, 2, 1);
    EXPECT_EQ(get(5, 2), 0u);
}

TEST(DrawingFunctions, DensityTwoSpreadsLogicalPixelsIntoBlocks) {
    MainContext main(2, 2, 2);
    // The sketch sees a 2 x 2 array while the context owns 4 x 4 device pixels, so the two cannot
    // share memory.
    ASSERT_NE(pixels, main.context.pixels);
    set(1, 0, 7);
    set(0, 1, 9);
    EXPECT_EQ(main.context.pixels[2], 0u);  // not yet spread
    updatePixels(true);
    const uint32_t* own = main.context.pixels;
    // Each logical pixel fills a 2 x 2 block: the 7 at (1, 0) covers columns 2 and 3 of rows 0 and
    // 1, and the 9 at (0, 1) covers columns 0 and 1 of rows 2 and 3.
    const uint32_t expected[16] = {0, 0, 7, 7, 0, 0, 7, 7, 9, 9, 0, 0, 9, 9, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(own[i], expected[i]) << i;
    // A first argument of true reads into the logical array, passing its width of 2; false reads
    // into the context's device buffer.
    loadPixels(true, true);
    ASSERT_EQ(main.context.downloads.size(), 1u);
    EXPECT_EQ(main.context.downloads[0].first, pixels);
    EXPECT_EQ(main.context.downloads[0].second, 2);
    loadPixels(false, true);
    EXPECT_EQ(main.context.downloads[1].first, main.context.pixels);
}

TEST(DrawingFunctions, LoadPixelsRefusesAMirrorOfTheWrongSize) {
    LogCapture log;
    MainContext main(4, 3, 1);
    // The surface is now 5 * 3 = 15 pixels but the array holds 4 * 3 = 12, so a download could
    // write past its end. It is refused before the context is asked.
    width = 5;
    loadPixels();
    EXPECT_TRUE(main.context.downloads.empty());
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"pixel buffer size (12) does not match the surface size (15). skipping."}));
}

TEST(DrawingFunctions, ShaderSourcesCarryTheVersionHeader) {
    const ShaderSource source{"void main() {}", "", nullptr};
    // The header is the version line with its newline, 18 characters, plus eight spaces; joining
    // it to the source adds the second newline. An empty or null source stays empty and gets no
    // header.
    EXPECT_EQ(shader_version_header.size(), 26u);
    EXPECT_EQ(source.get_vertex_source(), "#version 330 core\n        \nvoid main() {}");
    EXPECT_EQ(source.get_fragment_source(), "");
    EXPECT_EQ(source.get_geometry_source(), "");
    MainContext main;
    loadShader(source);
    EXPECT_EQ(main.context.shader_sources,
              (std::vector<std::string>{"#version 330 core\n        \nvoid main() {}", "", ""}));
}

TEST(DrawingFunctions, DebugLinesLineUpTheirSeparators) {
    MainContext main;
    debug_lines_reset(5, 40);
    debug_line_add("a", "1");
    debug_line_add("long", "2");
    debug_lines_draw();
    // Labels are padded to the longest one, so "a" gains three spaces to match "long". Lines start
    // at the given y and go down by 10.
    const std::vector<std::pair<std::string, float>> expected{{"a    : 1", 40.0f}, {"long : 2", 50.0f}};
    EXPECT_EQ(main.context.texts, expected);
    // A reset also empties the list, so the second draw adds no text.
    debug_lines_reset(0, 0);
    debug_lines_draw();
    EXPECT_EQ(main.context.texts.size(), 2u);
}

TEST(DrawingFunctions, LogoDrawsOneSquarePerDot) {
    MainContext main(300, 100);
    noStroke();
    draw_logo(10, 20, 2);
    const auto& shapes = main.context.renderer.shapes;
    ASSERT_FALSE(shapes.empty());
    // The O's top row is three dots in the middle columns.
    EXPECT_FLOAT_EQ(shapes[0].vertices[0].position[0], 12);
    EXPECT_FLOAT_EQ(shapes[0].vertices[0].position[1], 20);
    for (const UShape& s : shapes) {
        EXPECT_FLOAT_EQ(s.vertices[2].position[0] - s.vertices[0].position[0], 2);
        // The bound is 82: six letters of six columns, each 2 wide, starting from x = 10.
        EXPECT_LT(s.vertices[0].position[0], 10 + 6 * 2 * 6);
    }
}
