/*
 * Checks packing colours into 32 bits, unpacking them, converting between RGB and HSB, and scaling
 * channels by their maxima. A packed colour holds red in the lowest byte, then green, blue and
 * alpha. Hue is in degrees, the other channels run from 0 to 1.
 */
#include "util/colors.h"

#include <gtest/gtest.h>

#include <array>

using namespace ostrel;

TEST(Colors, Packing) {
    // 0.5 * 255 is 127.5, cut to 127 (0x7F), not rounded.
    EXPECT_EQ(color_pack_f(1, 0.5f, 0, 1), 0xFF007FFFu);
    EXPECT_EQ(color_pack_f(1.2f, -0.1f, 0, 0), 0x0000E732u);  // wraps: 50 and 231
    EXPECT_EQ(color_pack(255, 0, 0, 255), 0xFF0000FFu);
    // Integers keep their low 8 bits, so 256 becomes 0 and -1 becomes 255; alpha is 255 if left
    // out.
    EXPECT_EQ(color_pack(256, -1, 0), 0xFF00FF00u);

    uint8_t r, g, b, a;
    color_unpack(0x04030201u, r, g, b, a);
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{1, 2, 3, 4}));
    float fr, fg, fb, fa;
    color_unpack_f(0x80FF0000u, fr, fg, fb, fa);
    EXPECT_FLOAT_EQ(fr, 0);
    EXPECT_FLOAT_EQ(fg, 0);
    EXPECT_FLOAT_EQ(fb, 1);
    EXPECT_FLOAT_EQ(fa, 128.0f / 255.0f);
    EXPECT_EQ(color_unpack_f(0x80FF0000u), (std::array<float, 4>{fr, fg, fb, fa}));
    EXPECT_FLOAT_EQ(alpha_f(0x80FF0000u), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(blue_f(0x80FF0000u), 1.0f);
}

TEST(Colors, RgbToHsb) {
    struct Case {
        float r, g, b, h, s, v;
    };
    const Case cases[] = {
        {1, 0, 1, 300, 1, 1}, {0, 1, 0, 120, 1, 1}, {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0, 0, 0, 0, 0, 0},   {1, 1, 0, 60, 1, 1},  {0, 0, 1, 240, 1, 1},
    };
    for (const Case& c : cases) {
        float h, s, v;
        rgb_to_hsb(c.r, c.g, c.b, h, s, v);
        EXPECT_FLOAT_EQ(h, c.h);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
    }
}

TEST(Colors, HsbToRgbAndPacked) {
    float r, g, b;
    // 90 degrees lies halfway between yellow (60) and green (120), so red is at one half.
    hsb_to_rgb(90, 1, 1, r, g, b);
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(g, 1);
    EXPECT_FLOAT_EQ(b, 0);
    hsb_to_rgb(360, 1, 1, r, g, b);
    EXPECT_FLOAT_EQ(r, 1);
    EXPECT_FLOAT_EQ(g, 0);
    EXPECT_FLOAT_EQ(b, 0);

    EXPECT_EQ(hsb_to_color(0, 1, 1, 1), 0xFF0000FFu);
    // Negative hues wrap round: -120 is 240, which is blue.
    EXPECT_EQ(hsb_to_color(-120, 1, 1, 1), 0xFFFF0000u);
    // Unlike color_pack_f, this path rounds: 127.5 becomes 128.
    EXPECT_EQ(hsb_to_color(200, 0, 0.5f, 1), color_pack(128, 128, 128, 255));
    EXPECT_EQ(hsb_to_color(0, 1, 2, 1), 0xFF0000FFu);  // limited, not wrapped
}

TEST(Colors, ModeChannelsReadAgainstTheMaxima) {
    const std::array<float, 4> maxima{255, 100, 50, 10};
    // Each channel is divided by its own maximum: 51/255, 50/100, 50/50 and 5/10.
    EXPECT_EQ(mode_channels(51, 50, 50, 5, maxima, false), (std::array<float, 4>{0.2f, 0.5f, 1, 0.5f}));
    // A third of the hue's maximum is green.
    const std::array<float, 4> green = mode_channels(85, 100, 50, 10, maxima, true);
    EXPECT_FLOAT_EQ(green[0], 0);
    EXPECT_FLOAT_EQ(green[1], 1);
    EXPECT_FLOAT_EQ(green[2], 0);
    EXPECT_FLOAT_EQ(green[3], 1);
}
