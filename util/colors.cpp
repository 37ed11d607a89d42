/*
 * Converts colours between packed 32-bit values, float channels and hue, saturation and
 * brightness. Hue is in degrees, the other channels nominally 0 to 1. Two ways back to bytes exist
 * side by side: color_pack_f() truncates and wraps, while hsb_to_color() rounds and clamps, so
 * equal channels can give different bytes.
 */
#include "util/colors.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {
// Truncates and keeps the low 8 bits: no rounding, no clamping.
uint32_t wrap_channel(float x) { return static_cast<uint32_t>(static_cast<int>(x * 255.0f)) & 0xFF; }
// Rounds to nearest and limits to 0..255.
uint32_t round_channel(float x) {
    // 0.5 gives 127.5 + 0.5 = 128 here, where wrap_channel() gives 127. Clamping turns 1.2 into
    // 255 instead of letting it wrap.
    const int v = static_cast<int>(x * 255.0f + 0.5f);
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}
float channel_f(uint32_t packed, int shift) { return static_cast<float>((packed >> shift) & 0xFF) / 255.0f; }
}  // namespace

// Masking keeps a channel from spilling into its neighbours: 256 becomes 0 and -1 becomes 255.
uint32_t color_pack(int red, int green, int blue, int alpha) {
    return (static_cast<uint32_t>(red) & 0xFF) | (static_cast<uint32_t>(green) & 0xFF) << 8 |
           (static_cast<uint32_t>(blue) & 0xFF) << 16 | (static_cast<uint32_t>(alpha) & 0xFF) << 24;
}
uint32_t color_pack(int red, int green, int blue) { return color_pack(red, green, blue, 255); }

uint32_t color_pack_f(float red, float green, float blue, float alpha) {
    return wrap_channel(red) | wrap_channel(green) << 8 | wrap_channel(blue) << 16 | wrap_channel(alpha) << 24;
}

// A negative value has its top bit set, so it is never a gray. With a maximum of 255, 255 is a
// gray level and 256 a packed colour with green 1 and alpha 0.
bool is_gray_level(int32_t value, float gray_max) {
    return (static_cast<uint32_t>(value) & 0xFF000000u) == 0 && static_cast<float>(value) <= gray_max;
}

void color_unpack(uint32_t packed, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) {
    red = packed & 0xFF;
    green = (packed >> 8) & 0xFF;
    blue = (packed >> 16) & 0xFF;
    alpha = (packed >> 24) & 0xFF;
}

void color_unpack_f(uint32_t packed, float& red, float& green, float& blue, float& alpha) {
    red = red_f(packed);
    green = green_f(packed);
    blue = blue_f(packed);
    alpha = alpha_f(packed);
}

std::array<float, 4> color_unpack_f(uint32_t packed) {
    std::array<float, 4> channels;
    color_unpack_f(packed, channels[0], channels[1], channels[2], channels[3]);
    return channels;
}

float red_f(uint32_t packed) { return channel_f(packed, 0); }
float green_f(uint32_t packed) { return channel_f(packed, 8); }
float blue_f(uint32_t packed) { return channel_f(packed, 16); }
float alpha_f(uint32_t packed) { return channel_f(packed, 24); }

// Brightness is the largest channel and saturation the spread relative to it. Grays have no spread
// and get hue 0; black also skips the division by its zero maximum.
void rgb_to_hsb(float red, float green, float blue, float& hue, float& saturation, float& brightness) {
    const float max = std::max({red, green, blue});
    const float min = std::min({red, green, blue});
    const float delta = max - min;
    brightness = max;
    saturation = max != 0.0f ? delta / max : 0.0f;
    float h = 0.0f;
    if (delta != 0.0f) {
        // The largest channel picks the part of the colour circle. For 1, 0, 0.5 this gives -0.5,
        // thus -30 degrees, which the last line turns into 330.
        if (red == max) {
            h = std::fmod((green - blue) / delta, 6.0f);
        } else if (green == max) {
            h = (blue - red) / delta + 2.0f;
        } else {
            h = (red - green) / delta + 4.0f;
        }
    }
    hue = h * 60.0f;
    if (hue < 0.0f) hue += 360.0f;
}

// The hue is not wrapped here, so it should lie within 0 to 360; 360 lands in the last branch and
// gives the same red as 0. Hue 90 at full saturation and brightness makes second 0.5, so the
// result is 0.5, 1, 0.
void hsb_to_rgb(float hue, float saturation, float brightness, float& red, float& green, float& blue) {
    const float chroma = saturation * brightness;
    const float second = chroma * (1.0f - std::fabs(std::fmod(hue / 60.0f, 2.0f) - 1.0f));
    const float base = brightness - chroma;
    float r, g, b;
    if (hue < 60.0f) {
        r = chroma, g = second, b = 0.0f;
    } else if (hue < 120.0f) {
        r = second, g = chroma, b = 0.0f;
    } else if (hue < 180.0f) {
        r = 0.0f, g = chroma, b = second;
    } else if (hue < 240.0f) {
        r = 0.0f, g = second, b = chroma;
    } else if (hue < 300.0f) {
        r = second, g = 0.0f, b = chroma;
    } else {
        r = chroma, g = 0.0f, b = second;
    }
    red = r + base;
    green = g + base;
    blue = b + base;
}

uint32_t hsb_to_color(float hue, float saturation, float brightness, float alpha) {
    float r, g, b;
    if (saturation == 0.0f) {
        r = g = b = brightness;
    } else {
        // fmod() keeps the sign, so a hue of -30 stays -30 and needs the added turn to become 330.
        float h = std::fmod(hue, 360.0f);
        if (h < 0.0f) h += 360.0f;
        h /= 60.0f;
        const int i = static_cast<int>(h);
        const float f = h - static_cast<float>(i);
        const float v = brightness, s = saturation;
        // Within a sector p is the lowest channel, q falls and t rises as f grows. Hue 90 with s
        // and v at 1 gives i = 1, f = 0.5 and q = 0.5, packed as red 128, green 255, blue 0.
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - f * s);
        const float t = v * (1.0f - (1.0f - f) * s);
        switch (i) {
            case 0:
                r = v, g = t, b = p;
                break;
            case 1:
                r = q, g = v, b = p;
                break;
            case 2:
                r = p, g = v, b = t;
                break;
            case 3:
                r = p, g = q, b = v;
                break;
            case 4:
                r = t, g = p, b = v;
                break;
            default:
                r = v, g = p, b = q;
                break;
        }
    }
    return round_channel(r) | round_channel(g) << 8 | round_channel(b) << 16 | round_channel(alpha) << 24;
}

std::array<float, 4> mode_channels(float c1, float c2, float c3, float alpha, const std::array<float, 4>& maxima,
                                   bool hsb) {
    // Each maximum divides, so none may be 0. With a hue maximum of 100, a hue of 25 becomes 0.25
    // and then 90 degrees.
    std::array<float, 4> out{c1 / maxima[0], c2 / maxima[1], c3 / maxima[2], alpha / maxima[3]};
    // The same elements serve as input and output; this works because the inputs are passed by
    // value.
    if (hsb) hsb_to_rgb(out[0] * 360.0f, out[1], out[2], out[0], out[1], out[2]);
    return out;
}

}  // namespace ostrel
