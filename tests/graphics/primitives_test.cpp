/*
 * Checks which shapes the drawing calls submit, with a recording renderer in place of a real one,
 * so modes, flags and vertices can be compared without GL. A call such as rect or ellipse turns
 * its arguments and the current modes into vertices, and the context hands finished shapes to the
 * renderer's list in call order. Fill and outline are separate entries with the fill first, which
 * is why the tests index the list. State such as noStroke lasts from call to call within one
 * context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/recording_renderer.h"

using namespace ostrel;

namespace {

// Flattens a shape to x, y, u, v per vertex so that it compares with a literal table; depth and
// colour are left out.
std::vector<std::array<float, 4>> positions_and_uv(const UShape& s) {
    std::vector<std::array<float, 4>> out;
    for (const Vertex& v : s.vertices) out.push_back({v.position[0], v.position[1], v.tex_coord[0], v.tex_coord[1]});
    return out;
}

// The shapes two contexts submitted carry the same flags and the very same vertex bytes.
void expect_same_shapes(const RecordingContext& drawn, const RecordingContext& given, const std::string& what) {
    // The counts are asserted first because the loop indexes both lists with the same k. A failed
    // assertion leaves this helper but not the calling test.
    ASSERT_EQ(drawn.renderer.shapes.size(), given.renderer.shapes.size()) << what;
    for (size_t k = 0; k < drawn.renderer.shapes.size(); ++k) {
        const UShape& a = drawn.renderer.shapes[k];
        const UShape& b = given.renderer.shapes[k];
        EXPECT_EQ(a.mode, b.mode) << what;
        EXPECT_EQ(a.filled, b.filled) << what;
        EXPECT_EQ(a.closed, b.closed) << what;
        EXPECT_EQ(a.transparent, b.transparent) << what;
        ASSERT_EQ(a.vertices.size(), b.vertices.size()) << what;
        // Compares bytes instead of floats with a tolerance, so even a last-bit rounding
        // difference or a -0 in place of 0 fails.
        EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)), 0)
            << what << " shape " << k;
    }
    EXPECT_EQ(drawn.last_vertex, given.last_vertex) << what;
}

}  // namespace

TEST(Primitives, RectCornersFollowTheRectMode) {
    struct Case {
        int mode;
        bool flip;
        std::vector<std::array<float, 4>> expected;
    };
    // The same four numbers mean different things: 10, 20, 30, 40 spans x 10 to 40 as CORNER, 10
    // to 30 as CORNERS, -5 to 25 as CENTER (10 -/+ 15) and -20 to 40 as RADIUS (10 -/+ 30). The
    // flip swaps only the v coordinate.
    const Case cases[] = {
        {CORNER, false, {{10, 20, 0, 0}, {40, 20, 1, 0}, {40, 60, 1, 1}, {10, 60, 0, 1}}},
        {CORNER, true, {{10, 20, 0, 1}, {40, 20, 1, 1}, {40, 60, 1, 0}, {10, 60, 0, 0}}},
        {CORNERS, false, {{10, 20, 0, 0}, {30, 20, 1, 0}, {30, 40, 1, 1}, {10, 40, 0, 1}}},
        {CENTER, false, {{-5, 0, 0, 0}, {25, 0, 1, 0}, {25, 40, 1, 1}, {-5, 40, 0, 1}}},
        {RADIUS, false, {{-20, -20, 0, 0}, {40, -20, 1, 0}, {40, 60, 1, 1}, {-20, 60, 0, 1}}},
    };
    for (const Case& k : cases) {
        RecordingContext c;
        // Without a stroke the fill is the sole shape, so index 0 is the rectangle itself.
        c.noStroke();
        c.rectMode(k.mode);
        c.rect(10, 20, 30, 40, k.flip);
        ASSERT_EQ(c.renderer.shapes.size(), 1u);
        EXPECT_EQ(c.renderer.shapes[0].mode, QUADS);
        EXPECT_EQ(positions_and_uv(c.renderer.shapes[0]), k.expected) << k.mode << " " << k.flip;
    }
}

TEST(Primitives, EllipseIsAFanAndAClosedOutline) {
    RecordingContext c;
    c.ellipse(50, 50, 20, 10);
    ASSERT_EQ(c.renderer.shapes.size(), 2u);
    const UShape& fan = c.renderer.shapes[0];
    const UShape& outline = c.renderer.shapes[1];
    EXPECT_EQ(fan.mode, TRIANGLE_FAN);
    EXPECT_TRUE(fan.filled);
    EXPECT_EQ(fan.vertices.size(), 36u);
    // The fan starts on the rim at angle 0, at 50 + 20 / 2 = 60, and not at the centre.
    EXPECT_FLOAT_EQ(fan.vertices[0].position[0], 60);
    EXPECT_EQ(outline.mode, POLYGON);
    EXPECT_FALSE(outline.filled);
    EXPECT_TRUE(outline.closed);
    // The outline does not repeat its first point; the closed flag joins the ends.
    EXPECT_EQ(outline.vertices.size(), 36u);
    // The two passes need fill and stroke one at a time, so both flags must be on again
    // afterwards.
    EXPECT_TRUE(c.fill_enabled);
    EXPECT_TRUE(c.stroke_enabled);

    RecordingContext corners;
    corners.ellipseMode(CORNERS);
    corners.noStroke();
    // The corners are given in reverse order. The radius must still come out positive, or the
    // first point would be at x = 10 instead of 30.
    corners.ellipse(30, 40, 10, 20);
    const Vertex& first = corners.renderer.shapes[0].vertices[0];
    EXPECT_FLOAT_EQ(first.position[0], 30);  // centre 20 + radius 10
    EXPECT_FLOAT_EQ(first.position[1], 30);
}

TEST(Primitives, EllipsesAndLinesRecordTheVerticesTheirPointsGiveOneByOne) {
    // Opaque and translucent, under a normal and a fine detail: what vertex() gives the same points.
    for (const bool translucent : {false, true}) {
        const std::string what = translucent ? "translucent" : "opaque";
        RecordingContext drawn;
        RecordingContext given;
        // Both contexts get identical state, so a difference can come only from how the vertices
        // were recorded.
        for (RecordingContext* c : {&drawn, &given}) {
            c->ellipseDetail(72);
            c->normal(0.25f, -0.5f, 1.0f);
            c->fill(10, 200, 30, translucent ? 128 : 255);
            c->stroke(250, 20, 90, translucent ? 40 : 255);
        }
        drawn.ellipse(12.3f, -4.5f, 801.7f, 33.1f);
        drawn.line(1.5f, 2.5f, -3.0f, 7.25f, -8.5f, 0.5f);
        // Written as the same float division that the comparison needs; another order of
        // operations could round differently and break the byte match.
        const float rx = 801.7f / 2;
        const float ry = 33.1f / 2;
        const auto points = [&] {
            // The point table ends with one extra entry, which is skipped: a detail of 72 yields
            // 72 vertices.
            for (size_t i = 0; i + 1 < given.ellipse_points.size(); ++i)
                given.vertex(12.3f + given.ellipse_points[i].first * rx, -4.5f + given.ellipse_points[i].second * ry,
                             0);
        };
        given.noStroke();
        given.beginShape(TRIANGLE_FAN);
        points();
        given.endShape(false);
        // Setting the colour turns the stroke back on after noStroke, with the same value as
        // before.
        given.stroke(250, 20, 90, translucent ? 40 : 255);
        given.noFill();
        given.beginShape(POLYGON);
        points();
        given.endShape(true);
        // Brings the fill back after noFill, so that the line is recorded under the same state as
        // in the other context.
        given.fill(10, 200, 30, translucent ? 128 : 255);
        given.beginShape(LINES);
        given.vertex(1.5f, 2.5f, -3.0f);
        given.vertex(7.25f, -8.5f, 0.5f);
        given.endShape(false);
        ASSERT_EQ(drawn.renderer.shapes.size(), 3u);
        EXPECT_EQ(drawn.renderer.shapes[0].vertices.size(), 72u);
        expect_same_shapes(drawn, given, what);
    }
}

TEST(Primitives, InstancedPathOnlyForOpaqueUntexturedFillsInSortedMode) {
    RecordingContext c;
    c.renderer.instanced = true;
    // 144 allows the instanced path; the last rectangle below uses 145, which does not.
    c.shape_render_mode = 144;
    c.resetMatrix();
    c.translate(100, 0);
    c.rect(10, 20, 30, 40);
    ASSERT_EQ(c.renderer.shapes.size(), 2u);
    const UShape& inst = c.renderer.shapes[0];
    EXPECT_EQ(inst.instance_kind, 1);
    EXPECT_TRUE(inst.vertices.empty());
    // The matrix is column-major: entries 0 and 5 scale a unit shape to 30 x 40, and 12 and 13
    // hold its position, 100 + 10 = 110 and 20. The geometry is in the matrix, so the vertex list
    // is empty.
    EXPECT_FLOAT_EQ(inst.instance_transform[0], 30);
    EXPECT_FLOAT_EQ(inst.instance_transform[5], 40);
    EXPECT_FLOAT_EQ(inst.instance_transform[12], 110);
    EXPECT_FLOAT_EQ(inst.instance_transform[13], 20);
    EXPECT_FALSE(c.renderer.shapes[1].filled);  // the outline as a stroke quad
    EXPECT_TRUE(c.fill_enabled);

    c.renderer.shapes.clear();
    c.noStroke();
    c.ellipse(0, 0, 10, 20);
    ASSERT_EQ(c.renderer.shapes.size(), 1u);
    EXPECT_EQ(c.renderer.shapes[0].instance_kind, 2);
    // An ellipse is scaled by its radii, so a size of 10 x 20 gives 5 and 10.
    EXPECT_FLOAT_EQ(c.renderer.shapes[0].instance_transform[0], 5);
    EXPECT_FLOAT_EQ(c.renderer.shapes[0].instance_transform[5], 10);

    c.renderer.shapes.clear();
    // Three cases that must fall back to plain vertices, one reason at a time: a translucent fill,
    // a bound texture and the other render mode. Opacity is restored before the texture, and the
    // texture removed before the mode changes.
    c.fill_f(1, 1, 1, 0.5f);
    c.ellipse(0, 0, 10, 20);
    PImage texture(1, 1);
    c.fill_f(1, 1, 1, 1);
    c.texture(&texture);
    c.rect(0, 0, 1, 1);
    c.texture(nullptr);
    c.shape_render_mode = 145;
    c.rect(0, 0, 1, 1);
    for (const UShape& s : c.renderer.shapes) EXPECT_EQ(s.instance_kind, 0);
}

TEST(Primitives, ArcByMode) {
    RecordingContext c;
    c.arc(0, 0, 20, 20, 0, 3.1415927f, PIE);
    ASSERT_EQ(c.renderer.shapes.size(), 2u);
    EXPECT_EQ(c.renderer.shapes[0].mode, TRIANGLE_FAN);
    // 36 segments have 37 points, and the fan adds one more vertex. The PIE outline has just the
    // 37 points and stays open.
    EXPECT_EQ(c.renderer.shapes[0].vertices.size(), 38u);
    EXPECT_EQ(c.renderer.shapes[1].vertices.size(), 37u);
    EXPECT_FALSE(c.renderer.shapes[1].closed);
    EXPECT_TRUE(c.stroke_enabled);

    RecordingContext chord;
    chord.arc(0, 0, 20, 20, 0, 1, CHORD);
    ASSERT_EQ(chord.renderer.shapes.size(), 2u);
    EXPECT_EQ(chord.renderer.shapes[0].vertices.size(), 38u);
    // The CHORD outline has one vertex more than the PIE outline.
    EXPECT_EQ(chord.renderer.shapes[1].vertices.size(), 38u);

    RecordingContext zero;
    // A detail of 0 would make the angle step a division by zero, and the resulting NaN or
    // infinity would show up in the positions.
    zero.arcDetail(0);
    zero.arc(0, 0, 20, 20, 0, 1, OPEN);
    for (const UShape& s : zero.renderer.shapes) {
        for (const Vertex& v : s.vertices) EXPECT_TRUE(std::isfinite(v.position[0]));
    }
}

TEST(Primitives, LinesCurvesAndBeziers) {
    RecordingContext c;
    c.noStroke();
    // Lines and curves consist of stroke alone, so with the stroke off they submit nothing.
    c.line(0, 0, 1, 1);
    c.bezier(0, 0, 1, 0, 2, 1, 3, 3);
    c.curve(0, 0, 1, 1, 2, 1, 3, 0);
    EXPECT_TRUE(c.renderer.shapes.empty());
    c.point(1, 2);
    c.triangle(0, 0, 1, 0, 1, 1);
    EXPECT_EQ(c.renderer.shapes.size(), 1u);  // the point has no fill, the triangle is filled

    RecordingContext s;
    // One segment is too few to draw and gives no shape; 20 segments give 21 vertices, as both
    // ends count.
    s.bezierDetail(1);
    s.bezier(0, 0, 1, 0, 2, 1, 3, 3);
    EXPECT_TRUE(s.renderer.shapes.empty());
    s.bezierDetail(20);
    s.bezier(0, 0, 1, 0, 2, 1, 3, 3);
    ASSERT_EQ(s.renderer.shapes.size(), 1u);
    EXPECT_EQ(s.renderer.shapes[0].mode, LINE_STRIP);
    EXPECT_EQ(s.renderer.shapes[0].vertices.size(), 21u);
    EXPECT_FLOAT_EQ(s.renderer.shapes[0].vertices.back().position[0], 3);

    RecordingContext k;
    // The outer two points only guide the curve, which runs from x = 10 to x = 20. Its 20 segments
    // are submitted as separate LINES shapes.
    k.curve(0, 0, 10, 10, 20, 10, 30, 0);
    ASSERT_EQ(k.renderer.shapes.size(), 20u);
    EXPECT_EQ(k.renderer.shapes[0].mode, LINES);
    EXPECT_FLOAT_EQ(k.renderer.shapes[0].vertices[0].position[0], 10);
    // The last point is computed in floating point along the curve, so a small tolerance is
    // allowed.
    EXPECT_NEAR(k.renderer.shapes[19].vertices[1].position[0], 20, 1e-4);

    RecordingContext q;
    q.noStroke();
    q.quad(0, 0, 1, 0, 1, 1, 0, 1);
    // A quad's texture corners start at 1, 1 and end at 1, 0, unlike those of a rectangle, which
    // start at 0, 0.
    const std::vector<std::array<float, 4>> expected{{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}};
    EXPECT_EQ(positions_and_uv(q.renderer.shapes[0]), expected);
    // The 3D form keeps each corner's depth, with the same texture corners.
    q.quad(0, 0, 1, 1, 0, 2, 1, 1, 3, 0, 1, 4);
    ASSERT_EQ(q.renderer.shapes.size(), 2u);
    EXPECT_EQ(q.renderer.shapes[1].mode, QUADS);
    EXPECT_EQ(positions_and_uv(q.renderer.shapes[1]), expected);
    // The depths passed in are 1, 2, 3 and 4 in corner order, so vertex i has depth i + 1.
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(q.renderer.shapes[1].vertices[i].position[2], float(i + 1));
}
