#include "graphics/stroke_outline.h"
#include "graphics/UShape.h"

#include <tesselator.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ostrel {

namespace {

constexpr float pi = 3.14159265358979323846f;
constexpr float degrees_per_radian = 180.0f / pi;
constexpr float parallel_limit = 0.000001f;
// Round joins and caps step through their arc; a step of 0 or less would never end, and a tiny
// one gives so many points that the outline tessellation stalls, so steps are at least this.
constexpr float smallest_arc_step = 0.01f;
// libtess2's sweep loses its way beyond this magnitude (see the fill tessellation).
constexpr float tessellator_coordinate_limit = 8388608.0f;
constexpr float screen_limit = 3.4e38f;

StrokePoint operator+(StrokePoint a, StrokePoint b) { return {a.x + b.x, a.y + b.y}; }
StrokePoint operator-(StrokePoint a, StrokePoint b) { return {a.x - b.x, a.y - b.y}; }
StrokePoint operator*(float s, StrokePoint a) { return {s * a.x, s * a.y}; }
float cross(StrokePoint a, StrokePoint b) { return a.x * b.y - a.y * b.x; }
float dot(StrokePoint a, StrokePoint b) { return a.x * b.x + a.y * b.y; }

// The point where the line through p1 along d1 meets the line through p2 along d2 (not parallel).
StrokePoint intersection(StrokePoint p1, StrokePoint d1, StrokePoint p2, StrokePoint d2) {
    const float t = cross(p2 - p1, d2) / cross(d1, d2);
    return p1 + t * d1;
}

float arc_step(float resolution) {
    if (!(resolution >= smallest_arc_step)) return smallest_arc_step;
    return resolution;
}

void push_triangle(StrokePoint a, StrokePoint b, StrokePoint c, std::vector<StrokePoint>& out) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// The turn from direction `from` to direction `to`, in degrees.
float turn_degrees(StrokePoint from, StrokePoint to) {
    return std::atan2(cross(from, to), dot(from, to)) * degrees_per_radian;
}

// out = a x b for column-major 4x4 matrices.
void multiply(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    }
}

float row_times(const float* m, int row, float x, float y, float z, float w) {
    return m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * w;
}

// How far an outline can reach beyond its points: a weight, or the miter's length at the
// sharpest turn that still gets one (infinite when every turn may).
float outline_reach(const StrokeStyle& style) {
    const float w = style.stroke_weight;
    if (style.stroke_join != MITER && style.stroke_join != MITER_FAST) return w;
    if (!(style.miter_angle_limit < 179.0f)) return std::numeric_limits<float>::infinity();
    const float half_turn = std::max(style.miter_angle_limit, 0.0f) * 0.5f / degrees_per_radian;
    return std::max(w, 0.5f * w / std::cos(half_turn));
}

}  // namespace

void stroke_full_matrix(const StrokeView& view, const float* model_matrix, float* out) {
    float projection_view[16];
    multiply(view.projection_matrix, view.view_matrix, projection_view);
    multiply(projection_view, model_matrix, out);
}

void push_quad(StrokePoint a, StrokePoint b, StrokePoint c, StrokePoint d, std::vector<StrokePoint>& out) {
    push_triangle(a, b, d, out);
    push_triangle(d, b, c, out);
}

namespace {

// The record of stroke_segments for the segment from p to q.
StrokeSegment segment_between(StrokePoint p, StrokePoint q) {
    StrokeSegment s;
    s.p = p;
    s.q = q;
    const StrokePoint e = s.q - s.p;
    const float length_squared = dot(e, e);
    if (length_squared > 9.999999e-9f) {
        const float length = std::sqrt(length_squared);
        s.d = {e.x / length, e.y / length};
        s.n = {-s.d.y, s.d.x};
    } else {
        s.d = e;
        s.n = {1.0f, 0.0f};
    }
    return s;
}

// Fills segments (emptied first) with the records of stroke_segments.
void fill_stroke_segments(const std::vector<StrokePoint>& points, bool closed, std::vector<StrokeSegment>& segments) {
    segments.clear();
    const size_t n = points.size();
    if (n < 2) return;
    segments.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const StrokePoint p = points[i];
        StrokePoint q;
        if (i + 1 < n)
            q = points[i + 1];
        else if (closed)
            q = points[0];
        else
            q = 2.0f * p - points[n - 2];  // continues the last segment's direction
        segments.push_back(segment_between(p, q));
    }
}

