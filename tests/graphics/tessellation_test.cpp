/*
 * Checks how filled shapes are turned into triangle lists and how a shape is cut into line strips.
 * The helpers build outlines whose vertices carry their input position, so results can be judged
 * by ids where vertices are reused, and by summed area or point coverage where a strategy makes
 * vertices of its own. The conversion rewrites both the kind and the list it is given, so the
 * cases hand it fresh copies. The direct tessellator tests go through one shared_tessellator
 * object, whose state outlives a single call. The split appends pieces to a vector and, for some
 * kinds, empties the source shape.
 */
#include "graphics/tessellation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tesselator.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/shared_globals.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

// Shape kind codes, passed as plain int and compared with what the conversion writes back. They
// have to agree with the codes the library itself tests for, since no enum type ties the two
// together.
constexpr int TRIANGLES = 17, TRIANGLE_STRIP = 18, TRIANGLE_FAN = 19, QUADS = 20, QUAD_STRIP = 21, POLYGON = 22,
              POINTS = 23, LINES = 24, LINE_STRIP = 25, LINE_LOOP = 26;

// A vertex that remembers its place in the input through its transform id and texture u.
Vertex numbered(float x, float y, uint32_t id, float z = 0.0f) {
    // Zeroes the fields not set below, so vertices made from the same arguments compare equal
    // field by field.
    Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1.0f;
    v.normal[2] = 1.0f;
    // Red grows with the id, 0.3 for vertex 3 for instance, so a test can tell whose colour an
    // output vertex took.
    v.color[0] = 0.1f * static_cast<float>(id);
    v.color[3] = 1.0f;
    v.tex_coord[0] = static_cast<float>(id);
    v.transform_id = id;
    return v;
}

// The vertices lie on the x axis at 0, 1, 2 and so on, so any triangle of them has no area. That
// suits tests of order and count, not of coverage.
std::vector<Vertex> numbered_list(size_t n) {
    std::vector<Vertex> list;
    for (size_t i = 0; i < n; ++i) list.push_back(numbered(static_cast<float>(i), 0.0f, static_cast<uint32_t>(i)));
    return list;
}

// Takes the points as one outline in the given order at z 0. The transform id is the index into
// points, which lets a test look up the source of an output vertex.
std::vector<Vertex> polygon_of(const std::vector<std::array<float, 2>>& points) {
    std::vector<Vertex> list;
    for (size_t i = 0; i < points.size(); ++i)
        list.push_back(numbered(points[i][0], points[i][1], static_cast<uint32_t>(i)));
    return list;
}

// Reduces a result to the input positions it came from, so a whole conversion can be compared with
// a short list of numbers.
std::vector<uint32_t> ids_of(const std::vector<Vertex>& list) {
    std::vector<uint32_t> ids;
    for (const Vertex& v : list) ids.push_back(v.transform_id);
    return ids;
}

// Half the cross product of the edges from a. The sign follows the turn from b to c: (0,0),
// (10,0), (0,10) gives 50, and swapping the last two points gives -50.
double triangle_area(const Vertex& a, const Vertex& b, const Vertex& c) {
    return 0.5 * ((b.position[0] - a.position[0]) * (c.position[1] - a.position[1]) -
                  (c.position[0] - a.position[0]) * (b.position[1] - a.position[1]));
}

// Sums absolute areas, so the winding of a triangle does not matter. Overlapping triangles count
// twice, which is why a sum equal to the polygon's area also speaks against overlap. Writing the
// bound as i + 2 keeps an empty list from wrapping the unsigned size.
double covered_area(const std::vector<Vertex>& triangles) {
    double sum = 0.0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        sum += std::fabs(triangle_area(triangles[i], triangles[i + 1], triangles[i + 2]));
    return sum;
}

// Whether some triangle of the list contains the point (strictly inside).
bool covers(const std::vector<Vertex>& triangles, float x, float y) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Vertex* t = &triangles[i];
        // Cross product of the edge a to b with the vector from a to the point: its sign says on
        // which side of the edge the point lies, and 0 means on its line.
        const auto side = [x, y](const Vertex& a, const Vertex& b) {
            return (b.position[0] - a.position[0]) * (y - a.position[1]) -
                   (b.position[1] - a.position[1]) * (x - a.position[0]);
        };
        const float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
        // Accepts either winding. A point on an edge gives a 0 and counts as outside, even on an
        // edge shared by two triangles, so probe points must stay off the cuts.
        if ((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) return true;
    }
    return false;
}

