// What a sketch draws through the real OpenGL 3.3 context, read back pixel by pixel: text,
// tinted and changed images, an SVG file, retained shapes in vertex buffers among ordinary
// shapes, and a pixel density chosen at run time. The context is the main context `g`, so the
// sketch-facing functions reach it as they do in a sketch.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PFont.h"
#include "graphics/PShape.h"
#include "graphics/VertexBuffer.h"
#include "graphics/drawing.h"
#include "graphics/image_operations.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

namespace ostrel {
namespace {

// Red goes into the lowest byte and alpha is always opaque: rgb(255, 128, 0) gives 0xff0080ff.
uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 | 0xff000000u;
}

std::string hex(uint32_t v) {
    // Room for "0x", eight digits and the terminating zero.
    char text[11];
    std::snprintf(text, sizeof(text), "0x%08x", v);
    return text;
}

::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 3) {
    // Compares byte by byte, alpha included, because a difference of the packed values would weigh
    // the channels unequally. With a tolerance of 3, a red of 252 passes for 255 and 251 does not.
    for (int shift = 0; shift < 32; shift += 8) {
        // Converted to int before the subtraction, since an unsigned difference would wrap around
        // instead of going negative.
        const int a = static_cast<int>(actual >> shift & 0xff);
        const int e = static_cast<int>(expected >> shift & 0xff);
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure() << hex(actual) << " is not near " << hex(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

int red_of(uint32_t c) { return static_cast<int>(c & 0xff); }

// The context under test is also the main context, so free functions such as background() and
// rect() and calls through context-> reach the same frame. A test may call start() repeatedly, and
// each call puts a new context in place.
class OpenGLDrawing : public GLContextTest {
  protected:
    // A main context of w x h pixels (single-sample unless samples are asked for), initialised
    // as start-up leaves it.
    void start(int w, int h, int samples = 1) {
        use_as_main(make_sampled(w, h, samples));
        // Drops what start-up logged, so that later checks see only messages from the test itself.
        log.clear();
    }

    // The frame in image order (top row first) at the framebuffer's size.
    std::vector<uint32_t> frame() {
        // Sized by the framebuffer and not by the logical width and height, which are smaller once
        // a pixel density above 1 is set.
        std::vector<uint32_t> pixels(static_cast<size_t>(context->framebuffer.width) *
                                     static_cast<size_t>(context->framebuffer.height));
        context->download_colorbuffer(pixels.data(), true);
        return pixels;
    }
    // Row by row from the top: in a frame 40 pixels wide, x 30 and y 5 is index 230. There is no
    // bounds check, so the point has to lie inside the framebuffer.
    uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(context->framebuffer.width) +
                      static_cast<size_t>(x)];
    }

    LogCapture log;
};

TEST_F(OpenGLDrawing, TextAppearsInTheFillColourAboveItsBaseline) {
    start(160, 80);
    PFont font(std::string(OSTREL_FONTS_DIR) + "/JetBrainsMono-ExtraBold.ttf", 48);
    context->beginDraw();
    background(0.0f);
    textFont(&font);
    fill(255.0f, 0.0f, 0.0f);
    text("TT", 20, 60);
    context->endDraw();
    const std::vector<uint32_t> pixels = frame();
    const int cap = static_cast<int>(textCapHeight());
    // Keeps the quarters used below several rows high; with a tiny cap height the comparison of
    // top and bottom would mean little.
    ASSERT_GT(cap, 20);
    int covered = 0;
    int top_quarter = 0;
    int bottom_quarter = 0;
    int other_colours = 0;
    int outside_the_capitals = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 160; ++x) {
            const uint32_t c = at(pixels, x, y);
            // The mask picks out green and blue, which must stay zero even on the smoothed edges
            // of the glyphs.
            if ((c & 0x00ffff00u) != 0) ++other_colours;
            // Only pixels that are almost fully red count, so smoothed edges affect neither the
            // coverage nor the bounds.
            if (red_of(c) < 250) continue;
            ++covered;
            // The baseline is at row 60. A cap height of 35, for instance, allows rows 23 to 60,
            // with two rows to spare at the top; the top quarter is then above row 34 and the
            // bottom quarter below row 52.
            if (y > 60 || y < 60 - cap - 2 || x < 20) ++outside_the_capitals;
            if (y < 60 - cap * 3 / 4) ++top_quarter;
            if (y > 60 - cap / 4) ++bottom_quarter;
        }
    }
    EXPECT_EQ(other_colours, 0) << "only red is drawn";
    EXPECT_EQ(outside_the_capitals, 0) << "between the baseline and the cap height, right of the pen";
    EXPECT_GT(covered, 300) << "two capitals of 48 px cover many pixels fully";
    EXPECT_GT(top_quarter, 2 * bottom_quarter) << "the bars of the T are at the top: the glyphs stand upright";
}

