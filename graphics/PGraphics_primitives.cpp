// Drawing primitives, each built on one or more recorded shapes.

#include <cmath>
#include <utility>
#include <vector>

#include "graphics/PGraphics.h"

namespace ostrel {

namespace {

// model * translate(tx, ty, 0) * scale(sx, sy, 1).
mat4 placed_unit(const mat4& model, float tx, float ty, float sx, float sy) {
    // Elements 12 and 13 hold the translation, so the scale applies first: with tx = 10 and sx =
    // 4, a unit x of 1 lands on 14 before the model matrix is applied.
    mat4 local = MAT4_IDENTITY;
    local[0] = sx;
    local[5] = sy;
    local[12] = tx;
    local[13] = ty;
    mat4 out;
    return mat4_multiply(out, model, local);
}

}  // namespace

void PGraphics::point(float x, float y, float z) {
    beginShape(POINTS);
    vertex(x, y, z);
    endShape(false);
}

void PGraphics::line(float x1, float y1, float z1, float x2, float y2, float z2) {
    // A line has only a stroke. This return also guarantees that append_recorded sets first[0],
    // because the stroke list is the first one it fills.
    if (!stroke_enabled) return;
    beginShape(LINES);
    Vertex* first[2];
    append_recorded(2, first);
    const float ends[2][3] = {{x1, y1, z1}, {x2, y2, z2}};
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k) first[0][i].position[k] = ends[i][k];
    }
    // The positions were written straight into the list, bypassing vertex(), so last_vertex has to
    // be brought up to date by hand.
    last_vertex = {x2, y2, z2};
    endShape(false);
}

void PGraphics::line(float x1, float y1, float x2, float y2) { line(x1, y1, 0, x2, y2, 0); }

void PGraphics::triangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3) {
    beginShape(TRIANGLES);
    vertex(x1, y1, z1);
    vertex(x2, y2, z2);
    vertex(x3, y3, z3);
    endShape(false);
}

void PGraphics::triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    triangle(x1, y1, 0, x2, y2, 0, x3, y3, 0);
}

void PGraphics::quad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
                     float y4, float z4) {
    beginShape(QUADS);
    // Texture coordinates run from (1, 1) at the first corner to (0, 0) at the third, so the order
    // in which a caller passes the corners decides how a texture lies on the quad.
    vertex(x1, y1, z1, 1, 1);
    vertex(x2, y2, z2, 0, 1);
    vertex(x3, y3, z3, 0, 0);
    vertex(x4, y4, z4, 1, 0);
    endShape(false);
}

void PGraphics::quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    quad(x1, y1, 0, x2, y2, 0, x3, y3, 0, x4, y4, 0);
}

// An instance carries a transform, one colour and a texture rectangle, and no vertices. Lighting,
// a custom shader, a texture, forced transparency or a fill alpha below 1 therefore sends the
// shape down the recorded path, as does any render mode other than sorted. A true result also
// implies fill_enabled, which rect and ellipse rely on when they set that flag back to true after
// the outline.
bool PGraphics::instanced_fill_allowed() const {
    return shape_renderer != nullptr && shape_renderer->supports_instanced_shapes() &&
           shape_render_mode == SHAPE_RENDER_MODE_SORTED && fill_enabled && !lights_enabled &&
           custom_shader == nullptr && !force_transparent && texture_image == nullptr && fill_color[3] >= 1.0f;
}

// The transform passed in already includes the model matrix, because placed_unit multiplies it in;
// model_matrix is stored beside it and must not be applied on top of instance_transform. Texture,
// shader and lighting keep their defaults, which matches the conditions of instanced_fill_allowed.
UShape PGraphics::instance_shape(uint8_t kind, const mat4& transform, const std::array<float, 4>& uv_rect) const {
    UShape s;
    s.mode = POLYGON;
    s.filled = true;
    s.model_matrix = model_matrix;
    s.instance_kind = kind;
    s.instance_transform = transform;
    s.instance_color = fill_color;
    s.instance_uv_rect = uv_rect;
    return s;
}

void PGraphics::submit_instance(uint8_t kind, const mat4& transform, const std::array<float, 4>& uv_rect) {
    submit_shape(instance_shape(kind, transform, uv_rect));
}

void PGraphics::rect(float x, float y, float w, float h) { rect(x, y, w, h, false); }

