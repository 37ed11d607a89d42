#include "graphics/stroke_outline.h"

#include <tesselator.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/dsp_vectors.h"
#include "graphics/vertex_streaming.h"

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
    // Every stroke of a frame asks under the same camera, most under the same model matrix:
    // the same bits give the same product.
    thread_local float last[3][16];
    thread_local float last_product[16];
    thread_local bool known = false;
    constexpr size_t bytes = 16 * sizeof(float);
    if (known && std::memcmp(last[0], view.projection_matrix, bytes) == 0 &&
        std::memcmp(last[1], view.view_matrix, bytes) == 0 && std::memcmp(last[2], model_matrix, bytes) == 0) {
        std::memcpy(out, last_product, bytes);
        return;
    }
    float projection_view[16];
    multiply(view.projection_matrix, view.view_matrix, projection_view);
    multiply(projection_view, model_matrix, last_product);
    std::memcpy(last[0], view.projection_matrix, bytes);
    std::memcpy(last[1], view.view_matrix, bytes);
    std::memcpy(last[2], model_matrix, bytes);
    known = true;
    std::memcpy(out, last_product, bytes);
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

namespace {

// The quads of the fast miter outline of a polyline of n segments, each handed to
// quad(a, b, c, d) with its corners in push_quad's order. junction(i, plus, minus, beyond) gives
// the miter corners where segment i % n meets segment (i + 1) % n, start(plus, minus) those where
// an open strip's first segment starts, and corner(p) makes the handle of a corner point (the
// point itself, or its place in a list of corners). Each quad starts at the two corners the one
// before it ended with. Only the quads of the segments shown(i) takes, and the corners they
// need, are made; each is made by the same operations as when all are.
template <typename Junction, typename Start, typename Corner, typename Quad, typename Shown>
void miter_fast_quads(size_t n, bool closed, Junction junction, Start start, Corner corner, Quad quad, Shown shown) {
    if (n < 2) return;
    const size_t iterations = closed ? n + 1 : n - 1;
    decltype(corner(StrokePoint{})) kept_plus{}, kept_minus{};
    // Iteration i makes the corners where segment i ends: the quad of segment i ends there, that
    // of segment i + 1 starts there (a closed strip's first ones are made again at its end).
    bool this_shown = shown(size_t{0});
    for (size_t i = 0; i < iterations; ++i) {
        const bool quad_here = i > 0 || !closed;
        const bool next_shown = i + 1 < iterations && shown((i + 1) % n);
        if (!(quad_here && this_shown) && !next_shown) {
            this_shown = next_shown;
            continue;
        }
        StrokePoint miter_plus, miter_minus;
        bool beyond_limit = false;
        junction(i, miter_plus, miter_minus, beyond_limit);
        const auto plus = corner(miter_plus);
        const auto minus = corner(miter_minus);
        if (quad_here && this_shown) {
            if (i > 0) {
                quad(kept_plus, plus, minus, kept_minus);
            } else {
                StrokePoint start_plus, start_minus;
                start(start_plus, start_minus);
                quad(corner(start_plus), plus, minus, corner(start_minus));
            }
        }
        // Beyond the limit the line turns back on itself, so its two sides change places.
        kept_plus = beyond_limit ? minus : plus;
        kept_minus = beyond_limit ? plus : minus;
        this_shown = next_shown;
    }
}

#if defined(__SSE__)
floats4 sqrt4(floats4 x) { return __builtin_ia32_sqrtps(x); }
#else
floats4 sqrt4(floats4 x) { return floats4{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])}; }
#endif

floats4 magnitude4(floats4 x) { return (floats4)((ints4)x & 0x7FFFFFFF); }

