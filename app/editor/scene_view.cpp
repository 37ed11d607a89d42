/*
 * Draws the scene and its overlays and converts the mouse position to world coordinates.
 * draw_scene sets up the camera from view_pan and view_zoom, draws the grid and the cross at the
 * origin, hands over to draw_scene_entities, and then draws the room frames in canvas coordinates.
 * draw_scene_entities sets no camera, so its caller must have the matrix in place.
 * update_mouse_world inverts the same camera, so the two must change together. Selection, previews
 * and markers are read from the editor's globals.
 */
#include "app/editor/scene_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "app/editor/PGraphicsCanvas.h"
#include "app/editor/editor_state.h"
#include "app/editor/frame_state.h"
#include "app/editor/kept_drawing.h"
#include "app/editor/retained_rings.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/model/scene_drawing.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/app_globals.h"
#include "graphics/PGraphics.h"
#include "runtime/OstrelSettings.h"
#include "runtime/hid_events.h"
#include "util/colors.h"

namespace {

constexpr int POINTS_KIND = 23;
constexpr int LINES_KIND = 24;

// Leaves the green stroke and its weight set, so whatever draws next has to set its own style.
void green_ring(PGraphicsCanvas& canvas, TarnwickEntity* entity, float offset) {
    canvas.noFill();
    canvas.pg->stroke(0.0f, 255.0f, 0.0f);
    canvas.strokeWeight(4);
    entity->draw_ring(&canvas, offset);
}

// The caret of a text typed on the scene: a bar of the capital height with round ends.
void scene_caret(TarnwickCanvas* g, float x, float y) {
    auto* canvas = dynamic_cast<PGraphicsCanvas*>(g);
    // A canvas of another type gets no caret, since only this one gives access to pg.
    if (canvas == nullptr) return;
    draw_text_caret(canvas->pg, x, y);
}

// The grid's points from (min_x, min_y) to (max_x, max_y). Those inside the canvas are kept
// while the view stays (a kept drawing's points must all lie on the canvas); those of the first
// and last rows and columns that reach past its edges are drawn as they come. No two points
// touch, so the order they are drawn in shows nowhere.
void draw_grid(ostrel::PGraphics* pg, float min_x, float min_y, float max_x, float max_y) {
    const float step = visible_grid_step(global_settings().grid, max_x - min_x, max_y - min_y);
    // Written as a negation so that a NaN step ends here too, along with zero and negative ones;
    // the divisions below need a positive step.
    if (!(step > 0.0f)) {
        pg->beginShape(POINTS_KIND);
        pg->endShape(false);
        return;
    }
    // The grid's columns and rows, stepped as they always were (the sums' rounding places them).
    static std::vector<float> xs;
    static std::vector<float> ys;
    // The vectors are static so that their memory is reused from call to call; they must be
    // emptied first.
    xs.clear();
    ys.clear();
    // Starts at the multiple of step at or before the edge: min_x = -95 and step = 10 give
    // floor(-9.5) * 10 = -100.
    for (float x = std::floor(min_x / step) * step; x <= max_x; x += step) xs.push_back(x);
    for (float y = std::floor(min_y / step) * step; y <= max_y; y += step) ys.push_back(y);
    // A point a pixel inside an edge is on the canvas whatever the rounding of the camera. The
    // rows inside are those from first_in to end_in.
    const float margin = 1.0f / view_zoom;
    const auto x_inside = [&](float x) { return x >= min_x + margin && x <= max_x - margin; };
    size_t first_in = 0;
    while (first_in < ys.size() && ys[first_in] < min_y + margin) ++first_in;
    // The rows ascend, so the inside ones form one run and end_in is one past its last. With no
    // row inside, end_in equals first_in and nothing is kept.
    size_t end_in = first_in;
    while (end_in < ys.size() && ys[end_in] <= max_y - margin) ++end_in;
    static KeptDrawing kept_grid;
    static std::string key;
    key.clear();
    // The bounds and the step decide which points are recorded, so a pan, a zoom or a new canvas
    // size changes the key.
    for (const float v : {min_x, min_y, max_x, max_y, step}) append_key_bytes(key, v);
    kept_grid.draw(pg, key, [&] {
        pg->beginShape(POINTS_KIND);
        for (const float x : xs) {
            if (!x_inside(x)) continue;
            for (size_t i = first_in; i < end_in; ++i) pg->vertex(x, ys[i], 0);
        }
        pg->endShape(false);
    });
    pg->beginShape(POINTS_KIND);
    for (const float x : xs) {
        const bool column_inside = x_inside(x);
        for (size_t i = 0; i < ys.size(); ++i) {
            // Jumps over the rows the kept drawing already holds. With 10 rows, first_in = 1 and
            // end_in = 9, an inside column draws rows 0 and 9 only. As end_in may equal ys.size(),
            // the index is tested again before use.
            if (column_inside && i == first_in) i = end_in;
            if (i < ys.size()) pg->vertex(x, ys[i], 0);
        }
    }
    pg->endShape(false);
}

}  // namespace

