/*
 * Drives PGraphicsOpenGL_3 through a real OpenGL context: frames, multisample resolve, pixel
 * transfer both ways, resizing, nested canvases and argument checks. Two row orders run through
 * the tests: read_framebuffer returns rows bottom-up as OpenGL stores them, while
 * upload_colorbuffer and download_colorbuffer work in image order, top row first. A multisampled
 * context resolves in endDraw, and from then on texture_id names the resolved texture. Most tests
 * therefore finish a frame with beginDraw, background and endDraw before they read pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "runtime/OstrelSettings.h"
#include "tests/graphics/opengl/gl_fixture_support.h"
#include "tests/support/log_capture.h"

namespace ostrel {
namespace {

// Packed with alpha in the highest byte, then blue, green and red, so 0xffff0000 is opaque blue
// and not red.
constexpr uint32_t RED = 0xff0000ffu;
constexpr uint32_t GREEN = 0xff00ff00u;
constexpr uint32_t BLUE = 0xffff0000u;

class OpenGLContext : public GLContextTest {
  protected:
    LogCapture log;
};

TEST_F(OpenGLContext, MultisampledFrameIsResolvedOnceAndReadBottomUp) {
    auto c = make_sampled(8, 4, 4);
    ASSERT_TRUE(c->framebuffer.msaa);
    EXPECT_NE(c->framebuffer.id, 0u);
    // Until the frame ends, texture_id names the multisample texture; after endDraw it has to name
    // the resolve target's texture instead.
    EXPECT_EQ(c->texture_id, static_cast<int>(c->framebuffer.texture_id));
    c->beginDraw();
    c->background(0.0f, 0.0f, 255.0f);
    c->endDraw();
    EXPECT_TRUE(c->gl_framebuffer.is_resolved(c->framebuffer));
    EXPECT_EQ(c->texture_id, static_cast<int>(c->gl_framebuffer.resolve_target.texture));
    // Presenting twice must reuse the resolve target. A different name afterwards would mean that
    // it had been created anew.
    const uint32_t resolve_fbo = c->gl_framebuffer.resolve_target.fbo;
    c->present_framebuffer(true);
    c->present_framebuffer(true);
    EXPECT_EQ(c->gl_framebuffer.resolve_target.fbo, resolve_fbo);
    // Presenting leaves no context bound.
    EXPECT_EQ(bound_graphics, nullptr);
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(c->read_framebuffer(pixels));
    ASSERT_EQ(pixels.size(), 32u);
    for (uint32_t p : pixels) EXPECT_EQ(p, BLUE);
    EXPECT_TRUE(gl_take_errors().empty());
}

// Upload flips the rows on the way in and download flips them back. An image of red, green and
// blue rows from the top reads as blue, green, red through read_framebuffer, and comes back from
// download_colorbuffer unchanged.
TEST_F(OpenGLContext, ColourBufferRoundTripKeepsImageOrderInMemoryAndGLOrderInTheFramebuffer) {
    auto c = make_sampled(4, 3, 1);
    ASSERT_FALSE(c->framebuffer.msaa);
    std::vector<uint32_t> image = rows(4, {RED, GREEN, BLUE});
    c->upload_colorbuffer(image.data());
    std::vector<uint32_t> gl_rows;
    c->read_framebuffer(gl_rows);
    EXPECT_EQ(gl_rows, rows(4, {BLUE, GREEN, RED}));
    std::vector<uint32_t> down(12, 0);
    c->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down, image);
    EXPECT_TRUE(gl_take_errors().empty());
}

TEST_F(OpenGLContext, RepeatedDownloadIsSkippedUntilSomethingIsDrawn) {
    auto c = make_sampled(4, 2, 1);
    c->beginDraw();
    c->background(255.0f, 0.0f, 0.0f);
    std::vector<uint32_t> down(8, 0);
    // Read in the middle of the frame: the clear is already visible before endDraw.
    c->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down[0], RED);
    // The sevens mark the buffer as untouched, so a skipped read still shows 7 while a real one
    // overwrites it.
    down.assign(8, 7);
    c->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down[0], 7u) << "nothing was drawn: the read is skipped";
    c->background(0.0f, 255.0f, 0.0f);
    // The buffer still holds the sevens here, so green proves a fresh read: the clear before it
    // ended the skipping.
    c->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down[0], GREEN);
    down.assign(8, 7);
    c->download_colorbuffer(down.data(), false);
    EXPECT_EQ(down[0], GREEN) << "an asynchronous download is never skipped";
    down.assign(8, 7);
    c->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down[0], GREEN) << "the asynchronous download left no destination to skip for";
    c->endDraw();
}

// The return value tells whether the pixels come from an earlier read. Call one returns false with
// the current red frame, call two returns true with red although green has been drawn, and call
// three returns the green that call two asked for.
TEST_F(OpenGLContext, AsynchronousFrameReadIsOneCallBehind) {
    auto c = make_sampled(4, 2, 4);
    std::vector<uint32_t> pixels;
    c->beginDraw();
    c->background(255.0f, 0.0f, 0.0f);
    c->endDraw();
    EXPECT_FALSE(c->read_framebuffer_async(pixels, false)) << "the first read is the current frame";
    EXPECT_EQ(pixels, std::vector<uint32_t>(8, RED));
    c->beginDraw();
    c->background(0.0f, 255.0f, 0.0f);
    c->endDraw();
    // Waits until the read issued by the previous call is complete, so the result does not depend
    // on how fast the GPU is.
    glFinish();
    EXPECT_TRUE(c->read_framebuffer_async(pixels, false));
    EXPECT_EQ(pixels, std::vector<uint32_t>(8, RED)) << "the read issued by the previous call";
    glFinish();
    EXPECT_TRUE(c->read_framebuffer_async(pixels, false));
    EXPECT_EQ(pixels, std::vector<uint32_t>(8, GREEN));
}

TEST_F(OpenGLContext, RectangleUploadWritesFromTheTopLeft) {
    auto c = make_sampled(4, 4, 1);
    c->beginDraw();
    c->background(0.0f, 0.0f, 255.0f);
    c->endDraw();
    // Holds all 16 pixels although the first rectangle needs two: the second upload falls back to
    // the whole buffer and reads them all, so a shorter array would be overrun.
    std::vector<uint32_t> image(16, GREEN);
    image[0] = RED;
    image[1] = RED;
    c->upload_colorbuffer(image.data(), 0, 0, 2, 1);
    std::vector<uint32_t> down(16, 0);
    c->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down[0], RED);
    EXPECT_EQ(down[1], RED);
    EXPECT_EQ(down[2], BLUE) << "outside the rectangle the old frame stays";
    // Index 4 starts the second row, so the height of 1 kept the upload to the top row.
    EXPECT_EQ(down[4], BLUE);
    // A rectangle reaching past the edge uploads the whole buffer instead.
    c->upload_colorbuffer(image.data(), 3, 0, 2, 1);
    // The rectangle needed columns up to 3 + 2 = 5 of 4. Pixels 2 and 15 lie outside it and turn
    // green all the same.
    c->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down[2], GREEN);
    EXPECT_EQ(down[15], GREEN);
}

TEST_F(OpenGLContext, LogicalSizeReadIsAScaledCopy) {
    auto c = make_sampled(8, 4, 1);
    c->beginDraw();
    c->background(255.0f, 0.0f, 0.0f);
    c->endDraw();
    // Changes only the logical size. The framebuffer keeps its 8 x 4 pixels, as for a 4 x 2 sketch
    // at density 2, so the logical read returns 8 pixels and the plain one 32.
    c->width = 4;
    c->height = 2;
    c->pixel_density = 2;
    std::vector<uint32_t> pixels;
    c->read_framebuffer(pixels, true);
    EXPECT_EQ(pixels.size(), 8u);
    for (uint32_t p : pixels) EXPECT_EQ(p, RED);
    c->read_framebuffer(pixels, false);
    EXPECT_EQ(pixels.size(), 32u);
}

TEST_F(OpenGLContext, ResizeKeepsNamesAndRejectsEmptySizes) {
    auto c = make_sampled(8, 4, 4);
    const uint32_t fbo = c->framebuffer.id;
    c->beginDraw();
    c->endDraw();
    // One zero side is enough to refuse the resize: it logs an error and leaves the framebuffer at
    // its old size.
    c->resize(0, 100, nullptr);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0], "'resize' :: invalid size for resize: 0 x 100");
    EXPECT_EQ(c->framebuffer.width, 8);
    c->resize(16, 6, nullptr);
    EXPECT_EQ(c->framebuffer.id, fbo);
    EXPECT_EQ(c->framebuffer.width, 16);
    EXPECT_EQ(c->framebuffer.height, 6);
    EXPECT_FLOAT_EQ(c->width, 16);
    EXPECT_EQ(c->texture_id, static_cast<int>(c->framebuffer.texture_id)) << "multisample texture until endDraw";
    // The resolve made by the earlier endDraw no longer counts after a resize; the next frame has
    // to make its own.
    EXPECT_FALSE(c->gl_framebuffer.is_resolved(c->framebuffer));
    c->beginDraw();
    c->background(0.0f, 255.0f, 0.0f);
    c->endDraw();
    std::vector<uint32_t> pixels;
    c->read_framebuffer(pixels);
    // 16 x 6 pixels. The last one, at column 15 of row 5, lies outside the old 8 x 4 area, so it
    // shows that the new storage is drawn to its corner.
    ASSERT_EQ(pixels.size(), 96u);
    EXPECT_EQ(pixels[95], GREEN);
    EXPECT_TRUE(gl_take_errors().empty());
}

TEST_F(OpenGLContext, WindowModeHasNoFramebufferAndWarnsOncePerOperation) {
    GLTestTarget window(8, 4);
    // The context takes whatever framebuffer is bound during init as its window, so this target
    // has to be bound before make_sampled runs.
    glBindFramebuffer(GL_FRAMEBUFFER, window.fbo);
    auto c = make_sampled(8, 4, 4, false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The direct bind above goes past the state cache. Without the reset the cache could still
    // hold the old binding and skip a bind that is needed.
    reset_gl_state_cache_full();
    EXPECT_EQ(c->framebuffer.id, 0u);
    EXPECT_FALSE(c->framebuffer.msaa);
    EXPECT_EQ(c->framebuffer_id(), window.fbo);
    c->beginDraw();
    c->background(255.0f, 0.0f, 0.0f);
    c->endDraw();
    EXPECT_EQ(window.pixel(0, 0), RED) << "drawn straight into the framebuffer bound at init";
    std::vector<uint32_t> pixels;
    c->read_framebuffer(pixels);
    EXPECT_EQ(pixels, std::vector<uint32_t>(32, RED));
    EXPECT_TRUE(log.warnings().empty()) << "frames do not save the offscreen state";
    // The second call adds no warning, while bind_fbo still gets its own: the limit is one per
    // operation, not one per context.
    c->store_fbo_state();
    c->store_fbo_state();
    c->bind_fbo();
    const std::vector<std::string> expected = {
        "'store_fbo_state' :: store_fbo_state() requires render_to_offscreen to be true.",
        "'bind_fbo' :: bind_fbo() requires render_to_offscreen to be true."};
    EXPECT_EQ(log.warnings(), expected);
}

TEST_F(OpenGLContext, CanvasFrameInsideTheMainFrameRestoresItsBindings) {
    auto main = make_sampled(8, 8, 4);
    auto canvas = make_sampled(4, 4, 4);
    main->beginDraw();
    main->background(255.0f, 0.0f, 0.0f);
    const GLint draw_before = gl_get_int(GL_DRAW_FRAMEBUFFER_BINDING);
    GLint viewport_before[4];
    glGetIntegerv(GL_VIEWPORT, viewport_before);
    canvas->beginDraw();
    canvas->background(0.0f, 0.0f, 255.0f);
    canvas->endDraw();
    EXPECT_EQ(gl_get_int(GL_DRAW_FRAMEBUFFER_BINDING), draw_before);
    // A multisample resolve copies from the read binding to the draw binding, so the canvas's
    // endDraw has to restore both.
    EXPECT_EQ(gl_get_int(GL_READ_FRAMEBUFFER_BINDING), draw_before);
    GLint viewport_after[4];
    glGetIntegerv(GL_VIEWPORT, viewport_after);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport_after[i], viewport_before[i]);
    // If the bindings were not restored, this green would end up in the canvas, which must still
    // read blue below.
    main->background(0.0f, 255.0f, 0.0f);
    main->endDraw();
    std::vector<uint32_t> pixels;
    main->read_framebuffer(pixels);
    EXPECT_EQ(pixels[0], GREEN);
    canvas->read_framebuffer(pixels);
    EXPECT_EQ(pixels[0], BLUE);
}

TEST_F(OpenGLContext, LineSmoothingHintAndName) {
    auto c = make_sampled(4, 4, 4);
    EXPECT_EQ(c->name(), "PGraphicsOpenGL_3");
    // 160 switches line smoothing on and 161 switches it off.
    c->hint(160);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    c->hint(161);
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    c->hint(0x10000 | 160);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH)) << "only the low 16 bits count";
    // Smoothing is state of the OpenGL context and would outlast this object, so the test ends
    // with it off.
    c->hint(161);
}

TEST_F(OpenGLContext, RepeatedInitReplacesRendererAndPrograms) {
    auto c = make_sampled(4, 4, 1);
    // The second init runs on a context that is already set up and changes its size from 4 x 4 to
    // 6 x 2.
    c->init(nullptr, 6, 2, false);
    ASSERT_NE(c->shape_renderer, nullptr);
    ASSERT_NE(c->texture_quad_shader, nullptr);
    c->beginDraw();
    c->background(0.0f);
    c->noStroke();
    c->fill(255.0f, 0.0f, 0.0f);
    // The rect covers the whole black frame, so twelve red pixels can come only from the new shape
    // renderer and not from the clear.
    c->rect(0, 0, 6, 2);
    c->endDraw();
    std::vector<uint32_t> pixels;
    c->read_framebuffer(pixels);
    EXPECT_EQ(pixels, std::vector<uint32_t>(12, RED));
}

TEST_F(OpenGLContext, FloatColourBuffersDrawAndReadBackAsBytes) {
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        config = OstrelSettings{};
        auto c = std::make_unique<PGraphicsOpenGL_3>(true);
        // The format has to be set between construction and init, which creates the framebuffer,
        // so the context is built by hand here.
        c->colorbuffer_format = format;
        c->init(nullptr, 4, 2, false);
        c->beginDraw();
        c->background(0.0f, 255.0f, 0.0f);
        c->endDraw();
        std::vector<uint32_t> pixels;
        c->read_framebuffer(pixels);
        EXPECT_EQ(pixels, std::vector<uint32_t>(8, GREEN));
    }
}

TEST_F(OpenGLContext, FrameStartsWithoutLights) {
    auto c = make_sampled(4, 4, 4);
    c->beginDraw();
    c->lights();
    // lights() adds two lights. Both the count and the enabled flag have to be back at their start
    // values after the next beginDraw.
    EXPECT_EQ(c->light_state.light_count, 2);
    c->endDraw();
    c->beginDraw();
    EXPECT_FALSE(c->lights_enabled);
    EXPECT_EQ(c->light_state.light_count, 0);
    c->endDraw();
}

TEST_F(OpenGLContext, TextureTransferChecksItsArguments) {
    auto c = make_sampled(4, 4, 4);
    PImage image(2, 2);
    uint32_t pixels[4] = {};
    // Each call breaks one rule, in the order of the expected messages. The fourth asks for
    // columns 1 and 2 of an image that has only columns 0 and 1.
    c->upload_texture(nullptr, pixels, 1, 1, 0, 0);
    c->upload_texture(&image, nullptr, 1, 1, 0, 0);
    c->upload_texture(&image, pixels, 0, 1, 0, 0);
    c->upload_texture(&image, pixels, 2, 2, 1, 0);
    c->download_texture(static_cast<PImage*>(nullptr));
    const std::vector<std::string> expected = {
        "'upload_texture' :: image is nullptr.", "'upload_texture' :: pixel data is nullptr",
        "'upload_texture' :: invalid width or height", "'upload_texture' :: parameters exceed image dimensions",
        "'download_texture' :: image is nullptr"};
    EXPECT_EQ(log.errors(), expected);
    // A null destination must not stop the test either; the check that follows looks only at the
    // message of the upload.
    c->download_colorbuffer(nullptr, true);
    c->upload_colorbuffer(nullptr);
    EXPECT_EQ(log.errors().back(), "'upload_colorbuffer' :: pixels pointer is null, cannot upload color buffer.");
}

}  // namespace
}  // namespace ostrel