// One conversion: the kind and number of vertices fed in, and the ids that must come out.
struct KindCase {
    int kind;
    size_t count;
    std::vector<uint32_t> expected;  // input positions of the output vertices
};

// Strips swap the first two corners of every second triangle to keep one winding: five vertices
// give 0 1 2, then 2 1 3, then 2 3 4. Vertices that do not complete a primitive are left out, so
// six vertices as QUADS give one quad and lose the last two.
TEST(FillTessellation, KindConversionsKeepTheInputVerticesInTheirOrder) {
    const KindCase cases[] = {
        {TRIANGLE_FAN, 2, {}},
        {TRIANGLE_FAN, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {TRIANGLE_STRIP, 2, {}},
        {TRIANGLE_STRIP, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {QUADS, 3, {}},
        {QUADS, 6, {0, 1, 2, 2, 3, 0}},
        {QUADS, 8, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
        {QUAD_STRIP, 6, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}},
        {TRIANGLES, 6, {0, 1, 2, 3, 4, 5}},
        {TRIANGLES, 7, {0, 1, 2, 3, 4, 5}},  // the incomplete last triangle is dropped
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(c.count) + " vertices");
        // The conversion takes the kind by reference and overwrites it, so the constant case needs
        // a copy.
        int kind = c.kind;
        std::vector<Vertex> list = numbered_list(c.count);
        convert_fill_shape_to_triangles(kind, list, POLYGON_TRIANGULATION_TESSELLATE);
        EXPECT_EQ(kind, TRIANGLES);
        EXPECT_EQ(ids_of(list), c.expected);
        // Id and texture u start out equal. They stay equal only if vertices are moved whole, so
        // this catches attributes mixed between vertices.
        for (const Vertex& v : list) EXPECT_EQ(v.tex_coord[0], static_cast<float>(v.transform_id));
    }
}

// The last two corners are swapped so that the outline runs round the quad instead of crossing
// itself: pairs 0 1 and 2 3 become 0 1 3 2. A seventh vertex has no partner and is dropped, and
// three vertices make no quad.
TEST(FillTessellation, QuadStripToQuadsPairsAcrossTheStrip) {
    EXPECT_EQ(ids_of(quad_strip_to_quads(numbered_list(6))), (std::vector<uint32_t>{0, 1, 3, 2, 2, 3, 5, 4}));
    EXPECT_EQ(ids_of(quad_strip_to_quads(numbered_list(7))), (std::vector<uint32_t>{0, 1, 3, 2, 2, 3, 5, 4}));
    EXPECT_TRUE(quad_strip_to_quads(numbered_list(3)).empty());
}

// With nothing to convert the kind is not rewritten, so a caller cannot take TRIANGLES for granted
// after the call. A list that held vertices but gave no triangles does end as TRIANGLES.
TEST(FillTessellation, AnEmptyShapeKeepsItsKind) {
    for (int mode : {112, 113, 114}) {
        int kind = POLYGON;
        std::vector<Vertex> list;
        convert_fill_shape_to_triangles(kind, list, mode);
        EXPECT_EQ(kind, POLYGON);
        EXPECT_TRUE(list.empty());
    }
}

TEST(FillTessellation, PointsAndLinesWarnOnceAndKeepTheirVertices) {
    LogCapture log;
    // Three different kinds and one repeat lead to a single warning, so the once-only rule covers
    // the message and not each kind. LINE_LOOP is absent because it is filled as a polygon.
    for (int k : {POINTS, LINES, LINE_STRIP, POINTS}) {
        int kind = k;
        std::vector<Vertex> list = numbered_list(4);
        convert_fill_shape_to_triangles(kind, list, POLYGON_TRIANGULATION_TESSELLATE);
        // The kind changes even though four untouched vertices are not a whole number of
        // triangles.
        EXPECT_EQ(kind, TRIANGLES);
        EXPECT_EQ(ids_of(list), (std::vector<uint32_t>{0, 1, 2, 3}));
    }
    EXPECT_THAT(log.warnings(),
                testing::ElementsAre(
                    "'convert_fill_shape_to_triangles' :: points, lines, line_strip should not be processed here."));
}

// The outline is discarded rather than passed on: left in the list under the kind TRIANGLES, its
// vertices would be drawn as a triangle list.
TEST(FillTessellation, AnUnknownStrategyGivesNoTriangles) {
    int kind = POLYGON;
    std::vector<Vertex> list = polygon_of({{0, 0}, {10, 0}, {10, 10}});
    convert_fill_shape_to_triangles(kind, list, 115);
    EXPECT_EQ(kind, TRIANGLES);
    EXPECT_TRUE(list.empty());
}

// An outline with the results it must give. For n corners triangles is n - 2, and area is worked
// out by hand: the L is 20 x 10 plus 10 x 10, or 300, and the arrow is a 200 triangle less a notch
// of 50.
struct PolygonCase {
    const char* name;
    std::vector<std::array<float, 2>> points;
    size_t triangles;
    double area;
};

// Simple polygons: every strategy covers exactly their area with n - 2 triangles.
const PolygonCase simple_polygons[] = {
    {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 1, 50},
    {"square counter-clockwise", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2, 100},
    {"square clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 2, 100},
    {"concave L", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 4, 300},
    {"concave arrow", {{0, 0}, {10, 5}, {20, 0}, {10, 20}}, 2, 150},
};

TEST(FillTessellation, EveryStrategyCoversASimplePolygonExactly) {
    for (int mode : {112, 113, 114}) {
        for (const PolygonCase& c : simple_polygons) {
            SCOPED_TRACE(std::string(c.name) + " with strategy " + std::to_string(mode));
            int kind = POLYGON;
            std::vector<Vertex> list = polygon_of(c.points);
            convert_fill_shape_to_triangles(kind, list, mode);
            ASSERT_EQ(list.size() % 3, 0u);
            // The clean-up may merge collinear points, never add triangles.
            if (mode == 114)
                EXPECT_LE(list.size(), c.triangles * 3);
            else
                EXPECT_EQ(list.size(), c.triangles * 3);
            // Together with the triangle count this rules out gaps and overlaps: a missing piece
            // lowers the sum and a doubled one raises it.
            EXPECT_NEAR(covered_area(list), c.area, 1e-3);
            // Strategies that build new vertices have to set w themselves; a w of 0 would break
            // the perspective divide.
            for (const Vertex& v : list) EXPECT_EQ(v.position[3], 1.0f);
        }
    }
}

TEST(FillTessellation, EarcutReusesTheInputVertices) {
    std::vector<Vertex> square = polygon_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Gives one corner a height of its own, so the z check below fails if the output is flattened.
    square[2].position[2] = 7.0f;
    const std::vector<Vertex> out = triangulate_polygon_earcut(square);
    ASSERT_EQ(out.size(), 6u);
    for (const Vertex& v : out) {
        // The transform id doubles as the index of the source corner, which works because
        // polygon_of numbers the corners from 0.
        const Vertex& in = square[v.transform_id];
        EXPECT_EQ(v.position[0], in.position[0]);
        EXPECT_EQ(v.position[2], in.position[2]);
        EXPECT_EQ(v.color[0], in.color[0]);
        EXPECT_EQ(v.tex_coord[0], in.tex_coord[0]);
    }
}

TEST(FillTessellation, TheDefaultStrategyIsFlatInTheFirstVertexStyle) {
    std::vector<Vertex> square = polygon_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Heights 3 to 6 leave no input at z 0, so the 0 expected below must have been written by the
    // triangulation.
    for (size_t i = 0; i < square.size(); ++i) square[i].position[2] = 3.0f + static_cast<float>(i);
    const std::vector<Vertex> out = triangulate_polygon_tessellated(square, shared_tessellator.get(), TESS_WINDING_ODD);
    ASSERT_EQ(out.size(), 6u);
    for (const Vertex& v : out) {
        EXPECT_EQ(v.position[2], 0.0f);
        EXPECT_EQ(v.position[3], 1.0f);
        EXPECT_EQ(v.color[0], square[0].color[0]);
        EXPECT_EQ(v.normal[2], square[0].normal[2]);
        EXPECT_EQ(v.tex_coord[0], square[0].tex_coord[0]);
        EXPECT_EQ(v.transform_id, 0u);
    }
}

TEST(FillTessellation, CleanPartitionTakesTheFirstNormalAndColourButNoTextureCoordinate) {
    std::vector<Vertex> square = polygon_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // A non-zero u on the first vertex makes the 0 expected below show that the coordinate is
    // dropped, not copied.
    square[0].tex_coord[0] = 0.5f;
    const std::vector<Vertex> out = triangulate_polygon_clean_partition(square);
    ASSERT_EQ(out.size(), 6u);
    for (const Vertex& v : out) {
        EXPECT_EQ(v.color[0], square[0].color[0]);
        EXPECT_EQ(v.normal[2], 1.0f);
        EXPECT_EQ(v.tex_coord[0], 0.0f);
        EXPECT_EQ(v.position[2], 0.0f);
    }
}

// Steps 144 degrees at a time from (0,-100) on a circle of radius 100, so the outline crosses
// itself and winds twice round the centre but once round its tips.
std::vector<std::array<float, 2>> star() {
    std::vector<std::array<float, 2>> points;
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;  // every second point of a pentagon
        points.push_back({static_cast<float>(100 * std::cos(angle)), static_cast<float>(100 * std::sin(angle))});
    }
    return points;
}

// The centre has winding number 2: even, hence empty under the odd rule, and not zero, hence
// filled under the union. The probe at (0,-80) lies in the tip that runs from y -100 to the inner
// pentagon's edge near y -31, where the winding number is 1.
TEST(FillTessellation, ASelfCrossingStarFollowsEachStrategysRule) {
    // Odd rule: the five points are filled, the inner pentagon around the centre is not.
    int kind = POLYGON;
    std::vector<Vertex> odd = polygon_of(star());
    convert_fill_shape_to_triangles(kind, odd, POLYGON_TRIANGULATION_TESSELLATE);
    EXPECT_FALSE(covers(odd, 0, 0));
    EXPECT_TRUE(covers(odd, 0, -80));
    // Non-zero union: the pentagon is filled too.
    kind = POLYGON;
    // Starts again from the outline, since the first call replaced its list with triangles and its
    // kind with TRIANGLES.
    std::vector<Vertex> nonzero = polygon_of(star());
    convert_fill_shape_to_triangles(kind, nonzero, POLYGON_TRIANGULATION_CLEAN_PARTITION);
    EXPECT_TRUE(covers(nonzero, 0, 0));
    EXPECT_TRUE(covers(nonzero, 0, -80));
    EXPECT_GT(covered_area(nonzero), covered_area(odd));
}

TEST(FillTessellation, ALineLoopIsFilledLikeAPolygon) {
    // The loop closes from the last vertex to the first, so the four points bound a 10 x 10
    // square.
    int kind = LINE_LOOP;
    std::vector<Vertex> list = polygon_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    convert_fill_shape_to_triangles(kind, list, POLYGON_TRIANGULATION_TESSELLATE);
    EXPECT_EQ(kind, TRIANGLES);
    EXPECT_NEAR(covered_area(list), 100.0, 1e-3);
}

TEST(FillTessellation, CleanPartitionKeepsTheHoleOfAKeyholeOutline) {
    // One outline around a square, in along a cut, back around an inner square the other way and
    // out again: its non-zero union is a square with a square hole.
    const std::vector<std::array<float, 2>> keyhole = {{0, 0},   {30, 0},  {30, 30}, {0, 30},  {0, 10}, {10, 10},
                                                       {10, 20}, {20, 20}, {20, 10}, {10, 10}, {0, 10}};
    const std::vector<Vertex> out = triangulate_polygon_clean_partition(polygon_of(keyhole));
    EXPECT_NEAR(covered_area(out), 800.0, 0.5);
    EXPECT_FALSE(covers(out, 15, 15));
    EXPECT_TRUE(covers(out, 5, 3));
    EXPECT_TRUE(covers(out, 25, 27));
}

// An outline that encloses no usable area; the name serves the failure trace and singles out the
// huge case.
struct DegenerateCase {
    const char* name;
    std::vector<std::array<float, 2>> points;
};

TEST(FillTessellation, DegeneratePolygonsGiveWholeTrianglesOfNoArea) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const DegenerateCase cases[] = {
        {"one point", {{1, 1}}},
        {"two points", {{0, 0}, {5, 5}}},
        {"collinear", {{0, 0}, {5, 5}, {10, 10}}},
        {"repeated point", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}},
        {"folded back", {{0, 0}, {10, 0}, {0, 0}, {10, 0}}},
        {"not a number", {{0, 0}, {nan, 0}, {10, 10}, {0, 10}}},
        {"infinite", {{0, 0}, {inf, 0}, {10, 10}, {-inf, 10}}},
        {"huge", {{-3e38f, -3e38f}, {3e38f, -3e38f}, {3e38f, 3e38f}, {-3e38f, 3e38f}}},
    };
    for (int mode : {112, 113, 114}) {
        for (const DegenerateCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with strategy " + std::to_string(mode));
            int kind = POLYGON;
            std::vector<Vertex> list = polygon_of(c.points);
            // The failure message goes to stderr, not to the log. Googletest allows one stderr
            // capture at a time, so it must be ended before the next case starts.
            testing::internal::CaptureStderr();
            convert_fill_shape_to_triangles(kind, list, mode);
            const std::string messages = testing::internal::GetCapturedStderr();
            EXPECT_EQ(kind, TRIANGLES);
            EXPECT_EQ(list.size() % 3, 0u);
            // The huge square does have an area, but its sides of 6e38 exceed the float range, so
            // the differences inside triangle_area would overflow.
            if (std::string(c.name) != "huge") {
                EXPECT_NEAR(covered_area(list), 0.0, 1e-6);
            }
            // Input that is not a number or infinite must not reach the output, where it would
            // spread through later vertex arithmetic.
            for (const Vertex& v : list) {
                EXPECT_TRUE(std::isfinite(v.position[0]) && std::isfinite(v.position[1]));
            }
            // The message is expected when nothing came out; a degenerate outline may also give
            // flat triangles without one.
            if (mode == 114 && list.empty() && std::string(c.name) != "huge") {
                EXPECT_EQ(messages, "Clipper2 failed to fix the polygon!\n");
            }
        }
    }
}