// The miter corners where segment a meets segment b, as outline_miter_fast finds them.
void miter_corners(const StrokeSegment& a, const StrokeSegment& b, float h, float miter_angle_limit,
                   StrokePoint& miter_plus, StrokePoint& miter_minus, bool& beyond_limit) {
    const float c = cross(a.d, b.d);
    if (std::fabs(c) >= parallel_limit) {
        miter_plus = intersection(a.p + h * a.n, a.d, b.p + h * b.n, b.d);
        miter_minus = intersection(a.p - h * a.n, a.d, b.p - h * b.n, b.d);
    } else {
        miter_plus = b.p + h * a.n;
        miter_minus = b.p - h * a.n;
    }
    // Directions less than a right angle apart turn by at most 90 degrees: the arc tangent
    // would only confirm it.
    const float along = dot(a.d, b.d);
    beyond_limit = !(along > 0.0f && miter_angle_limit >= 91.0f) &&
                   std::fabs(std::atan2(c, along) * degrees_per_radian) > miter_angle_limit;
    if (beyond_limit) {
        miter_plus = a.q + h * a.n;
        miter_minus = a.q - h * a.n;
    }
}

// The corners, in push_quad's order, of the one quad the fast outlines below make of a two-point
// strip with flat ends (a dashed ring is hundreds of such strips a frame), by their own
// operations but without their lists. False for the styles that outline it otherwise.
bool straight_segment_quad(StrokePoint p0, StrokePoint p1, float weight, int join, int cap, float miter_angle_limit,
                           StrokePoint quad[4]) {
    if (!(weight > 0.0f) || cap != FLAT || (join != MITER_FAST && join != BEVEL_FAST && join != JOIN_NONE))
        return false;
    const float h = weight * 0.5f;
    const StrokeSegment s = segment_between(p0, p1);
    StrokePoint end_plus = s.q + h * s.n;
    StrokePoint end_minus = s.q - h * s.n;
    if (join == MITER_FAST) {
        // The strip's end continues its direction; continued by the very same step it meets
        // itself at no angle, and the miter's corners are the segment's own ends.
        const StrokePoint continued = 2.0f * p1 - p0;
        const StrokePoint step = continued - p1;
        const StrokePoint own = p1 - p0;
        if (!(step.x == own.x && step.y == own.y)) {
            bool beyond_limit = false;
            miter_corners(s, segment_between(p1, continued), h, miter_angle_limit, end_plus, end_minus, beyond_limit);
        }
    }
    quad[0] = s.p + h * s.n;
    quad[1] = end_plus;
    quad[2] = end_minus;
    quad[3] = s.p - h * s.n;
    return true;
}

}  // namespace

std::vector<StrokeSegment> stroke_segments(const std::vector<StrokePoint>& points, bool closed) {
    std::vector<StrokeSegment> segments;
    fill_stroke_segments(points, closed, segments);
    return segments;
}

