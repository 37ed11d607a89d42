/*
 * Takes the SDL 2D graphics record through the life of a real window: start, one frame, a resize
 * and shutdown, then a start with a display that does not exist. The record and the tests
 * communicate through globals: width, height and config are set before init, and g is assigned
 * before setup_pre. Messages are captured, so the start-up report and the errors can be checked as
 * text.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/sdl2d/sdl2d.h"
#include "runtime/FrameworkEvent.h"
#include "runtime/OstrelSettings.h"
#include "runtime/platform.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

// Searching backwards from position 0 can match only at the start of a line, so a label further in
// does not count.
bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

TEST(SDL2DRecord, OpensTheMainWindowDrawsPresentsAndShutsDownOnce) {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    LogCapture log;
    width = 200;
    height = 100;
    std::unique_ptr<SubsystemGraphics> record(create_subsystem_graphics_sdl2d());
    EXPECT_STREQ(record->name(), "SDL 2D");
    EXPECT_EQ(record->renderer_id(), 184);
    EXPECT_EQ(record->get_context(), nullptr);
    SubsystemFlags flags;
    record->set_flags(flags);
    EXPECT_TRUE(flags.video);
    EXPECT_FALSE(flags.events);

    ASSERT_TRUE(record->init());
    EXPECT_NE(get_main_window(), nullptr);
    EXPECT_NE(record->get_context(), nullptr);
    g = record->create_native_graphics(false);
    record->setup_pre();
    const std::vector<std::string> console = log.console();
    EXPECT_TRUE(has_line_starting(console, format_label("renderer name", 39)));
    EXPECT_TRUE(has_line_starting(console, format_label("render to offscreen", 39) + "false"));
    EXPECT_TRUE(has_line_starting(console, format_label("graphics size", 39) + "200 x 100 px"));
    EXPECT_EQ(g->width, 200.0f);
    EXPECT_EQ(g->height, 100.0f);
    EXPECT_TRUE(g->initialized);

    record->draw_pre();
    g->background_f(0, 1, 0, 1);
    record->draw_post();

    FrameworkEvent resized{};
    resized.kind = EventKind::WINDOW_RESIZED;
    resized.window = {300, 150};
    // A resize must reach both the global size and the size of the context.
    record->event(&resized);
    EXPECT_EQ(width, 300.0f);
    EXPECT_EQ(g->height, 150.0f);
    FrameworkEvent other{};
    // A change of pixel size must leave the logical size alone; 1 by 1 would show at once if it
    // were taken over.
    other.kind = EventKind::WINDOW_PIXEL_SIZE_CHANGED;
    other.window = {1, 1};
    record->event_in_update_loop(&other);
    EXPECT_EQ(width, 300.0f);

    record->shutdown();
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(record->get_context(), nullptr);
    EXPECT_EQ(get_main_window(), nullptr);
    // With the window already gone, a second shutdown and a late draw_post must do nothing and
    // warn about nothing.
    record->shutdown();
    record->draw_post();
    EXPECT_TRUE(log.warnings().empty());
}

TEST(SDL2DRecord, ADisplayIndexOutOfRangeKeepsTheDefaultPosition) {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    int displays = 0;
    get_display_count(&displays);
    initialized = false;
    config = OstrelSettings{};
    // Two past the count is out of range whether displays are numbered from 0 or from 1.
    config.display_index(displays + 2);
    LogCapture log;
    std::unique_ptr<SubsystemGraphics> record(create_subsystem_graphics_sdl2d());
    ASSERT_TRUE(record->init());
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0], "display index '" + std::to_string(displays + 2) + "' out of range. " +
                                   std::to_string(displays) + (displays >= 2 ? " displays are" : " display is") +
                                   " available. using default display.");
    record->shutdown();
    // config is global, so it is reset to keep the bad index out of later tests.
    config = OstrelSettings{};
}

}  // namespace
