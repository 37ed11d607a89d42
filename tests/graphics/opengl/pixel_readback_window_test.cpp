/*
 * Checks how pixels come back from a framebuffer: through PixelReadback, which hands out images
 * one call late, through the direct read_pixels, and through the two row-flipping helpers. The
 * window tests paint a small target with one colour per row, so that the first pixel of a row is
 * enough to tell which image arrived and which way up. fill_rows has to run before a read, because
 * it also leaves the target bound as the framebuffer to read from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/PixelReadback.h"
#include "tests/graphics/opengl/gl_fixture_support.h"

using namespace ostrel;

namespace {

// Red sits in the lowest byte and alpha in the highest, as fill_rows unpacks them: RED & 0xff is
// 255, while its green and blue bytes are 0.
constexpr uint32_t RED = 0xff0000ffu;
constexpr uint32_t GREEN = 0xff00ff00u;
constexpr uint32_t BLUE = 0xffff0000u;

// Fills the bound framebuffer's rows bottom-up with the given colours.
void fill_rows(const GLTestTarget& t, const std::vector<uint32_t>& rows) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glEnable(GL_SCISSOR_TEST);
    for (size_t r = 0; r < rows.size(); ++r) {
        const uint32_t c = rows[r];
        // glClear obeys the scissor box, so a box one pixel high paints just row r. GL counts rows
        // from the bottom, which makes rows[0] the lowest one.
        glScissor(0, static_cast<GLint>(r), t.width, 1);
        glClearColor((c & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, ((c >> 16) & 0xff) / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The scissor test would otherwise go on limiting later clears to the last row.
    glDisable(GL_SCISSOR_TEST);
    // Every earlier read has finished, so a primed read always delivers.
    glFinish();
}

// The first pixel of each row of an image of width w.
std::vector<uint32_t> row_starts(const std::vector<uint32_t>& pixels, int w) {
    std::vector<uint32_t> out;
    // Steps one row at a time: for w = 2 and six pixels it takes indexes 0, 2 and 4.
    for (size_t i = 0; i < pixels.size(); i += static_cast<size_t>(w)) out.push_back(pixels[i]);
    return out;
}

using PixelReadbackTest = GLTest;

}  // namespace

TEST_F(PixelReadbackTest, TheFirstReadIsCurrentAndLaterReadsAreOneCallBehind) {
    GLTestTarget t(2, 3);
    PixelReadback readback;
    std::vector<uint32_t> dst(6, 0);
    uint32_t skipped = 0;

    fill_rows(t, {RED, GREEN, BLUE});
    EXPECT_FALSE(readback.read_pixels_async(dst.data(), 2, 3, true, skipped));
    EXPECT_EQ(row_starts(dst, 2), (std::vector<uint32_t>{BLUE, GREEN, RED})) << "flipped to top-down";

    fill_rows(t, {GREEN, GREEN, GREEN});
    // Delivers the image requested by the first call, not the green one just painted. The flip
    // flag of the delivering call counts: that image came top-down before and now arrives
    // bottom-up.
    EXPECT_TRUE(readback.read_pixels_async(dst.data(), 2, 3, false, skipped));
    EXPECT_EQ(row_starts(dst, 2), (std::vector<uint32_t>{RED, GREEN, BLUE})) << "the first call's image";

    fill_rows(t, {BLUE, BLUE, RED});
    EXPECT_TRUE(readback.read_pixels_async(dst.data(), 2, 3, true, skipped));
    EXPECT_EQ(row_starts(dst, 2), (std::vector<uint32_t>{GREEN, GREEN, GREEN}));
    // Nothing was painted in between, yet the image changes: this call delivers what the previous
    // one requested, with BLUE, BLUE, RED flipped to RED, BLUE, BLUE.
    EXPECT_TRUE(readback.read_pixels_async(dst.data(), 2, 3, true, skipped));
    EXPECT_EQ(row_starts(dst, 2), (std::vector<uint32_t>{RED, BLUE, BLUE}));
    EXPECT_EQ(skipped, 0u);

    // A new size starts over with a synchronous read.
    std::vector<uint32_t> small(2, 0);
    // The 1 x 2 read covers the two lowest rows of the target, both blue since the last fill.
    EXPECT_FALSE(readback.read_pixels_async(small.data(), 1, 2, false, skipped));
    EXPECT_EQ(small, (std::vector<uint32_t>{BLUE, BLUE}));
    EXPECT_EQ(readback.width, 1);

    // The buffer name is copied first, because release() resets the object and the name is needed
    // to ask GL whether the buffer is gone.
    const uint32_t first = readback.pbo[0];
    readback.release();
    EXPECT_FALSE(glIsBuffer(first));
    EXPECT_FALSE(readback.primed);
    EXPECT_EQ(readback.width, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(PixelReadbackTest, DirectReadsKeepGLRowOrder) {
    GLTestTarget t(3, 2);
    fill_rows(t, {RED, GREEN});
    std::vector<uint32_t> dst(6, 0);
    read_pixels(3, 2, dst.data());
    EXPECT_EQ(dst, (std::vector<uint32_t>{RED, RED, RED, GREEN, GREEN, GREEN}));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST(RowFlips, ReverseTheRowOrder) {
    struct Case {
        int height;
        std::vector<uint32_t> pixels, flipped;
    };
    const Case cases[] = {
        {0, {}, {}}, {1, {1, 2}, {1, 2}}, {2, {1, 2, 3, 4}, {3, 4, 1, 2}}, {3, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}}};
    for (const Case& c : cases) {
        std::vector<uint32_t> in_place = c.pixels;
        // This helper takes the width in pixels (2), while flip_rows_vertically takes the row size
        // in bytes (8, two pixels of 4 bytes). With three rows the middle one, {3, 4}, stays in
        // place.
        flip_rows_in_place(in_place.data(), 2, c.height);
        EXPECT_EQ(in_place, c.flipped) << c.height;
        std::vector<uint32_t> copy(c.pixels.size(), 0);
        flip_rows_vertically(copy.data(), c.pixels.data(), 8, c.height);
        EXPECT_EQ(copy, c.flipped) << c.height;
    }
}