TEST_F(OpenGLDrawing, TintedImageMultipliesItsColours) {
    start(40, 20);
    PImage img(2, 1);
    img.pixels[0] = rgb(255, 255, 255);
    img.pixels[1] = rgb(0, 255, 255);
    context->beginDraw();
    background(0.0f, 0.0f, 255.0f);
    // Each channel is multiplied by the tint: white becomes (255, 128, 0), while cyan loses its
    // blue and keeps half of its green, giving (0, 128, 0).
    tint(255.0f, 128.0f, 0.0f);
    image(&img, 0, 0, 40, 10);
    tint(255.0f, 255.0f, 255.0f, 0.0f);
    image(&img, 0, 10, 40, 10);
    context->endDraw();
    const std::vector<uint32_t> pixels = frame();
    // Near the texel centres, a quarter and three quarters across; linear filtering blends in a
    // little of the neighbouring texel.
    EXPECT_TRUE(near(at(pixels, 10, 5), rgb(255, 128, 0), 10));
    EXPECT_TRUE(near(at(pixels, 30, 5), rgb(0, 128, 0), 10));
    EXPECT_TRUE(near(at(pixels, 10, 15), rgb(0, 0, 255))) << "a fully transparent tint leaves the background";
    // The texture belongs to the OpenGL context and not to the local image, so it is released
    // before the image goes out of scope.
    context->delete_texture(&img);
}

// An image that did not load is empty: drawn frame after frame it shows nothing, and why is said
// the first time only.
TEST_F(OpenGLDrawing, AnEmptyImageDrawsNothingAndSaysSoOnce) {
    start(20, 10);
    // One image has no size at all, the other has a height but no width; both count as empty.
    PImage empty, flat(0, 3);
    // Hides the fixture's log, so the errors checked at the end come from this capture.
    LogCapture log;
    for (int f = 0; f < 3; ++f) {
        context->beginDraw();
        background(0.0f, 0.0f, 255.0f);
        image(&empty, 0, 0, 10, 10);
        image(&flat, 10, 0, 10, 10);
        context->endDraw();
        const std::vector<uint32_t> pixels = frame();
        EXPECT_TRUE(near(at(pixels, 5, 5), rgb(0, 0, 255))) << f;
        EXPECT_TRUE(near(at(pixels, 15, 5), rgb(0, 0, 255))) << f;
    }
    // Six draws of two images leave two messages, so each message is limited to once overall and
    // not once per image.
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"'OGL_generate_and_upload_image_as_texture' :: pixel data is "
                                        "nullptr",
                                        "'texture_update_and_bind' :: cannot create texture from image."}));
}

