#include "graphics/stroke_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace ostrel;

namespace {

constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Pixels of a 200 x 100 context to normalized device coordinates, y down, depth z / 100.
constexpr float pixel_projection[16] = {0.01f, 0, 0, 0, 0, -0.02f, 0, 0, 0, 0, 0.01f, 0, -1, 1, 0, 1};
const StrokeView pixel_view{pixel_projection, identity, 200.0f, 100.0f};

Vertex at(float x, float y, float z = 0.0f) {
    Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1.0f;
    v.normal[2] = 1.0f;
    v.color[0] = 0.25f;
    v.color[3] = 1.0f;
    return v;
}

double signed_area(StrokePoint a, StrokePoint b, StrokePoint c) {
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

double area_of(const std::vector<StrokePoint>& triangles) {
    double sum = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        sum += std::fabs(signed_area(triangles[i], triangles[i + 1], triangles[i + 2]));
    return sum;
}

std::vector<StrokePoint> outline(const std::vector<StrokePoint>& points, bool closed, float weight, int join, int cap,
                                 float miter_limit = 163.0f) {
    std::vector<StrokePoint> out;
    build_stroke_outline(points, closed, weight, join, cap, 0.34906584f, 0.34906584f, miter_limit, out);
    return out;
}

struct Bounds {
    float min_x, max_x, min_y, max_y;
};
Bounds bounds_of(const std::vector<StrokePoint>& points) {
    Bounds b{1e30f, -1e30f, 1e30f, -1e30f};
    for (const StrokePoint& p : points) {
        b.min_x = std::min(b.min_x, p.x);
        b.max_x = std::max(b.max_x, p.x);
        b.min_y = std::min(b.min_y, p.y);
        b.max_y = std::max(b.max_y, p.y);
    }
    return b;
}

TEST(StrokeOutline, AnOpenTwoPointLineIsOneQuadAtOneDepth) {
    std::vector<Vertex> out;
    StrokeStyle style;
    style.stroke_weight = 4.0f;
    stroke_outline_2d(pixel_view, identity, {at(20, 50, 10), at(180, 50, 30)}, style, false, out);
    ASSERT_EQ(out.size(), 6u);
    for (const Vertex& v : out) {
        EXPECT_FLOAT_EQ(v.position[2], 0.2f - 0.0001f);  // mean of 0.1 and 0.3, just in front
        EXPECT_EQ(v.position[3], 1.0f);
        EXPECT_EQ(v.color[0], 0.25f);
        EXPECT_EQ(v.normal[2], 1.0f);
        EXPECT_EQ(v.transform_id, 0u);
        // Corners of the line at y = 48 and 52 pixels, x = 20 and 180.
        EXPECT_TRUE(std::fabs(v.position[0] + 0.8f) < 1e-5f || std::fabs(v.position[0] - 0.8f) < 1e-5f);
        EXPECT_TRUE(std::fabs(v.position[1] - 0.04f) < 1e-5f || std::fabs(v.position[1] + 0.04f) < 1e-5f);
    }
}

TEST(StrokeOutline, TheModelMatrixMovesTheStrip) {
    float model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
    std::vector<Vertex> out;
    StrokeStyle style;
    stroke_outline_2d(pixel_view, model, {at(0, 50), at(50, 50)}, style, false, out);
    ASSERT_EQ(out.size(), 6u);
    for (const Vertex& v : out) EXPECT_GE(v.position[0], -1e-6f);  // x from 100 to 150 pixels

    const auto screen = project_to_screen(pixel_view, model, {10, 20, 50});
    EXPECT_NEAR(screen[0], 110.0f, 1e-4f);
    EXPECT_NEAR(screen[1], 20.0f, 1e-4f);
    EXPECT_NEAR(screen[2], 0.5f, 1e-6f);
    const auto moved = apply_model_matrix(model, {1, 2, 3});
    EXPECT_EQ(moved[0], 101.0f);
    EXPECT_EQ(moved[1], 2.0f);
    EXPECT_EQ(moved[2], 3.0f);
}

TEST(StrokeOutline, PointsBehindTheEyeAddNothingToTheDepth) {
    // A projection whose w is the point's x: the point at x = 0 projects with w = 0.
    const float w_is_x[16] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    const StrokeView view{w_is_x, identity, 100.0f, 100.0f};
    std::vector<Vertex> out;
    stroke_outline_2d(view, identity, {at(0, 0, 0), at(2, 0, 1)}, StrokeStyle{}, false, out);
    ASSERT_FALSE(out.empty());
    EXPECT_FLOAT_EQ(out[0].position[2], 0.5f / 2.0f - 0.0001f);  // 1 / 2 summed, divided by 2 vertices
}

struct CountCase {
    const char* name;
    std::vector<StrokePoint> points;
    bool closed;
    float weight;
    int join;
    size_t vertices;
};

TEST(StrokeOutline, FastJoinsBuildTrianglesDirectly) {
    const std::vector<StrokePoint> triangle = {{0, 0}, {100, 0}, {50, 80}};
    const CountCase cases[] = {
        {"open two-point line", {{0, 0}, {10, 0}}, false, 2, BEVEL_FAST, 6},
        {"closed two-point line is open", {{0, 0}, {10, 0}}, true, 2, BEVEL_FAST, 6},
        {"closed triangle, bevel", triangle, true, 2, BEVEL_FAST, 27},
        {"open triangle, bevel", triangle, false, 2, BEVEL_FAST, 15},
        {"closed triangle, no joins", triangle, true, 2, JOIN_NONE, 18},
        {"open triangle, no joins", triangle, false, 2, JOIN_NONE, 12},
        {"closed triangle, miter", triangle, true, 2, MITER_FAST, 18},
        {"open triangle, miter", triangle, false, 2, MITER_FAST, 12},
        {"weight 0", triangle, false, 0, BEVEL_FAST, 0},
        {"negative weight", triangle, false, -3, BEVEL_FAST, 0},
        {"weight not a number", triangle, false, std::numeric_limits<float>::quiet_NaN(), BEVEL_FAST, 0},
        {"one point", {{5, 5}}, false, 2, BEVEL_FAST, 0},
        {"no points", {}, true, 2, ROUND, 0},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outline(c.points, c.closed, c.weight, c.join, FLAT).size(), c.vertices);
    }
}

struct JoinCase {
    int join;
    double area;  // of the L of two 50-pixel legs at weight 10
    double tolerance;
};

TEST(StrokeOutline, EachJoinFillsTheOuterCornerOfAnL) {
    const JoinCase cases[] = {
        {JOIN_NONE, 1000.0, 0.01},   // two separate rectangles
        {BEVEL_FAST, 1012.5, 0.01},  // and the bevel triangle over them
        {MITER_FAST, 1000.0, 0.01},  // two trapezoids meeting at the miter
        {BEVEL, 987.5, 0.01},        // the union: rectangles, less their overlap, and the bevel
        {MITER, 1000.0, 0.01},       // the union with the corner square
        {ROUND, 994.27, 0.25},       // the union with the corner arc in 20-degree steps
        {77, 987.5, 0.01},           // unknown joins bevel
    };
    for (bool left : {true, false}) {
        const std::vector<StrokePoint> l = {{0, 0}, {50, 0}, {50, left ? 50.0f : -50.0f}};
        for (const JoinCase& c : cases) {
            SCOPED_TRACE("join " + std::to_string(c.join) + (left ? " turning left" : " turning right"));
            const std::vector<StrokePoint> out = outline(l, false, 10, c.join, FLAT);
            ASSERT_EQ(out.size() % 3, 0u);
            EXPECT_NEAR(area_of(out), c.area, c.tolerance);
            const Bounds b = bounds_of(out);
            EXPECT_GE(b.min_x, -1e-3f);  // flat ends stop at the end points
            EXPECT_LE(b.max_x, 55.0f + 1e-3f);
        }
    }
}

TEST(StrokeOutline, MiterFastBeyondTheLimitEndsFlatAndDoesNotTwist) {
    // A hairpin of about 174 degrees.
    const std::vector<StrokePoint> hairpin = {{0, 0}, {100, 0}, {0, 10}};
    const std::vector<StrokePoint> out = outline(hairpin, false, 2, MITER_FAST, FLAT);
    ASSERT_EQ(out.size(), 12u);
    const Bounds b = bounds_of(out);
    EXPECT_LE(b.max_x, 101.0f);  // no miter spike beyond the turn
    for (size_t quad = 0; quad < 2; ++quad) {
        const StrokePoint* t = &out[quad * 6];
        EXPECT_GT(signed_area(t[0], t[1], t[2]) * signed_area(t[3], t[4], t[5]), 0.0) << "quad " << quad;
    }
    // Below the limit the same turn gets its miter point far beyond the joint.
    EXPECT_GT(bounds_of(outline(hairpin, false, 2, MITER_FAST, FLAT, 179.0f)).max_x, 110.0f);
}

struct CapCase {
    int cap;
    float min_x, max_x;
    float tolerance;  // round caps step in 20 degrees from the side, so miss the very end by 1 - cos 10
};

TEST(StrokeOutline, CapsReachHalfTheWeightBeyondTheEnds) {
    const CapCase cases[] = {
        {FLAT, 20, 180, 1e-3f},    {SQUARE, 18, 182, 1e-3f}, {ROUND, 18, 182, 0.031f},
        {POINTED, 18, 182, 1e-3f}, {99, 20, 180, 1e-3f},
    };
    for (const CapCase& c : cases) {
        for (int join : {BEVEL_FAST, MITER_FAST, JOIN_NONE, ROUND}) {
            SCOPED_TRACE("cap " + std::to_string(c.cap) + ", join " + std::to_string(join));
            const std::vector<StrokePoint> out = outline({{20, 50}, {100, 50}, {180, 50}}, false, 4, join, c.cap);
            ASSERT_FALSE(out.empty());
            const Bounds b = bounds_of(out);
            EXPECT_NEAR(b.min_x, c.min_x, c.tolerance);
            EXPECT_NEAR(b.max_x, c.max_x, c.tolerance);
            EXPECT_NEAR(b.min_y, 48.0f, 1e-3f);
            EXPECT_NEAR(b.max_y, 52.0f, 1e-3f);
        }
    }
    // The square cap covers whole squares at the ends; the pointed one half of them.
    EXPECT_NEAR(area_of(outline({{20, 50}, {180, 50}}, false, 4, BEVEL_FAST, SQUARE)), 164 * 4, 1e-2);
    EXPECT_NEAR(area_of(outline({{20, 50}, {180, 50}}, false, 4, BEVEL_FAST, POINTED)), 160 * 4 + 2 * 4, 1e-2);
}

TEST(StrokeOutline, RoundCapsStepAcrossHalfACircleFromOneSide) {
    const StrokeSegment start{{0, 0}, {0, 1}, {1, 0}, {10, 0}};
    std::vector<StrokePoint> points;
    stroke_cap_points(start, 2.0f, ROUND, 1.0f, 0.34906584f, points);
    ASSERT_GE(points.size(), 9u);
    ASSERT_LE(points.size(), 10u);
    EXPECT_NEAR(points[0].x, 0.0f, 1e-5f);  // the plus side, p + h n
    EXPECT_NEAR(points[0].y, 2.0f, 1e-5f);
    for (size_t i = 0; i < points.size(); ++i) {
        const float angle = std::atan2(points[i].y, points[i].x);
        const float expected = 3.14159265f / 2 + 0.34906584f * static_cast<float>(i);
        EXPECT_NEAR(std::remainder(angle - expected, 2 * 3.14159265f), 0.0f, 1e-4f);
        EXPECT_LE(points[i].x, 1e-5f);  // behind the start, away from the line
    }
    // The end cap runs from the plus side through the line's direction.
    points.clear();
    stroke_cap_points(start, 2.0f, ROUND, -1.0f, 0.34906584f, points);
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(points[0].y, 2.0f, 1e-5f);
    for (const StrokePoint& p : points) EXPECT_GE(p.x, -1e-5f);
}

TEST(StrokeOutline, ArcStepsThatWouldNeverEndAreRaised) {
    const std::vector<StrokePoint> l = {{0, 0}, {50, 0}, {50, 50}};
    for (float step : {0.0f, -1.0f, 1e-30f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(step);
        std::vector<StrokePoint> out;
        build_stroke_outline(l, false, 10, ROUND, ROUND, step, step, 163.0f, out);
        EXPECT_FALSE(out.empty());
        EXPECT_EQ(out.size() % 3, 0u);
        EXPECT_NEAR(area_of(out), 975.0 + 25 * 3.14159265 / 4 + 2 * 25 * 3.14159265 / 2, 1.0);
    }
}

TEST(StrokeOutline, RepeatedPointsHaveAFixedNormalAndNoDirection) {
    const std::vector<StrokeSegment> segments = stroke_segments({{5, 5}, {5, 5}, {9, 5}}, false);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].n.x, 1.0f);
    EXPECT_EQ(segments[0].n.y, 0.0f);
    EXPECT_EQ(segments[0].d.x, 0.0f);
    EXPECT_EQ(segments[0].d.y, 0.0f);
    // The last record of an open line continues the last segment.
    EXPECT_EQ(segments[2].q.x, 13.0f);
    EXPECT_EQ(segments[2].d.x, 1.0f);
    EXPECT_EQ(segments[2].n.y, 1.0f);
    for (int join : {BEVEL, MITER, ROUND, JOIN_NONE, BEVEL_FAST, MITER_FAST}) {
        for (int cap : {ROUND, FLAT, SQUARE, POINTED}) {
            std::vector<StrokePoint> out = outline({{5, 5}, {5, 5}, {5, 5}}, false, 2, join, cap);
            EXPECT_EQ(out.size() % 3, 0u);
            out = outline({{5, 5}, {5, 5}, {9, 5}, {9, 5}}, true, 2, join, cap);
            EXPECT_EQ(out.size() % 3, 0u);
        }
    }
}

