/*
 * Checks the calls that shape a sketch before and around its settings stage: window size, headless
 * and render profiles, cursors, extra graphics contexts and saved frames. The library keeps this
 * state in globals such as config, width, initialized, subsystem_graphics and g, so a test must
 * leave them fit for the next one. The fixture resets the settings globals, while tests that point
 * subsystem_graphics or g at a local object clear the pointer by hand before that object dies.
 * Messages are mostly compared as complete lists, so a changed wording, order or repeat count
 * fails a test.
 */
#include "util/window_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/PImage.h"
#include "graphics/obj/PGraphicsOBJ.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/main_loop.h"
#include "runtime/platform.h"
#include "support/log_capture.h"
#include "util/paths.h"

using namespace ostrel;

namespace {

// Every case starts before initialisation with fresh settings.
struct SettingsStage : ::testing::Test {
    // The stage is given by two flags: both false means before initialisation, initialized alone
    // means inside settings, and settings_finished means too late. Width and height start at
    // values no test passes to size(), so a stored size can be told from an untouched one.
    void SetUp() override {
        initialized = false;
        set_settings_finished(false);
        config = OstrelSettings{};
        width = 1024;
        height = 768;
        renderer = -1;
    }
    void TearDown() override {
        initialized = false;
        set_settings_finished(false);
        config = OstrelSettings{};
    }
    // gtest builds a new fixture object for each test, so every case has its own capture, created
    // before SetUp runs.
    LogCapture log;
};

// Walks size() through the three stages in order. The renderer is expected to stay -1 after the
// two-argument call, so leaving the renderer out must not choose one.
TEST_F(SettingsStage, SizeStoresTheWindowAndSwitchesGraphicsOnOnlyWhileSettingsRun) {
    size(800, 600);
    EXPECT_EQ(width, 800.0f);
    EXPECT_EQ(height, 600.0f);
    EXPECT_EQ(renderer, -1);
    EXPECT_TRUE(config.enable_graphics().is_true());

    // Between initialisation and the end of the settings stage the size is kept, the switch not.
    config = OstrelSettings{};
    // The fresh config above matters here: the first size() had set enable_graphics, and only an
    // unset switch can show that the refused write left nothing behind.
    initialized = true;
    size(640, 480, RENDERER_SDL_2D);
    EXPECT_EQ(width, 640.0f);
    EXPECT_EQ(renderer, RENDERER_SDL_2D);
    EXPECT_FALSE(config.enable_graphics().is_set());
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{
                                  "OstrelSettings: 'enable_graphics' cannot be changed after initialization :: call "
                                  "ignored."}));

    // Lists are compared whole, so the earlier warning has to go first. From here size() itself
    // refuses: the width stays 640, and the one warning comes from size() and not from the config
    // switch.
    log.clear();
    set_settings_finished(true);
    size(320, 200);
    EXPECT_EQ(width, 640.0f);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"`size()` must be called before or within `settings()`."}));
}

// The last call decides about graphics only. HEADLESS turns graphics and events off, and the
// second size() brings graphics back while events stay off.
TEST_F(SettingsStage, HeadlessAndSizeFollowTheLastCall) {
    size(800, 600);
    profile(HEADLESS);
    EXPECT_TRUE(config.enable_graphics().is_false());
    EXPECT_TRUE(config.enable_events().is_false());
    EXPECT_DOUBLE_EQ(frame_duration(), 1.0);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"'profile' :: 'profile(HEADLESS)' overrides 'size()' :: "
                                                        "graphics disabled ( last-wins )."}));
    size(800, 600);
    EXPECT_TRUE(config.enable_graphics().is_true());
    EXPECT_TRUE(config.enable_events().is_false());
    // HEADLESS changed the frame duration and the fixture's resets name no frame rate, so a rate
    // is set again before other tests run.
    setFrameRate(60);
}

// Two calls of each kind must give one warning. The two render profiles differ in value but share
// a single message.
TEST_F(SettingsStage, ProfilesWarnOnceWhereTheyCannotApply) {
    // With g null, the one-argument profile() has no current context to work on, which is the
    // situation the first warning is about.
    ASSERT_EQ(g, nullptr);
    profile(RENDER_PROFILE_0);
    profile(RENDER_PROFILE_1);
    initialized = true;
    profile(HEADLESS);
    profile(HEADLESS);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{
                                  "'profile' :: use 'profile' only in 'setup()' or 'draw()' ( not in 'settings()' ).",
                                  "'profile' :: 'profile(HEADLESS)' must be called in 'settings()' :: call ignored."}));
    // Asks is_set() and not is_false(), because a refused HEADLESS must not write the switch at
    // all, not even to off.
    EXPECT_FALSE(config.enable_graphics().is_set());
}