// The segments and the junctions' miter corners of a polyline with fast miters, worked out four
// at a time in columns of floats by the operations of segment_between and miter_corners, so
// that lane by lane they are the same bits. A junction whose turn might pass the miter limit
// takes miter_corners itself.
class MiterColumns {
  public:
    MiterColumns(const StrokePoint* points, size_t n, bool closed, float h, float miter_angle_limit,
                 std::vector<float>& columns, std::vector<uint8_t>& turned_list)
        : junctions(closed ? n + 1 : n - 1), turned(turned_list) {
        // Junction i joins segment i to segment i + 1; a closed strip's run on past its start.
        const size_t segments = junctions + 1;
        const size_t point_count = segments + 1;
        stride = (point_count + 3) / 4 * 4 + 4;
        if (columns.size() < stride * 10) columns.resize(stride * 10);
        float* column = columns.data();
        for (float** c : {&x, &y, &dx, &dy, &nx, &ny, &plus_x, &plus_y, &minus_x, &minus_y}) {
            *c = column;
            column += stride;
        }
        // The lanes past the points are worked out and never read: zeros, not what was left there.
        std::fill(x + point_count, x + stride, 0.0f);
        std::fill(y + point_count, y + stride, 0.0f);
        for (size_t k = 0; k < point_count; ++k) {
            StrokePoint p;
            if (closed)
                p = points[k % n];
            else if (k < n)
                p = points[k];
            else
                p = 2.0f * points[n - 1] - points[n - 2];  // continues the last segment's direction
            x[k] = p.x;
            y[k] = p.y;
        }
        for (size_t i = 0; i < segments; i += 4) {
            const floats4 ex = load4(x + i + 1) - load4(x + i);
            const floats4 ey = load4(y + i + 1) - load4(y + i);
            const floats4 length_squared = ex * ex + ey * ey;
            const ints4 long_enough = length_squared > splat4(9.999999e-9f);
            const floats4 length = sqrt4(length_squared);
            const floats4 ux = select4(long_enough, ex / length, ex);
            const floats4 uy = select4(long_enough, ey / length, ey);
            store4(dx + i, ux);
            store4(dy + i, uy);
            store4(nx + i, select4(long_enough, -uy, splat4(1.0f)));
            store4(ny + i, select4(long_enough, ux, splat4(0.0f)));
        }
        turned.assign(junctions, 0);
        // Directions less than a right angle apart turn by at most 90 degrees (see miter_corners).
        const bool limit_passable = !(miter_angle_limit >= 91.0f);
        const floats4 hh = splat4(h);
        for (size_t i = 0; i < junctions; i += 4) {
            const floats4 ax = load4(x + i), ay = load4(y + i), bx = load4(x + i + 1), by = load4(y + i + 1);
            const floats4 adx = load4(dx + i), ady = load4(dy + i), bdx = load4(dx + i + 1), bdy = load4(dy + i + 1);
            const floats4 hanx = hh * load4(nx + i), hany = hh * load4(ny + i);
            const floats4 hbnx = hh * load4(nx + i + 1), hbny = hh * load4(ny + i + 1);
            const floats4 c = adx * bdy - ady * bdx;
            const ints4 crossing = magnitude4(c) >= splat4(parallel_limit);
            // intersection(p1, a.d, p2, b.d): p1 + cross(p2 - p1, b.d) / cross(a.d, b.d) * a.d.
            const auto meet = [&](floats4 p1x, floats4 p1y, floats4 p2x, floats4 p2y, floats4& mx, floats4& my) {
                const floats4 wx = p2x - p1x, wy = p2y - p1y;
                const floats4 t = (wx * bdy - wy * bdx) / c;
                mx = p1x + t * adx;
                my = p1y + t * ady;
            };
            floats4 px, py, mx, my;
            meet(ax + hanx, ay + hany, bx + hbnx, by + hbny, px, py);
            meet(ax - hanx, ay - hany, bx - hbnx, by - hbny, mx, my);
            store4(plus_x + i, select4(crossing, px, bx + hanx));
            store4(plus_y + i, select4(crossing, py, by + hany));
            store4(minus_x + i, select4(crossing, mx, bx - hanx));
            store4(minus_y + i, select4(crossing, my, by - hany));
            const floats4 along = adx * bdx + ady * bdy;
            int may_turn = limit_passable ? 15 : lanes_set(~(along > splat4(0.0f)));
            for (size_t lane = i; may_turn != 0 && lane < junctions; ++lane, may_turn >>= 1) {
                if ((may_turn & 1) == 0) continue;
                StrokePoint plus, minus;
                bool beyond = false;
                miter_corners(segment(lane), segment(lane + 1), h, miter_angle_limit, plus, minus, beyond);
                plus_x[lane] = plus.x;
                plus_y[lane] = plus.y;
                minus_x[lane] = minus.x;
                minus_y[lane] = minus.y;
                turned[lane] = beyond ? 1 : 0;
            }
        }
    }
    // The record of segment_between for segment i.
    StrokeSegment segment(size_t i) const { return segment_between({x[i], y[i]}, {x[i + 1], y[i + 1]}); }
    StrokePoint start(size_t i) const { return {x[i], y[i]}; }
    StrokePoint end(size_t i) const { return {x[i + 1], y[i + 1]}; }
    void junction(size_t i, StrokePoint& plus, StrokePoint& minus, bool& beyond) const {
        plus = {plus_x[i], plus_y[i]};
        minus = {minus_x[i], minus_y[i]};
        beyond = turned[i] != 0;
    }