// y is the foot of the bar, which spans x - 1 to x + 1 and rises by h; circles of diameter 2 round
// off its ends. The caller's style is restored afterwards.
void draw_text_caret(ostrel::PGraphics* pg, float x, float y) {
    const float h = pg->textCapHeight();
    pg->pushStyle();
    pg->noStroke();
    pg->fill(lerp_color(scene_background, scene_foreground, 0.5f));
    pg->rect(x - 1, y - h, 2, h);
    pg->circle(x, y - h, 2);
    pg->circle(x, y, 2);
    pg->popStyle();
}

// Replaces the alpha, whatever it was; with_alpha_scaled multiplies it instead, so a translucent
// colour stays translucent in proportion.
uint32_t with_alpha(uint32_t color, float alpha) {
    float r, g, b, a;
    ostrel::color_unpack_f(color, r, g, b, a);
    return ostrel::color_pack_f(r, g, b, alpha);
}

uint32_t with_alpha_scaled(uint32_t color, float factor) {
    float r, g, b, a;
    ostrel::color_unpack_f(color, r, g, b, a);
    return ostrel::color_pack_f(r, g, b, a * factor);
}

// Mixes the alpha along with the colour channels. t is not clamped here: 0 gives from, 1 gives to.
uint32_t lerp_color(uint32_t from, uint32_t to, float t) {
    float r0, g0, b0, a0, r1, g1, b1, a1;
    ostrel::color_unpack_f(from, r0, g0, b0, a0);
    ostrel::color_unpack_f(to, r1, g1, b1, a1);
    return ostrel::color_pack_f(r0 + (r1 - r0) * t, g0 + (g1 - g0) * t, b0 + (b1 - b0) * t, a0 + (a1 - a0) * t);
}

// Doubles the step until at most 100 fit along each extent. A grid of 5 on 1920 by 1080 goes 384,
// 192, 96 steps across and ends at 20. Doubling keeps the drawn points on multiples of the grid.
float visible_grid_step(float grid, float extent_x, float extent_y) {
    float step = grid;
    // A zero step would never grow by doubling and the loop would not end, so such values go back
    // unchanged for the caller to test.
    if (!(step > 0.0f)) return step;
    while (extent_x / step > 100.0f || extent_y / step > 100.0f) step *= 2.0f;
    return step;
}

void update_mouse_world() {
    const float inverse = 1.0f / view_zoom;
    // Undoes draw_scene's camera, which maps x to (x + pan) * zoom + width / 2. With width 800,
    // zoom 2 and pan 10, mouse x 600 becomes 200 * 0.5 - 10 = 90.
    mouse_world[0] = (ostrel::mouseX - ostrel::width * 0.5f) * inverse - view_pan[0];
    mouse_world[1] = (ostrel::mouseY - ostrel::height * 0.5f) * inverse - view_pan[1];
    mouse_world[2] = -view_pan[2];
    // Copied first, so that the snapped position is valid with snapping off as well.
    std::copy(mouse_world, mouse_world + 3, mouse_world_snapped);
    const TarnwickGlobalSettings& settings = global_settings();
    if (settings.snap && settings.grid > 0.0f) {
        // Rounds to the set grid, not to the coarser step that may be drawn, so a position can
        // snap between visible points. With a grid of 5, 12.6 goes to 15.
        mouse_world_snapped[0] = std::round(mouse_world[0] / settings.grid) * settings.grid;
        mouse_world_snapped[1] = std::round(mouse_world[1] / settings.grid) * settings.grid;
        mouse_world_snapped[2] = 0.0f;
    }
}

