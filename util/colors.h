#pragma once
// Packed colours: R | G<<8 | B<<16 | A<<24, so an array of them is an RGBA byte image.

#include <cstdint>

namespace ostrel {

uint32_t color_pack(int red, int green, int blue, int alpha);
uint32_t color_pack(int red, int green, int blue);
uint32_t color_pack_f(float red, float green, float blue, float alpha);
uint32_t color(int gray);
uint32_t color(int gray, int alpha);
uint32_t color(int red, int green, int blue);
uint32_t color(int red, int green, int blue, int alpha);

void color_unpack(uint32_t packed, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha);
void color_unpack_f(uint32_t packed, float& red, float& green, float& blue, float& alpha);
float red_f(uint32_t packed);
float green_f(uint32_t packed);
float blue_f(uint32_t packed);
float alpha_f(uint32_t packed);

void rgb_to_hsb(float red, float green, float blue, float& hue, float& saturation, float& brightness);
void hsb_to_rgb(float hue, float saturation, float brightness, float& red, float& green, float& blue);
uint32_t hsb_to_color(float hue, float saturation, float brightness, float alpha);

}  // namespace ostrel