void build_stroke_outline(const std::vector<StrokePoint>& points, bool closed, float weight, int join, int cap,
                          float join_round_resolution, float cap_round_resolution, float miter_angle_limit,
                          std::vector<StrokePoint>& out) {
    const size_t n = points.size();
    if (!(weight > 0.0f) || n < 2) return;
    closed = closed && n != 2;
    const float h = weight * 0.5f;
    StrokePoint quad[4];
    if (n == 2 && straight_segment_quad(points[0], points[1], weight, join, cap, miter_angle_limit, quad)) {
        push_quad(quad[0], quad[1], quad[2], quad[3], out);
        return;
    }
    // A frame outlines tens of thousands of short strips; the records are reused between them.
    thread_local std::vector<StrokeSegment> segments;
    fill_stroke_segments(points, closed, segments);

    if (cap == FLAT || closed) {
        switch (join) {
            case MITER_FAST:
                outline_miter_fast(segments, closed, h, miter_angle_limit, out);
                return;
            case BEVEL_FAST:
                outline_bevel_fast(segments, closed, h, out);
                return;
            case JOIN_NONE: {
                const size_t count = closed ? n : n - 1;
                for (size_t i = 0; i < count; ++i) {
                    const StrokeSegment& s = segments[i];
                    push_quad(s.p + h * s.n, s.q + h * s.n, s.q - h * s.n, s.p - h * s.n, out);
                }
                return;
            }
            default:
                outline_general(segments, closed, h, join, cap, join_round_resolution, cap_round_resolution,
                                miter_angle_limit, out);
                return;
        }
    }
    // Caps need the general outline; the fast joins map to their general forms.
    if (join == JOIN_NONE || join == BEVEL_FAST) join = BEVEL;
    if (join == MITER_FAST) join = MITER;
    outline_general(segments, closed, h, join, cap, join_round_resolution, cap_round_resolution, miter_angle_limit,
                    out);
}

void outline_bevel_fast(const std::vector<StrokeSegment>& segments, bool closed, float h,
                        std::vector<StrokePoint>& out) {
    const size_t n = segments.size();
    if (n < 2) return;
    const size_t count = closed ? n : n - 1;
    // Fills the wedge at s.p between the end of `previous` and the start of s, on the outer side.
    const auto bevel = [h, &out](const StrokeSegment& previous, const StrokeSegment& s) {
        const StrokePoint a = s.p + h * s.n;
        const StrokePoint b = s.p - h * s.n;
        const StrokePoint c_end = previous.q + h * previous.n;
        const StrokePoint d_end = previous.q - h * previous.n;
        const float turn =
            std::atan2(s.d.x * previous.d.y - s.d.y * previous.d.x, dot(s.d, previous.d)) * degrees_per_radian;
        if (turn > 0.0f)
            push_triangle(s.p, c_end, a, out);
        else
            push_triangle(s.p, d_end, b, out);
    };
    for (size_t i = 0; i < count; ++i) {
        const StrokeSegment& s = segments[i];
        push_quad(s.p + h * s.n, s.q + h * s.n, s.q - h * s.n, s.p - h * s.n, out);
        if (i > 0) bevel(segments[i - 1], s);
    }
    if (closed) bevel(segments[n - 1], segments[0]);
}

void outline_miter_fast(const std::vector<StrokeSegment>& segments, bool closed, float h, float miter_angle_limit,
                        std::vector<StrokePoint>& out) {
    const size_t n = segments.size();
    if (n < 2) return;
    const size_t iterations = closed ? n + 1 : n - 1;
    StrokePoint kept_plus, kept_minus;
    for (size_t i = 0; i < iterations; ++i) {
        const StrokeSegment& a = segments[i % n];
        const StrokeSegment& b = segments[(i + 1) % n];
        StrokePoint miter_plus, miter_minus;
        bool beyond_limit = false;
        miter_corners(a, b, h, miter_angle_limit, miter_plus, miter_minus, beyond_limit);
        if (i > 0)
            push_quad(kept_plus, miter_plus, miter_minus, kept_minus, out);
        else if (!closed)
            push_quad(a.p + h * a.n, miter_plus, miter_minus, a.p - h * a.n, out);
        // Beyond the limit the line turns back on itself, so its two sides change places.
        kept_plus = beyond_limit ? miter_minus : miter_plus;
        kept_minus = beyond_limit ? miter_plus : miter_minus;
    }
}