TEST_F(OpenGLDrawing, SvgShapesAndTheirGradientsAppear) {
    start(100, 50);
    // The caller owns the loaded shape, hence the unique_ptr.
    std::unique_ptr<PShape> svg(loadShape(std::string(OSTREL_TEST_DATA_DIR) + "/graphics/fixtures/shapes.svg"));
    ASSERT_NE(svg, nullptr);
    context->beginDraw();
    background(255.0f);
    shape(svg.get(), 0, 0);
    context->endDraw();
    const std::vector<uint32_t> pixels = frame();
    EXPECT_TRUE(near(at(pixels, 20, 10), rgb(0, 255, 0))) << "the filled rect";
    EXPECT_TRUE(near(at(pixels, 90, 2), rgb(255, 255, 255))) << "outside every shape";
    EXPECT_LT(red_of(at(pixels, 65, 10)), 100) << "the black stroke of the curve";
    // The gradient runs from red at the left edge to blue at the right edge of its rect.
    struct Probe {
        int x;
        uint32_t colour;
    };
    // Red falls and blue rises in a straight line over 100 pixels: at x 25 three quarters of the
    // red are left, 191, with 64 of blue. The tolerance of 8 absorbs sampling at pixel centres and
    // rounding.
    for (const Probe& p : {Probe{0, rgb(255, 0, 0)}, Probe{25, rgb(191, 0, 64)}, Probe{50, rgb(128, 0, 128)},
                           Probe{75, rgb(64, 0, 191)}, Probe{99, rgb(0, 0, 255)}}) {
        EXPECT_TRUE(near(at(pixels, p.x, 40), p.colour, 8)) << "gradient at x " << p.x;
    }
}

TEST_F(OpenGLDrawing, VertexBuffersDrawWhereverTheyStandInTheFrame) {
    // Both buffers are placed by the model matrix, which a buffer drawn after an ordinary shape
    // must still receive.
    std::unique_ptr<PShape> buffered(createShape(RECT, {0, 0, 20, 10}));
    buffered->noStroke();
    buffered->use_vertex_buffer(true);
    VertexBuffer raw;
    raw.set_shape(TRIANGLES, true);
    // Two triangles that share a diagonal make up a rectangle of 20 x 10.
    for (const auto& p : {std::array<float, 2>{0, 0}, {20, 0}, {0, 10}, {20, 0}, {20, 10}, {0, 10}}) {
        Vertex v{};
        v.position[0] = p[0];
        v.position[1] = p[1];
        // The position is homogeneous. With w left at 0 the translation would have no effect, and
        // the buffer would be drawn at the origin.
        v.position[3] = 1;
        // Green and alpha; the other channels stay zero from the initialisation above.
        v.color[1] = v.color[3] = 1;
        raw.add_vertex(v);
    }
    // Four passes cover both render modes with the buffers before and after the ordinary rect. The
    // two buffers outlive each pass, so they also have to draw in a context other than the one
    // that drew them first.
    for (int mode : {SHAPE_RENDER_MODE_SORTED, SHAPE_RENDER_MODE_SUBMISSION_ORDER}) {
        for (bool buffers_first : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (buffers_first ? ", buffers first" : ", last"));
            start(40, 20);
            // Comes after start() because the colour is made by the context that start() has just
            // put in place.
            buffered->setFill(context->color(0.0f, 0.0f, 255.0f));
            // Each shape gets its own quarter of the 40 x 20 frame: the buffered shape at the
            // upper right, the raw buffer at the lower left and the ordinary rect at the upper
            // left. The lower right stays black, so a misplaced shape shows up.
            const auto draw_buffers = [&] {
                shape(buffered.get(), 20, 0);
                pushMatrix();
                translate(0, 10);
                shape(&raw);
                popMatrix();
            };
            context->beginDraw();
            set_shape_render_mode(mode);
            background(0.0f);
            noStroke();
            if (buffers_first) draw_buffers();
            // Set after the buffers when they come first, so this red must colour only the
            // ordinary rect.
            fill(255.0f, 0.0f, 0.0f);
            rect(0, 0, 20, 10);
            if (!buffers_first) draw_buffers();
            context->endDraw();
            const std::vector<uint32_t> pixels = frame();
            EXPECT_TRUE(near(at(pixels, 10, 5), rgb(255, 0, 0))) << "the ordinary rect";
            EXPECT_TRUE(near(at(pixels, 30, 5), rgb(0, 0, 255))) << "the buffered shape";
            EXPECT_TRUE(near(at(pixels, 10, 15), rgb(0, 255, 0))) << "the vertex buffer";
            EXPECT_TRUE(near(at(pixels, 30, 15), rgb(0, 0, 0)));
        }
    }
}