TEST(StrokeOutline, PointsThatAreNotFiniteGiveWholeTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const std::vector<StrokePoint>& points : std::vector<std::vector<StrokePoint>>{
             {{0, 0}, {nan, 0}, {10, 10}}, {{inf, 0}, {0, -inf}, {10, 10}}, {{3e38f, 0}, {-3e38f, 0}, {0, 3e38f}}}) {
        for (int join : {BEVEL, MITER, ROUND, JOIN_NONE, BEVEL_FAST, MITER_FAST}) {
            for (int cap : {ROUND, FLAT, SQUARE}) {
                EXPECT_EQ(outline(points, false, 2, join, cap).size() % 3, 0u);
                EXPECT_EQ(outline(points, true, 2, join, cap).size() % 3, 0u);
            }
        }
    }
    // A context without size outlines nothing.
    std::vector<Vertex> out;
    const StrokeView empty{pixel_projection, identity, 0.0f, 0.0f};
    stroke_outline_2d(empty, identity, {at(0, 0), at(10, 0)}, StrokeStyle{}, false, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace

TEST(StrokeOutline, ATwoPointStripIsTheQuadOfTheFastOutlines) {
    // The direct path of a single segment gives, bit for bit, what the fast outlines make of the
    // same two points: long, short, vanishing, reversed, huge and not finite segments, at
    // weights and miter limits that take the arc tangent and those that do not.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<StrokePoint>> lines = {
        {{10, 20}, {110.5f, 20.25f}},
        {{110.5f, 20.25f}, {10, 20}},
        {{3.1f, 7.7f}, {3.1f, 7.7f}},
        {{0, 0}, {0.00005f, 0}},
        {{-4e7f, 2e7f}, {5e7f, -1e7f}},
        {{0.3f, 0.1f}, {0.30001f, 500}},
        {{507.59152f, 2833.324f}, {515.91455f, 2827.2253f}},  // continues at a slight turn
        {{1, 1}, {nan, 2}},
        {{1, 1}, {inf, 1}},
        {{-0.0f, 0.0f}, {0.0f, -0.0f}},
    };
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * 2000.0f - 1000.0f;
    };
    std::vector<std::vector<StrokePoint>> cases = lines;
    for (int i = 0; i < 200; ++i) {
        const float x = next(), y = next();
        cases.push_back({{x, y}, {x + next() * 0.01f, y + next() * 0.01f}});
    }
    for (const std::vector<StrokePoint>& points : cases) {
        for (const float weight : {1.0f, 0.5f, 4.0f}) {
            for (const float limit : {163.0f, 91.0f, 45.0f, 0.0f}) {
                const float h = weight * 0.5f;
                const std::vector<StrokeSegment> segments = stroke_segments(points, false);
                std::vector<StrokePoint> expected_bevel, expected_miter;
                outline_bevel_fast(segments, false, h, expected_bevel);
                outline_miter_fast(segments, false, h, limit, expected_miter);
                for (const int join : {BEVEL_FAST, JOIN_NONE, MITER_FAST}) {
                    // Drawn, the corners it indexes are its triangles' vertices.
                    StrokeStyle style;
                    style.stroke_weight = weight;
                    style.stroke_join = join;
                    style.miter_angle_limit = limit;
                    const std::vector<Vertex> strip = {at(points[0].x, points[0].y), at(points[1].x, points[1].y)};
                    std::vector<Vertex> plain, corners;
                    std::vector<uint32_t> indices;
                    stroke_outline_2d_projected(pixel_view, pixel_projection, strip, style, false, plain);
                    stroke_outline_2d_projected(pixel_view, pixel_projection, strip, style, false, corners, &indices);
                    ASSERT_EQ(indices.size(), plain.size());
                    for (size_t i = 0; i < indices.size(); ++i) {
                        ASSERT_LT(indices[i], corners.size());
                        EXPECT_EQ(std::memcmp(&corners[indices[i]], &plain[i], sizeof(Vertex)), 0) << i;
                    }

                    const std::vector<StrokePoint> got = outline(points, false, weight, join, FLAT, limit);
                    const std::vector<StrokePoint>& expected = join == MITER_FAST ? expected_miter : expected_bevel;
                    ASSERT_EQ(got.size(), expected.size());
                    EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(StrokePoint)), 0)
                        << points[0].x << "," << points[0].y << " " << points[1].x << "," << points[1].y << " join "
                        << join << " weight " << weight << " limit " << limit;
                }
            }
        }
    }
}