  private:
    size_t junctions;
    size_t stride = 0;
    float *x, *y, *dx, *dy, *nx, *ny, *plus_x, *plus_y, *minus_x, *minus_y;
    std::vector<uint8_t>& turned;
};

// The triangles of outline_miter_fast as corners and indices: a closed ring of n segments has
// 2 n + 2 corners. With a reach, the quads of segments whose ends both lie further than it beyond
// one edge of a width x height canvas are left out: they lie wholly beyond it.
void indexed_miter_fast(const std::vector<StrokePoint>& points, bool closed, float h, float miter_angle_limit,
                        OutlineStore& store, uint32_t base, const float* canvas_reach = nullptr) {
    const size_t n = points.size();
    const MiterColumns columns(points.data(), n, closed, h, miter_angle_limit, store.columns, store.turned);
    std::vector<StrokePoint>& corners = store.corners;
    corners.clear();
    corners.reserve(2 * n + 2);
    const auto corner = [&](StrokePoint p) {
        corners.push_back(p);
        return base + static_cast<uint32_t>(corners.size() - 1);
    };
    // push_quad's two triangles (a, b, d) and (d, b, c).
    const auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        uint32_t* i = store.indices.append(6);
        i[0] = a;
        i[1] = b;
        i[2] = d;
        i[3] = d;
        i[4] = b;
        i[5] = c;
    };
    const auto junction = [&](size_t i, StrokePoint& plus, StrokePoint& minus, bool& beyond) {
        columns.junction(i, plus, minus, beyond);
    };
    const auto start = [&](StrokePoint& plus, StrokePoint& minus) {
        const StrokeSegment a = columns.segment(0);
        plus = a.p + h * a.n;
        minus = a.p - h * a.n;
    };
    if (canvas_reach == nullptr) {
        miter_fast_quads(n, closed, junction, start, corner, quad, [](size_t) { return true; });
        return;
    }
    const float reach = canvas_reach[0];
    const float right = canvas_reach[1] + reach;
    const float bottom = canvas_reach[2] + reach;
    const auto shown = [&](size_t i) {
        const StrokePoint p = columns.start(i), q = columns.end(i);
        return !((p.x < -reach && q.x < -reach) || (p.x > right && q.x > right) || (p.y < -reach && q.y < -reach) ||
                 (p.y > bottom && q.y > bottom));
    };
    miter_fast_quads(n, closed, junction, start, corner, quad, shown);
}

}  // namespace

