#pragma once
// What entity drawing needs of the scene editor: the zoom that clamps icon sizes, the scene's
// colours and the icon and caret painters. The editor fills `scene_drawing_state`; until it
// does, the defaults draw plain discs so that a scene is still visible.

#include <cstdint>

class TarnwickCanvas;
class TarnwickEntity;

struct SceneDrawingState {
    float view_zoom = 1.0f;
    uint32_t foreground = 0xFFFFFFFFu;
    uint32_t background = 0xFF000000u;
    void (*draw_icon)(TarnwickCanvas* g, TarnwickEntity& entity, const float* position, float alpha,
                      float size) = nullptr;
    void (*draw_caret)(TarnwickCanvas* g, float x, float y) = nullptr;
};

SceneDrawingState& scene_drawing_state();

float clamped_icon_size(float size);
uint32_t foreground_with_alpha(float a);
uint32_t background_color();
void draw_entity_icon(TarnwickCanvas* g, TarnwickEntity& entity, const float* position, float alpha, float size);
void draw_text_cursor(TarnwickCanvas* g, float x, float y);

// A uniform value in [lo, hi) for the trembling rings, from the framework generator.
float scene_random(float lo, float hi);

// The share of the radius at which a distance weighting of this curve gives one half.
float half_weight_distance(float curve);
// The canvas's dashed_ring around centre; the caller sets the style.
void draw_dashed_ring(TarnwickCanvas* g, const float* centre, float ring_radius);

// The alpha with which an entity is drawn: 80/255 when muted.
inline float entity_alpha(bool muted) { return muted ? 80.0f / 255.0f : 1.0f; }