TEST_F(OpenGLDrawing, GeometryShaderStrokesCloseClosedShapes) {
    struct Point {
        int x, y;
    };
    // The points in on_stroke lie on the centre line of an edge and must be bright; those in
    // off_stroke must stay fully black. The lambdas capture nothing, which lets them convert to
    // the plain function pointer.
    struct Case {
        const char* what;
        void (*draw)();
        std::vector<Point> on_stroke;
        std::vector<Point> off_stroke;
    };
    // For each closed shape one point lies on the edge that leads from the last corner back to the
    // first, such as (10, 20) for the rect. That edge is missing if the stroke is not closed.
    const Case cases[] = {
        {"rect", [] { rect(10, 10, 40, 20); }, {{30, 10}, {50, 20}, {30, 30}, {10, 20}}, {{30, 20}}},
        {"quad", [] { quad(10, 10, 50, 10, 50, 30, 10, 30); }, {{30, 10}, {50, 20}, {30, 30}, {10, 20}}, {{30, 20}}},
        {"triangle", [] { triangle(10, 10, 50, 10, 10, 50); }, {{30, 10}, {30, 30}, {10, 30}}, {{20, 20}}},
        {"two triangles",
         [] {
             // Both triangles belong to one shape, so each has to close on itself and the stroke
             // must not run on between them. (10, 20) and (40, 20) lie on the closing edges; (25,
             // 20) is halfway between (10, 30) and (40, 10).
             beginShape(TRIANGLES);
             for (float x : {10.0f, 40.0f}) {
                 vertex(x, 10);
                 vertex(x + 20, 10);
                 vertex(x, 30);
             }
             endShape();
         },
         {{10, 20}, {40, 20}, {20, 10}, {50, 10}},
         {{25, 20}}},  // on the line from the first triangle's last corner to the second's first
        {"closed polygon",
         [] {
             beginShape();
             vertex(10, 10);
             vertex(50, 10);
             vertex(50, 30);
             vertex(10, 30);
             endShape(true);
         },
         {{30, 10}, {50, 20}, {30, 30}, {10, 20}},
         {{30, 20}}},
        {"open polyline",
         [] {
             // The same four corners as the closed polygon, but here the point on the closing edge
             // has to stay black.
             beginShape();
             vertex(10, 10);
             vertex(50, 10);
             vertex(50, 30);
             vertex(10, 30);
             endShape(false);
         },
         {{30, 10}, {50, 20}, {30, 30}},
         {{10, 20}}},
    };
    start(60, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->beginDraw();
        set_stroke_render_mode(STROKE_RENDER_MODE_GEOMETRY_SHADER);
        background(0.0f);
        // Without a fill the inside of each shape stays black, which the points in off_stroke rely
        // on.
        noFill();
        stroke(255.0f, 255.0f, 255.0f);
        // A weight of 4 reaches two pixels to each side of the line, so a point on its centre is
        // well inside the stroke.
        strokeWeight(4);
        c.draw();
        context->endDraw();
        const std::vector<uint32_t> pixels = frame();
        for (const Point& p : c.on_stroke) EXPECT_GT(red_of(at(pixels, p.x, p.y)), 200) << p.x << "," << p.y;
        for (const Point& p : c.off_stroke) EXPECT_EQ(red_of(at(pixels, p.x, p.y)), 0) << p.x << "," << p.y;
    }
    EXPECT_TRUE(log.warnings().empty()) << "drawn by the geometry program, without a fall-back";
}

