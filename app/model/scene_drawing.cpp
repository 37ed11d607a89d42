#include "app/model/scene_drawing.h"

#include <algorithm>

#include "app/model/TarnwickCanvas.h"
#include "util/random.h"

SceneDrawingState& scene_drawing_state() {
    static SceneDrawingState state;
    return state;
}

float clamped_icon_size(float size) {
    float zoom = scene_drawing_state().view_zoom;
    if (!(zoom > 0.0f)) zoom = 1.0f;
    return std::clamp(size * zoom, 16.0f, 96.0f) / zoom;
}

uint32_t foreground_with_alpha(float a) {
    uint32_t color = scene_drawing_state().foreground;
    if (a >= 1.0f) return color;
    float alpha = static_cast<float>(color >> 24) * std::max(a, 0.0f);
    return (color & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
}

uint32_t background_color() { return scene_drawing_state().background; }

void draw_entity_icon(TarnwickCanvas* g, TarnwickEntity& entity, const float* position, float alpha, float size) {
    if (g == nullptr) return;
    SceneDrawingState& state = scene_drawing_state();
    if (state.draw_icon != nullptr) {
        state.draw_icon(g, entity, position, alpha, size);
        return;
    }
    g->pushStyle();
    g->noStroke();
    g->fill(foreground_with_alpha(alpha));
    g->circle(position[0], position[1], clamped_icon_size(size));
    g->popStyle();
}

void draw_text_cursor(TarnwickCanvas* g, float x, float y) {
    if (g == nullptr) return;
    SceneDrawingState& state = scene_drawing_state();
    if (state.draw_caret != nullptr) {
        state.draw_caret(g, x, y);
        return;
    }
    g->pushStyle();
    g->stroke(foreground_with_alpha(1.0f));
    g->line(x, y, x, y - clamped_icon_size(16.0f));
    g->popStyle();
}

float scene_random(float lo, float hi) { return ostrel::random(lo, hi); }