// The order is the point: the refused polygon goes first, and the same tessellator object must
// then still turn a plain triangle into its three vertices.
TEST(FillTessellation, TheSharedTessellatorRecoversAfterRefusedInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(triangulate_polygon_tessellated(polygon_of({{0, 0}, {nan, nan}, {1, 1}}), shared_tessellator.get(),
                                                TESS_WINDING_ODD)
                    .empty());
    EXPECT_EQ(triangulate_polygon_tessellated(polygon_of({{0, 0}, {4, 0}, {4, 4}}), shared_tessellator.get(),
                                              TESS_WINDING_ODD)
                  .size(),
              3u);
}

// A stand-in with the fields of the renderer's shape record that the split reads and writes.
struct TestShape : StrokeStyle {
    // The same value as POLYGON.
    int mode = 22;
    float point_size = 1.0f;
    bool filled = true;
    std::vector<Vertex> vertices;
    std::array<float, 16> model_matrix{};
    bool transparent = false;
    bool closed = false;
    // This flag and lighting are the two fields set in the source that cut pieces do not take
    // over.
    bool closed_mesh = false;
    int texture_id = 0;
    bool lighting = false;
};

// One split: the input, the ids of each resulting strip, and whether those strips are closed. With
// no pieces the closed value is not looked at.
struct SplitCase {
    int kind;
    size_t count;
    std::vector<std::vector<uint32_t>> pieces;
    bool closed;
};