// Turns the arguments into two opposite corners according to rect_mode. For (10, 20, 30, 40),
// RADIUS spans x -20..40 and y -20..60, CORNERS spans 10..30 and 20..40, CENTER spans -5..25 and
// 0..40, and any other mode spans 10..40 and 20..60.
void PGraphics::rect(float x, float y, float w, float h, bool flip_texture_vertically) {
    if (!fill_enabled && !stroke_enabled) return;
    float x1 = x, y1 = y, x2 = x + w, y2 = y + h;
    if (rect_mode == RADIUS) {
        x1 = x - w;
        y1 = y - h;
        x2 = x + w;
        y2 = y + h;
    } else if (rect_mode == CORNERS) {
        x2 = w;
        y2 = h;
    } else if (rect_mode == CENTER) {
        x1 = x - w / 2;
        y1 = y - h / 2;
        x2 = x + w / 2;
        y2 = y + h / 2;
    }
    // The y1 edge gets texture coordinate t and the y2 edge 1 - t, so a flip exchanges 0 and 1
    // without moving any corner.
    const float t = flip_texture_vertically ? 1.0f : 0.0f;
    const auto quad = [&] {
        beginShape(QUADS);
        vertex(x1, y1, 0, 0, t);
        vertex(x2, y1, 0, 1, t);
        vertex(x2, y2, 0, 1, 1 - t);
        vertex(x1, y2, 0, 0, 1 - t);
        endShape(false);
    };
    if (instanced_fill_allowed()) {
        // The transform takes (0, 0) to (x1, y1) and (1, 1) to (x2, y2). With CORNERS the
        // differences may be negative, which mirrors the unit shape but still covers the same
        // area.
        submit_instance(1, placed_unit(model_matrix, x1, y1, x2 - x1, y2 - y1), {0, t, 1, 1 - t});
        // The instance is the fill; the outline is drawn as a shape of its own.
        if (stroke_enabled) {
            // With the fill off, quad() records the outline alone; otherwise the interior would be
            // drawn a second time over the instance.
            fill_enabled = false;
            quad();
            fill_enabled = true;
        }
        return;
    }
    quad();
}

void PGraphics::square(float x, float y, float extent) { rect(x, y, extent, extent); }

// Scales the first count entries of the unit circle table into every list that append_recorded
// opened, so fill and stroke get identical positions. The caller keeps count within the table's
// size; a count of 0 records nothing and leaves last_vertex alone.
void PGraphics::record_ellipse_points(float cx, float cy, float rx, float ry, size_t count) {
    Vertex* first[2];
    const int lists = append_recorded(count, first);
    for (int l = 0; l < lists; ++l) {
        for (size_t i = 0; i < count; ++i) {
            first[l][i].position[0] = cx + ellipse_points[i].first * rx;
            first[l][i].position[1] = cy + ellipse_points[i].second * ry;
        }
    }
    if (count > 0) {
        last_vertex = {cx + ellipse_points[count - 1].first * rx, cy + ellipse_points[count - 1].second * ry, 0};
    }
}

void PGraphics::ellipse(float x, float y, float w, float h) {
    if (!fill_enabled && !stroke_enabled) return;
    float cx = x, cy = y, width_ = w, height_ = h;
    if (ellipse_mode == CORNER) {
        cx = x + w / 2;
        cy = y + h / 2;
    } else if (ellipse_mode == CORNERS) {
        // The arguments are two opposite corners here, in either order: x = 30 and w = 10 give a
        // centre of 20 and, through fabs, a width of 20.
        cx = (x + w) / 2;
        cy = (y + h) / 2;
        width_ = std::fabs(w - x);
        height_ = std::fabs(h - y);
    } else if (ellipse_mode == RADIUS) {
        width_ = 2 * w;
        height_ = 2 * h;
    }
    const float rx = width_ / 2;
    const float ry = height_ / 2;
    // The table ends with a repeat of its first point, which is left out: a detail of 36 has 37
    // entries and records 36 points. The outline closes through endShape(true) instead.
    const size_t count = ellipse_points.empty() ? 0 : ellipse_points.size() - 1;
    // Leaves fill_enabled set to true whatever it was before, so a caller that may arrive with the
    // fill off has to save and restore the flag.
    auto outline = [&] {
        fill_enabled = false;
        beginShape(POLYGON);
        record_ellipse_points(cx, cy, rx, ry, count);
        endShape(true);
        fill_enabled = true;
    };
    // Only a detail of 36 may use the instance; any other detail is recorded from ellipse_points,
    // so that its own number of sides shows.
    if (instanced_fill_allowed() && ellipse_detail == 36) {
        submit_instance(2, placed_unit(model_matrix, cx, cy, rx, ry), {0, 0, 1, 1});
        if (stroke_enabled) outline();
        return;
    }
    if (fill_enabled) {
        const bool stroke_was = stroke_enabled;
        // The fan must not reach the stroke list, or its vertices would be submitted as a stroke
        // besides the real outline.
        stroke_enabled = false;
        // The first point on the rim is the hub of the fan, so 36 points give 34 triangles and no
        // centre vertex is needed.
        beginShape(TRIANGLE_FAN);
        record_ellipse_points(cx, cy, rx, ry, count);
        endShape(false);
        stroke_enabled = stroke_was;
    }
    if (stroke_enabled) {
        const bool fill_was = fill_enabled;
        outline();
        fill_enabled = fill_was;
    }
}

void PGraphics::circle(float x, float y, float diameter) { ellipse(x, y, diameter, diameter); }

