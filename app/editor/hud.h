#pragma once
// The two text panels over the scene: INFO with the instrument's state and the parameter page,
// OPS with one line per scene command and its key. Each is drawn twice a frame: boxes first,
// then texts, so every box lies under every text.

#include <string>

namespace ostrel {
class PFont;
class PGraphics;
}  // namespace ostrel
struct KeyBinding;

// "JetBrainsMono-Thin.ttf" and its italic at 24 px, loaded at start-up: the text and titles.
extern ostrel::PFont* hud_font;
extern ostrel::PFont* hud_font_italic;

// The first n code points of the text, padded with spaces to n.
std::string pad_label(const std::string& text, size_t n);
void draw_text_line(ostrel::PGraphics* g, const std::string& label, const std::string& value, float x, float& y);
std::string key_text(const KeyBinding& binding);
void key_hint_line(ostrel::PGraphics* g, const KeyBinding& binding, size_t width, float x, float& y);
void draw_key_hints(ostrel::PGraphics* g, float x, float y);
void draw_hud(ostrel::PGraphics* g, float x, float y);