// Pieces follow the outline of a primitive: a quad of a strip gives 0 1 3 2, running round its
// border. Filled primitives close their strip while LINES leave theirs open, and leftovers such as
// the ninth vertex of QUADS are dropped.
TEST(FillTessellation, SplittingCutsOneLineStripPerPrimitive) {
    const SplitCase cases[] = {
        {TRIANGLES, 7, {{0, 1, 2}, {3, 4, 5}}, true},
        {TRIANGLE_STRIP, 4, {{0, 1, 2}, {2, 1, 3}}, true},
        {TRIANGLE_FAN, 4, {{0, 1, 2}, {0, 2, 3}}, true},
        {QUADS, 9, {{0, 1, 2, 3}, {4, 5, 6, 7}}, true},
        {QUAD_STRIP, 6, {{0, 1, 3, 2}, {2, 3, 5, 4}}, true},
        {LINES, 5, {{0, 1}, {2, 3}}, false},
        {TRIANGLES, 2, {}, false},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(c.count) + " vertices");
        TestShape shape;
        shape.mode = c.kind;
        shape.vertices = numbered_list(c.count);
        // From here on the fields get values that differ from their defaults, so a field the split
        // forgets to copy shows up.
        shape.stroke_weight = 4.0f;
        shape.stroke_join = 50;
        shape.model_matrix[12] = 9.0f;
        shape.transparent = true;
        shape.texture_id = 3;
        shape.closed_mesh = true;
        shape.lighting = true;
        std::vector<TestShape> pieces;
        split_shape_into_primitives(shape, pieces);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].mode, LINE_STRIP);
            EXPECT_EQ(ids_of(pieces[i].vertices), c.pieces[i]);
            EXPECT_EQ(pieces[i].closed, c.closed);
            EXPECT_EQ(pieces[i].stroke_weight, 4.0f);
            EXPECT_EQ(pieces[i].stroke_join, 50);
            EXPECT_EQ(pieces[i].model_matrix[12], 9.0f);
            EXPECT_TRUE(pieces[i].transparent);
            EXPECT_EQ(pieces[i].texture_id, 3);
            // Both were true in the source, so a cut piece starts with them cleared.
            EXPECT_FALSE(pieces[i].closed_mesh);
            EXPECT_FALSE(pieces[i].lighting);
        }
        EXPECT_EQ(shape.mode, c.kind);
    }
}

