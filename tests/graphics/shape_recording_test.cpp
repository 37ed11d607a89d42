/*
 * Drives a context through shape calls and checks the UShape records that reach its recording
 * renderer. Vertices gather in the context between beginShape and endShape; endShape then submits
 * up to two records, the fill ahead of the stroke, so with both enabled index 0 is the fill and
 * index 1 the stroke. Style, matrix and light settings are context state and must be set before
 * the call that is to use them. Each test builds its own context, and the table tests build one
 * per row, so no setting carries over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/PGraphics.h"
#include "graphics/VertexBuffer.h"
#include "graphics/recording_renderer.h"
#include "support/log_capture.h"

using namespace ostrel;

TEST(ShapeRecording, KindsDecideWhichShapesAreSubmitted) {
    struct Case {
        int kind;
        bool fill;
        bool stroke;
        size_t shapes;
        // Tells the two records apart when only one arrives: LINES with fill and stroke on gives
        // one record, and it must be the stroke.
        bool first_is_fill;
    };
    const Case cases[] = {
        {LINES, true, true, 1, false},  // lines have no inside
        {LINE_STRIP, true, true, 1, false}, {POINTS, true, true, 1, false},
        {LINE_LOOP, true, true, 2, true},  // a loop is filled too
        {POLYGON, true, false, 1, true},    {POLYGON, false, true, 1, false},
        {POLYGON, false, false, 0, false},  {TRIANGLES, true, true, 2, true},
    };
    for (const Case& k : cases) {
        RecordingContext c;
        if (!k.fill) c.noFill();
        if (!k.stroke) c.noStroke();
        c.beginShape(k.kind);
        c.vertex(0, 0);
        c.vertex(10, 0);
        c.vertex(10, 10);
        c.endShape(true);
        ASSERT_EQ(c.renderer.shapes.size(), k.shapes) << k.kind;
        // With fill and stroke both off nothing is submitted, so there is no shapes[0] to look at.
        if (k.shapes == 0) continue;
        const UShape& s = c.renderer.shapes[0];
        EXPECT_EQ(s.filled, k.first_is_fill) << k.kind;
        EXPECT_EQ(s.mode, k.kind);
        EXPECT_EQ(s.draw_kind, 16);
        EXPECT_TRUE(s.closed);
        // Closing is carried by the flag alone: the first vertex is not repeated as a fourth.
        EXPECT_EQ(s.vertices.size(), 3u);
        // endShape puts the kind back to POLYGON and empties the vertex list, so the next shape
        // does not inherit either.
        EXPECT_EQ(c.shape_kind, POLYGON);
        EXPECT_TRUE(c.fill_vertices.empty());
    }
}

TEST(ShapeRecording, FillAndStrokeShapesCarryTheirStyle) {
    RecordingContext c;
    // Starting from the identity makes the translation the whole matrix, so element 12, the x
    // offset in column-major order, is exactly 5.
    c.resetMatrix();
    c.translate(5, 6);
    c.fill_f(0.1f, 0.2f, 0.3f, 1);
    c.stroke_f(0.9f, 0.8f, 0.7f, 1);
    c.strokeWeight(3);
    c.strokeJoin(ROUND);
    c.strokeCap(SQUARE);
    c.normal(0, 0, 1);
    c.beginShape();
    c.vertex(1, 2, 3, 0.25f, 0.75f);
    c.endShape();
    ASSERT_EQ(c.renderer.shapes.size(), 2u);
    const UShape& fill = c.renderer.shapes[0];
    const UShape& stroke = c.renderer.shapes[1];
    EXPECT_TRUE(fill.filled);
    EXPECT_EQ(fill.stroke_weight, 1);  // the fill keeps the default stroke style
    EXPECT_EQ(fill.stroke_join, 52);
    EXPECT_FALSE(stroke.filled);
    EXPECT_EQ(stroke.stroke_weight, 3);
    // strokeWeight sets the point size along with the line width.
    EXPECT_EQ(stroke.point_size, 3);
    EXPECT_EQ(stroke.stroke_join, ROUND);
    EXPECT_EQ(stroke.stroke_cap, SQUARE);
    EXPECT_EQ(fill.model_matrix, c.model_matrix);
    EXPECT_FLOAT_EQ(fill.model_matrix[12], 5);
    const Vertex& v = fill.vertices[0];
    EXPECT_FLOAT_EQ(v.position[3], 1);
    EXPECT_FLOAT_EQ(v.normal[2], 1);
    EXPECT_FLOAT_EQ(v.color[2], 0.3f);
    EXPECT_FLOAT_EQ(v.tex_coord[1], 0.75f);
    EXPECT_EQ(v.transform_id, 0u);
    EXPECT_FLOAT_EQ(stroke.vertices[0].color[0], 0.9f);
    EXPECT_FALSE(fill.transparent);
    EXPECT_TRUE(stroke.transparent);  // stroke render mode 80
}

TEST(ShapeRecording, TransparencyOfFillAndStroke) {
    struct Case {
        const char* name;
        float fill_alpha;
        int stroke_mode;
        bool textured;
        bool force;
        bool fill_transparent;
        bool stroke_transparent;
    };
    // One translucent fill vertex makes the whole fill transparent and the stroke with it, while a
    // texture affects the fill alone. Mode 80 marks the stroke transparent even when its colours
    // are opaque.
    const Case cases[] = {
        {"opaque, mode 82", 1, 82, false, false, false, false},
        {"opaque, mode 80", 1, 80, false, false, false, true},
        {"translucent fill vertex", 0.5f, 82, false, false, true, true},
        {"textured", 1, 82, true, false, true, false},
        {"forced", 1, 82, false, true, true, true},
    };
    PImage texture(1, 1);
    // The id is set by hand; the test only follows the number into the fill record.
    texture.texture_id = 9;
    for (const Case& k : cases) {
        RecordingContext c;
        c.stroke_render_mode = k.stroke_mode;
        if (k.textured) c.texture(&texture);
        c.force_transparent = k.force;
        c.beginShape();
        c.vertex(0, 0);
        // Colour is taken per vertex at the time of the vertex call, so only the middle vertex
        // gets this alpha; the fill is opaque again before the third.
        c.fill_f(1, 1, 1, k.fill_alpha);
        c.vertex(1, 0);
        c.fill_f(1, 1, 1, 1);
        c.vertex(1, 1);
        c.endShape();
        ASSERT_EQ(c.renderer.shapes.size(), 2u) << k.name;
        EXPECT_EQ(c.renderer.shapes[0].transparent, k.fill_transparent) << k.name;
        EXPECT_EQ(c.renderer.shapes[1].transparent, k.stroke_transparent) << k.name;
        EXPECT_EQ(c.renderer.shapes[0].texture_id, k.textured ? 9 : 0) << k.name;
    }
}

TEST(ShapeRecording, VertexRecordKeepsItsNormalButTakesTheStyleColour) {
    RecordingContext c;
    c.noStroke();
    c.fill_f(0, 1, 0, 0.5f);
    Vertex v{};
    v.position[0] = 4;
    // A w other than 1 shows that the context overwrites it: the recorded position has w = 1
    // again.
    v.position[3] = 7;
    v.normal[1] = 1;
    v.color[0] = 1;
    v.color[3] = 1;
    c.beginShape();
    c.vertex(v);
    c.endShape();
    ASSERT_EQ(c.renderer.shapes.size(), 1u);
    const Vertex& got = c.renderer.shapes[0].vertices[0];
    EXPECT_FLOAT_EQ(got.position[3], 1);
    EXPECT_FLOAT_EQ(got.normal[1], 1);
    EXPECT_FLOAT_EQ(got.color[0], 0);
    EXPECT_FLOAT_EQ(got.color[1], 1);
    // Transparency follows the style's alpha of 0.5, not the record's own alpha of 1.
    EXPECT_TRUE(c.renderer.shapes[0].transparent);
}

TEST(ShapeRecording, BezierAndCurveVerticesEmitTheirSegments) {
    RecordingContext c;
    c.noFill();
    c.beginShape(LINE_STRIP);
    c.vertex(0, 0, 0);
    c.bezierVertex(10, 0, 20, 10, 30, 30);
    c.endShape();
    ASSERT_EQ(c.renderer.shapes.size(), 1u);
    const auto& bez = c.renderer.shapes[0].vertices;
    // One plain vertex plus 20 points for the curve at the default detail. The start point is not
    // emitted again, and the last point is exactly the end anchor.
    ASSERT_EQ(bez.size(), 21u);
    EXPECT_EQ(bez.back().position[0], 30);
    EXPECT_EQ(bez.back().position[1], 30);

    c.beginShape(LINE_STRIP);
    for (int i = 0; i < 5; ++i) c.curveVertex(static_cast<float>(i * 10), static_cast<float>(i % 2));
    c.endShape();
    ASSERT_EQ(c.renderer.shapes.size(), 2u);
    const auto& cur = c.renderer.shapes[1].vertices;
    // A curve segment needs four control points, so five give two overlapping segments (points 0
    // to 3 and 1 to 4) of 20 points each. A segment runs between its two middle points: x from 10
    // to 20, then from 20 to 30.
    ASSERT_EQ(cur.size(), 40u);
    EXPECT_NEAR(cur[19].position[0], 20, 1e-4);  // the first segment ends on P2
    EXPECT_NEAR(cur[39].position[0], 30, 1e-4);

    // With a detail of 0 neither curve emits a point, so endShape has no vertices and submits
    // nothing: the count stays at 2.
    c.bezierDetail(0);
    c.curveDetail(0);
    c.beginShape(LINE_STRIP);
    c.bezierVertex(1, 1, 2, 2, 3, 3);
    for (int i = 0; i < 5; ++i) c.curveVertex(static_cast<float>(i), 0);
    c.endShape();
    EXPECT_EQ(c.renderer.shapes.size(), 2u);
}

TEST(ShapeRecording, ImmediateModeFlushesOnceAfterBothShapes) {
    RecordingContext c;
    c.shape_render_mode = 146;
    c.beginShape();
    c.vertex(0, 0);
    c.vertex(1, 1);
    c.endShape();
    c.rect(0, 0, 1, 1);
    ASSERT_EQ(c.renderer.flushes.size(), 2u);
    // The flush comes after fill and stroke are both in. Flushing after each record would give
    // four flushes, the first with one shape before it. The renderer's list keeps growing across
    // flushes, hence 4 for the second.
    EXPECT_EQ(c.renderer.flushes[0].shapes_before, 2u);
    EXPECT_EQ(c.renderer.flushes[1].shapes_before, 4u);
}

TEST(ShapeRecording, LitShapesShareLightStatesUntilTheFlush) {
    RecordingContext c;
    c.lights_enabled = true;
    c.noStroke();
    for (int i = 0; i < 2; ++i) c.triangle(0, 0, 1, 0, 1, 1);
    c.light_state.material_shininess = 8;
    c.triangle(0, 0, 1, 0, 1, 1);
    // Going back to 64 restores the starting state, which must be found again at index 0.
    // Comparing with only the latest state would store a third one.
    c.light_state.material_shininess = 64;
    c.triangle(0, 0, 1, 0, 1, 1);
    ASSERT_EQ(c.renderer.shapes.size(), 4u);
    EXPECT_EQ(c.light_states.size(), 2u);
    const int expected[] = {0, 0, 1, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(c.renderer.shapes[i].lighting);
        EXPECT_EQ(c.renderer.shapes[i].light_state_index, expected[i]) << i;
    }
    // Light state indices hold only until a flush, which empties the list they point into.
    c.flush();
    EXPECT_TRUE(c.light_states.empty());
}

TEST(ShapeRecording, VertexBufferGoesOutAsOnePolygon) {
    RecordingContext c;
    VertexBuffer buffer;
    buffer.transparent = true;
    // A null buffer is ignored, so the single record below comes from the second call.
    c.shape(nullptr);
    c.shape(&buffer);
    ASSERT_EQ(c.renderer.shapes.size(), 1u);
    // The record refers to the caller's buffer by address and has no vertices of its own; its
    // transparency comes from the buffer.
    EXPECT_EQ(c.renderer.shapes[0].vertex_buffer, &buffer);
    EXPECT_EQ(c.renderer.shapes[0].mode, POLYGON);
    EXPECT_TRUE(c.renderer.shapes[0].transparent);
    EXPECT_TRUE(c.renderer.shapes[0].vertices.empty());
    EXPECT_FALSE(c.supports_vertex_buffers());
}

TEST(ShapeRecording, CallbacksReachTheirReceivers) {
    LogCapture log;
    RecordingContext c;
    // Static, so the lambdas can reach it without a capture. Adding 1 for the fill and 10 for the
    // stroke makes 11 proof that each callback ran once.
    static int calls = 0;
    UShape s;
    c.emit_shape_fill_triangles(s);  // no receiver: nothing
    c.fill_triangles_callback = [](const UShape&, PGraphics*) { ++calls; };
    c.stroke_line_strip_callback = [](const UShape&, PGraphics*) { calls += 10; };
    c.emit_shape_fill_triangles(s);
    c.emit_shape_stroke_line_strip(s);
    EXPECT_EQ(calls, 11);
    // Without a receiver this call warns, but two calls leave one warning. The fill call without a
    // receiver above leaves none.
    c.emit_shape_stroke_points(s);
    c.emit_shape_stroke_points(s);
    const std::vector<std::string> expected{
        "'emit_shape_stroke_points' :: emit_shape_stroke_points() is not implemented yet!"};
    EXPECT_EQ(log.warnings(), expected);
}
