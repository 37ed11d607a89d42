/*
 * Checks window and frame timing arithmetic without opening a window. Window size, drawable size
 * and reported density go in and a graphics size and mouse scale come out; refresh rate, target
 * rate and vsync become a swap interval. Both run through tables of inputs and expected results,
 * with a trace per row so that a failure names its inputs. The report lines are compared character
 * for character, padding included.
 */
#include <gtest/gtest.h>

#include "graphics/opengl/SurfaceMetrics.h"

namespace ostrel {
namespace {

// Window size, drawable size and reported density are the inputs; the graphics size, pixel
// density, flag and mouse scale after them are the expected results.
struct MetricsCase {
    int w, h, pw, ph;
    float density;
    int gw, gh, n;
    bool not_integer;
    float sx, sy;
};

TEST(SurfaceMetrics, OnlyExactIntegerDensitiesAreUsed) {
    // A density counts only if it scales the window exactly on both axes. 2048 x 1530 at 2.0 fails
    // because 768 * 2 is 1536, so the graphics keep the framebuffer size and the y mouse scale is
    // 1530 / 768 = 1.9921875.
    const MetricsCase cases[] = {
        {1024, 768, 1024, 768, 1.0f, 1024, 768, 1, false, 1.0f, 1.0f},
        {1024, 768, 2048, 1536, 2.0f, 1024, 768, 2, false, 1.0f, 1.0f},
        {1024, 768, 1280, 960, 1.25f, 1280, 960, 1, true, 1.25f, 1.25f},
        {1024, 768, 1536, 1152, 1.5f, 1536, 1152, 1, true, 1.5f, 1.5f},
        {1024, 768, 2048, 1530, 2.0f, 2048, 1530, 1, true, 2.0f, 1.9921875f},
        {1024, 768, 0, 0, 1.0f, 1024, 768, 1, false, 1.0f, 1.0f},
        {1024, 768, 3072, 2304, 3.0f, 1024, 768, 3, false, 1.0f, 1.0f},
        // A density below 1.5 rounds to 1, so a doubled drawable is not an exact multiple.
        {1024, 768, 2048, 1536, 1.4f, 2048, 1536, 1, true, 2.0f, 2.0f},
    };
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.pw << "x" << c.ph << " d " << c.density);
        // The 640 x 480 sketch size differs from the sizes in the table, so a wrong fallback to it
        // would show.
        const SurfaceMetrics m = compute_surface_metrics({c.w, c.h, c.pw, c.ph, c.density, 640, 480});
        EXPECT_EQ(m.graphics_width, c.gw);
        EXPECT_EQ(m.graphics_height, c.gh);
        EXPECT_EQ(m.pixel_density, c.n);
        EXPECT_EQ(m.density_not_integer, c.not_integer);
        EXPECT_FLOAT_EQ(m.mouse_scale_x, c.sx);
        EXPECT_FLOAT_EQ(m.mouse_scale_y, c.sy);
        EXPECT_FLOAT_EQ(m.reported_density, c.density);
    }
}

TEST(SurfaceMetrics, MissingWindowSizeFallsBackToTheSketchSize) {
    const SurfaceMetrics m = compute_surface_metrics({0, 0, 0, 0, 1.0f, 640, 480});
    EXPECT_EQ(m.framebuffer_width, 640);
    EXPECT_EQ(m.framebuffer_height, 480);
    EXPECT_EQ(m.graphics_width, 640);
    EXPECT_EQ(m.graphics_height, 480);
    EXPECT_FALSE(m.density_not_integer);
}

TEST(SurfaceMetrics, DensityLineNamesAFractionalDensity) {
    SurfaceMetrics whole;
    whole.pixel_density = 2;
    EXPECT_EQ(pixel_density_text(whole), "pixel_density                           : 2");
    const SurfaceMetrics fractional = compute_surface_metrics({1024, 768, 1280, 960, 1.25f, 0, 0});
    EXPECT_EQ(pixel_density_text(fractional),
              "pixel_density                           : 1 ( reported density 1.25 is not an integer :: running at "
              "framebuffer size with pixel density 1 )");
}

struct PacingCase {
    float refresh, target;
    int vsync;
    int interval;
    bool paced;
};

TEST(FramePacing, SwapPacesOnlyNearAnIntegerRatio) {
    // The ratio of refresh to target decides: 126 / 60 = 2.1 is close enough to 2, but 144 / 60 =
    // 2.4 leaves interval 1 and the frame timer. A rate of 0 gives no usable ratio.
    const PacingCase cases[] = {
        {60, 60, 1, 1, true},  {59.94f, 60, 1, 1, true}, {120, 60, 1, 2, true}, {144, 60, 1, 1, false},
        {75, 60, 1, 1, false}, {126, 60, 1, 2, true},    {60, 0, 1, 1, false},  {0, 60, 1, 1, false},
        {60, 60, 0, 0, false}, {180, 60, 1, 3, true},    {30, 60, 1, 1, true},
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refresh << " Hz, " << c.target << " fps, vsync " << c.vsync);
        const FramePacingChoice choice = choose_frame_pacing(c.refresh, c.target, c.vsync);
        EXPECT_EQ(choice.interval, c.interval);
        EXPECT_EQ(choice.paced_by_swap, c.paced);
    }
}

TEST(FramePacing, ReportLine) {
    EXPECT_EQ(
        frame_pacing_text(choose_frame_pacing(120, 60, 1), 120, 60),
        "frame pacing                            : buffer swap ( display 120 Hz, target 60 fps, swap interval 2 )");
    EXPECT_EQ(
        frame_pacing_text(choose_frame_pacing(59.94f, 0, 1), 59.94f, 0),
        "frame pacing                            : frame timer ( display 59.94 Hz, target 0 fps, swap interval 1 )");
}

TEST(FramePacing, CacheMatchesAllFourInputs) {
    FramePacingCache cache;
    // A made-up address that points to no window, so it may be compared but must not be
    // dereferenced.
    auto* w = reinterpret_cast<SDL_Window*>(0x10);
    EXPECT_FALSE(cache.holds(nullptr, 0, 0, 1));
    cache = {w, 60, 60, 1, true};
    EXPECT_TRUE(cache.holds(w, 60, 60, 1));
    EXPECT_FALSE(cache.holds(w, 59.94f, 60, 1));
    EXPECT_FALSE(cache.holds(w, 60, 30, 1));
    EXPECT_FALSE(cache.holds(w, 60, 60, 0));
    EXPECT_FALSE(cache.holds(reinterpret_cast<SDL_Window*>(0x20), 60, 60, 1));
}

}  // namespace
}  // namespace ostrel