// Each call gets an argument or a state it cannot work with. The first createGraphics() returns
// null without a message, as the complete list below has no entry for it.
TEST_F(SettingsStage, RefusedArgumentsLeaveEverythingAsItWas) {
    EXPECT_EQ(createGraphics(100, 100), nullptr);
    cursor(-1);
    PImage image(4, 4);
    cursor(&image, 0, 0, 0.0f);
    // NaN compares false with every number, so a plain "density <= 0" test would let it pass; it
    // has to be refused like 0.
    cursor(&image, 0, 0, std::nanf(""));
    window_shape(nullptr, false);
    const FrameStatistics none = frame_statistics();
    EXPECT_EQ(none.total_shapes, 0u);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{
                  "cursor: unknown cursor kind (-1); ignoring", "cursor: density must be greater than 0 (0); ignoring",
                  "cursor: density must be greater than 0 (nan); ignoring",
                  "window_shape: config.shaped_window(true) was not set in settings(). Call ignored."}));
    EXPECT_TRUE(log.errors().empty());
}

// Runs without a graphics record: an OBJ context is made from the file name alone, while PDF with
// a file name is expected to give null and a warning here.
TEST_F(SettingsStage, ObjContextsNeedAFileNameAndNoWindow) {
    const std::string path = (std::filesystem::temp_directory_path() / "ostrel-window-settings.obj").string();
    PGraphics* obj = createGraphics(40, 30, OBJ, path);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->name(), "PGraphicsOBJ");
    EXPECT_EQ(obj->width, 40.0f);
    // The caller owns the returned context. It is deleted before the logs are read, so errors
    // reported during its destruction would count too.
    delete obj;
    EXPECT_EQ(createGraphics(40, 30, PDF, path), nullptr);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"createGraphics with filename only supports PDF and OBJ renderers"}));
    ASSERT_TRUE(log.errors().empty());
}

// A size that cannot be made is refused before the record is asked: null and one warning naming
// the call and the size. The record's own limit counts; the OBJ capture has a fixed one.
TEST_F(SettingsStage, CanvasSizesThatCannotBeMadeAreRefused) {
    // Static, so that the lambda below can count calls without capturing anything.
    static int made = 0;
    SubsystemGraphics record;
    record.create_native_graphics = [](bool) {
        ++made;
        return new PGraphics();
    };
    record.max_graphics_size = [] { return 1000; };
    subsystem_graphics = &record;
    struct Case {
        int w, h;
        bool made;
    };
    // Covers both edges of the limit of 1000: 1 and 1000 pass, 0 and 1001 fail, for either side.
    // The area of 100000 x 100000 is 10,000,000,000, more than 32 bits hold, so a check on a
    // 32-bit product could be fooled.
    const Case cases[] = {{0, 0, false},           {-50, 20, false},   {20, 0, false},
                          {1001, 10, false},       {10, 1001, false},  {20000, 20000, false},
                          {100000, 100000, false}, {1000, 1000, true}, {1, 1, true}};
    for (const Case& k : cases) {
        made = 0;
        log.clear();
        std::unique_ptr<PGraphics> canvas(createGraphics(k.w, k.h));
        // Both overloads run for each size, hence two creations when it is accepted, and when
        // refused no creation and the same warning twice.
        std::unique_ptr<PGraphics> tagged(createGraphics(k.w, k.h, GraphicsTag{1}));
        EXPECT_EQ(canvas != nullptr, k.made) << k.w << " x " << k.h;
        EXPECT_EQ(tagged != nullptr, k.made) << k.w << " x " << k.h;
        EXPECT_EQ(made, k.made ? 2 : 0) << k.w << " x " << k.h;
        if (!k.made) {
            const std::string refusal = "'createGraphics' :: cannot make a canvas of " + std::to_string(k.w) + " x " +
                                        std::to_string(k.h) +
                                        " pixels ( each side must be 1 to 1000 ) :: returning null.";
            EXPECT_EQ(log.warnings(), (std::vector<std::string>{refusal, refusal}));
        }
    }
    // A record that names no limit: only sides below 1 are refused.
    record.max_graphics_size = nullptr;
    log.clear();
    EXPECT_EQ(createGraphics(0, 10), nullptr);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{
                  "'createGraphics' :: cannot make a canvas of 0 x 10 pixels ( each side must be at least 1 ) :: "
                  "returning null."}));
    // Detached before the local record goes out of scope; the OBJ checks that follow need no
    // record.
    subsystem_graphics = nullptr;

    const std::string path = (std::filesystem::temp_directory_path() / "ostrel-canvas-sizes.obj").string();
    log.clear();
    EXPECT_EQ(createGraphics(0, 0, OBJ, path), nullptr);
    EXPECT_EQ(createGraphics(20000, 300, OBJ, path), nullptr);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{
                  "'createGraphics' :: cannot make a canvas of 0 x 0 pixels ( each side must be 1 to 16384 ) :: "
                  "returning null.",
                  "'createGraphics' :: cannot make a canvas of 20000 x 300 pixels ( each side must be 1 to 16384 ) :: "
                  "returning null."}));
    // 16384 is the largest side allowed, so this must succeed where 20000 was refused.
    std::unique_ptr<PGraphics> obj(createGraphics(16384, 300, OBJ, path));
    EXPECT_NE(obj, nullptr);
}

