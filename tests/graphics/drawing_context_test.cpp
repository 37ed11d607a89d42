/*
 * Pins down the state a drawing context keeps between calls: its defaults, shader stack, hints,
 * pixel buffer, queued texture deletions and frame lifecycle. The tests drive PGraphics directly
 * or through recording subclasses, then read its public fields and the calls that reached the
 * renderer or the overridden texture hooks. Order matters in several of them, because deletions
 * wait for a flush and a density change resizes the image only after initialization.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/recording_renderer.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

// Replaces the hooks that would touch textures or the framebuffer with lists, so a test can check
// which calls were made, in what order and with which arguments.
struct TextureContext : RecordingContext {
    using RecordingContext::RecordingContext;
    void delete_texture(int id) override { deleted.push_back(id); }
    void download_colorbuffer(uint32_t* pixel_data, bool blocking) override {
        downloads.push_back(pixel_data);
        blocking_downloads += blocking ? 1 : 0;
    }
    void resize(int w, int h, PGraphics*) override { resizes.push_back({w, h}); }
    std::vector<int> deleted;
    std::vector<uint32_t*> downloads;
    int blocking_downloads = 0;
    std::vector<std::pair<int, int>> resizes;
};

}  // namespace

TEST(DrawingContext, NewContextHasTheDocumentedDefaults) {
    PGraphics c;
    EXPECT_EQ(c.fill_color, (color4{1, 1, 1, 1}));
    EXPECT_TRUE(c.fill_enabled);
    EXPECT_EQ(c.stroke_color, (color4{0, 0, 0, 1}));
    EXPECT_TRUE(c.stroke_enabled);
    EXPECT_EQ(c.stroke_weight, 1);
    EXPECT_FALSE(c.tint_enabled);
    EXPECT_EQ(c.color_mode, 0);
    EXPECT_EQ(c.color_max, (color4{255, 255, 255, 255}));
    // The 37 points are 36 steps round the circle plus a last one that repeats the start, so a
    // loop over neighbouring points closes without wrapping its index. That is why entry 36 has x
    // = 1 again.
    ASSERT_EQ(c.ellipse_points.size(), 37u);
    EXPECT_FLOAT_EQ(c.ellipse_points[36].first, 1.0f);
    EXPECT_EQ(c.blend_mode, 128);
    EXPECT_EQ(c.get_blend_mode(), 128);
    EXPECT_EQ(c.shape_render_mode, 145);
    EXPECT_EQ(c.stroke_render_mode, 80);
    EXPECT_EQ(c.point_render_mode, 97);
    EXPECT_EQ(c.polygon_triangulation_mode, 113);
    EXPECT_EQ(c.get_pixel_density(), 1);
    EXPECT_EQ(c.get_density(), 1);
    EXPECT_EQ(c.name(), "PGraphics");
    EXPECT_EQ(c.rect_mode, CORNER);
    EXPECT_EQ(c.ellipse_mode, CENTER);
    EXPECT_TRUE(c.flip_vertically);
    EXPECT_FALSE(c.owns_texture);
    EXPECT_TRUE(c.hint_framebuffer_copy);
    EXPECT_GE(c.fill_vertices.capacity(), 1048576u);
    EXPECT_NE(c.debug_font_atlas, nullptr);
    PGraphics bare(true);
    EXPECT_EQ(bare.debug_font_atlas, nullptr);
}

TEST(DrawingContext, ShaderStackRestoresWithoutCallingShader) {
    PGraphics c;
    // The addresses are made up and serve only to be compared; nothing in this test may
    // dereference a shader.
    auto* a = reinterpret_cast<PShader*>(0x10);
    auto* b = reinterpret_cast<PShader*>(0x20);
    c.pop_shader();  // empty: nothing
    EXPECT_EQ(c.custom_shader, nullptr);
    c.shader(a);
    c.push_shader();
    c.shader(b);
    EXPECT_EQ(c.custom_shader, b);
    c.pop_shader();
    EXPECT_EQ(c.custom_shader, a);
    c.shader(nullptr);
    EXPECT_EQ(c.custom_shader, nullptr);
}

TEST(DrawingContext, HintsSetFlagsAndDepthSortFlushesFirst) {
    RecordingContext c;
    // Switching the depth test sets a flag without a flush, whereas both depth sort hints below
    // flush even when sorting is being turned off, so shapes already queued are drawn under the
    // old setting.
    c.hint(164);
    EXPECT_FALSE(c.hint_depth_test);
    EXPECT_TRUE(c.renderer.flushes.empty());
    c.hint(162);
    EXPECT_TRUE(c.hint_depth_test);
    c.hint(163);
    EXPECT_FALSE(c.hint_depth_test);
    c.hint(167);
    EXPECT_FALSE(c.hint_framebuffer_copy);
    c.hint(166);
    EXPECT_TRUE(c.hint_framebuffer_copy);
    c.hint(168);
    EXPECT_TRUE(c.hint_depth_sort);
    EXPECT_EQ(c.renderer.flushes.size(), 1u);
    c.hint(169);
    EXPECT_FALSE(c.hint_depth_sort);
    EXPECT_EQ(c.renderer.flushes.size(), 2u);
}

TEST(DrawingContext, PixelBufferHasTheDeviceSizeAndKeepsTheLogicalSize) {
    PGraphics c;
    c.width = 100;
    c.height = 50;
    c.pixelDensity(2);
    c.framebuffer_width = 200;
    c.framebuffer_height = 100;
    ASSERT_TRUE(c.ensure_pixel_buffer());
    // The logical 100 x 50 at density 2 is 200 x 100 device pixels, hence 20000 entries. The
    // framebuffer size set above has to agree with this or the call fails.
    EXPECT_EQ(c.pixel_buffer_size, 20000);
    EXPECT_EQ(c.width, 100);
    EXPECT_EQ(c.height, 50);
    uint32_t* first = c.pixels;
    ASSERT_TRUE(c.ensure_pixel_buffer());
    EXPECT_EQ(c.pixels, first);  // same sizes: nothing allocated
}

TEST(DrawingContext, PixelBufferRefusesASizeThatDiffersFromTheFramebuffer) {
    LogCapture log;
    TextureContext c(100, 50);
    c.framebuffer_width = 120;
    c.framebuffer_height = 50;
    // At density 1 the context wants 100 x 50 pixels but the framebuffer has 120 x 50. The refusal
    // must come before any allocation or download, so pixels stays null and loadPixels reports
    // failure too.
    EXPECT_FALSE(c.ensure_pixel_buffer());
    EXPECT_FALSE(c.loadPixels());
    EXPECT_TRUE(c.downloads.empty());
    EXPECT_EQ(c.pixels, nullptr);
    ASSERT_FALSE(log.errors().empty());
    EXPECT_EQ(log.errors()[0],
              "'ensure_pixel_buffer' :: pixel buffer size (100x50) does not match framebuffer size (120x50)");
}

TEST(DrawingContext, LoadPixelsFlushesAndDownloadsIntoTheContextsArray) {
    TextureContext c(4, 3);
    ASSERT_TRUE(c.loadPixels());
    // Pending shapes have to be flushed before the download, or the pixels read back would lack
    // them. The download must also block, since the caller reads the array as soon as loadPixels
    // returns.
    EXPECT_EQ(c.renderer.flushes.size(), 1u);
    ASSERT_EQ(c.downloads.size(), 1u);
    EXPECT_EQ(c.downloads[0], c.pixels);
    EXPECT_EQ(c.blocking_downloads, 1);
}

TEST(DrawingContext, PixelDensityResizesTheImageOnceInitialized) {
    TextureContext c(30, 20);
    c.pixelDensity(2);
    // Before initialization a new density is just stored. Afterwards it also triggers a resize,
    // which receives the logical 30 x 20 and not the 90 x 60 device size.
    EXPECT_TRUE(c.resizes.empty());
    c.set_initialized(true);
    c.pixelDensity(3);
    ASSERT_EQ(c.resizes.size(), 1u);
    EXPECT_EQ(c.resizes[0], (std::pair<int, int>{30, 20}));
    EXPECT_EQ(c.get_pixel_density(), 3);
}

TEST(DrawingContext, QueuedTexturesAreDeletedInOrderAtTheNextFlush) {
    TextureContext c;
    // Ids of zero and below are dropped when queued, which leaves 100 + 1 = 101 deletions out of
    // 103 requests.
    c.queue_texture_deletion(0);
    c.queue_texture_deletion(-4);
    std::thread other([&] {
        for (int id = 1; id <= 100; ++id) c.queue_texture_deletion(id);
    });
    // Joining before the next call fixes the order, so 7 is certain to come after the thread's
    // ids.
    other.join();
    c.queue_texture_deletion(7);
    // Queuing from another thread must not delete anything at once; the work is left for the
    // thread that calls flush. The second flush below shows that the queue is emptied and no id is
    // deleted twice.
    EXPECT_TRUE(c.deleted.empty());
    c.flush();
    ASSERT_EQ(c.deleted.size(), 101u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(c.deleted[static_cast<size_t>(i)], i + 1);
    EXPECT_EQ(c.deleted.back(), 7);
    c.flush();
    EXPECT_EQ(c.deleted.size(), 101u);
}

TEST(DrawingContext, FrameLifecycleTalksToTheRenderer) {
    RecordingContext c;
    c.shader(reinterpret_cast<PShader*>(0x10));
    c.lights_enabled = true;
    c.beginDraw();
    EXPECT_EQ(c.renderer.frame_ends, 1);
    const size_t flushes = c.renderer.flushes.size();
    // The shape is left open on purpose: endDraw must still flush exactly once, with the context's
    // own view and projection, and reset the shape kind, lights and shader for the next frame.
    c.beginShape(LINES);
    c.endDraw();
    EXPECT_EQ(c.renderer.flushes.size(), flushes + 1);
    EXPECT_EQ(c.renderer.flushes.back().view, c.view_matrix);
    EXPECT_EQ(c.renderer.flushes.back().projection, c.projection_matrix);
    EXPECT_EQ(c.shape_kind, POLYGON);
    EXPECT_FALSE(c.lights_enabled);
    EXPECT_EQ(c.custom_shader, nullptr);
    c.set_shader_program(nullptr, 3);
    ASSERT_EQ(c.renderer.programs.size(), 1u);
    EXPECT_EQ(c.renderer.programs[0].second, 3u);
}

TEST(DrawingContext, WithoutARendererNothingIsCalled) {
    PGraphics c;
    c.width = 10;
    c.height = 10;
    c.beginDraw();
    c.rect(0, 0, 5, 5);
    c.set_shader_program(nullptr, 1);
    c.endDraw();
    EXPECT_EQ(c.frame_statistics().total_shapes, 0u);
    // Without a renderer the rectangle must not pile up in the vertex list either, as no flush
    // would empty it.
    EXPECT_TRUE(c.fill_vertices.empty());
}
