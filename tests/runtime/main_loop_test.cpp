/*
 * Checks the state around the frame loop: the global pixels array that follows the current context
 * g, the frame duration derived from the frame rate, and the running flag with its reset. Because
 * g points at a canvas on the test's stack, the pixel tests clear it before they return. The rate
 * and loop tests likewise leave usable values behind for later tests.
 */
#include "runtime/main_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "runtime/Subsystem.h"
#include "runtime/logging.h"
#include "runtime/platform.h"

using namespace ostrel;

namespace {

struct Canvas : PGraphics {
    Canvas(float w, float h, int density) {
        width = w;
        height = h;
        pixelDensity(density);
    }
};

TEST(PixelsMirror, DensityOneSharesTheContextsArray) {
    Canvas canvas(4, 3, 1);
    g = &canvas;
    sync_pixels_array();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels, canvas.pixels);
    EXPECT_EQ(pixels_length, 12);
    EXPECT_EQ(canvas.pixel_buffer_length(), 12);
    uint32_t* before = pixels;
    sync_pixels_array();  // in line already: nothing changes
    EXPECT_EQ(pixels, before);
    g = nullptr;
    sync_pixels_array();  // released, but the context's own array is not freed
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(pixels_length, 0);
    EXPECT_NE(canvas.pixels, nullptr);
}

TEST(PixelsMirror, DensityTwoKeepsALogicalSizeArrayOfItsOwn) {
    Canvas canvas(4, 3, 2);
    g = &canvas;
    sync_pixels_array();
    ASSERT_NE(pixels, nullptr);
    EXPECT_NE(pixels, canvas.pixels);
    EXPECT_EQ(pixels_length, 12);
    // The context's buffer grows with the density in both directions, (4 * 2) * (3 * 2) = 48,
    // while the mirror keeps 4 * 3 = 12.
    EXPECT_EQ(canvas.pixel_buffer_length(), 48);
    for (int64_t i = 0; i < pixels_length; ++i) EXPECT_EQ(pixels[i], 0u);
    canvas.width = 0;  // an empty context releases the mirror
    sync_pixels_array();
    EXPECT_EQ(pixels, nullptr);
    g = nullptr;
}

TEST(FrameRate, OnlyPositiveFiniteRatesAreTakenWithOneWarning) {
    std::vector<std::string> warnings;
    // The hook refers to a local vector, so it must be removed before the test returns.
    set_warning_log_hook([&](const std::string& line) { warnings.push_back(line); });
    setFrameRate(30);
    EXPECT_DOUBLE_EQ(frame_duration(), 1.0 / 30.0);
    const float bad_rates[] = {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity()};
    for (float bad : bad_rates) {
        setFrameRate(bad);
        EXPECT_DOUBLE_EQ(frame_duration(), 1.0 / 30.0) << bad;
    }
    // Once per process.
    static int runs = 0;
    // Four bad rates share one warning per process. When the tests are repeated in the same
    // process, the first run expects one warning and later runs none.
    EXPECT_EQ(warnings.size(), runs++ == 0 ? 1u : 0u);
    warnings.clear();
    for (float bad : bad_rates) setFrameRate(bad);
    EXPECT_TRUE(warnings.empty());
    set_warning_log_hook(nullptr);
    setFrameRate(60);
}

TEST(LoopControl, FlagsAndTheirReset) {
    EXPECT_TRUE(is_running());
    // This is ostrel's exit, since the C function needs an argument. It clears the running flag
    // and returns, so the test goes on.
    exit();
    EXPECT_FALSE(is_running());
    EXPECT_FALSE(stop_running());
    frameCount = 12;
    reset_loop_state();
    EXPECT_TRUE(is_running());
    EXPECT_EQ(frameCount, 0);
}

}  // namespace