void outline_general(const std::vector<StrokeSegment>& segments, bool closed, float h, int join, int cap,
                     float join_round_resolution, float cap_round_resolution, float miter_angle_limit,
                     std::vector<StrokePoint>& out) {
    const size_t n = segments.size();
    if (n == 0) return;
    std::vector<StrokePoint> minus, plus;
    minus.reserve(n * 2 + 16);
    plus.reserve(n * 2 + 16);
    if (!closed) stroke_cap_points(segments[0], h, cap, 1.0f, cap_round_resolution, minus);

    const size_t iterations = closed ? n + 1 : n;
    const float join_step = arc_step(join_round_resolution);
    for (size_t i = 0; i < iterations; ++i) {
        const bool last = i + 1 == iterations;
        const StrokeSegment& a = segments[i % n];
        const StrokeSegment& b = segments[(i + 1) % n];
        minus.push_back(a.p - h * a.n);
        plus.push_back(a.p + h * a.n);
        if (closed || !last) {
            minus.push_back(b.p - h * a.n);
            plus.push_back(b.p + h * a.n);
        }
        if (join == ROUND && !last) {
            const float alpha = std::atan2(a.n.y, a.n.x);
            const float beta = std::atan2(b.n.y, b.n.x);
            float delta = beta - alpha;
            if (delta > pi) delta -= 2.0f * pi;
            if (delta <= -pi) delta += 2.0f * pi;
            const float start = delta < 0.0f ? beta : alpha;
            const float end = start + std::fabs(delta);
            const float offset = delta > 0.0f ? pi : 0.0f;
            for (float theta = start; theta <= end; theta += join_step) {
                minus.push_back(b.p + h * StrokePoint{std::cos(theta + offset), std::sin(theta + offset)});
            }
        }
        if (join == MITER && (closed || !last)) {
            const float c = cross(a.d, b.d);
            const float turn = turn_degrees(a.d, b.d);
            if (std::fabs(turn) < miter_angle_limit && std::fabs(c) >= parallel_limit) {
                if (turn > 0.0f)
                    minus.push_back(intersection(a.p - h * a.n, a.d, b.p - h * b.n, b.d));
                else if (turn < 0.0f)
                    plus.push_back(intersection(a.p + h * a.n, a.d, b.p + h * b.n, b.d));
            }
        }
    }
    if (!closed) stroke_cap_points(segments[n - 1], h, cap, -1.0f, cap_round_resolution, plus);

    std::vector<StrokePoint> polygon = std::move(minus);
    polygon.insert(polygon.end(), plus.rbegin(), plus.rend());
    tessellate_outline(polygon, out);
}

void stroke_cap_points(const StrokeSegment& segment, float h, int cap, float side, float cap_round_resolution,
                       std::vector<StrokePoint>& out) {
    switch (cap) {
        case ROUND: {
            const float step = arc_step(cap_round_resolution);
            const float base = std::atan2(segment.n.y, segment.n.x) - 1.5f * pi * side;
            const float lo = base - 0.5f * pi;
            const float hi = base + 0.5f * pi;
            if (side > 0.0f) {
                for (float theta = lo; theta <= hi; theta += step)
                    out.push_back(segment.p + h * StrokePoint{std::cos(theta), std::sin(theta)});
            } else {
                for (float theta = hi; theta >= lo; theta -= step)
                    out.push_back(segment.p + h * StrokePoint{std::cos(theta), std::sin(theta)});
            }
            break;
        }
        case SQUARE: {
            const StrokePoint e = segment.p - (side * h) * segment.d;
            out.push_back(e + h * segment.n);
            out.push_back(e - h * segment.n);
            break;
        }
        case POINTED:
            out.push_back(segment.p - (side * h) * segment.d);
            break;
        default:
            break;
    }
}