TEST(StrokeOutline, IndexedFastMitersLeaveOutOnlyQuadsWhollyBeyondTheCanvas) {
    // A strip with fast miters that reaches beyond the 200 x 100 canvas keeps, indexed, the plain
    // outline's triangles in their order, bit for bit, less those lying wholly beyond one edge.
    std::vector<std::vector<Vertex>> strips;
    std::vector<Vertex> ring;
    for (int i = 0; i < 72; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 72.0f;
        ring.push_back(at(100 + 130 * std::cos(a), 50 + 70 * std::sin(a)));  // crosses all four edges
    }
    strips.push_back(ring);
    strips.push_back({at(-50, 10), at(-40, 80), at(30, 50), at(-60, 40), at(-70, 90)});    // out, in and out
    strips.push_back({at(150, 50), at(400, 60), at(420, 55), at(151, 51)});                // beyond the miter limit
    strips.push_back({at(10, -30), at(20, -30), at(20, -30), at(190, -40), at(190, 20)});  // repeated points
    strips.push_back({at(-60, -2), at(-40, -2), at(100, -2), at(250, -3), at(260, -3)});   // just above the top
    std::vector<std::vector<Vertex>> edges;
    for (const float weight : {1.0f, 6.0f}) {
        for (const bool closed : {false, true}) {
            StrokeStyle style;
            style.stroke_weight = weight;
            style.stroke_join = MITER_FAST;
            for (const std::vector<Vertex>& strip : strips) {
                SCOPED_TRACE(std::to_string(strip.size()) + " points, weight " + std::to_string(weight) +
                             (closed ? ", closed" : ", open"));
                std::vector<Vertex> plain, corners;
                std::vector<uint32_t> indices;
                stroke_outline_2d_projected(pixel_view, pixel_projection, strip, style, closed, plain);
                stroke_outline_2d_projected(pixel_view, pixel_projection, strip, style, closed, corners, &indices);
                ASSERT_EQ(indices.size() % 3, 0u);
                ASSERT_LT(indices.size(), plain.size()) << "some quads lie beyond the canvas";
                size_t next = 0;
                for (size_t t = 0; t < plain.size(); t += 3) {
                    const bool kept = next < indices.size() && [&] {
                        for (int k = 0; k < 3; ++k) {
                            if (std::memcmp(&corners[indices[next + k]], &plain[t + k], sizeof(Vertex)) != 0)
                                return false;
                        }
                        return true;
                    }();
                    if (kept) {
                        next += 3;
                        continue;
                    }
                    // Left out: in normalized device coordinates all three corners beyond one edge.
                    bool beyond = false;
                    for (int axis = 0; axis < 2; ++axis) {
                        for (const float side : {-1.0f, 1.0f}) {
                            bool all = true;
                            for (int k = 0; k < 3; ++k) all = all && plain[t + k].position[axis] * side > 1.0f;
                            beyond = beyond || all;
                        }
                    }
                    EXPECT_TRUE(beyond) << "triangle " << t / 3 << " is left out but may show";
                }
                EXPECT_EQ(next, indices.size()) << "every triangle kept is one of the plain outline's";
            }
        }
    }
}