TEST_F(OpenGLDrawing, ChangedImageShowsItsChangeTheNextTimeItIsDrawn) {
    start(30, 10);
    // A single pixel stretched over the square leaves no neighbouring colour to blend in, so the
    // centre shows the image's colour directly.
    PImage img(1, 1);
    img.pixels[0] = rgb(255, 0, 0);
    const auto draw_frame = [&] {
        context->beginDraw();
        background(0.0f);
        image(&img, 0, 0, 10, 10);
        context->endDraw();
        return at(frame(), 5, 5);
    };
    EXPECT_TRUE(near(draw_frame(), rgb(255, 0, 0)));
    // Writing to pixels directly leaves no trace that the image could notice, so the texture keeps
    // the old red until updatePixels is called.
    img.pixels[0] = rgb(0, 0, 255);
    EXPECT_TRUE(near(draw_frame(), rgb(255, 0, 0))) << "unchanged as far as the image knows: no upload";
    img.updatePixels();
    EXPECT_TRUE(near(draw_frame(), rgb(0, 0, 255))) << "updatePixels marks the change";
    img.filter(INVERT);
    EXPECT_TRUE(near(draw_frame(), rgb(255, 255, 0))) << "an image operation marks the change";
    img.clear(nullptr, rgb(0, 255, 0));
    EXPECT_TRUE(near(draw_frame(), rgb(0, 255, 0))) << "so does a clear that uploads nothing itself";

    // Within one frame: the shapes drawn before the change keep the old content.
    context->beginDraw();
    background(0.0f);
    image(&img, 0, 0, 10, 10);
    // Both draws use the same image. If the first were still waiting when the inverted pixels
    // reach its texture, it would turn magenta too, so the earlier draw has to be finished with
    // the old green first.
    img.filter(INVERT);
    image(&img, 20, 0, 10, 10);
    context->endDraw();
    const std::vector<uint32_t> pixels = frame();
    EXPECT_TRUE(near(at(pixels, 5, 5), rgb(0, 255, 0)));
    EXPECT_TRUE(near(at(pixels, 25, 5), rgb(255, 0, 255)));
    context->delete_texture(&img);
}

TEST_F(OpenGLDrawing, PixelDensityAtRunTimeResizesTheFramebufferAndKeepsPixelOperationsWorking) {
    start(30, 20);
    // Doubles the framebuffer to 60 x 40 while the logical size stays 30 x 20, so drawing code
    // keeps its coordinates.
    pixelDensity(2);
    EXPECT_EQ(context->framebuffer.width, 60);
    EXPECT_EQ(context->framebuffer.height, 40);
    EXPECT_FLOAT_EQ(context->width, 30);
    EXPECT_FLOAT_EQ(context->height, 20);
    context->beginDraw();
    background(0.0f);
    noStroke();
    fill(255.0f, 0.0f, 0.0f);
    rect(0, 0, 15, 10);
    context->endDraw();
    std::vector<uint32_t> pixels = frame();
    // The rect of 15 x 10 covers 30 x 20 framebuffer pixels, so (29, 19) is the last pixel inside
    // and (30, 20) the first one diagonally outside.
    EXPECT_TRUE(near(at(pixels, 29, 19), rgb(255, 0, 0))) << "the rect covers a quarter at twice the size";
    EXPECT_TRUE(near(at(pixels, 30, 20), rgb(0, 0, 0)));

    // The caller owns the returned image. It is read at logical coordinates while the framebuffer
    // has twice as many pixels each way.
    std::unique_ptr<PImage> region(context->get(0, 0, 30, 20));
    ASSERT_NE(region->pixels, nullptr);
    EXPECT_TRUE(near(region->pixels[0], rgb(255, 0, 0)));
    // Runs after endDraw, outside any frame. Red turns to cyan and black to white, and the far
    // corner (59, 39) shows that the filter covers the full framebuffer and not just 30 x 20
    // pixels.
    context->filter(INVERT);
    pixels = frame();
    EXPECT_TRUE(near(at(pixels, 0, 0), rgb(0, 255, 255)));
    EXPECT_TRUE(near(at(pixels, 59, 39), rgb(255, 255, 255)));
    // The streamed front() is evaluated only if the check fails, so it is not called on an empty
    // list.
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
    context->delete_texture(region.get());
}

