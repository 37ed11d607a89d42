/*
 * These tests write images with PImage::save() and saveFrame(), read them back with loadImage(),
 * and check pixels, results and log texts. SketchFolder redirects the process-wide sketch path to
 * a temporary folder and puts the old one back at the end. Saving resolves a relative name against
 * the sketch folder, loading against its data folder, so a file to be read back is saved under
 * "data/". FrameContext stands in for a renderer and reaches saveFrame() through the global g,
 * which has to be set before the call and cleared before the context dies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "support/address_space_limit.h"
#include "support/log_capture.h"
#include "util/colors.h"
#include "util/image_loading.h"
#include "util/paths.h"

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

// A sketch folder of its own, with a data folder, for the length of one test.
struct SketchFolder {
    SketchFolder() {
        // The name of the running test is part of the folder name, which keeps the tests of this
        // suite out of each other's files.
        root = fs::temp_directory_path() /
               ("image_loading_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "data");
        // The old path must be read before the next line replaces it, since the destructor
        // restores it from here.
        previous = sketchPath();
        // The trailing slash is needed: the sketch path is put before a name as it stands, with no
        // separator inserted.
        set_sketch_path(root.string() + "/");
    }
    ~SketchFolder() {
        set_sketch_path(previous);
        fs::remove_all(root);
    }
    fs::path root;
    std::string previous;
};

// A context whose framebuffer is 2 x 2, read bottom row first as renderers deliver it.
struct FrameContext : PGraphics {
    FrameContext() : PGraphics(true) {
        width = 2;
        height = 2;
        framebuffer_width = 2;
        framebuffer_height = 2;
    }
    // The call is counted and the buffer filled even when deliver is false, so a caller has to go
    // by the returned value and not by the contents of out.
    bool read_framebuffer(std::vector<uint32_t>& out, bool) override {
        ++reads;
        // The first two values are the bottom row. A saved file has its top row first, so
        // saveFrame() must swap the rows.
        out = {bottom, bottom, top, top};
        return deliver;
    }
    void flush() override { ++flushes; }
    uint32_t top = color_pack(255, 0, 0);
    uint32_t bottom = color_pack(0, 0, 255);
    bool deliver = true;
    int reads = 0;
    int flushes = 0;
};

PImage pattern() {
    PImage img(3, 2);
    // Each of the six pixels gets its own colour and an alpha below 255: i = 5 gives 200, 55, 7
    // and alpha 105. Swapped rows, mixed channels or a lost alpha would therefore show up in a
    // comparison.
    for (int i = 0; i < 6; ++i) img.pixels[i] = color_pack(40 * i, 255 - 40 * i, 7, 100 + i);
    return img;
}

}  // namespace

TEST(ImageLoading, SavedPngLoadsBackUnchanged) {
    SketchFolder folder;
    PImage img = pattern();
    img.save("data/out.png");
    std::unique_ptr<PImage> back(loadImage("out.png"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->width, 3);
    ASSERT_EQ(back->height, 2);
    // PNG is lossless, so colour and alpha must come back exactly.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back->pixels[i], img.pixels[i]) << i;
    // For these formats the test compares the width but no pixels; JPEG, for one, is lossy.
    for (const char* name : {"data/out.bmp", "data/out.tga", "data/out.jpg"}) {
        img.save(name);
        // Dropping the five characters of "data/" turns the name used for saving into the one used
        // for loading.
        std::unique_ptr<PImage> other(loadImage(std::string(name).substr(5)));
        ASSERT_NE(other, nullptr) << name;
        EXPECT_EQ(other->width, 3) << name;
    }
}

TEST(ImageLoading, OnlyTheDataFolderIsSearched) {
    SketchFolder folder;
    PImage img = pattern();
    // Saved into the sketch folder itself, one level above where loadImage() looks.
    img.save("photo.png");
    ASSERT_TRUE(fs::exists(folder.root / "photo.png"));
    LogCapture log;
    // A file that cannot be read gives null and an error. This differs from a file that is read
    // but cannot be decoded, which gives an empty image and a warning.
    EXPECT_EQ(loadImage("photo.png"), nullptr);
    EXPECT_EQ(loadImage("file:///no/such/file.png"), nullptr);
    const std::vector<std::string> errors = log.errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "'loadImage' :: loading image failed: 'photo.png'");
    EXPECT_EQ(errors[1], "'loadImage' :: loading image failed: 'file:///no/such/file.png'");
}

namespace {

// A PNG of a few bytes whose header declares w x h pixels of grey, one byte each.
std::string png_declaring(uint32_t w, uint32_t h) {
    std::string png = "\x89PNG\r\n\x1a\n";
    const auto u32 = [&png](uint32_t v) {
        // PNG stores its numbers with the highest byte first, so the shifts run 24, 16, 8, 0 and
        // the cast keeps the low byte of each.
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(v >> shift);
    };
    // The length of the IHDR data: 4 bytes of width, 4 of height and the 5 below.
    u32(13);
    png += "IHDR";
    u32(w);
    u32(h);
    // Bit depth 8, colour type 0 for grey, then compression, filter and interlace methods, all 0.
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    png += std::string("\x08\x00\x00\x00\x00", 5);
    u32(0);  // the checksum, which the decoder does not read
    u32(64 * 1024);
    png += "IDAT" + std::string(64 * 1024, '\0');
    u32(0);
    return png;
}

}  // namespace

// Corrupt, cut short or declaring more pixels than an image may have: an empty image and one
// warning that names the file, for each load.
TEST(ImageLoading, ImagesThatCannotBeDecodedAreEmptyAndNamed) {
    SketchFolder folder;
    PImage img = pattern();
    img.save("data/whole.png");
    std::ifstream in(folder.root / "data/whole.png", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    const std::string invalid =
        "'PImage' :: failed to load image. dimension is not valid: width=0, height=0. should be greater than 0";
    // Cut and noisy files end in the same 0 x 0 message, while the huge one is refused by its
    // declared size: 23000 x 23000 = 529000000 is above the limit of 134217728, which is 2 to the
    // power of 27.
    const struct {
        const char* file;
        std::string bytes;
        std::string warning;
    } cases[] = {
        {"noise.png", "this is no image at all", invalid + ". file: 'noise.png'"},
        {"cut.png", whole.substr(0, whole.size() / 2), invalid + ". file: 'cut.png'"},
        {"huge.png", png_declaring(23000, 23000),
         "'PImage' :: failed to load image. it declares 23000 x 23000 = 529000000 pixels, more than the 134217728 an "
         "image may have. file: 'huge.png'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(folder.root / "data" / c.file, std::ios::binary) << c.bytes;
        // Loading twice shows that the warning comes again for the same file and that the second
        // result is empty too.
        for (int load = 0; load < 2; ++load) {
            LogCapture log;
            std::unique_ptr<PImage> image(loadImage(c.file));
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width, 0);
            EXPECT_EQ(image->height, 0);
            // The object exists but has no pixel memory, so callers must check the size or this
            // pointer and not just the image for null.
            EXPECT_EQ(image->pixels, nullptr);
            EXPECT_EQ(log.warnings(), std::vector<std::string>{c.warning});
            EXPECT_TRUE(log.errors().empty());
        }
    }
    // Under a memory limit the declared size is refused before anything is allocated for it.
    const LimitedRun run = run_with_address_space_limit(size_t{256} << 20, [] {
        LogCapture log;
        std::unique_ptr<PImage> image(loadImage("huge.png"));
        return image != nullptr && image->pixels == nullptr && log.warnings().size() == 1;
    });
    if (run != LimitedRun::not_run) {
        EXPECT_EQ(run, LimitedRun::passed);
    }
}

TEST(ImageLoading, SaveRefusesEmptyImagesAndUnknownEndings) {
    SketchFolder folder;
    LogCapture log;
    PImage empty;
    empty.save("a.png");
    PImage flat(0, 4);
    flat.save("b.png");
    PImage img = pattern();
    // The ending is compared with case, and .jpeg is not taken for .jpg, so both saves are
    // refused.
    img.save("out.PNG");
    img.save("out.jpeg");
    // PImage::save() names the resolved path in its warning, whereas saveFrame() names the file as
    // it was given.
    const std::string target = resolve_output_path("out.PNG");
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{
                  "invalid PImage. not saving image.", "invalid PImage. not saving image.",
                  "Unsupported file format: " + target + ". Supported formats are: .png, .jpg, .bmp, .tga",
                  "Unsupported file format: " + resolve_output_path("out.jpeg") +
                      ". Supported formats are: .png, .jpg, .bmp, .tga"}));
    EXPECT_FALSE(fs::exists(folder.root / "out.PNG"));
}

TEST(ImageLoading, SavedFramesAreUpright) {
    SketchFolder folder;
    FrameContext context;
    LogCapture log;
    saveFrame("data/frame.png", false);  // no main context: nothing
    EXPECT_FALSE(fs::exists(folder.root / "data/frame.png"));
    g = &context;
    saveFrame("data/frame.png", false);
    // A build setting decides whether pending drawing is flushed before the pixels are read, so
    // the expected count follows it.
    EXPECT_EQ(context.flushes, flush_before_pixel_read ? 1 : 0);
    std::unique_ptr<PImage> back(loadImage("frame.png"));
    ASSERT_NE(back, nullptr);
    // Index 0 is the top left pixel and index 3 the bottom right one, which proves that the rows
    // were swapped.
    EXPECT_EQ(back->pixels[0], context.top);
    EXPECT_EQ(back->pixels[3], context.bottom);

    saveFrame("frame.gif", false);
    // The unsupported ending is noticed after the framebuffer was read, so the .gif call counts as
    // the second read.
    EXPECT_EQ(context.reads, 2);
    context.deliver = false;
    saveFrame("data/none.png", false);
    g = nullptr;
    // The list is compared as a whole, so it also shows that the call without a main context
    // logged no warning.
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"Unsupported file format: frame.gif. Supported formats: .png .jpg .bmp .tga",
                                        "saveFrame: could not read pixel buffer."}));
    EXPECT_FALSE(fs::exists(folder.root / "data/none.png"));
}

TEST(ImageLoading, FailedWritesAreReportedWithThePathAndTheReason) {
    SketchFolder folder;
    PImage img = pattern();
    EXPECT_TRUE(img.save("ok.png"));
    // The temporary stream is closed at the end of this statement. Any path below this plain file
    // then fails to open with "Not a directory".
    std::ofstream(folder.root / "blocker") << "a file where a folder should be";
    // On Linux /dev/full can be opened but refuses written data as if the disk were full, so the
    // failure comes after a successful open.
    fs::create_symlink("/dev/full", folder.root / "full.png");
    FrameContext context;
    LogCapture log;
    EXPECT_FALSE(img.save("blocker/out.png"));
    EXPECT_FALSE(img.save("full.png"));  // a full disk shows only when the file is closed
    EXPECT_FALSE(img.save("out.gif"));
    EXPECT_FALSE(PImage().save("empty.png"));
    EXPECT_FALSE(saveFrame("frame.png", false));  // no main context
    g = &context;
    EXPECT_TRUE(saveFrame("frame.png", false));
    EXPECT_FALSE(saveFrame("blocker/frame.jpg", false));
    g = nullptr;
    const std::string root = folder.root.string();
    // Just the three failed writes count as errors. The unsupported ending, the empty image and
    // the absent context return false without adding one.
    EXPECT_EQ(log.errors(), (std::vector<std::string>{
                                "'save' :: could not write '" + root + "/blocker/out.png': Not a directory",
                                "'save' :: could not write '" + root + "/full.png': No space left on device",
                                "'saveFrame' :: could not write '" + root + "/blocker/frame.jpg': Not a directory"}));
    EXPECT_TRUE(fs::exists(folder.root / "ok.png"));
    EXPECT_TRUE(fs::exists(folder.root / "frame.png"));
}
