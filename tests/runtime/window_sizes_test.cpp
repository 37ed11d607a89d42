/*
 * Runs two size calculations through tables of cases, with no window or display involved.
 * closest_display_mode picks a fullscreen mode for a requested size, and plan_size_sync compares a
 * window's stored size with the one just read and says what has to follow.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/PWindow.h"
#include "runtime/platform.h"

using namespace ostrel;

namespace {

TEST(FullscreenMode, TheClosestModeWinsAndTheEarlierOneOnATie) {
    const std::vector<DisplayModeSize> modes = {{1920, 1080}, {1024, 768}, {800, 600}};
    // `chosen` is an index into `modes`, or -1 when the list is empty.
    struct Case {
        int width, height;
        std::vector<DisplayModeSize> modes;
        int chosen;
    };
    // The distance is the difference in width plus the difference in height: 1000x700 is 24 + 68 =
    // 92 from 1024x768. In the last case the modes are 1280 + 720 = 2000 and 1280 + 560 = 1840
    // away, so the second wins.
    const Case cases[] = {
        {1000, 700, modes, 1},   // distance 92
        {1920, 1080, modes, 0},  // an exact match
        {912, 684, modes, 1},    // 1024x768 and 800x600 both 196 away: the earlier
        {100, 100, modes, 2},    // smaller than every mode
        {1000, 700, {}, -1},     // no modes: desktop fullscreen
        {3840, 2160, {{2560, 1440}, {2560, 1600}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(closest_display_mode(c.modes, c.width, c.height), c.chosen) << c.width << " x " << c.height;
    }
}

TEST(SecondaryWindowSize, SyncFollowsTheWindowAndItsDensity) {
    struct Case {
        const char* what;
        WindowSize stored, read;
        SizeSync expected;
    };
    // Sizes read as logical width and height, then pixel width and height; the three flags are
    // change, resize_canvas and notify. The canvas is resized only when the pixel size differs,
    // and a first sync, with all zeros stored, does not notify. Density is pixels per logical unit
    // in whole steps: 1000 / 500 gives 2, 450 / 300 gives 1.
    const Case cases[] = {
        {"first sync on a display of density 2",
         {0, 0, 0, 0},
         {400, 300, 800, 600},
         {true, true, false, 2, {400, 300, 800, 600}}},
        {"nothing changed", {400, 300, 800, 600}, {400, 300, 800, 600}, {false, false, false, 1, {}}},
        {"enlarged by the user",
         {400, 300, 800, 600},
         {500, 300, 1000, 600},
         {true, true, true, 2, {500, 300, 1000, 600}}},
        {"moved to a display of density 1",
         {400, 300, 800, 600},
         {400, 300, 400, 300},
         {true, true, true, 1, {400, 300, 400, 300}}},
        {"density 1.5 counts as 1", {0, 0, 0, 0}, {300, 200, 450, 300}, {true, true, false, 1, {300, 200, 450, 300}}},
        {"no logical size: the pixel size stands in",
         {0, 0, 0, 0},
         {0, 0, 640, 480},
         {true, true, false, 1, {640, 480, 640, 480}}},
        {"no pixel size: nothing changes", {400, 300, 800, 600}, {500, 300, 0, 0}, {false, false, false, 1, {}}},
        {"only the logical size changed",
         {400, 300, 800, 600},
         {800, 600, 800, 600},
         {true, false, true, 1, {800, 600, 800, 600}}},
    };
    for (const Case& c : cases) {
        const SizeSync got = plan_size_sync(c.stored, c.read);
        EXPECT_EQ(got.change, c.expected.change) << c.what;
        EXPECT_EQ(got.resize_canvas, c.expected.resize_canvas) << c.what;
        EXPECT_EQ(got.notify, c.expected.notify) << c.what;
        // Without a change the density and size in the table are mere fillers, so they are not
        // compared.
        if (!c.expected.change) continue;
        EXPECT_EQ(got.density, c.expected.density) << c.what;
        EXPECT_EQ(got.size.width, c.expected.size.width) << c.what;
        EXPECT_EQ(got.size.height, c.expected.size.height) << c.what;
        EXPECT_EQ(got.size.pixel_width, c.expected.size.pixel_width) << c.what;
        EXPECT_EQ(got.size.pixel_height, c.expected.size.pixel_height) << c.what;
    }
}

}  // namespace
