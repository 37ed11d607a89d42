/*
 * Checks how PImage allocates, converts, copies, moves and uploads its pixel array, and how
 * Capture and Movie behave while they stay empty. Effects are observed through two recorders: a
 * context that stores texture uploads and deletions in vectors, and LogCapture, whose messages are
 * mostly compared word for word. The global `g` plays the main context. An image looks at it on
 * destruction to queue its texture, so the order in which images, contexts and `g` end matters in
 * these tests, and `g` goes back to null after each use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Capture.h"
#include "graphics/Movie.h"
#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "graphics/recording_renderer.h"
#include "runtime/Subsystem.h"
#include "support/log_capture.h"
#include "util/colors.h"

using namespace ostrel;

namespace {

// The arguments of one upload_texture call without the pixel pointer: w and h are the size of the
// region, x and y its corner in the image.
struct Upload {
    PImage* image;
    int w, h, x, y;
};

// A context that keeps the texture traffic it is asked for.
struct TextureContext : RecordingContext {
    void upload_texture(PImage* img, const uint32_t*, int w, int h, int x, int y) override {
        uploads.push_back({img, w, h, x, y});
    }
    // Records the id before overwriting it with -1, the value for "no texture", so the image has
    // no id left to queue when it is destroyed.
    void delete_texture(PImage* img) override {
        deleted.push_back(img->texture_id);
        img->texture_id = -1;
    }
    void delete_texture(int id) override { deleted.push_back(id); }
    std::vector<Upload> uploads;
    std::vector<int> deleted;
};

// Makes its context the global `g` for as long as it lives. Declare it before the images of a
// test: locals are destroyed in reverse order, so the images then go while `g` still points at a
// live context.
struct MainTextureContext {
    MainTextureContext() { g = &context; }
    ~MainTextureContext() { g = nullptr; }
    TextureContext context;
};

}  // namespace

TEST(ImagePixels, SizesThatAreNotPositiveKeepNoPixels) {
    const PImage flat(0, 5);
    EXPECT_EQ(flat.width, 0);
    EXPECT_EQ(flat.height, 5);
    EXPECT_EQ(flat.pixels, nullptr);
    EXPECT_FALSE(flat.owns_pixels);
    // The size is stored as given, even -3; only the allocation is skipped. A width other than
    // zero therefore does not prove that there is a pixel array.
    const PImage negative(-3, 4);
    EXPECT_EQ(negative.width, -3);
    EXPECT_EQ(negative.pixels, nullptr);
    const PImage fine(2, 3);
    ASSERT_NE(fine.pixels, nullptr);
    EXPECT_TRUE(fine.owns_pixels);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fine.pixels[i], 0u);
}

TEST(ImagePixels, RawBytesConvertByChannelCount) {
    struct Case {
        uint8_t channels;
        std::vector<uint8_t> bytes;
        uint32_t expected;
    };
    // One channel is repeated as gray, two are gray and alpha, and a missing alpha becomes 255:
    // {10, 20} gives (10, 10, 10, 20), {1, 2, 3} gives (1, 2, 3, 255).
    const Case cases[] = {
        {1, {200}, color_pack(200, 200, 200, 255)},
        {2, {10, 20}, color_pack(10, 10, 10, 20)},
        {3, {1, 2, 3}, color_pack(1, 2, 3, 255)},
        {4, {1, 2, 3, 4}, color_pack(1, 2, 3, 4)},
    };
    for (const Case& c : cases) {
        const PImage img(c.bytes.data(), 1, 1, c.channels);
        ASSERT_NE(img.pixels, nullptr);
        EXPECT_EQ(img.pixels[0], c.expected) << int(c.channels);
    }
    LogCapture log;
    const uint8_t five[5] = {9, 9, 9, 9, 9};
    // An unsupported channel count still allocates the 1 x 1 array and leaves it at 0, unlike the
    // null data and zero width below, which leave `pixels` null.
    const PImage odd(five, 1, 1, 5);
    ASSERT_NE(odd.pixels, nullptr);
    EXPECT_EQ(odd.pixels[0], 0u);
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{"unsupported image channels: 5. returning a blank (black) image."});
    // Drops the channel error, which would otherwise head the list compared below.
    log.clear();
    const PImage none(nullptr, 2, 2, 4);
    const PImage bad(five, 0, 2, 4);
    EXPECT_EQ(none.pixels, nullptr);
    EXPECT_EQ(bad.pixels, nullptr);
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"failed to create image. raw byte data is null",
                                        "failed to create image. dimension is not valid: width=0, height=2. must "
                                        "be greater than 0"}));
}

TEST(ImagePixels, CorruptEncodedBytesGiveAnEmptyImage) {
    LogCapture log;
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const PImage corrupt(junk, 8);
    // A length of 0 ends in the same state as undecodable bytes and gives the same warning, hence
    // the two equal entries expected below.
    const PImage empty(junk, 0);
    EXPECT_EQ(corrupt.width, 0);
    EXPECT_EQ(corrupt.pixels, nullptr);
    EXPECT_EQ(empty.pixels, nullptr);
    const std::string expected =
        "'PImage' :: failed to load image. dimension is not valid: width=0, height=0. should be greater than 0";
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{expected, expected}));
}

TEST(ImagePixels, PathConstructorReportsAMissingFile) {
    LogCapture log;
    const PImage img(std::string("no/such/picture.png"));
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"file not found: 'no/such/picture.png'"});
}

// A copy gets its own array and the flip flag, but texture id -1 and resize filter 5 instead of
// the source's 9 and 1. Sharing the id would let two destructors queue one texture.
TEST(ImagePixels, CopiesAreDeepAndHaveNoTexture) {
    PImage source(2, 2);
    source.pixels[3] = 77;
    source.texture_id = 9;
    source.resize_filter = 1;
    source.flip_vertically = true;
    const PImage copy(source);
    EXPECT_NE(copy.pixels, source.pixels);
    EXPECT_EQ(copy.pixels[3], 77u);
    EXPECT_EQ(copy.texture_id, -1);
    EXPECT_EQ(copy.resize_filter, 5);
    EXPECT_TRUE(copy.flip_vertically);
    const PImage from_null(static_cast<const PImage*>(nullptr));
    EXPECT_EQ(from_null.pixels, nullptr);

    PImage target(1, 1);
    target.owns_texture = false;
    // Assignment replaces the 1 x 1 array, so index 3 exists afterwards, but the target keeps its
    // own owns_texture flag.
    target = source;
    EXPECT_FALSE(target.owns_texture);
    EXPECT_EQ(target.pixels[3], 77u);
    uint32_t* kept = target.pixels;
    // The reference hides the self-assignment from compiler warnings. The pointer must stay the
    // same, since freeing the old array first would destroy the data about to be copied.
    PImage& same = target;
    target = same;
    EXPECT_EQ(target.pixels, kept);
    source.texture_id = -1;
}

TEST(ImagePixels, TexturesAreQueuedForDeletionOnlyWhenOwnedAndGiven) {
    struct Case {
        bool owns;
        int id;
        bool with_g;
        std::vector<int> queued;
    };
    // An id is queued only if the image owns its texture, the id is above 0 and `g` is set. The
    // first row meets all three conditions; each later row breaks one of them.
    const Case cases[] = {
        {true, 7, true, {7}}, {true, 0, true, {}}, {true, -1, true, {}}, {false, 7, true, {}}, {true, 7, false, {}},
    };
    for (const Case& c : cases) {
        TextureContext context;
        if (c.with_g) g = &context;
        {
            // The inner scope destroys the image while `g` is still set, because the destructor is
            // what fills the queue.
            PImage img(1, 1);
            img.owns_texture = c.owns;
            img.texture_id = c.id;
        }
        g = nullptr;
        EXPECT_EQ(context.texture_deletion_queue, c.queued) << c.owns << " " << c.id << " " << c.with_g;
    }
}

TEST(ImagePixels, AMovedImageLeavesNothingBehind) {
    MainTextureContext main;
    PImage source(2, 2);
    source.texture_id = 5;
    // The texture id travels with the pixels and the source falls back to the empty state, so only
    // one of the two images can queue id 5.
    PImage moved(std::move(source));
    EXPECT_EQ(moved.texture_id, 5);
    EXPECT_EQ(source.width, 0);
    EXPECT_EQ(source.pixels, nullptr);
    EXPECT_EQ(source.texture_id, -1);
    // Id 5 was never uploaded. Clearing it leaves nothing to queue later, while the check below
    // shows that the move itself queued nothing.
    moved.texture_id = -1;
    EXPECT_TRUE(main.context.texture_deletion_queue.empty());
}

TEST(ImagePixels, ClearFillsTruncatedSizesAndUploadsThroughTheGivenContext) {
    PImage img(4, 2);
    // Sizes are floats and are truncated, so 3.9 counts as 3. The fill runs straight through the
    // array instead of stepping by the allocated row of 4, which would have reached index 6 in the
    // second row.
    img.width = 3.9f;
    img.clear(nullptr, 0xff0000ffu);
    // 3 x 2 entries, the first six of the array.
    EXPECT_EQ(img.pixels[5], 0xff0000ffu);
    EXPECT_EQ(img.pixels[6], 0u);
    // This overload goes through `g` and returns before touching the pixels when it is null,
    // whereas the call above with an explicit null context still filled them.
    img.clear(5u);  // no main context: nothing at all
    EXPECT_EQ(img.pixels[0], 0xff0000ffu);
    TextureContext context;
    img.clear(&context, 1u);
    ASSERT_EQ(context.uploads.size(), 1u);
    EXPECT_EQ(context.uploads[0].w, 3);
    LogCapture log;
    PImage empty;
    empty.clear(&context, 1u);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"'clear' :: pixel array not initialized"});
}

TEST(ImagePixels, UpdateRegionsStayInsideTheImage) {
    TextureContext context;
    PImage img(100, 100);
    std::vector<uint32_t> block(100, 0xabcdefu);
    LogCapture log;
    // Columns 95 to 104 would leave the 100 wide image. The block is refused as a whole, not
    // clipped, so even the valid column 95 stays 0.
    img.update(&context, block.data(), 10, 10, 95, 0);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"subregion is out of bounds"});
    EXPECT_EQ(img.pixels[95], 0u);
    // The overload without a source block only uploads what the image holds, and it obeys the same
    // bounds.
    img.update(&context, 95, 0, 10, 10);
    EXPECT_TRUE(context.uploads.empty());
    // 90 + 10 = 100 just fits. The block covers columns 90 to 99 of rows 5 to 14, so the checks
    // take its first and last pixel and the one right below it.
    img.update(&context, block.data(), 10, 10, 90, 5);
    EXPECT_EQ(img.pixels[5 * 100 + 90], 0xabcdefu);
    EXPECT_EQ(img.pixels[14 * 100 + 99], 0xabcdefu);
    EXPECT_EQ(img.pixels[15 * 100 + 90], 0u);
    ASSERT_EQ(context.uploads.size(), 1u);
    EXPECT_EQ(context.uploads[0].x, 90);
    EXPECT_EQ(context.uploads[0].y, 5);
}

TEST(ImagePixels, FloatUpdatesClampEachComponent) {
    PImage img(1, 1);
    // Below 0 becomes 0 and above 1 becomes 255. The scaled value is cut, not rounded: 0.999 * 255
    // = 254.7 gives 254.
    const float rgba[4] = {-0.5f, 1.5f, 0.999f, 1.0f};
    LogCapture log;
    img.update_f(nullptr, rgba, 1, 1, 0, 0);
    // The repeated call is deliberate: both together must leave a single warning.
    img.update_f(nullptr, rgba, 1, 1, 0, 0);
    EXPECT_EQ(img.pixels[0], color_pack(0, 255, 254, 255));
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST(ImagePixels, InitWithoutAnArrayWarnsAndFreesTheOldOne) {
    PImage img(2, 2);
    LogCapture log;
    // The size follows the arguments although no array is given, so width is 4 while `pixels` is
    // null.
    img.init(nullptr, 4, 4, false);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.width, 4);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0],
              format_label("PImage::init()") + "pixel buffer is not initialized ( might be intentional )");
}

TEST(ImagePixels, CaptureAndMovieStayEmptyAndSaySo) {
    LogCapture log;
    {
        // Three captures share one warning, while each movie logs its own error. The scope ends
        // before the log is read, so messages from the destructors would count too.
        Capture a, b(640, 480), c(std::string("cam"));
        Movie m1, m2, m3;
        EXPECT_EQ(a.pixels, nullptr);
        EXPECT_FALSE(b.start());
        EXPECT_FALSE(c.loadPixels());
        EXPECT_EQ(m1.width, 0);
        EXPECT_EQ(m2.frameIndex(), -1);
        m3.filter(227);
    }
    const std::vector<std::string> warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 tests for a prefix, so the rest of the warning may vary.
    EXPECT_EQ(warnings[0].rfind("'print_warning' :: Capture is disabled. this might be intentional.\n", 0), 0u);
    const std::string movie = "+++ Movie: video support is disabled";
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{movie, movie, movie, "'filter' :: pixel buffer not initialized"}));
}

// The constructor logs the single error expected at the end; none of the calls after it may add an
// error or a warning.
TEST(ImagePixels, EveryMovieOperationAnswersANeutralValueAndChangesNothing) {
    LogCapture log;
    Movie m("clip.mp4");
    m.play();
    m.loop();
    m.noLoop();
    m.pause();
    m.stop();
    m.read();
    m.jump(2.5f);
    m.jumpFrame(10);
    m.speed(2);
    m.volume(0.5f);
    m.mute();
    m.unmute();
    m.loopRange(1, 2);
    m.frameRate(30.0f);
    m.nextFrame();
    m.previousFrame();
    m.rewind();
    m.close();
    m.reload();
    m.audioTrack(1);
    m.audioEnabled(false);
    m.jumpKeyframe(3);
    m.update_frame();
    m.pump_audio(256, 48000);
    Movie::update_all();
    // Gathering the answers in one vector makes a failure print them all together. The frame index
    // is the one neutral value that is -1 instead of 0.
    const std::vector<float> numbers{static_cast<float>(m.isLoaded()),
                                     static_cast<float>(m.available()),
                                     static_cast<float>(m.frameIndex()),
                                     m.duration(),
                                     m.time(),
                                     m.frameRate(),
                                     static_cast<float>(m.frameCount()),
                                     static_cast<float>(m.isPlaying()),
                                     static_cast<float>(m.isPaused()),
                                     static_cast<float>(m.isLooping()),
                                     static_cast<float>(m.isMuted()),
                                     static_cast<float>(m.audioTrackCount())};
    EXPECT_EQ(numbers, (std::vector<float>{0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (int32_t field : m.info().fields) EXPECT_EQ(field, 0);
    EXPECT_EQ(m.pixels, nullptr);
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"+++ Movie: video support is disabled"}));
    EXPECT_TRUE(log.warnings().empty());
}