void outline_miter_fast(const std::vector<StrokeSegment>& segments, bool closed, float h, float miter_angle_limit,
                        std::vector<StrokePoint>& out) {
    const size_t n = segments.size();
    miter_fast_quads(
        n, closed,
        [&](size_t i, StrokePoint& plus, StrokePoint& minus, bool& beyond) {
            miter_corners(segments[i % n], segments[(i + 1) % n], h, miter_angle_limit, plus, minus, beyond);
        },
        [&](StrokePoint& plus, StrokePoint& minus) {
            plus = segments[0].p + h * segments[0].n;
            minus = segments[0].p - h * segments[0].n;
        },
        [](StrokePoint p) { return p; },
        [&out](StrokePoint a, StrokePoint b, StrokePoint c, StrokePoint d) { push_quad(a, b, c, d, out); },
        [](size_t) { return true; });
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

void OutlineStore::clear() {
    positions.clear();
    indices.clear();
    strips.clear();
    looks.clear();
    outlines.clear();
}

void OutlineStore::begin_outline() {
    const uint32_t strip = static_cast<uint32_t>(strips.size());
    const uint32_t corner = static_cast<uint32_t>(positions.size());
    const uint32_t index = static_cast<uint32_t>(indices.size());
    outlines.push_back({strip, strip, corner, corner, index, index});
}

namespace {

// Writes an outline's records through put_run, a run of corners at a time (those of a strip,
// which share its look).
template <typename PutRun>
void write_outline_records(const OutlineStore& store, const OutlineStore::Outline& outline,
                           const OutlineVertexWrite& write, PutRun put_run) {
    // The texture coordinates and transform word are the same for every corner.
    Vertex last{};
    if (write.tex_coord != nullptr) {
        last.tex_coord[0] = write.tex_coord[0];
        last.tex_coord[1] = write.tex_coord[1];
    }
    last.transform_id = write.transform_id;
    VertexParts v{};
    v.part[3] = load4(last.tex_coord);
    uint32_t c = outline.first_corner;
    for (uint32_t s = outline.first_strip; s < outline.strip_end; ++s) {
        const OutlineStore::Strip& strip = store.strips[s];
        const std::array<float, 8>& look = store.looks[strip.look];
        v.part[1] = load4(look.data());
        v.part[2] = load4(look.data() + 4);
        const std::array<float, 3>* corners = store.positions.data() + c;
        put_run(v, strip.corner_end - c, [corners](uint32_t i) {
            return floats4{corners[i][0], corners[i][1], corners[i][2], 1.0f};
        });
        c = strip.corner_end;
    }
}

}  // namespace

void write_outline_vertices(const OutlineStore& store, const OutlineStore::Outline& outline,
                            const OutlineVertexWrite& write, Vertex* out) {
    const bool streamed = write.streamed && can_stream_to(out);
    write_outline_records(store, outline, write, [&](VertexParts& v, uint32_t count, auto position) {
        for (uint32_t i = 0; i < count; ++i) {
            v.part[0] = position(i);
            put_vertex(out++, v, streamed);
        }
    });
}

void write_outline_vertices(const OutlineStore& store, const OutlineStore::Outline& outline,
                            const OutlineVertexWrite& write, FlatVertexWriter& out) {
    write_outline_records(store, outline, write, [&](const VertexParts& v, uint32_t count, auto position) {
        out.put_run(count, v.part[2], v.part[3], position);
    });
}

namespace {

bool all_finite(const float* m) {
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(m[i])) return false;
    }
    return true;
}

// Whether a column-major matrix keeps x and y apart and adds neither to z or w: the entries that
// would mix them are zeros (of either sign).
template <typename T>
bool keeps_axes_apart(const T* m) {
    return m[1] == 0 && m[2] == 0 && m[3] == 0 && m[4] == 0 && m[6] == 0 && m[7] == 0;
}

}  // namespace

StripOutliner::StripOutliner(const StrokeView& view, const float* full_matrix, const StrokeStyle& stroke_style,
                             bool indexed_corners, OutlineStore& outline_store)
    : store(outline_store), style(stroke_style), indexed(indexed_corners) {
    // A context without a usable size has no pixels to outline in.
    usable = view.width >= 1.0f && view.width <= 1.0e9f && view.height >= 1.0f && view.height <= 1.0e9f;
    std::copy(full_matrix, full_matrix + 16, m);
    width = view.width;
    height = view.height;
    pixel_width = usable ? static_cast<float>(static_cast<int>(view.width)) : 0.0f;
    pixel_height = usable ? static_cast<float>(static_cast<int>(view.height)) : 0.0f;
    reach = outline_reach(style) + 2.0f;
    to_world = view.ndc_to_world;
    planar = all_finite(m) && keeps_axes_apart(m);
    planar_back = to_world != nullptr && keeps_axes_apart(to_world);
    for (int i = 0; planar_back && i < 16; ++i) planar_back = std::isfinite(to_world[i]);
}