TEST(StrokeOutline, IndexedOutlinesHoldTheTrianglesOfThePlainOnes) {
    // Indexed, an outline keeps each shared corner once (fast miters build their quads' corners
    // directly, the other forms find repeated ones): the triangles read through the indices must
    // be those of the plain outline, bit for bit, for every join and cap, open and closed.
    std::vector<std::vector<Vertex>> strips;
    std::vector<Vertex> ring;
    for (int i = 0; i < 72; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 72.0f;
        ring.push_back(at(100 + 40 * std::cos(a), 50 + 40 * std::sin(a)));
    }
    strips.push_back(ring);
    strips.push_back({at(10, 10), at(60, 80), at(110, 10), at(160, 80)});            // sharp turns
    strips.push_back({at(10, 50), at(190, 50), at(11, 51)});                         // beyond the miter limit
    strips.push_back({at(20, 20), at(20, 20), at(80, 20), at(80, 20), at(80, 90)});  // repeated points
    strips.push_back({at(10, 10), at(50, 10), at(90, 10)});                          // straight on
    strips.push_back({at(10, 10), at(50, 30)});
    for (const int join : {MITER_FAST, BEVEL_FAST, JOIN_NONE, MITER, BEVEL, ROUND}) {
        for (const int cap : {FLAT, SQUARE, ROUND}) {
            for (const bool closed : {false, true}) {
                StrokeStyle style;
                style.stroke_weight = 6;
                style.stroke_join = join;
                style.stroke_cap = cap;
                for (const std::vector<Vertex>& strip : strips) {
                    std::vector<Vertex> plain, corners;
                    std::vector<uint32_t> indices;
                    // The view is the identity: projection x view is the projection.
                    stroke_outline_2d_projected(pixel_view, pixel_projection, strip, style, closed, plain);
                    stroke_outline_2d_projected(pixel_view, pixel_projection, strip, style, closed, corners, &indices);
                    ASSERT_FALSE(plain.empty());
                    ASSERT_EQ(indices.size(), plain.size()) << join << " " << cap << " " << strip.size();
                    EXPECT_LE(corners.size(), plain.size());
                    for (size_t i = 0; i < indices.size(); ++i) {
                        ASSERT_LT(indices[i], corners.size());
                        EXPECT_EQ(std::memcmp(&corners[indices[i]], &plain[i], sizeof(Vertex)), 0)
                            << "join " << join << " cap " << cap << " closed " << closed << " points " << strip.size()
                            << " at " << i;
                    }
                }
            }
        }
    }
}

