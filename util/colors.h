#pragma once
// Packed colours: R | G<<8 | B<<16 | A<<24, so an array of them is an RGBA byte image.

#include <array>
#include <concepts>
#include <cstdint>
#include <utility>

namespace ostrel {

uint32_t color_pack(int red, int green, int blue, int alpha);
uint32_t color_pack(int red, int green, int blue);
uint32_t color_pack_f(float red, float green, float blue, float alpha);

// How a single integer given to fill, stroke, background or tint is read. A signed integer (what
// a literal such as 0 or 255 is) whose alpha byte is zero and whose value is at most the colour
// mode's first maximum is a gray level in the colour mode: fill(0) is black, background(255)
// white. Any other signed integer is a packed colour (0x7F0000FF, a colour with an alpha byte,
// stored in an int). Unsigned values (what color() returns, and hexadecimal literals with the
// top bit set) are always packed colours.
bool is_gray_level(int32_t value, float gray_max);

// 64-bit integers are counters and sums (a size_t index, elapsedMillis() % 256), signed or not, so
// they read as an int would: a value an int32 holds is that int, any other gives its low 32 bits
// as a packed colour. `apply` is called with the int32_t or the uint32_t.
template <class T>
concept WideInteger = std::integral<T> &&(sizeof(T) > sizeof(int32_t));

template <WideInteger T, class Apply>
void as_color_argument(T value, Apply&& apply) {
    if (std::in_range<int32_t>(value)) {
        apply(static_cast<int32_t>(value));
    } else {
        apply(static_cast<uint32_t>(value));
    }
}

void color_unpack(uint32_t packed, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha);
void color_unpack_f(uint32_t packed, float& red, float& green, float& blue, float& alpha);
// The four channels in one array, red first.
std::array<float, 4> color_unpack_f(uint32_t packed);
float red_f(uint32_t packed);
float green_f(uint32_t packed);
float blue_f(uint32_t packed);
float alpha_f(uint32_t packed);

void rgb_to_hsb(float red, float green, float blue, float& hue, float& saturation, float& brightness);
void hsb_to_rgb(float hue, float saturation, float brightness, float& red, float& green, float& blue);
uint32_t hsb_to_color(float hue, float saturation, float brightness, float alpha);
// Values a colour mode gives, read against its maxima, as 0..1 channels: as they are for RGB,
// and for HSB converted, the hue's maximum being a full turn.
std::array<float, 4> mode_channels(float c1, float c2, float c3, float alpha, const std::array<float, 4>& maxima,
                                   bool hsb);

}  // namespace ostrel