void tessellate_outline(const std::vector<StrokePoint>& polygon, std::vector<StrokePoint>& out) {
    if (polygon.size() < 3) return;
    for (const StrokePoint& p : polygon) {
        if (!(std::fabs(p.x) <= tessellator_coordinate_limit) || !(std::fabs(p.y) <= tessellator_coordinate_limit))
            return;
    }
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr) return;
    tessAddContour(tess, 2, polygon.data(), static_cast<int>(sizeof(StrokePoint)), static_cast<int>(polygon.size()));
    if (tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr) == 1) {
        const TESSreal* points = tessGetVertices(tess);
        const TESSindex* elements = tessGetElements(tess);
        const int point_count = tessGetVertexCount(tess);
        const int element_count = tessGetElementCount(tess);
        const auto valid = [point_count](TESSindex i) { return i != TESS_UNDEF && i >= 0 && i < point_count; };
        if (points != nullptr && elements != nullptr) {
            for (int e = 0; e < element_count; ++e) {
                const TESSindex* tri = elements + e * 3;
                if (!valid(tri[0]) || !valid(tri[1]) || !valid(tri[2])) continue;
                for (int k = 0; k < 3; ++k) out.push_back({points[tri[k] * 2], points[tri[k] * 2 + 1]});
            }
        }
    }
    tessDeleteTess(tess);
}

std::array<float, 3> project_to_screen(const StrokeView& view, const float* model_matrix, std::array<float, 3> point) {
    float m[16];
    stroke_full_matrix(view, model_matrix, m);
    const auto [x, y, z] = point;
    float cx = row_times(m, 0, x, y, z, 1.0f);
    float cy = row_times(m, 1, x, y, z, 1.0f);
    float cz = row_times(m, 2, x, y, z, 1.0f);
    const float cw = row_times(m, 3, x, y, z, 1.0f);
    if (cw != 0.0f) {
        cx /= cw;
        cy /= cw;
        cz /= cw;
    }
    return {(cx * 0.5f + 0.5f) * view.width, (1.0f - (cy * 0.5f + 0.5f)) * view.height, cz};
}

std::array<float, 3> apply_model_matrix(const float* model_matrix, std::array<float, 3> point) {
    const auto [x, y, z] = point;
    return {row_times(model_matrix, 0, x, y, z, 1.0f), row_times(model_matrix, 1, x, y, z, 1.0f),
            row_times(model_matrix, 2, x, y, z, 1.0f)};
}

void stroke_outline_2d(const StrokeView& view, const float* model_matrix, const std::vector<Vertex>& vertices,
                       const StrokeStyle& style, bool closed, std::vector<Vertex>& out) {
    float m[16];
    stroke_full_matrix(view, model_matrix, m);
    stroke_outline_2d_projected(view, m, vertices, style, closed, out);
}

void stroke_outline_2d_projected(const StrokeView& view, const float* m, const std::vector<Vertex>& vertices,
                                 const StrokeStyle& style, bool closed, std::vector<Vertex>& out,
                                 std::vector<uint32_t>* indices) {
    stroke_outline_2d_projected(view, m, vertices.data(), vertices.size(), style, closed, out, indices);
}