// These kinds, the unknown 99 among them, are not cut. The record moves as a whole, so lighting
// survives, unlike in cut pieces, and the source is left without vertices.
TEST(FillTessellation, SplittingMovesOtherKindsWholeAsOneLineStrip) {
    for (int kind : {POLYGON, POINTS, LINE_STRIP, LINE_LOOP, 99}) {
        for (bool closed : {false, true}) {
            TestShape shape;
            shape.mode = kind;
            shape.closed = closed;
            shape.lighting = true;
            shape.vertices = numbered_list(5);
            std::vector<TestShape> pieces;
            split_shape_into_primitives(shape, pieces);
            ASSERT_EQ(pieces.size(), 1u);
            EXPECT_EQ(pieces[0].mode, LINE_STRIP);
            // The flag is taken from the source and not from the kind: a LINE_LOOP with closed
            // false stays open.
            EXPECT_EQ(pieces[0].closed, closed);
            EXPECT_TRUE(pieces[0].lighting);
            EXPECT_EQ(ids_of(pieces[0].vertices), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
            EXPECT_TRUE(shape.vertices.empty());
        }
    }
}

// A plain array cannot be assigned as a std::array can, so the split has to copy it in a way that
// suits both. This record also declares neither closed_mesh nor lighting, so the split must
// compile without them.
TEST(FillTessellation, SplittingCopiesAMatrixHeldAsAPlainArray) {
    struct PlainMatrixShape : StrokeStyle {
        int mode = 17;
        float point_size = 1;
        bool filled = false;
        std::vector<Vertex> vertices;
        float model_matrix[16] = {};
        bool transparent = false, closed = false;
        int texture_id = 0;
    };
    PlainMatrixShape shape;
    // Three vertices under mode 17, which is TRIANGLES, make exactly one piece.
    shape.vertices = numbered_list(3);
    shape.model_matrix[15] = 2.0f;
    std::vector<PlainMatrixShape> pieces;
    split_shape_into_primitives(shape, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].model_matrix[15], 2.0f);
}

// POLYGON takes the path that moves the shape whole, so without a check for vertices an empty
// strip would be appended.
TEST(FillTessellation, SplittingAShapeWithoutVerticesAppendsNothing) {
    TestShape shape;
    shape.mode = POLYGON;
    std::vector<TestShape> pieces;
    split_shape_into_primitives(shape, pieces);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(shape.mode, POLYGON);
}

}  // namespace