void draw_scene(ostrel::PGraphics* pg, const std::vector<TarnwickEntity*>& list) {
    SceneDrawingState& state = scene_drawing_state();
    state.view_zoom = view_zoom;
    state.foreground = scene_foreground;
    state.background = scene_background;
    state.draw_caret = scene_caret;

    const float w = ostrel::width;
    const float h = ostrel::height;
    pg->background(scene_background);
    pg->pushMatrix();
    // The transform written last acts on a point first: the pan is therefore in world units, and
    // the zoom is about the canvas centre.
    pg->translate(w * 0.5f, h * 0.5f, 0);
    pg->scale(view_zoom);
    pg->translate(view_pan[0], view_pan[1], 0);
    pg->pointSize(1.0f / view_zoom);

    pg->stroke(with_alpha_scaled(scene_foreground, 0.5f));
    // The canvas edges in world coordinates. With w = 800, zoom 2 and pan 10, x runs from -210 to
    // 190.
    const float min_x = w * -0.5f / view_zoom - view_pan[0];
    const float min_y = h * -0.5f / view_zoom - view_pan[1];
    const float max_x = w * 0.5f / view_zoom - view_pan[0];
    const float max_y = h * 0.5f / view_zoom - view_pan[1];
    draw_grid(pg, min_x, min_y, max_x, max_y);

    pg->strokeWeight(1);
    pg->stroke(scene_foreground);
    pg->noFill();
    // Half the length of the cross at the world origin: a canvas 1920 wide gives 48 * 0.125 = 6
    // world units, which the zoom then scales.
    const float s = w / 40.0f * 0.125f;
    pg->line(-s, 0, s, 0);
    pg->line(0, -s, 0, s);

    draw_scene_entities(list, pg);
    pg->popMatrix();

    pg->noFill();
    pg->stroke(with_alpha_scaled(scene_foreground, 0.35f));
    pg->strokeWeight(2);
    // One frame for each room entered, each 6 further in than the last: the second starts at 12
    // and is 24 narrower than the canvas. The matrix is popped by now, so pan and zoom do not move
    // them.
    for (size_t i = 1; i <= room_stack.size(); ++i) {
        const float d = 6.0f * static_cast<float>(i);
        pg->rect(d, d, w - 2 * d, h - 2 * d);
    }
}