void stroke_outline_2d_projected(const StrokeView& view, const float* m, const Vertex* vertices, size_t count,
                                 const StrokeStyle& style, bool closed, std::vector<Vertex>& out,
                                 std::vector<uint32_t>* indices) {
    // A context without a usable size has no pixels to outline in.
    if (count == 0 || !(view.width >= 1.0f && view.width <= 1.0e9f) || !(view.height >= 1.0f && view.height <= 1.0e9f))
        return;
    const Vertex& first = vertices[0];
    const float pixel_width = static_cast<float>(static_cast<int>(view.width));
    const float pixel_height = static_cast<float>(static_cast<int>(view.height));

    // Reused between calls: a frame outlines tens of thousands of short strips.
    thread_local std::vector<StrokePoint> screen;
    thread_local std::vector<StrokePoint> outline;
    screen.clear();
    outline.clear();
    screen.reserve(count);
    float depth_sum = 0.0f;
    bool in_front = true;
    StrokePoint low{screen_limit, screen_limit}, high{-screen_limit, -screen_limit};
    for (size_t i = 0; i < count; ++i) {
        const float* p = vertices[i].position;
        const float w = row_times(m, 3, p[0], p[1], p[2], 1.0f);
        in_front = in_front && w > 0.0f;
        if (w == 0.0f) {
            screen.push_back({-1.0f, -1.0f});
        } else {
            // A division by 1 changes nothing: under an orthographic projection it is left out.
            const float cx = row_times(m, 0, p[0], p[1], p[2], 1.0f);
            const float cy = row_times(m, 1, p[0], p[1], p[2], 1.0f);
            const float x = (w == 1.0f ? cx : cx / w) * 0.5f + 0.5f;
            const float y = (w == 1.0f ? cy : cy / w) * 0.5f + 0.5f;
            screen.push_back({x * pixel_width, (1.0f - y) * pixel_height});
            low = {std::min(low.x, screen.back().x), std::min(low.y, screen.back().y)};
            high = {std::max(high.x, screen.back().x), std::max(high.y, screen.back().y)};
        }
        // Recorded points have w = 1: the same sum as above.
        const float clip_w = p[3] == 1.0f ? w : row_times(m, 3, p[0], p[1], p[2], p[3]);
        if (clip_w != 0.0f) {
            const float cz = row_times(m, 2, p[0], p[1], p[2], p[3]);
            depth_sum += clip_w == 1.0f ? cz : cz / clip_w;
        }
    }
    // A strip wholly beside the canvas gives no pixels: its outline and its draw are skipped.
    // Points behind the eye project mirrored, so those strips are kept.
    // The strips of a shape share their style: its reach (a cosine for miters) is worked out
    // once for them.
    thread_local StrokeStyle reach_style{0.0f, 0, 0, 0.0f, 0.0f, 0.0f};
    thread_local float style_reach = 0.0f;
    if (std::memcmp(&reach_style, &style, sizeof(StrokeStyle)) != 0) {
        reach_style = style;
        style_reach = outline_reach(style);
    }
    const float reach = style_reach + 2.0f;
    if (in_front && (high.x < -reach || low.x > view.width + reach || high.y < -reach || low.y > view.height + reach))
        return;
    const float depth = depth_sum / static_cast<float>(count) - 0.0001f;

    StrokePoint quad[4];
    const bool one_quad =
        count == 2 && straight_segment_quad(screen[0], screen[1], style.stroke_weight, style.stroke_join,
                                            style.stroke_cap, style.miter_angle_limit, quad);
    if (one_quad) {
        push_quad(quad[0], quad[1], quad[2], quad[3], outline);
    } else {
        build_stroke_outline(screen, closed, style.stroke_weight, style.stroke_join, style.stroke_cap,
                             style.join_round_resolution, style.cap_round_resolution, style.miter_angle_limit, outline);
    }
    const size_t base = out.size();
    const auto same = [](StrokePoint a, StrokePoint b) { return std::memcmp(&a, &b, sizeof(StrokePoint)) == 0; };
    if (indices != nullptr && one_quad && !same(quad[0], quad[1]) && !same(quad[0], quad[2]) &&
        !same(quad[0], quad[3]) && !same(quad[1], quad[2]) && !same(quad[1], quad[3]) && !same(quad[2], quad[3])) {
        // Four distinct corners: what the search below finds for the quad's two triangles.
        const uint32_t first = static_cast<uint32_t>(base);
        indices->insert(indices->end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
        outline.assign({quad[0], quad[1], quad[3], quad[2]});
    } else if (indices != nullptr) {
        // Every vertex of a strip differs only in its position, so a corner that repeats a
        // recent one exactly is that vertex again: a quad starts where the one before it ended.
        thread_local std::vector<StrokePoint> corners;
        corners.clear();
        const size_t index_base = indices->size();
        if (indices->capacity() < index_base + outline.size())
            indices->reserve(std::max(index_base + outline.size(), 2 * index_base));
        constexpr size_t look_back = 8;
        for (const StrokePoint& p : outline) {
            size_t found = corners.size();
            const size_t stop = corners.size() > look_back ? corners.size() - look_back : 0;
            for (size_t k = corners.size(); k > stop; --k) {
                if (std::memcmp(&corners[k - 1], &p, sizeof(StrokePoint)) == 0) {
                    found = k - 1;
                    break;
                }
            }
            if (found == corners.size()) corners.push_back(p);
            indices->push_back(static_cast<uint32_t>(base + found));
        }
        outline.swap(corners);
    }
    // Callers append strip after strip to one list: grow it geometrically, not to each sum.
    if (out.capacity() < base + outline.size()) out.reserve(std::max(base + outline.size(), 2 * base));
    out.resize(base + outline.size());
    Vertex* v = out.data() + base;
    const double* to_world = view.ndc_to_world;
    for (const StrokePoint& p : outline) {
        const float x = 2.0f * p.x / view.width - 1.0f;
        const float y = 1.0f - 2.0f * p.y / view.height;
        if (to_world == nullptr) {
            v->position[0] = x;
            v->position[1] = y;
            v->position[2] = depth;
        } else {
            double r[4];
            for (int row = 0; row < 4; ++row) {
                r[row] = to_world[row] * static_cast<double>(x) + to_world[4 + row] * static_cast<double>(y) +
                         to_world[8 + row] * static_cast<double>(depth) + to_world[12 + row] * 1.0;
            }
            if (r[3] == 1.0) {
                v->position[0] = static_cast<float>(r[0]);
                v->position[1] = static_cast<float>(r[1]);
                v->position[2] = static_cast<float>(r[2]);
            } else {
                v->position[0] = static_cast<float>(r[0] / r[3]);
                v->position[1] = static_cast<float>(r[1] / r[3]);
                v->position[2] = static_cast<float>(r[2] / r[3]);
            }
        }
        v->position[3] = 1.0f;
        std::copy(first.normal, first.normal + 4, v->normal);
        std::copy(first.color, first.color + 4, v->color);
        v->transform_id = 0;
        ++v;
    }
}

void stroke_outline_world(const float* model_matrix, const std::vector<Vertex>& vertices, const StrokeStyle& style,
                          bool closed, std::vector<Vertex>& out) {
    if (vertices.empty()) return;
    std::vector<StrokePoint> points;
    points.reserve(vertices.size());
    float depth_sum = 0.0f;
    for (const Vertex& v : vertices) {
        const std::array<float, 3> p = apply_model_matrix(model_matrix, {v.position[0], v.position[1], v.position[2]});
        points.push_back({p[0], p[1]});
        depth_sum += p[2];
    }
    const float depth = depth_sum / static_cast<float>(vertices.size());
    std::vector<StrokePoint> outline;
    build_stroke_outline(points, closed, style.stroke_weight, style.stroke_join, style.stroke_cap,
                         style.join_round_resolution, style.cap_round_resolution, style.miter_angle_limit, outline);
    out.reserve(out.size() + outline.size());
    const Vertex& first = vertices[0];
    for (const StrokePoint& p : outline) {
        Vertex v{};
        v.position[0] = p.x;
        v.position[1] = p.y;
        v.position[2] = depth;
        v.position[3] = 1.0f;
        v.normal[2] = 1.0f;
        std::copy(first.color, first.color + 4, v.color);
        out.push_back(v);
    }
}

StrokeStyle stroke_style_of(const UShape& shape) {
    StrokeStyle style;
    style.stroke_weight = shape.stroke_weight;
    style.stroke_join = shape.stroke_join;
    style.stroke_cap = shape.stroke_cap;
    style.join_round_resolution = shape.join_round_resolution;
    style.cap_round_resolution = shape.cap_round_resolution;
    style.miter_angle_limit = shape.miter_angle_limit;
    return style;
}

}  // namespace ostrel
