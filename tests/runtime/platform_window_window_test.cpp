/*
 * Runs the window, cursor, shape, fullscreen and title functions against a real SDL video driver
 * and reads the effect back from captured log lines, globals, SDL itself and, for titles, the X11
 * server. Video starts once for the suite. A test calls open() to create and register its window,
 * and TearDown unregisters and destroys it. The surface test at the end uses no fixture, as it
 * needs neither video nor a window.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/PImage.h"
#include "runtime/OstrelSettings.h"
#include "runtime/platform.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

struct Video : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    void TearDown() override {
        // Unregistered first, so that the platform layer is not left holding a pointer to a
        // destroyed window.
        set_main_window(nullptr);
        if (window != nullptr) SDL_DestroyWindow(window);
    }
    void open(SDL_WindowFlags flags) {
        window = SDL_CreateWindow("platform", 200, 100, flags);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        set_main_window(window);
    }
    SDL_Window* window = nullptr;
    LogCapture log;
};

TEST_F(Video, WindowOperationsWithoutAWindowWarnOnlyWhereTheyMust) {
    set_fullscreen(true, -1);
    // The missing window is what gets reported here; the null mask adds no message of its own.
    set_window_shape(nullptr, 0, 0, false);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"set_fullscreen: no window registered",
                                                        "set_window_shape: no window registered"}));
}

TEST_F(Video, CursorKindsOutsideTheTableAreRefused) {
    open(SDL_WINDOW_HIDDEN);
    set_cursor_kind(111);
    set_cursor_kind(118);
    // 114 is a supported kind, and neither its first use nor its repetition adds a warning.
    set_cursor_kind(114);
    set_cursor_kind(114);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"set_cursor_kind: unsupported cursor kind (111)",
                                                        "set_cursor_kind: unsupported cursor kind (118)"}));
    set_cursor_image(nullptr, 0, 0, 1.0f);
    // A default PImage has no pixels and is refused just like a null pointer.
    PImage empty;
    set_cursor_image(&empty, 0, 0, 1.0f);
    EXPECT_EQ(log.warnings().back(), "set_cursor_image: image is null or has no pixel data");
}

TEST_F(Video, ImageCursorsAtAnyDensityBecomeCurrent) {
    open(SDL_WINDOW_HIDDEN);
    PImage image(64, 64);
    for (int i = 0; i < 64 * 64; ++i) image.pixels[i] = 0xff0000ffu;
    // At a density of 1000 the 64-pixel image would shrink to less than a tenth of a pixel, and
    // even that must give a cursor without a warning.
    for (const float scale : {1.0f, 2.0f, 1000.0f}) {
        set_cursor_image(&image, 32, 32, scale);
        EXPECT_TRUE(log.warnings().empty()) << scale;
    }
    EXPECT_NE(SDL_GetCursor(), nullptr);
    EXPECT_STREQ(SDL_GetHint("SDL_MOUSE_DPI_SCALE_CURSORS"), "1");
}

TEST_F(Video, WindowShapesNeedATransparentWindowAndAMaskOfItsSize) {
    open(SDL_WINDOW_HIDDEN);
    set_window_shape(nullptr, 0, 0, false);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"set_window_shape: window not created transparent. Call "
                                                        "config.shaped_window(true) in settings()."}));
    // Called by hand to drop the first window. open() then overwrites the pointer, so the
    // automatic TearDown destroys just the second one.
    TearDown();
    log.clear();
    open(static_cast<SDL_WindowFlags>(SDL_WINDOW_HIDDEN | SDL_WINDOW_TRANSPARENT));
    int w = 0;
    int h = 0;
    // On a high-density display the window can have more pixels than 200 by 100, so the expected
    // message is built from the size SDL reports.
    SDL_GetWindowSizeInPixels(window, &w, &h);
    std::vector<uint32_t> mask(10 * 10, 0xff000000u);
    set_window_shape(mask.data(), 10, 10, false);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0], "set_window_shape: mask size (10x10) != window pixel size (" + std::to_string(w) +
                                     "x" + std::to_string(h) + "). Use auto_scale=true or resize mask.");
    log.clear();
    set_window_shape(nullptr, 0, 0, false);
    // The mask refused above is accepted once auto_scale is on.
    set_window_shape(mask.data(), 10, 10, true);
    // Just the "failed to create" message counts as an error here; other warnings are tolerated.
    for (const std::string& line : log.warnings()) EXPECT_EQ(line.find("failed to create"), std::string::npos) << line;
}

TEST_F(Video, FullscreenRemembersTheWindowedSizeAndFallsBackToThePrimaryDisplay) {
    open(SDL_WINDOW_HIDDEN);
    // The globals get the window's 200 by 100 by hand, the size that must be back after leaving
    // fullscreen.
    width = 200;
    height = 100;
    int displays = 0;
    get_display_count(&displays);
    // Past the last index however many displays there are: with one display the valid index is 0
    // and this asks for 4.
    set_fullscreen(true, displays + 3);
    ASSERT_FALSE(log.warnings().empty());
    EXPECT_EQ(log.warnings()[0],
              "requested display index " + std::to_string(displays + 3) + " out of range; using primary display.");
    const std::vector<std::string> console = log.console();
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console.front(), "available displays: ");
    // The display list between the first and last line depends on the machine, as does the
    // fullscreen size, so the test checks the two ends and only the beginning of the last.
    EXPECT_EQ(console.back().rfind("switching to fullscreen: (", 0), 0u);
    log.clear();
    set_fullscreen(false, -1);
    EXPECT_EQ(log.console(), (std::vector<std::string>{"switching to windowed: 200×100"}));
    EXPECT_EQ(width, 200.0f);
    EXPECT_EQ(height, 100.0f);
}

// What the window system holds for a property of the window, as xprop prints it in a UTF-8
// locale ("WM_NAME(STRING) = ..."), with the type when it is asked for; empty when the property
// is missing.
std::string window_property(SDL_Window* window, const char* property, std::string* type = nullptr) {
    // The X11 window number that SDL keeps as a property of the window; xprop needs it to find the
    // window from outside this process.
    const auto id = SDL_GetNumberProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
    // The UTF-8 locale makes xprop print characters such as "ü" as they are, so the output can be
    // compared with the title directly.
    const std::string command = "LC_ALL=C.UTF-8 xprop -id " + std::to_string(id) + " " + property + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    // In WM_NAME(STRING) = "abc" the text starts four characters after the match and runs to the
    // last quote. A missing property has no such quote and gives an empty result.
    const size_t open_quote = out.find(" = \"");
    if (open_quote == std::string::npos) return {};
    const size_t open_type = out.find('(');
    // The bracket must come before the value, since a title may contain brackets of its own.
    if (type != nullptr && open_type < open_quote) *type = out.substr(open_type + 1, out.find(')') - open_type - 1);
    return out.substr(open_quote + 4, out.rfind('"') - open_quote - 4);
}

TEST_F(Video, TitlesReachTheX11WindowAsUtf8) {
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "not an X11 display";
    if (std::system("command -v xprop > /dev/null") != 0) GTEST_SKIP() << "xprop is not installed";
    open(SDL_WINDOW_HIDDEN);
    // WM_NAME in a type its readers know: STRING where the title is Latin-1, else UTF8_STRING.
    const struct {
        // The dash "—" lies outside Latin-1 and "ü" inside it, so the title with both needs
        // UTF8_STRING while the one with a plain hyphen and "ü" stays STRING.
        std::string title, type;
    } cases[] = {
        {"tarnwick — clockwork-cathedral", "UTF8_STRING"},
        {"tarnwick - plain", "STRING"},
        {"tarnwick — Süd", "UTF8_STRING"},
        {"tarnwick - Süd", "STRING"},
    };
    for (const auto& c : cases) {
        set_window_title(c.title);
        // xprop has its own connection to the server and could still read the old title if the
        // change were pending.
        SDL_SyncWindow(window);
        EXPECT_EQ(window_property(window, "_NET_WM_NAME"), c.title);
        std::string type;
        EXPECT_EQ(window_property(window, "WM_NAME", &type), c.title);
        EXPECT_EQ(type, c.type) << c.title;
    }
}

TEST(Surfaces, ImagesAndSurfacesShareTheirByteOrder) {
    PImage image(3, 2);
    // The top byte 0x80 is alpha and the lowest is red, so the six pixels differ in red, from 0x10
    // to 0x15.
    for (int i = 0; i < 6; ++i) image.pixels[i] = 0x80402010u + static_cast<uint32_t>(i);
    SDL_Surface* copy = surface_from_image(image);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->format, SDL_PIXELFORMAT_ABGR8888);
    const auto* bytes = static_cast<const uint8_t*>(copy->pixels);
    // ABGR8888 names the bytes from the top of the 32-bit value down. On a little-endian machine
    // memory therefore starts with red, 0x10, and ends with alpha, 0x80.
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[3], 0x80);
    PImage back = image_from_surface(copy);
    ASSERT_EQ(back.width, 3.0f);
    ASSERT_EQ(back.height, 2.0f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.pixels[i], image.pixels[i]);
    SDL_DestroySurface(copy);

    // Unlike the copy, the view uses the image's own memory, so the image must outlive it.
    SDL_Surface* view = surface_view_of_image(image);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pixels, static_cast<void*>(image.pixels));
    SDL_DestroySurface(view);

    PImage empty;
    EXPECT_EQ(surface_from_image(empty), nullptr);
    EXPECT_EQ(surface_view_of_image(empty), nullptr);
    // A null surface gives an image without pixels instead of failing.
    EXPECT_EQ(image_from_surface(nullptr).pixels, nullptr);
}

}  // namespace