bool StripOutliner::project(const Vertex* vertices, size_t count, StrokePoint* screen, float& depth,
                            bool* reaches_beyond) const {
    float depth_sum = 0.0f;
    bool in_front = true;
    StrokePoint low{screen_limit, screen_limit}, high{-screen_limit, -screen_limit};
    size_t i = 0;
    if (planar && m[15] != 0.0f) {
        // Four points of the plane at a time by the operations below (their w and depth are the
        // matrix's own), while all four lie on it. Their bounds are only compared with the reach.
        const float w = m[15];
        const float depth_term = w == 1.0f ? m[14] : m[14] / w;
        floats4 low_x = splat4(screen_limit), low_y = low_x, high_x = splat4(-screen_limit), high_y = high_x;
        const floats4 largest = splat4(std::numeric_limits<float>::max());
        for (; i + 4 <= count; i += 4) {
            floats4 px = load4(vertices[i].position), py = load4(vertices[i + 1].position);
            floats4 pz = load4(vertices[i + 2].position), pw = load4(vertices[i + 3].position);
            transpose4(px, py, pz, pw);
            const ints4 on_plane =
                (pz == splat4(0.0f)) & (pw == splat4(1.0f)) & (magnitude4(px) <= largest) & (magnitude4(py) <= largest);
            if (lanes_set(on_plane) != 15) break;
            floats4 cx = splat4(m[0]) * px + splat4(m[12]);
            floats4 cy = splat4(m[5]) * py + splat4(m[13]);
            if (w != 1.0f) {
                cx = cx / splat4(w);
                cy = cy / splat4(w);
            }
            const floats4 x = cx * splat4(0.5f) + splat4(0.5f);
            const floats4 y = cy * splat4(0.5f) + splat4(0.5f);
            const floats4 sx = x * splat4(pixel_width);
            const floats4 sy = (splat4(1.0f) - y) * splat4(pixel_height);
            low_x = lesser4(sx, low_x);
            low_y = lesser4(sy, low_y);
            high_x = greater4(sx, high_x);
            high_y = greater4(sy, high_y);
            store4(&screen[i].x, __builtin_shufflevector(sx, sy, 0, 4, 1, 5));
            store4(&screen[i + 2].x, __builtin_shufflevector(sx, sy, 2, 6, 3, 7));
            for (int k = 0; k < 4; ++k) depth_sum += depth_term;
        }
        in_front = i == 0 || w > 0.0f;
        for (int k = 0; k < 4; ++k) {
            low = {std::min(low.x, low_x[k]), std::min(low.y, low_y[k])};
            high = {std::max(high.x, high_x[k]), std::max(high.y, high_y[k])};
        }
    }
    for (; i < count; ++i) {
        const float* p = vertices[i].position;
        float w, cx, cy, clip_w, cz;
        if (planar && p[2] == 0.0f && p[3] == 1.0f && std::isfinite(p[0]) && std::isfinite(p[1])) {
            // A point of the plane z = 0 under a matrix that keeps the axes apart (the editor's
            // camera looking straight down at a moved and scaled scene): the terms left out are
            // zeros times finite numbers, so leaving them out changes at most the sign of a zero
            // sum, which the steps below wash out (zero over w, plus a half, is a half) or never
            // read (a w of zero is no divisor). The pixels are the same bits.
            w = m[15];
            cx = m[0] * p[0] + m[12];
            cy = m[5] * p[1] + m[13];
            clip_w = w;
            cz = m[14];
        } else {
            w = row_times(m, 3, p[0], p[1], p[2], 1.0f);
            cx = row_times(m, 0, p[0], p[1], p[2], 1.0f);
            cy = row_times(m, 1, p[0], p[1], p[2], 1.0f);
            // Recorded points have w = 1: the same sum as above.
            clip_w = p[3] == 1.0f ? w : row_times(m, 3, p[0], p[1], p[2], p[3]);
            cz = row_times(m, 2, p[0], p[1], p[2], p[3]);
        }
        in_front = in_front && w > 0.0f;
        if (w == 0.0f) {
            screen[i] = {-1.0f, -1.0f};
        } else {
            // A division by 1 changes nothing: under an orthographic projection it is left out.
            const float x = (w == 1.0f ? cx : cx / w) * 0.5f + 0.5f;
            const float y = (w == 1.0f ? cy : cy / w) * 0.5f + 0.5f;
            screen[i] = {x * pixel_width, (1.0f - y) * pixel_height};
            low = {std::min(low.x, screen[i].x), std::min(low.y, screen[i].y)};
            high = {std::max(high.x, screen[i].x), std::max(high.y, screen[i].y)};
        }
        if (clip_w != 0.0f) depth_sum += clip_w == 1.0f ? cz : cz / clip_w;
    }
    // A strip wholly beside the canvas gives no pixels: its outline and its draw are skipped.
    // Points behind the eye project mirrored, so those strips are kept.
    if (in_front && (high.x < -reach || low.x > width + reach || high.y < -reach || low.y > height + reach))
        return false;
    if (reaches_beyond != nullptr) {
        *reaches_beyond =
            in_front && (low.x < -reach || high.x > width + reach || low.y < -reach || high.y > height + reach);
    }
    depth = depth_sum / static_cast<float>(count) - 0.0001f;
    return true;
}

