/*
 * Pins down how PGraphics stores and converts its style: fill, stroke, tint, background, colour
 * mode, ellipse detail and stroke joins. Tests set a value through a call and read the public
 * field it ends up in, where a colour is four floats with 1 as full. Forms ending in _f take such
 * floats directly, while the plain forms divide by the colour mode's maxima first. The background
 * tests read what reaches the four-float background_f, which BackgroundContext records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/recording_renderer.h"
#include "support/log_capture.h"
#include "util/colors.h"

using namespace ostrel;

namespace {

// Notes each colour that arrives at the four-float background_f, then passes it on. The override
// would hide the base's other overloads, so the using declaration is needed for calls such as
// background_f(0.5f).
struct BackgroundContext : RecordingContext {
    using PGraphics::background_f;
    void background_f(float r, float g, float b, float a) override {
        clears.push_back({r, g, b, a});
        PGraphics::background_f(r, g, b, a);
    }
    std::vector<color4> clears;
};

void expect_color(const color4& got, const color4& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[static_cast<size_t>(i)], want[static_cast<size_t>(i)], 1e-6f) << i;
}

}  // namespace

TEST(Style, ColourFormsConvertInTheCurrentMode) {
    PGraphics c;
    c.fill(128);
    expect_color(c.fill_color, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1});
    c.fill(color_pack(0, 0, 255, 128));
    expect_color(c.fill_color, {0, 0, 1, 128 / 255.0f});
    c.stroke(255.0f, 0.0f, 0.0f, 51.0f);
    expect_color(c.stroke_color, {1, 0, 0, 0.2f});
    c.colorMode(HSB, 360, 100, 100);
    // Passing three maxima leaves the one for alpha at 255, so the three-value fill below comes
    // out opaque.
    EXPECT_EQ(c.color_max[3], 255);
    c.fill(120, 100, 100);
    expect_color(c.fill_color, {0, 1, 0, 1});
    c.colorMode(RGB, 1);
    c.fill(2, 0, 0);
    EXPECT_FLOAT_EQ(c.fill_color[0], 2);  // no clamping
    // Packing does not clamp either: 2.0 scales to 510, which is 0x1FE, and the low byte that
    // holds red keeps 254.
    EXPECT_EQ(c.color(2.0f, 0.0f, 0.0f) & 0xFFu, 254u);
    c.noFill();
    EXPECT_FALSE(c.fill_enabled);
    EXPECT_FLOAT_EQ(c.fill_color[0], 2);  // the colour is kept
}

TEST(Style, TintFormsRepeatTheGrayAndUseTheAlphaMaximum) {
    PGraphics c;
    c.tint(51);
    expect_color(c.tint_color, {0.2f, 0.2f, 0.2f, 1});
    c.tint(102.0);
    expect_color(c.tint_color, {0.4f, 0.4f, 0.4f, 1});
    c.tint(0.0f, 255.0f, 0.0f);
    expect_color(c.tint_color, {0, 1, 0, 1});
    c.tint_f(0.5f, 0.25f);
    expect_color(c.tint_color, {0.5f, 0.5f, 0.5f, 0.25f});
    EXPECT_TRUE(c.tint_enabled);
    c.noTint();
    EXPECT_FALSE(c.tint_enabled);
}

TEST(Style, ColourComponentsAndLerp) {
    PGraphics c;
    const uint32_t orange = color_pack(255, 128, 0, 255);
    EXPECT_FLOAT_EQ(c.red(orange), 255);
    EXPECT_FLOAT_EQ(c.green(orange), 128);
    EXPECT_FLOAT_EQ(c.alpha(orange), 255);
    c.colorMode(HSB, 360, 100, 100);
    EXPECT_NEAR(c.hue(color_pack(0, 255, 0, 255)), 120, 1e-3);
    EXPECT_NEAR(c.saturation(color_pack(0, 255, 0, 255)), 100, 1e-3);
    EXPECT_NEAR(c.brightness(color_pack(0, 0, 0, 255)), 0, 1e-3);
    const uint32_t black = color_pack(0, 0, 0, 255);
    const uint32_t white = color_pack(255, 255, 255, 255);
    EXPECT_EQ(PGraphics::lerpColor(black, white, 1.5f), PGraphics::lerpColor(black, white, 1));
    // Halfway is 127.5 in each colour channel, and the fraction is dropped.
    EXPECT_EQ(PGraphics::lerpColor(black, white, 0.5f), color_pack(127, 127, 127, 255));
    float out[4] = {};
    // The mode is still HSB, so hue 240 of 360 is blue: 0 in red and 1 in blue.
    c.normalize_color(out, 240, 100, 100, 255);
    EXPECT_NEAR(out[2], 1, 1e-6);
    EXPECT_NEAR(out[0], 0, 1e-6);
}

TEST(Style, BackgroundFormsAndClear) {
    BackgroundContext c;
    c.background_f(0.5f);
    c.background(0.5f);
    c.clear();
    c.background(color_pack(255, 0, 0, 255));
    ASSERT_EQ(c.clears.size(), 4u);
    expect_color(c.clears[0], {0.5f, 0.5f, 0.5f, 1});
    // background() reads 0.5 on the 0 to 255 scale, whereas background_f() took it as half
    // brightness.
    expect_color(c.clears[1], {0.5f / 255, 0.5f / 255, 0.5f / 255, 1});
    expect_color(c.clears[2], {0, 0, 0, 0});
    expect_color(c.clears[3], {1, 0, 0, 1});
}

TEST(Style, BackgroundImageDrawsTintedAndRestoresTheFill) {
    BackgroundContext c;
    c.framebuffer_width = 400;
    c.framebuffer_height = 200;
    PImage img(2, 2);
    c.fill_f(0.2f, 0.3f, 0.4f, 1);
    // The fill is off before the image is drawn, yet the quad must come out filled, and both the
    // switch and the colour must be back afterwards.
    c.noFill();
    c.tint_f(1, 0, 0, 1);
    c.background(&img);
    EXPECT_FALSE(c.fill_enabled);
    expect_color(c.fill_color, {0.2f, 0.3f, 0.4f, 1});
    EXPECT_TRUE(c.fill_save_stack.empty());
    ASSERT_EQ(c.clears.size(), 1u);
    ASSERT_FALSE(c.renderer.shapes.empty());
    const UShape& quad = c.renderer.shapes[0];
    EXPECT_TRUE(quad.filled);
    EXPECT_TRUE(quad.transparent);
    // Vertex 2 is the corner opposite the origin, so the 2 x 2 image is stretched over the whole
    // 400 x 200 framebuffer.
    EXPECT_FLOAT_EQ(quad.vertices[2].position[0], 400);
    EXPECT_FLOAT_EQ(quad.vertices[2].position[1], 200);
    EXPECT_FLOAT_EQ(quad.vertices[0].color[1], 0);  // tinted red
    c.background(nullptr);
    EXPECT_EQ(c.clears.size(), 1u);
}

TEST(Style, StyleStackKeepsFillStrokeAndWeightOnly) {
    PGraphics c;
    c.popStyle();  // empty: nothing
    EXPECT_TRUE(c.fill_enabled);
    c.pushStyle();
    c.fill_f(1, 0, 0, 1);
    c.noStroke();
    c.strokeWeight(4);
    EXPECT_EQ(c.point_size, 4);
    c.tint_f(0, 1, 0, 1);
    c.popStyle();
    expect_color(c.fill_color, {1, 1, 1, 1});
    EXPECT_TRUE(c.stroke_enabled);
    EXPECT_EQ(c.stroke_weight, 1);
    // strokeWeight(4) also set point_size, which the style stack does not save, so it stays at 4
    // while the weight returns to 1.
    EXPECT_EQ(c.point_size, 4);
    EXPECT_TRUE(c.tint_enabled);
}

TEST(Style, EllipseDetailRebuildsOnlyOnAChange) {
    PGraphics c;
    const auto before = c.ellipse_points;
    c.ellipseDetail(2);
    c.ellipseDetail(36);
    EXPECT_EQ(c.ellipse_points, before);
    // Three steps give four points; the second sits at 120 degrees, whose cosine is -0.5.
    c.ellipseDetail(3);
    ASSERT_EQ(c.ellipse_points.size(), 4u);
    EXPECT_NEAR(c.ellipse_points[1].first, -0.5f, 1e-6);
}

TEST(Style, StrokePropertiesReplaceNonPositiveResolutions) {
    LogCapture log;
    PGraphics c;
    c.stroke_properties(0, -1, 90);
    c.stroke_properties(0, 0.5f, 120);
    // One warning per call, even when both resolutions are bad as in the first.
    EXPECT_EQ(log.warnings().size(), 2u);
    EXPECT_EQ(log.warnings()[0],
              "'stroke_properties' :: round join/cap resolution must be > 0; clamping non-positive value(s).");
    EXPECT_FLOAT_EQ(c.join_round_resolution, 0.34906584f);
    EXPECT_FLOAT_EQ(c.cap_round_resolution, 0.5f);
    EXPECT_EQ(c.miter_angle_limit, 120);
}

TEST(Style, FloatColourRangeWarningsComeOncePerOperation) {
    LogCapture log;
    PGraphics c;
    c.stroke_f(2, 0, 0, 1);
    c.stroke_f(3, 0, 0, 1);
    c.tint_f(-1, 0, 0, 1);
    c.background_f(0, 0, 0, 2);
    c.background_f(0, 0, 0, 3);
    c.fill_f(0.5f, 0.5f, 0.5f, 1);
    // The repeated stroke_f and background_f calls leave one line each, in order of first
    // occurrence, and the in-range fill_f adds none. For background_f an alpha of 2 is enough to
    // be reported.
    const std::vector<std::string> expected{"'stroke_f' :: values should be in range [0, 1].",
                                            "'tint_f' :: values should be in range [0, 1].",
                                            "`background_f()` values should be in range [0, 1]."};
    EXPECT_EQ(log.warnings(), expected);
    EXPECT_FLOAT_EQ(c.stroke_color[0], 3);  // stored regardless
}