TEST_F(OpenGLDrawing, HighDensityFrameIsPresentedScaledIntoTheWindow) {
    GLTestTarget window(30, 20);
    // Bound during start() so that the context takes this target as its window; the direct binds
    // are why the state cache is reset afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, window.fbo);
    start(30, 20);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    reset_gl_state_cache_full();
    // The window keeps 30 x 20 pixels while the density of 2 makes the frame 60 x 40, so
    // presenting has to scale it down by half.
    context->present_width = 30;
    context->present_height = 20;
    pixelDensity(2);
    context->beginDraw();
    background(0.0f);
    noStroke();
    fill(0.0f, 255.0f, 0.0f);
    rect(0, 0, 15, 10);
    context->endDraw();
    context->present_framebuffer(true);
    // Rows bottom-up: the top-left quarter of the sketch is the window's upper left.
    EXPECT_TRUE(near(window.pixel(5, 15), rgb(0, 255, 0)));
    EXPECT_TRUE(near(window.pixel(25, 15), rgb(0, 0, 0)));
    EXPECT_TRUE(near(window.pixel(5, 5), rgb(0, 0, 0)));
}

// The offscreen framebuffer gets its depth buffer when depth testing first needs it (here the
// sorted order, which tests depth for opaque shapes); from then on nearer shapes hide what
// is drawn behind them, with or without multisampling.
TEST_F(OpenGLDrawing, DepthTestingGetsADepthBufferWhenItFirstNeedsOne) {
    for (const int samples : {1, 4}) {
        SCOPED_TRACE(samples);
        start(40, 20, samples);
        context->beginDraw();
        background(0.0f);
        noStroke();
        fill(0.0f, 0.0f, 255.0f);
        rect(0, 0, 40, 20);
        context->endDraw();
        // Checked before any sorted frame has run; a depth buffer at this point would have been
        // created without need.
        EXPECT_EQ(context->gl_framebuffer.depth_stencil_renderbuffer, 0u) << "2D drawing tests no depth";
        EXPECT_TRUE(near(at(frame(), 20, 10), rgb(0, 0, 255)));

        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            context->beginDraw();
            // Comes before the switch to sorted order, so in the second pass the clear has to
            // reach the depth buffer while submission order is still set.
            background(0.0f);
            set_shape_render_mode(SHAPE_RENDER_MODE_SORTED);
            noStroke();
            fill(255.0f, 0.0f, 0.0f);
            pushMatrix();
            // A larger z is nearer to the viewer: the red square at 5 is in front of the green one
            // at -5.
            translate(0, 0, 5);
            rect(2, 2, 16, 16);
            popMatrix();
            fill(0.0f, 255.0f, 0.0f);
            pushMatrix();
            translate(0, 0, -5);
            // Drawn later but farther away. It covers columns 2 to 37 and the red square columns 2
            // to 17, so without a depth test green would win at (10, 10), while (32, 10) is green
            // in either case.
            rect(2, 2, 36, 16);
            popMatrix();
            context->endDraw();
            // Puts the order back so that the next pass again clears its background before sorting
            // is on.
            set_shape_render_mode(SHAPE_RENDER_MODE_SUBMISSION_ORDER);
            EXPECT_NE(context->gl_framebuffer.depth_stencil_renderbuffer, 0u);
            const std::vector<uint32_t> pixels = frame();
            // The second frame shows that clearing the background clears depth too.
            EXPECT_TRUE(near(at(pixels, 10, 10), rgb(255, 0, 0))) << "the nearer square, drawn first, stays in front";
            EXPECT_TRUE(near(at(pixels, 32, 10), rgb(0, 255, 0)));
        }
        EXPECT_TRUE(gl_take_errors().empty());
        EXPECT_TRUE(log.errors().empty());
    }
}

}  // namespace
}  // namespace ostrel