void StripOutliner::add_corners(const StrokePoint* corners, size_t count, float depth, const Vertex& first) {
    if (count == 0) return;
    std::array<float, 3>* out = store.positions.append(count);
    // Back from pixels to normalized device coordinates and through the inverse camera to the
    // world, so that drawn with the camera and an identity model matrix the outline lands where
    // it was built.
    const double d = static_cast<double>(depth);
    const double* t = to_world;
    // The way back of a corner of the strip's depth: with x and y kept apart, its z and w are
    // those of the depth alone (a zero sum of the other terms added to a product that is not
    // zero leaves the product), and x and y take the same operations as below.
    const bool planar_strip = planar_back && std::isfinite(depth) && t[10] * d != 0.0 && t[11] * d != 0.0;
    const double z_part = planar_strip ? t[10] * d + t[14] : 0.0;
    const double w_part = planar_strip ? t[11] * d + t[15] : 1.0;
    const double x_depth = planar_strip ? t[8] * d : 0.0;
    const double y_depth = planar_strip ? t[9] * d : 0.0;
    const float z_planar = static_cast<float>(w_part == 1.0 ? z_part : z_part / w_part);
    size_t i = 0;
    if (planar_strip) {
        // Four corners at a time by the same operations, while all four are finite.
        typedef double doubles2 __attribute__((vector_size(16)));
        typedef float floats2 __attribute__((vector_size(8)));
        const doubles2 t0 = {t[0], t[0]}, t4 = {t[4], t[4]}, t12 = {t[12], t[12]}, at_x = {x_depth, x_depth};
        const doubles2 t1 = {t[1], t[1]}, t5 = {t[5], t[5]}, t13 = {t[13], t[13]}, at_y = {y_depth, y_depth};
        const doubles2 w = {w_part, w_part};
        const bool divide = w_part != 1.0;
        for (; i + 4 <= count; i += 4) {
            const floats4 a = load4(&corners[i].x), b = load4(&corners[i + 2].x);
            const floats4 cx = __builtin_shufflevector(a, b, 0, 2, 4, 6);
            const floats4 cy = __builtin_shufflevector(a, b, 1, 3, 5, 7);
            const floats4 x = splat4(2.0f) * cx / splat4(width) - splat4(1.0f);
            const floats4 y = splat4(1.0f) - splat4(2.0f) * cy / splat4(height);
            const floats4 largest = splat4(std::numeric_limits<float>::max());
            if (lanes_set((magnitude4(x) <= largest) & (magnitude4(y) <= largest)) != 15) break;
            for (int half = 0; half < 2; ++half) {
                const doubles2 dx = half == 0 ? __builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), doubles2)
                                              : __builtin_convertvector(__builtin_shufflevector(x, x, 2, 3), doubles2);
                const doubles2 dy = half == 0 ? __builtin_convertvector(__builtin_shufflevector(y, y, 0, 1), doubles2)
                                              : __builtin_convertvector(__builtin_shufflevector(y, y, 2, 3), doubles2);
                doubles2 r0 = t0 * dx + t4 * dy + at_x + t12;
                doubles2 r1 = t1 * dx + t5 * dy + at_y + t13;
                if (divide) {
                    r0 = r0 / w;
                    r1 = r1 / w;
                }
                const floats2 f0 = __builtin_convertvector(r0, floats2), f1 = __builtin_convertvector(r1, floats2);
                out[i + 2 * half] = {f0[0], f1[0], z_planar};
                out[i + 2 * half + 1] = {f0[1], f1[1], z_planar};
            }
        }
    }
    for (; i < count; ++i) {
        const float x = 2.0f * corners[i].x / width - 1.0f;
        const float y = 1.0f - 2.0f * corners[i].y / height;
        if (t == nullptr) {
            out[i] = {x, y, depth};
        } else if (planar_strip && std::isfinite(x) && std::isfinite(y)) {
            const double dx = static_cast<double>(x), dy = static_cast<double>(y);
            const double r0 = t[0] * dx + t[4] * dy + x_depth + t[12] * 1.0;
            const double r1 = t[1] * dx + t[5] * dy + y_depth + t[13] * 1.0;
            if (w_part == 1.0)
                out[i] = {static_cast<float>(r0), static_cast<float>(r1), z_planar};
            else
                out[i] = {static_cast<float>(r0 / w_part), static_cast<float>(r1 / w_part), z_planar};
        } else {
            double r[4];
            for (int row = 0; row < 4; ++row) {
                r[row] = t[row] * static_cast<double>(x) + t[4 + row] * static_cast<double>(y) + t[8 + row] * d +
                         t[12 + row] * 1.0;
            }
            if (r[3] == 1.0)
                out[i] = {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
            else
                out[i] = {static_cast<float>(r[0] / r[3]), static_cast<float>(r[1] / r[3]),
                          static_cast<float>(r[2] / r[3])};
        }
    }
    // Neighbouring strips mostly share their colour: they share its record.
    std::array<float, 8> look;
    std::copy(first.normal, first.normal + 4, look.begin());
    std::copy(first.color, first.color + 4, look.begin() + 4);
    if (store.looks.empty() || std::memcmp(store.looks.back().data(), look.data(), sizeof(look)) != 0)
        store.looks.push_back(look);
    store.strips.push_back(
        {static_cast<uint32_t>(store.positions.size()), static_cast<uint32_t>(store.looks.size() - 1)});
    OutlineStore::Outline& outline = store.outlines.back();
    outline.strip_end = static_cast<uint32_t>(store.strips.size());
    outline.corner_end = static_cast<uint32_t>(store.positions.size());
    outline.index_end = static_cast<uint32_t>(store.indices.size());
}