// Computes the points on the curve once and uses them for a fill pass and a stroke pass. A
// positive detail n gives n + 1 points, both ends included: from 0 to pi with n = 4 they lie at 0,
// 45, 90, 135 and 180 degrees. A negative detail gives none.
void PGraphics::arc(float x, float y, float w, float h, float start, float stop, int mode) {
    std::vector<std::pair<float, float>> points;
    const int n = arc_detail;
    // A detail of 0 has no span to divide; it gives the start point alone.
    if (n == 0) points.emplace_back(x + w / 2 * std::cos(start), y + h / 2 * std::sin(start));
    for (int i = 0; n > 0 && i <= n; ++i) {
        const float angle = start + (stop - start) / static_cast<float>(n) * static_cast<float>(i);
        points.emplace_back(x + w / 2 * std::cos(angle), y + h / 2 * std::sin(angle));
    }
    if (fill_enabled) {
        // Each pass switches the other kind of drawing off; popStyle puts the flag back, so the
        // stroke test below still sees the caller's setting.
        pushStyle();
        stroke_enabled = false;
        if (mode == PIE) {
            beginShape(TRIANGLE_FAN);
            // The centre comes first because it is the hub that all triangles of the fan share.
            vertex(x, y, 0);
            for (const auto& p : points) vertex(p.first, p.second, 0);
            endShape(true);
        } else if (mode == OPEN || mode == CHORD) {
            beginShape(POLYGON);
            for (const auto& p : points) vertex(p.first, p.second, 0);
            if (mode == CHORD && !points.empty()) vertex(points[0].first, points[0].second, 0);
            endShape(true);
        }
        popStyle();
    }
    if (stroke_enabled) {
        pushStyle();
        fill_enabled = false;
        beginShape(POLYGON);
        if (mode == OPEN || mode == PIE || mode == CHORD) {
            for (const auto& p : points) vertex(p.first, p.second, 0);
            // The stroke ends with endShape(false), so repeating the start point is what draws the
            // straight edge of a chord.
            if (mode == CHORD && !points.empty()) vertex(points[0].first, points[0].second, 0);
        }
        endShape(false);
        popStyle();
    }
}

void PGraphics::bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    bezier(x1, y1, 0, x2, y2, 0, x3, y3, 0, x4, y4, 0);
}

void PGraphics::bezier(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                       float x4, float y4, float z4) {
    const int n = bezier_detail;
    if (!stroke_enabled || n <= 1) return;
    beginShape(LINE_STRIP);
    for (int i = 0; i <= n; ++i) {
        const float t = 1.0f / static_cast<float>(n) * static_cast<float>(i);
        const float u = 1 - t;
        // The weights of the four points always add up to 1 apart from rounding: at t = 0.5 they
        // are 0.125, 0.375, 0.375 and 0.125.
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        vertex(a * x1 + b * x2 + c * x3 + d * x4, a * y1 + b * y2 + c * y3 + d * y4, a * z1 + b * z2 + c * z3 + d * z4);
    }
    endShape(false);
}

void PGraphics::curve(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    curve(x1, y1, 0, x2, y2, 0, x3, y3, 0, x4, y4, 0);
}

// Draws the piece between the second and third points; the first and fourth only set the tangents
// there. A tightness of 0 gives s = 0.5, the Catmull-Rom spline, and a tightness of 1 gives zero
// tangents and so a straight line.
void PGraphics::curve(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                      float x4, float y4, float z4) {
    const int n = curve_detail;
    if (n < 1) return;
    const float s = (1 - curve_tightness) * 0.5f;
    const float p1[3] = {x1, y1, z1}, p2[3] = {x2, y2, z2}, p3[3] = {x3, y3, z3}, p4[3] = {x4, y4, z4};
    float m2[3], m3[3];
    for (int k = 0; k < 3; ++k) {
        m2[k] = s * (p3[k] - p1[k]);
        m3[k] = s * (p4[k] - p2[k]);
    }
    auto at = [&](float t, float out[3]) {
        const float t2 = t * t, t3 = t2 * t;
        for (int k = 0; k < 3; ++k) {
            out[k] = (2 * t3 - 3 * t2 + 1) * p2[k] + (t3 - 2 * t2 + t) * m2[k] + (-2 * t3 + 3 * t2) * p3[k] +
                     (t3 - t2) * m3[k];
        }
    };
    // Each step is a line shape of its own, so a detail of 20 submits 20 shapes. With the stroke
    // off, line() returns at once and nothing is drawn.
    for (int i = 1; i <= n; ++i) {
        float a[3], b[3];
        at(static_cast<float>(i - 1) / static_cast<float>(n), a);
        at(static_cast<float>(i) / static_cast<float>(n), b);
        line(a[0], a[1], a[2], b[0], b[1], b[2]);
    }
}

// The details are stored unchecked and handled where they are used: bezier draws nothing at 1 or
// below, bezierVertex and curve nothing at 0 or below.
void PGraphics::bezierDetail(int detail) { bezier_detail = detail; }
void PGraphics::curveDetail(int detail) { curve_detail = detail; }
void PGraphics::curveTightness(float tightness) { curve_tightness = tightness; }
void PGraphics::arcDetail(int detail) { arc_detail = detail; }

}  // namespace ostrel
