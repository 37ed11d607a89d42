/*
 * Tests the pixel operations of PImage on small images whose results can be worked out by hand.
 * Copies, blends and region reads go through clipping, so many cases place rectangles partly
 * outside an image and follow where the remaining pixels land. Filters, masks and resizes are
 * checked by exact values, and bad arguments by the messages they log. Subclasses record the
 * regions announced through updatePixels and the texture calls made on a context.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "graphics/image_operations.h"
#include "graphics/recording_renderer.h"
#include "runtime/Subsystem.h"
#include "support/log_capture.h"
#include "util/colors.h"

using namespace ostrel;

namespace {

// An image whose pixel at (x, y) holds x + 1000 y, so every copy can be traced back.
PImage numbered(int w, int h) {
    // Row and column can be read back from a value, as in 3007 for (7, 3), while x stays below
    // 1000.
    PImage img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) img.pixels[y * w + x] = static_cast<uint32_t>(x + 1000 * y);
    }
    return img;
}

// The width is stored as a float, so it is cast to a whole number before it serves as the row
// stride. The caller must keep x and y inside the image.
uint32_t at(const PImage& img, int x, int y) { return img.pixels[y * static_cast<int>(img.width) + x]; }

struct Region {
    int x, y, w, h;
};

// Keeps the regions that the image operations announce.
struct WatchedImage : PImage {
    using PImage::PImage;
    void updatePixels(int x, int y, int w, int h) override { updates.push_back({x, y, w, h}); }
    std::vector<Region> updates;
};

}  // namespace

TEST(ImageOperations, ClippingMovesTheOtherRectangle) {
    struct Case {
        double sx, sy, sw, sh, dx, dy, dw, dh;
        bool ok;
        CopyRegion expected;
    };
    // What is cut from one rectangle is cut from the other in proportion. In the first case 5
    // pixels lie left of the source, so the source starts at 0 and the destination moves from 0 to
    // 5, both 5 wide. In the second the destination overhangs at 95 and shortens the source. The
    // third lies inside both images and keeps its scale of two. The last two have no overlap and
    // must return false.
    const Case cases[] = {
        {-5, -5, 10, 10, 0, 0, 10, 10, true, {0, 0, 5, 5, 5, 5, 5, 5}},
        {0, 0, 10, 10, 95, 95, 10, 10, true, {0, 0, 5, 5, 95, 95, 5, 5}},
        {0, 0, 10, 10, 0, 0, 20, 20, true, {0, 0, 10, 10, 0, 0, 20, 20}},
        {200, 0, 10, 10, 0, 0, 10, 10, false, {}},
        {0, 0, 10, 10, -20, 0, 10, 10, false, {}},
    };
    for (const Case& c : cases) {
        CopyRegion r;
        ASSERT_EQ(clip_copy_region(c.sx, c.sy, c.sw, c.sh, c.dx, c.dy, c.dw, c.dh, 100, 100, 100, 100, r), c.ok);
        // A refused copy promises nothing about the region, so its fields are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(r.source_x, c.expected.source_x);
        EXPECT_EQ(r.source_width, c.expected.source_width);
        EXPECT_EQ(r.destination_x, c.expected.destination_x);
        EXPECT_EQ(r.destination_y, c.expected.destination_y);
        EXPECT_EQ(r.destination_width, c.expected.destination_width);
        EXPECT_EQ(r.destination_height, c.expected.destination_height);
    }
}

TEST(ImageOperations, CopyBetweenImagesAndWithinOne) {
    PImage source = numbered(100, 100);
    WatchedImage target(100, 100);
    target.copy(&source, -5, -5, 10, 10, 0, 0, 10, 10);
    EXPECT_EQ(at(target, 5, 5), at(source, 0, 0));
    EXPECT_EQ(at(target, 9, 9), at(source, 4, 4));
    EXPECT_EQ(at(target, 4, 4), 0u);
    // The announced update covers the clipped destination, starting at 5 and 5 wide, and not the
    // 10 x 10 that was asked for.
    ASSERT_EQ(target.updates.size(), 1u);
    EXPECT_EQ(target.updates[0].x, 5);
    EXPECT_EQ(target.updates[0].w, 5);

    // Overlapping regions of one image read the untouched pixels.
    PImage self = numbered(20, 1);
    // Columns 5 to 9 are both read and written. Copying forward in place would overwrite them
    // first and put 0 to 4 again at 10 to 14; the expected result is 0 to 9 in order.
    self.copy(0, 0, 10, 1, 5, 0, 10, 1);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(at(self, 5 + x, 0), static_cast<uint32_t>(x));
}

TEST(ImageOperations, DegenerateRectanglesWarnOncePerOperation) {
    PImage img(4, 4);
    LogCapture log;
    img.copy(0, 0, 0, 1, 0, 0, 1, 1);
    // The second bad copy, with a negative height, stays silent since 'copy' has warned already.
    // The blend warns on its own because the limit counts by operation name.
    img.copy(0, 0, 1, 1, 0, 0, 1, -1);
    img.blend(0, 0, 0, 1, 0, 0, 1, 1, ALPHA_BLEND);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"'copy' :: degenerate rectangle ( width or height <= 0 ), ignoring",
                                        "'blend' :: degenerate rectangle ( width or height <= 0 ), ignoring"}));
}

TEST(ImageOperations, GetAndSetRegions) {
    PImage img = numbered(100, 100);
    // The caller owns the image that get returns, hence the unique_ptr. An empty region still
    // gives an object, with no pixels, rather than null.
    std::unique_ptr<PImage> empty(img.get(0, 0, 0, 5));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->pixels, nullptr);
    // The result keeps the requested 20 x 20 size, though just 10 x 10 pixels lie inside the
    // source; the rest stays 0.
    std::unique_ptr<PImage> corner(img.get(90, 90, 20, 20));
    EXPECT_EQ(corner->width, 20);
    EXPECT_EQ(at(*corner, 0, 0), at(img, 90, 90));
    EXPECT_EQ(at(*corner, 9, 9), at(img, 99, 99));
    EXPECT_EQ(at(*corner, 10, 0), 0u);
    EXPECT_EQ(at(*corner, 0, 10), 0u);

    PImage patch(10, 10);
    patch.clear(nullptr, 0xffffffffu);
    PImage target(20, 20);
    target.set(5, 5, &patch);
    int changed = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // A 10 x 10 patch placed at 5 covers 5 to 14, so 100 pixels change and the border
            // around them must stay 0.
            const bool inside = x >= 5 && x <= 14 && y >= 5 && y <= 14;
            EXPECT_EQ(at(target, x, y), inside ? 0xffffffffu : 0u);
            changed += inside;
        }
    }
    EXPECT_EQ(changed, 100);
    LogCapture log;
    target.set(0, 0, nullptr);
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST(ImageOperations, BlendModes) {
    struct Case {
        int mode;
        uint32_t source, destination, expected;
    };
    // A source with alpha 0 leaves the destination alone, while OVERWRITE replaces alpha as well.
    // Sums and differences are clamped: 200 + 100 stops at 255 and 100 - 200 at 0.
    const Case cases[] = {
        {ALPHA_BLEND, color_pack(255, 0, 0, 0), color_pack(1, 2, 3, 40), color_pack(1, 2, 3, 40)},
        {OVERWRITE, color_pack(9, 8, 7, 6), color_pack(1, 2, 3, 255), color_pack(9, 8, 7, 6)},
        {ADDITIVE, color_pack(200, 0, 0, 255), color_pack(100, 0, 0, 255), color_pack(255, 0, 0, 255)},
        {SUBTRACTIVE, color_pack(200, 0, 0, 255), color_pack(100, 0, 0, 255), color_pack(0, 0, 0, 255)},
        {ALPHA_BLEND, color_pack(255, 255, 255, 255), color_pack(0, 0, 0, 0), color_pack(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        PImage source(1, 1);
        PImage target(1, 1);
        source.pixels[0] = c.source;
        target.pixels[0] = c.destination;
        target.blend(&source, 0, 0, 1, 1, 0, 0, 1, 1, c.mode);
        EXPECT_EQ(target.pixels[0], c.expected) << c.mode;
    }
    // Dodge and burn usually divide by 1 - source and by source, which are both 0 here, so these
    // ends need fixed results. An unknown mode returns its first channel value unchanged.
    EXPECT_FLOAT_EQ(blend_channel(COLOR_DODGE, 1, 0.3f), 1);
    EXPECT_FLOAT_EQ(blend_channel(COLOR_BURN, 0, 0.3f), 0);
    EXPECT_FLOAT_EQ(blend_channel(999, 0.25f, 0.75f), 0.25f);
}

TEST(ImageOperations, PixelFilters) {
    struct Case {
        int mode;
        float param;
        uint32_t in, out;
    };
    // Threshold compares the largest channel: 127 / 255 is just under 0.5 and 128 / 255 just over,
    // whereas an average would leave both near 0.17 and black. Every filter here except OPAQUE
    // keeps the alpha it was given.
    const Case cases[] = {
        {THRESHOLD, 0.5f, color_pack(127, 0, 0, 255), color_pack(0, 0, 0, 255)},
        {THRESHOLD, 0.5f, color_pack(128, 0, 0, 9), color_pack(255, 255, 255, 9)},
        {POSTERIZE, 1.0f, color_pack(127, 128, 0, 255), color_pack(0, 255, 0, 255)},
        {GRAYSCALE, 0, color_pack(255, 0, 0, 7), color_pack(76, 76, 76, 7)},
        {INVERT, 0, color_pack(0, 10, 255, 3), color_pack(255, 245, 0, 3)},
        {OPAQUE, 0, color_pack(1, 2, 3, 0), color_pack(1, 2, 3, 255)},
    };
    for (const Case& c : cases) {
        PImage img(1, 1);
        img.pixels[0] = c.in;
        img.filter(c.mode, c.param);
        EXPECT_EQ(img.pixels[0], c.out) << c.mode;
    }
}

TEST(ImageOperations, BlurAndMorphology) {
    WatchedImage img(3, 3);
    // Entry 4 is the centre of the 3 x 3 image, and the one pixel that is set.
    img.pixels[4] = 0xffffffffu;
    // A radius of 0 must leave the image alone and announce no update.
    img.filter(GAUSSIAN_BLUR, 0);
    EXPECT_TRUE(img.updates.empty());
    EXPECT_EQ(img.pixels[0], 0u);
    img.filter(DILATE);
    const uint32_t white = 0xffffffffu;
    // Dilation spreads to the four direct neighbours and not to the diagonals, which gives a plus.
    const uint32_t expected[9] = {0, white, 0, white, white, white, 0, white, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(img.pixels[i], expected[i]) << i;
    // Erosion looks at the same four neighbours. The centre has four white ones and survives; the
    // arms touch black corners and vanish.
    img.filter(ERODE);
    EXPECT_EQ(img.pixels[4], white);
    EXPECT_EQ(img.pixels[1], 0u);
    img.filter(GAUSSIAN_BLUR, 1.0f);
    // The corner was 0 after the erosion, so any alpha here has spread from the centre.
    EXPECT_GT(img.pixels[0] >> 24, 0u);
    LogCapture log;
    img.filter(232);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"'filter' :: unknown filter mode: 232"});
}

TEST(ImageOperations, MaskTakesTheBlueByteAsAlpha) {
    PImage img(2, 1);
    img.pixels[0] = img.pixels[1] = color_pack(10, 20, 30, 255);
    // Blue is the third byte, so the first entry gives an alpha of 128. The bare 200 sits in the
    // red byte, leaves blue at 0 and makes the second pixel transparent.
    img.mask(std::vector<uint32_t>{color_pack(0, 0, 128, 0), 200});
    EXPECT_EQ(img.pixels[0], color_pack(10, 20, 30, 128));
    EXPECT_EQ(img.pixels[1], color_pack(10, 20, 30, 0));
    LogCapture log;
    PImage tall(10, 11);
    PImage small(10, 10);
    tall.mask(&small);
    // A mask given as a list has no width or height, so its length of 3 is compared with 10 * 11 =
    // 110.
    tall.mask(std::vector<uint32_t>(3));
    tall.mask(nullptr);
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"'mask' :: mask dimensions (10x10) must match image dimensions (10x11)",
                                        "'mask' :: mask length (3) must match image length (110)",
                                        "'mask' :: mask image is null"}));
}

TEST(ImageOperations, ResizeKeepsTheAspectWhenOneSideIsMissing) {
    PImage wide(100, 30);
    // A side of 0 is derived from the other: 30 * 50 / 100 = 15.
    wide.resize(50, 0, nullptr);
    EXPECT_EQ(wide.width, 50);
    EXPECT_EQ(wide.height, 15);
    PImage other(100, 30);
    other.texture_id = 4;
    other.resize(0, 50, nullptr);
    // 100 * 50 / 30 leaves a fraction in the width, while the pixel rows hold the whole 166. The
    // last entry is thus 166 * 50 - 1.
    EXPECT_FLOAT_EQ(other.width, 166.66666f);
    EXPECT_EQ(other.height, 50);
    // The old texture no longer fits the new size, so its id is dropped even without a context to
    // delete it.
    EXPECT_EQ(other.texture_id, -1);
    other.clear(nullptr, 1u);
    EXPECT_EQ(other.pixels[166 * 50 - 1], 1u);

    LogCapture log;
    other.resize(0, 0, nullptr);
    PImage none;
    none.resize(3, 3, nullptr);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{
                  "'resize' :: invalid dimensions for resize: width=0, height=0. one must be greater than 0",
                  "'resize' :: cannot resize an image with no pixels or zero source dimensions."}));
}

TEST(ImageOperations, ResizeRebuildsTheTextureThroughTheContext) {
    struct Context : RecordingContext {
        void delete_texture(PImage* img) override {
            ++deletes;
            img->texture_id = -1;
        }
        void upload_texture(PImage*, const uint32_t*, int w, int h, int, int) override { uploads.push_back(w * h); }
        int deletes = 0;
        std::vector<int> uploads;
    } context;
    PImage img(4, 4);
    img.texture_id = 3;
    // Asking for the present size must not cost a texture rebuild. The later change to 2 x 2
    // deletes the texture once and uploads 2 * 2 = 4 pixels.
    img.resize(4, 4, &context);
    EXPECT_EQ(context.deletes, 0);
    img.resize(2, 2, &context);
    EXPECT_EQ(context.deletes, 1);
    EXPECT_EQ(context.uploads, std::vector<int>{4});
}
