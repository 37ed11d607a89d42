#pragma once
// One frame of the scene into a drawing context: background, view transform, point grid, origin,
// the current room's entities and the editor's overlays, then a frame per entered room level.

#include <cstdint>
#include <vector>

namespace ostrel {
class PGraphics;
}
class TarnwickEntity;

void draw_scene(ostrel::PGraphics* pg, const std::vector<TarnwickEntity*>& list);
void draw_scene_entities(const std::vector<TarnwickEntity*>& list, ostrel::PGraphics* pg);
void update_mouse_world();

// The grid step drawn for a visible extent: the settings' grid doubled until at most 100 steps
// fit across either axis.
float visible_grid_step(float grid, float extent_x, float extent_y);
// The caret of a text being typed: a bar of the capital height with round ends, in the colour
// halfway between the scene's background and foreground; (x, y) is its foot on the baseline.
void draw_text_caret(ostrel::PGraphics* pg, float x, float y);
// The colour with its alpha replaced (channels through floats, as colours are packed).
uint32_t with_alpha(uint32_t color, float alpha);
// The colour's alpha multiplied by the factor (channels through floats, as colours are packed).
uint32_t with_alpha_scaled(uint32_t color, float factor);
// The colour halfway between two.
uint32_t lerp_color(uint32_t from, uint32_t to, float t);