// The tag given by the caller must arrive in the new context together with the size, and a context
// made without one has tag 0.
TEST_F(SettingsStage, TaggedContextsComeFromTheRecordWithoutChecksOrMessages) {
    EXPECT_EQ(createGraphics(40, 30, GraphicsTag{7}), nullptr);  // no graphics record
    SubsystemGraphics record;
    record.create_native_graphics = [](bool) { return new PGraphics(); };
    subsystem_graphics = &record;
    std::unique_ptr<PGraphics> tagged(createGraphics(40, 30, GraphicsTag{7}));
    std::unique_ptr<PGraphics> plain(createGraphics(40, 30));
    // Cleared before the first ASSERT, which leaves the test on failure and would otherwise leave
    // the global pointing at a dead local.
    subsystem_graphics = nullptr;
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->tag, 7);
    EXPECT_EQ(tagged->width, 40.0f);
    EXPECT_EQ(tagged->height, 30.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->tag, 0);
    // Only the base context's own note about its missing pixel buffer, once per context.
    for (const std::string& w : log.warnings()) EXPECT_NE(w.find("PImage::init()"), std::string::npos) << w;
    EXPECT_TRUE(log.errors().empty());
}

// A context whose frame is a fixed 2 x 1 picture.
struct TwoPixels : PGraphics {
    // Red sits in the lowest byte, so the two pixels are opaque red and opaque green.
    bool read_framebuffer(std::vector<uint32_t>& out) override {
        out = {0xff0000ffu, 0xff00ff00u};
        return true;
    }
    bool read_framebuffer(std::vector<uint32_t>& out, bool) override { return read_framebuffer(out); }
};

TEST(SaveFrame, TheDefaultNameCarriesTheFrameNumber) {
    LogCapture log;
    saveFrame();  // no graphics: nothing, silently
    EXPECT_TRUE(log.warnings().empty());
    TwoPixels frame;
    // The dimensions must match the two pixels that read_framebuffer() delivers.
    frame.framebuffer_width = 2;
    frame.framebuffer_height = 1;
    g = &frame;
    frameCount = 7;
    const std::string expected = sketchPath() + "screenshot-0007.png";
    // A picture left by an earlier run would satisfy the exists() check even if nothing were
    // saved.
    std::filesystem::remove(expected);
    saveFrame();
    // The globals are put back before the checks, and before frame, which g points to, is
    // destroyed.
    g = nullptr;
    frameCount = 0;
    EXPECT_TRUE(std::filesystem::exists(expected)) << expected;
    std::filesystem::remove(expected);
    EXPECT_TRUE(log.warnings().empty());
}

TEST(RenderProfiles, SetTheThreeRenderModesTogether) {
    PGraphics graphics;
    profile(RENDER_PROFILE_1, &graphics);
    EXPECT_EQ(graphics.shape_render_mode, 144);
    EXPECT_EQ(graphics.stroke_render_mode, 83);
    EXPECT_EQ(graphics.point_render_mode, 98);
    profile(RENDER_PROFILE_0, &graphics);
    EXPECT_EQ(graphics.shape_render_mode, 145);
    EXPECT_EQ(graphics.stroke_render_mode, 80);
    EXPECT_EQ(graphics.point_render_mode, 97);
    // Neither the number 5 nor a null context may change anything, so the shape mode keeps its
    // value from RENDER_PROFILE_0.
    profile(5, &graphics);
    profile(RENDER_PROFILE_1, nullptr);
    EXPECT_EQ(graphics.shape_render_mode, 145);
}

}  // namespace