void StripOutliner::outline(const Vertex* vertices, size_t count, bool closed) {
    if (count == 0 || !usable) return;
    float depth = 0.0f;
    bool reaches_beyond = false;
    std::vector<StrokePoint>& screen = store.screen;
    StrokePoint quad[4];
    bool one_quad = false;
    if (count == 2) {
        // A straight segment (every dash of a LINES stroke) needs none of the lists.
        StrokePoint ends[2];
        if (!project(vertices, 2, ends, depth)) return;
        one_quad = straight_segment_quad(ends[0], ends[1], style.stroke_weight, style.stroke_join, style.stroke_cap,
                                         style.miter_angle_limit, quad);
        if (!one_quad) screen.assign(ends, ends + 2);
    } else {
        screen.resize(count);
        if (!project(vertices, count, screen.data(), depth, &reaches_beyond)) return;
    }
    // Indices count from the outline's first corner.
    const uint32_t base = static_cast<uint32_t>(store.positions.size() - store.outlines.back().first_corner);
    const auto same = [](StrokePoint a, StrokePoint b) { return std::memcmp(&a, &b, sizeof(StrokePoint)) == 0; };
    if (indexed && one_quad && !same(quad[0], quad[1]) && !same(quad[0], quad[2]) && !same(quad[0], quad[3]) &&
        !same(quad[1], quad[2]) && !same(quad[1], quad[3]) && !same(quad[2], quad[3])) {
        // Four distinct corners: what the search below finds for the quad's two triangles.
        uint32_t* i = store.indices.append(6);
        i[0] = base;
        i[1] = base + 1;
        i[2] = base + 2;
        i[3] = base + 2;
        i[4] = base + 1;
        i[5] = base + 3;
        const StrokePoint corners[4] = {quad[0], quad[1], quad[3], quad[2]};
        add_corners(corners, 4, depth, vertices[0]);
        return;
    }
    if (indexed && !one_quad && count > 2 && style.stroke_join == MITER_FAST && style.stroke_weight > 0.0f &&
        (style.stroke_cap == FLAT || closed)) {
        // A polyline with fast miters (the editor's rings): its quads' corners directly, without
        // the search below, with the triangles outline_miter_fast makes. Of one that reaches
        // beyond the canvas, every point lying in front of the eye, those lying wholly there are
        // left out: they draw no pixel.
        const float canvas_reach[3] = {reach, width, height};
        indexed_miter_fast(screen, closed, style.stroke_weight * 0.5f, style.miter_angle_limit, store, base,
                           reaches_beyond ? canvas_reach : nullptr);
        add_corners(store.corners.data(), store.corners.size(), depth, vertices[0]);
        return;
    }
    std::vector<StrokePoint>& outline = store.outline;
    outline.clear();
    if (one_quad) {
        push_quad(quad[0], quad[1], quad[2], quad[3], outline);
    } else {
        build_stroke_outline(screen, closed, style.stroke_weight, style.stroke_join, style.stroke_cap,
                             style.join_round_resolution, style.cap_round_resolution, style.miter_angle_limit, outline);
    }
    if (!indexed) {
        add_corners(outline.data(), outline.size(), depth, vertices[0]);
        return;
    }
    // Every vertex of a strip differs only in its position, so a corner that repeats a recent one
    // exactly is that vertex again: a quad starts where the one before it ended.
    std::vector<StrokePoint>& corners = store.corners;
    corners.clear();
    constexpr size_t look_back = 8;
    for (const StrokePoint& p : outline) {
        size_t found = corners.size();
        const size_t stop = corners.size() > look_back ? corners.size() - look_back : 0;
        for (size_t k = corners.size(); k > stop; --k) {
            if (same(corners[k - 1], p)) {
                found = k - 1;
                break;
            }
        }
        if (found == corners.size()) corners.push_back(p);
        store.indices.push_back(base + static_cast<uint32_t>(found));
    }
    add_corners(corners.data(), corners.size(), depth, vertices[0]);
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
    thread_local OutlineStore store;
    store.clear();
    store.begin_outline();
    StripOutliner(view, m, style, indices != nullptr, store).outline(vertices, count, closed);
    append_outline(store, store.outlines.back(), out, indices);
}

void append_outline(const OutlineStore& store, const OutlineStore::Outline& outline, std::vector<Vertex>& out,
                    std::vector<uint32_t>* indices) {
    const size_t base = out.size();
    const size_t corners = outline.corner_end - outline.first_corner;
    // Callers append outline after outline to one list: grow it geometrically, not to each sum.
    if (out.capacity() < base + corners) out.reserve(std::max(base + corners, 2 * base));
    out.resize(base + corners);
    write_outline_vertices(store, outline, {}, out.data() + base);
    if (indices == nullptr) return;
    const size_t at = indices->size();
    const size_t count = outline.index_end - outline.first_index;
    if (indices->capacity() < at + count) indices->reserve(std::max(at + count, 2 * at));
    for (uint32_t i = outline.first_index; i < outline.index_end; ++i)
        indices->push_back(static_cast<uint32_t>(base) + store.indices[i]);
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

}  // namespace ostrel
