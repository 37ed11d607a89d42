/*
 * Checks pixel transfers between images, textures and drawing contexts: uploads from an array,
 * downloads, and blits from one context to another or within one. Row order is the main thread,
 * since a texture filled from an array downloads with its rows reversed, while a context's own
 * texture arrives in image order. The fixture supplies an 8 x 8 context and a log capture, and the
 * blit tests make further 4 x 4 contexts. Distinct pixel values or contrasting colours show where
 * a rectangle landed.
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

class PixelTransfer : public GLContextTest {
  protected:
    void SetUp() override {
        GLContextTest::SetUp();
        context = make(8, 8);
        // Drops what creating the context logged, so that a test can compare the complete list of
        // console lines.
        log.clear();
    }

    // For the 4 x 3 image the values differ at every position: (1, 2) gives 1 + 20 + 1 = 22. The
    // added 1 keeps (0, 0) from being plain black, and the top byte makes the pixel opaque.
    static uint32_t fill_value(int x, int y) { return static_cast<uint32_t>(x + 10 * y + 1) | 0xff000000u; }

    // A 4 x 3 image whose every position holds a value of its own.
    static void fill(PImage& image) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) image.pixels[y * 4 + x] = fill_value(x, y);
        }
    }

    LogCapture log;
};

TEST_F(PixelTransfer, FirstUploadCreatesTheTextureAndIgnoresTheOffset) {
    PImage image(4, 3);
    fill(image);
    // Asks for 2 x 1 pixels at (2, 1), but the image has no texture yet, so the whole 4 x 3 array
    // is uploaded; the comparison below checks all twelve pixels.
    context->upload_texture(&image, image.pixels, 2, 1, 2, 1);
    ASSERT_GT(image.texture_id, 0);
    EXPECT_EQ(log.console(), std::vector<std::string>{"'upload_texture' :: : offset was ignored (WIP)"});
    // A texture filled from an array comes back with its rows reversed.
    std::vector<uint32_t> original(image.pixels, image.pixels + 12);
    // Download overwrites image.pixels, which is why the original was copied before.
    context->download_texture(&image);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixels[y * 4 + x], original[(2 - y) * 4 + x]) << x << "," << y;
    }
    context->delete_texture(&image);
}

TEST_F(PixelTransfer, SubRectangleUploadTakesTheRectangleFromTheWholeArray) {
    PImage image(4, 3);
    // Creates the texture from the still blank image, so that a pixel outside the later rectangle
    // reads back as 0.
    context->upload_texture(&image, image.pixels, 4, 3, 0, 0);
    ASSERT_GT(image.texture_id, 0);
    fill(image);
    context->upload_texture(&image, image.pixels, 2, 1, 1, 2);
    // Unpack settings are GL state that outlives the call; left changed, they would make the next
    // upload read from the wrong place in its array.
    EXPECT_EQ(gl_get_int(GL_UNPACK_ROW_LENGTH), 0);
    EXPECT_EQ(gl_get_int(GL_UNPACK_SKIP_ROWS), 0);
    EXPECT_EQ(gl_get_int(GL_UNPACK_SKIP_PIXELS), 0);
    context->download_texture(&image);
    // Texture row 2 holds image row 2 at columns 1 and 2; download reverses the rows, so it is row 0.
    EXPECT_EQ(image.pixels[1], fill_value(1, 2));
    EXPECT_EQ(image.pixels[2], fill_value(2, 2));
    EXPECT_EQ(image.pixels[0], 0u);
    EXPECT_EQ(image.pixels[3], 0u);
    // Index 9 is row 2, column 1 of the download and so texture row 0, which the rectangle must
    // not have touched.
    EXPECT_EQ(image.pixels[4 * 2 + 1], 0u);
    context->delete_texture(&image);
}

TEST_F(PixelTransfer, CanvasTextureArrivesInImageOrder) {
    std::vector<uint32_t> rows(64, 0xff0000ffu);
    std::fill(rows.begin(), rows.begin() + 8, 0xff00ff00u);  // top row green
    context->upload_colorbuffer(rows.data());
    PImage image(8, 8);
    image.texture_id = context->texture_id;
    // The image only borrows the context's texture, so it does not own it, and the id is cleared
    // before the image goes out of scope.
    image.owns_texture = false;
    context->download_texture(&image);
    EXPECT_EQ(image.pixels[0], 0xff00ff00u);
    EXPECT_EQ(image.pixels[63], 0xff0000ffu);
    image.texture_id = -1;
}

TEST_F(PixelTransfer, BlitCopiesBetweenContextsAndWithinOne) {
    // Set before make, so the two 4 x 4 contexts are single-sampled. The fixture's context was
    // created in SetUp, before this setting, and serves as the multisampled one below.
    config.antialiasing(1);
    auto source = make(4, 4);
    std::vector<uint32_t> image(16, 0xff0000ffu);
    image[0] = 0xff00ff00u;  // top-left green
    source->upload_colorbuffer(image.data());
    auto destination = make(4, 4);
    destination->upload_colorbuffer(std::vector<uint32_t>(16, 0xffff0000u).data());

    // Each rectangle is x, y, width, height, source first. Destination (3, 3) in a 4 x 4 image is
    // index 3 * 4 + 3 = 15.
    EXPECT_TRUE(destination->copy_by_blit(source.get(), 0, 0, 1, 1, 3, 3, 1, 1));
    std::vector<uint32_t> down(16, 0);
    destination->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down[15], 0xff00ff00u) << "top-left of the source lands bottom-right";
    EXPECT_EQ(down[0], 0xffff0000u);

    // Enlarges the green pixel at (3, 3) to a 2 x 2 square at the origin, covering indexes 0, 1, 4
    // and 5; index 2 lies just outside and stays blue.
    EXPECT_TRUE(destination->copy_by_blit(destination.get(), 3, 3, 1, 1, 0, 0, 2, 2));
    destination->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down[0], 0xff00ff00u);
    EXPECT_EQ(down[5], 0xff00ff00u) << "scaled to 2 x 2 within the same context";
    EXPECT_EQ(down[2], 0xffff0000u);

    // A multisampled framebuffer only takes a blit of equal size.
    EXPECT_FALSE(context->copy_by_blit(source.get(), 0, 0, 1, 1, 0, 0, 2, 2));
    EXPECT_TRUE(context->copy_by_blit(source.get(), 0, 0, 2, 2, 0, 0, 2, 2));
}

TEST_F(PixelTransfer, CopyThroughTheImagePartBlitsBetweenContexts) {
    config.antialiasing(1);
    auto source = make(4, 4);
    source->upload_colorbuffer(std::vector<uint32_t>(16, 0xff00ff00u).data());
    auto destination = make(4, 4);
    destination->upload_colorbuffer(std::vector<uint32_t>(16, 0xffff0000u).data());

    // Calling copy through the PImage reference must still reach the contexts' framebuffers,
    // although the caller sees only an image.
    PImage& image_part = *destination;
    image_part.copy(source.get(), 0, 0, 2, 2, 0, 0, 2, 2);
    std::vector<uint32_t> down(16, 0);
    destination->download_colorbuffer(down.data(), true);
    EXPECT_EQ(down[0], 0xff00ff00u);
    EXPECT_EQ(down[15], 0xffff0000u);
}

}  // namespace
}  // namespace ostrel
