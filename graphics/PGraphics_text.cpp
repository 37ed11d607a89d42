// Text and images in the drawing context. Fonts draw themselves; these are the context's parts.

#include "graphics/PGraphics.h"

namespace ostrel {

void PGraphics::textFont(PFont* font) { current_font = font; }
void PGraphics::textSize(float) {}
void PGraphics::text(const char*, float, float) {}
void PGraphics::text(const char*, float, float, float, float) {}
float PGraphics::textWidth(const char*) { return 0; }
void PGraphics::textAlign(int, int) {}
float PGraphics::textAscent() { return 0; }
float PGraphics::textDescent() { return 0; }
float PGraphics::textCapHeight() { return 0; }
void PGraphics::textLeading(float) {}
void PGraphics::text(const std::string& s, float x, float y) { text(s.c_str(), x, y); }
void PGraphics::debug_text(const std::string&, float, float) {}

void PGraphics::texture(PImage* img) { texture_image = img; }

// The image is a textured rectangle; its fill is the tint, or white, and it always counts as
// transparent.
void PGraphics::image(PImage* img, float x, float y, float w, float h) {
    if (img == nullptr) return;
    saved_texture_image = texture_image;
    texture_image_pushed = true;
    saved_force_transparent = force_transparent;
    const color4 fill_was = fill_color;
    const bool fill_enabled_was = fill_enabled;
    const int rect_mode_was = rect_mode;
    texture(img);
    force_transparent = true;
    fill_color = tint_enabled ? tint_color : color4{1, 1, 1, 1};
    fill_enabled = true;
    rect_mode = image_mode;
    rect(x, y, w, h, img->flip_vertically);
    rect_mode = rect_mode_was;
    fill_color = fill_was;
    fill_enabled = fill_enabled_was;
    force_transparent = saved_force_transparent;
    texture_image = saved_texture_image;
    saved_texture_image = nullptr;
    texture_image_pushed = false;
}

void PGraphics::image(PImage* img, float x, float y) {
    if (img == nullptr) return;
    image(img, x, y, img->width, img->height);
}

}  // namespace ostrel