TEST(StrokeOutline, IndexedPolylinesWithFastMitersKeepThePlainTrianglesForEveryShape) {
    // Polylines with fast miters take their segments and miter corners four at a time: for rings
    // of every size and number of points (not only multiples of four), repeated points, turns
    // back on themselves and points not finite, all on the canvas, at miter limits that take the
    // arc tangent and those that do not, the triangles read through the indices are the plain
    // outline's, bit for bit.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<std::vector<Vertex>> strips;
    for (int r = 0; r < 60; ++r) {
        const int points = 3 + r % 17 + (r % 5 == 0 ? 60 : 0);
        const float cx = 50.0f + 100.0f * next(), cy = 50.0f + 0.5f * next();
        const float radius = r % 7 == 0 ? 0.00001f : 0.5f + 44.0f * next();
        std::vector<Vertex> ring;
        for (int i = 0; i < points; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
            ring.push_back(at(cx + radius * std::cos(a), cy + radius * std::sin(a)));
        }
        if (r % 6 == 1) ring[ring.size() / 2] = ring[ring.size() / 2 - 1];  // a repeated point
        if (r % 6 == 3) ring[1].position[0] = 200.0f * next();              // a sharp turn, or back
        strips.push_back(ring);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    strips.push_back({at(10, 10), at(60, 10), at(10, 10.5f), at(60, 11), at(10, 11.5f)});  // turning back
    strips.push_back({at(1, 1), at(nan, 2), at(5, 5), at(7, 1), at(3, 0)});
    for (const float weight : {1.0f, 0.5f, 6.0f}) {
        for (const float limit : {163.0f, 91.0f, 45.0f, 0.0f}) {
            for (const bool closed : {true, false}) {
                StrokeStyle style;
                style.stroke_weight = weight;
                style.stroke_join = MITER_FAST;
                style.miter_angle_limit = limit;
                for (size_t s = 0; s < strips.size(); ++s) {
                    std::vector<Vertex> plain, corners;
                    std::vector<uint32_t> indices;
                    stroke_outline_2d_projected(pixel_view, pixel_projection, strips[s], style, closed, plain);
                    stroke_outline_2d_projected(pixel_view, pixel_projection, strips[s], style, closed, corners,
                                                &indices);
                    ASSERT_EQ(indices.size(), plain.size()) << "strip " << s;
                    for (size_t i = 0; i < indices.size(); ++i) {
                        ASSERT_LT(indices[i], corners.size());
                        EXPECT_EQ(std::memcmp(&corners[indices[i]], &plain[i], sizeof(Vertex)), 0)
                            << "strip " << s << " weight " << weight << " limit " << limit << " closed " << closed
                            << " at " << i;
                    }
                }
            }
        }
    }
}