void draw_scene_entities(const std::vector<TarnwickEntity*>& list, ostrel::PGraphics* pg) {
    // Must come before anything draws through the canvas: it drops the remembered pointers to ring
    // entries before old entries are forgotten.
    scene_rings().begin_frame(pg);
    scene_drawings().begin_frame();
    PGraphicsCanvas canvas(pg, &scene_rings(), &scene_drawings());
    if (!explode_spokes.empty()) {
        pg->noFill();
        pg->stroke(scene_foreground);
        pg->strokeWeight(1);
        // The spokes lie in pairs, start then end. Testing i + 1 leaves out an unpaired last
        // point.
        for (size_t i = 0; i + 1 < explode_spokes.size(); i += 2) {
            pg->line(explode_spokes[i][0], explode_spokes[i][1], explode_spokes[i + 1][0], explode_spokes[i + 1][1]);
        }
        pg->noStroke();
        pg->fill(scene_foreground);
        // A second pass puts the dots at the outer ends after all the lines, with a single change
        // of style.
        for (size_t i = 0; i + 1 < explode_spokes.size(); i += 2) {
            pg->circle(explode_spokes[i + 1][0], explode_spokes[i + 1][1], 4);
        }
    }
    for (TarnwickEntity* entity : list) {
        if (entity != nullptr) entity->draw(&canvas);
    }
    if (rect_select_active) {
        pg->noFill();
        pg->stroke(scene_foreground);
        pg->strokeWeight(1);
        // The mouse may be on any side of the start, so the corner is the smaller of each
        // coordinate: from (50, 20) to (10, 60) gives a rectangle at (10, 20), 40 by 40.
        pg->rect(std::min(mouse_world[0], rect_select_start[0]), std::min(mouse_world[1], rect_select_start[1]),
                 std::fabs(mouse_world[0] - rect_select_start[0]), std::fabs(mouse_world[1] - rect_select_start[1]));
    }
    for (TarnwickEntity* entity : selection_preview) {
        if (entity != nullptr) green_ring(canvas, entity, 4);
    }
    if (selected_entity != nullptr) green_ring(canvas, selected_entity, 4);
    if (attach_preview) {
        pg->stroke(scene_foreground);
        pg->strokeWeight(1);
        const float dx = attach_preview_to[0] - attach_preview_from[0];
        const float dy = attach_preview_to[1] - attach_preview_from[1];
        const float length_squared = dx * dx + dy * dy;
        if (length_squared != 0.0f) {
            pg->beginShape(LINES_KIND);
            // A NaN length passes the test against zero but not this one, and leaves an empty
            // shape.
            if (length_squared > 0.0f) {
                const float len = std::sqrt(length_squared);
                const float ux = dx / len;
                const float uy = dy / len;
                // Dashes of 2 with a new one every 6, the last cut off at the end: a length of 13
                // gives 0-2, 6-8 and 12-13.
                for (float l = 0; l < len; l += 6) {
                    const float e = std::min(len, l + 2);
                    pg->vertex(attach_preview_from[0] + ux * l, attach_preview_from[1] + uy * l, 0);
                    pg->vertex(attach_preview_from[0] + ux * e, attach_preview_from[1] + uy * e, 0);
                }
            }
            pg->endShape(false);
        }
    }
    if (path_in_creation != nullptr && !path_in_creation->points.empty()) {
        const size_t count = path_in_creation->points.size();
        // The insert index may lie past the last point: with 3 points, 3 is brought back to 2. The
        // path is not empty here, so the upper bound is at least 0, as std::clamp needs.
        const size_t index =
            static_cast<size_t>(std::clamp<int32_t>(path_insert_index, 0, static_cast<int32_t>(count) - 1));
        const TarnwickEntity* point = path_in_creation->points[index];
        pg->stroke(0.0f, 255.0f, 0.0f);
        pg->strokeWeight(1);
        pg->line(point->drawn_position[0], point->drawn_position[1], mouse_world_snapped[0], mouse_world_snapped[1]);
    }
    if (edited_entity != nullptr) {
        const bool previewed =
            std::find(selection_preview.begin(), selection_preview.end(), edited_entity) != selection_preview.end();
        // A selected or previewed entity already has a green ring at 4, so the yellow one moves
        // out to 8 and both stay visible.
        const float offset = edited_entity == selected_entity || previewed ? 8.0f : 4.0f;
        canvas.noFill();
        pg->stroke(255.0f, 255.0f, 0.0f);
        canvas.strokeWeight(4);
        edited_entity->draw_ring(&canvas, offset);
    }
    pg->noFill();
    pg->stroke(scene_foreground);
    pg->strokeWeight(1);
    for (const StackMarker& marker : stack_markers) {
        // Skips a NaN radius as well as zero and negative ones, before it is converted to an int.
        if (!(marker.radius > 0.0f)) continue;
        // About one dash per 6 units of circumference, with at least 8: a radius of 30 gives 188.5
        // / 6, so 31, while a radius of 5 gives 5 and is raised to 8.
        int n = static_cast<int>(marker.radius * 2.0f * std::numbers::pi_v<float> / 6.0f);
        if (n < 9) n = 8;
        const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
        // A third of each step is drawn and the rest left open, each dash being a straight chord
        // between two points on the circle.
        const float dash = step / 3.0f;
        pg->beginShape(LINES_KIND);
        for (int i = 0; i < n; ++i) {
            const float a = static_cast<float>(i) * step;
            pg->vertex(marker.x + std::cos(a) * marker.radius, marker.y + std::sin(a) * marker.radius, 0);
            pg->vertex(marker.x + std::cos(a + dash) * marker.radius, marker.y + std::sin(a + dash) * marker.radius, 0);
        }
        pg->endShape(false);
    }
}
