/*
 * Draws the shared parts of a scene from one state object that the editor fills. Icons and carets
 * go to its painters when they are set, and otherwise to plain shapes drawn here. The state is
 * read at each call, so a change shows with the next drawing.
 */
#include "app/model/scene_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/model/TarnwickCanvas.h"
#include "util/random.h"

SceneDrawingState& scene_drawing_state() {
    static SceneDrawingState state;
    return state;
}

float clamped_icon_size(float size) {
    float zoom = scene_drawing_state().view_zoom;
    // Written as a negation so that a NaN zoom is caught along with zero and negatives, before the
    // division.
    if (!(zoom > 0.0f)) zoom = 1.0f;
    // Clamps the size on screen, then converts back to scene units: size 20 at zoom 0.5 would show
    // as 10, is raised to 16 and returns 32.
    return std::clamp(size * zoom, 16.0f, 96.0f) / zoom;
}

uint32_t foreground_with_alpha(float a) {
    uint32_t color = scene_drawing_state().foreground;
    if (a >= 1.0f) return color;
    // Scales the colour's own alpha: 0xFF at 0.5 gives 127.
    float alpha = static_cast<float>(color >> 24) * std::max(a, 0.0f);
    return (color & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
}

uint32_t background_color() { return scene_drawing_state().background; }

void draw_entity_icon(TarnwickCanvas* g, TarnwickEntity& entity, const float* position, float alpha, float size) {
    if (g == nullptr) return;
    SceneDrawingState& state = scene_drawing_state();
    if (state.draw_icon != nullptr) {
        // The painter receives the size unclamped; only the disc below clamps it here.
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
    g->line(x, y + 2.0f, x, y - 12.0f);
    g->popStyle();
}

float scene_random(float lo, float hi) { return ostrel::random(lo, hi); }

float half_weight_distance(float curve) {
    // The formula nears 0/0 at curve 0, where its limit is one half.
    if (std::fabs(curve) < 0.0001f) return 0.5f;
    // Solves exp(-curve * d) = (exp(-curve) + 1) / 2 for d, the midpoint between the exponential's
    // values at 0 and 1. Curve 2 gives about 0.28, curve -2 about 0.72.
    return std::log((std::exp(-curve) + 1.0f) * 0.5f) / -curve;
}

void draw_dashed_ring(TarnwickCanvas* g, const float* centre, float ring_radius) {
    if (g != nullptr) g->dashed_ring(centre[0], centre[1], ring_radius);
}

void TarnwickCanvas::draw_keyed(const void*, std::string_view, void (*draw)(void*), void* context) { draw(context); }

void TarnwickCanvas::dashed_ring(float x, float y, float ring_radius) {
    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    // A radius read from a file has no upper limit; past this many dashes the ring looks
    // solid anyway, and the cap keeps a huge radius from stalling the frame.
    constexpr float max_dashes = 4096.0f;
    if (!(ring_radius > 0.0f) || !std::isfinite(ring_radius)) return;
    // One dash for every 6 units of circumference: radius 30 gives 31.
    int n = static_cast<int>(std::min(ring_radius * two_pi / 6.0f, max_dashes));
    if (n < 9) n = 8;
    const float step = two_pi / static_cast<float>(n);
    beginShape(LINES);
    for (int i = 0; i < n; ++i) {
        float a = static_cast<float>(i) * step;
        // Each pair of vertices is one dash, covering the first third of its step.
        vertex(x + ring_radius * std::cos(a), y + ring_radius * std::sin(a), 0.0f);
        vertex(x + ring_radius * std::cos(a + step / 3.0f), y + ring_radius * std::sin(a + step / 3.0f), 0.0f);
    }
    endShape(false);
}
