/*
 * Checks how ShapeProcessor sorts shapes into point, line and triangle lists and which form it
 * gives them. process_shapes splits the input over three lists, whereas
 * process_shapes_submission_order puts everything into one list in the order given. Points and
 * strokes are then routed by the render modes set on the graphics context and by the processor's
 * support flags, with fallbacks that warn. The output lists are appended to, so tests that reuse
 * one clear it between cases. Shapes may be emptied by processing, which is why they are built
 * afresh or copied beforehand.
 */
#include "graphics/opengl/ShapeProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/VertexBuffer.h"
#include "graphics/opengl/shape_processor_fixture.h"
#include "graphics/opengl/shape_test_support.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

// Adds the three output lists to the fixture. GoogleTest builds a new fixture for each test, so
// lists, modes and support flags start fresh every time.
struct Processor : ShapeProcessorTest {
    std::vector<UShape> points, lines, triangles;
};

// A closed outline of four corners, 40 units on a side. It leaves out the last argument of
// test_shape, which the fills below pass as true, so it takes the stroke path.
UShape square_stroke() {
    UShape s =
        test_shape(POLYGON, {test_vertex(10, 10), test_vertex(50, 10), test_vertex(50, 50), test_vertex(10, 50)});
    s.closed = true;
    return s;
}

// Counts messages that match in full. Tests use it to show that a repeated condition is reported
// once, whatever else was logged.
int count_of(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) n += l == text ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(Processor, NothingHappensWithoutShapesOrContext) {
    std::vector<UShape> shapes;
    processor.process_shapes(shapes, points, lines, triangles);
    shapes.push_back(square_stroke());
    ShapeProcessor unbound;
    unbound.process_shapes(shapes, points, lines, triangles);
    // Without a graphics context both entry points return early and leave the input as it was; the
    // four vertices checked below are still there.
    unbound.process_shapes_submission_order(shapes, triangles);
    EXPECT_TRUE(points.empty() && lines.empty() && triangles.empty());
    EXPECT_EQ(shapes[0].vertices.size(), 4u);
}

TEST_F(Processor, SortedModeDistributesShapesByKindAndRenderMode) {
    graphics.point_render_mode = POINT_RENDER_MODE_POINT_SHADER;
    graphics.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
    // Has no vertices and is recognised by a nonzero instance_kind alone. It goes to the triangle
    // list, behind the fill that precedes it in the input.
    UShape instance;
    instance.instance_kind = 1;
    std::vector<UShape> shapes;
    shapes.push_back(test_shape(POLYGON, {test_vertex(0, 0), test_vertex(1, 0), test_vertex(1, 1)}, true));
    shapes.push_back(test_shape(POINTS, {test_vertex(5, 5)}));
    shapes.push_back(instance);
    shapes.push_back(square_stroke());
    processor.process_shapes(shapes, points, lines, triangles);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[0].mode, TRIANGLES);
    EXPECT_EQ(triangles[0].vertices.size(), 3u);
    EXPECT_EQ(triangles[1].instance_kind, 1);
    ASSERT_EQ(points.size(), 1u);
    // shader_conversion records which shader form the vertices were turned into: 2 for the point
    // shader, and 1 for the line shader below.
    EXPECT_EQ(points[0].shader_conversion, 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].shader_conversion, 1);
    // Every shape was moved out.
    for (const UShape& s : shapes) EXPECT_TRUE(s.vertices.empty());
}

TEST_F(Processor, EmptyFillShapeIsTrianglesWhenSortedAndWarnsOnceInSubmissionOrder) {
    LogCapture log;
    std::vector<UShape> shapes;
    shapes.push_back(test_shape(POLYGON, {}, true));
    processor.process_shapes(shapes, points, lines, triangles);
    ASSERT_EQ(triangles.size(), 1u);
    // Sorted mode turns the empty polygon into TRIANGLES, so there is nothing to warn about.
    // Submission order keeps it as POLYGON, as seen further down.
    EXPECT_EQ(triangles[0].mode, TRIANGLES);
    EXPECT_TRUE(log.warnings().empty());

    std::vector<UShape> ordered;
    VertexBuffer buffer;
    for (int i = 0; i < 3; ++i) ordered.push_back(test_shape(POLYGON, {}, true));
    UShape buffer_shape = test_shape(POLYGON, {}, true);
    // With a vertex buffer attached, an empty vertex list is legitimate and must not warn.
    buffer_shape.vertex_buffer = &buffer;
    std::vector<UShape> buffer_only;
    buffer_only.push_back(buffer_shape);
    std::vector<UShape> out;
    // Runs before the shapes that do warn, so the empty log proves that the buffer shape is exempt
    // and not merely covered by an earlier one-time warning.
    processor.process_shapes_submission_order(buffer_only, out);
    EXPECT_TRUE(log.warnings().empty());
    processor.process_shapes_submission_order(ordered, out);
    // The second call appends to the same list: index 0 is the buffer shape, and 1 to 3 are the
    // empty polygons that produce a single warning between them.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].mode, POLYGON);
    EXPECT_EQ(count_of(log.warnings(),
                       "'process_shapes_submission_order' :: shape mode should be of type TRIANGLES. this should never "
                       "happen ..."),
              1);
}

TEST_F(Processor, SubmissionOrderKeepsInstancesBetweenTheirNeighbours) {
    UShape instance;
    instance.instance_kind = 2;
    std::vector<UShape> shapes;
    shapes.push_back(test_shape(TRIANGLES, {test_vertex(0, 0), test_vertex(1, 0), test_vertex(1, 1)}, true));
    shapes.push_back(instance);
    shapes.push_back(test_shape(POINTS, {test_vertex(5, 5)}));
    // The triangle list takes the fill, the instance and the point in input order. Grouping them
    // by kind would change what is drawn over what.
    processor.process_shapes_submission_order(shapes, triangles);
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_EQ(triangles[0].vertices.size(), 3u);
    EXPECT_EQ(triangles[1].instance_kind, 2);
    // The point as two triangles on its square's four corners.
    EXPECT_EQ(triangles[2].vertices.size(), 4u);
    EXPECT_EQ(triangles[2].indices.size(), 6u);
}

TEST_F(Processor, NativePointsLoseTheirTextureWithOneWarning) {
    LogCapture log;
    graphics.point_render_mode = POINT_RENDER_MODE_NATIVE;
    for (int i = 0; i < 3; ++i) {
        // A new shape for each round, since processing may take its contents. Three textured
        // points give three results but one warning.
        UShape p = test_shape(POINTS, {test_vertex(1, 2)});
        p.texture_id = 7;
        processor.process_point_shape(triangles, points, p);
    }
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2].texture_id, 0);
    EXPECT_EQ(points[2].vertices.size(), 1u);
    EXPECT_EQ(
        count_of(log.warnings(), "'process_point_shape' :: removing texture for points in native point render mode"),
        1);
}

// Each row is a mode, the two support flags, and the expected number of triangle shapes, point
// shapes and conversion. The geometry shader steps down to the point shader if that is supported
// (conversion 2 instead of 5), and otherwise to triangles. The unknown mode 100 drops the point
// without a warning.
TEST_F(Processor, PointModesAndFallBacks) {
    struct Case {
        int mode;
        bool geometry, point_shader;
        size_t triangles, points;
        uint8_t conversion;
    } cases[] = {
        {POINT_RENDER_MODE_TRIANGULATE, true, true, 1, 0, 0},
        {POINT_RENDER_MODE_POINT_SHADER, true, true, 0, 1, 2},
        {POINT_RENDER_MODE_POINT_SHADER, true, false, 1, 0, 0},
        {POINT_RENDER_MODE_GEOMETRY_SHADER, true, true, 0, 1, 5},
        {POINT_RENDER_MODE_GEOMETRY_SHADER, false, true, 0, 1, 2},
        {POINT_RENDER_MODE_GEOMETRY_SHADER, false, false, 1, 0, 0},
        {100, true, true, 0, 0, 0},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        graphics.point_render_mode = c.mode;
        processor.supports_geometry_shader = c.geometry;
        processor.supports_point_shader = c.point_shader;
        triangles.clear();
        points.clear();
        UShape p = test_shape(POINTS, {test_vertex(1, 2)});
        processor.process_point_shape(triangles, points, p);
        EXPECT_EQ(triangles.size(), c.triangles);
        EXPECT_EQ(points.size(), c.points);
        // Rows that end in triangles have no point shape, so their conversion value of 0 is not
        // compared.
        if (!points.empty()) {
            EXPECT_EQ(points[0].shader_conversion, c.conversion);
        }
    }
    const std::vector<std::string> w = log.warnings();
    // Three of the rows fall back and each has its own text, so the total of three also shows that
    // the other rows stay silent.
    EXPECT_EQ(w.size(), 3u);
    EXPECT_EQ(count_of(w,
                       "'process_point_shape' :: POINT_RENDER_MODE_POINT_SHADER unavailable in this renderer, "
                       "falling back to POINT_RENDER_MODE_TRIANGULATE"),
              1);
    EXPECT_EQ(count_of(w,
                       "'convert_point_shape_for_geometry_shader' :: POINT_RENDER_MODE_GEOMETRY_SHADER "
                       "unavailable in this renderer, falling back to POINT_RENDER_MODE_POINT_SHADER"),
              1);
    EXPECT_EQ(count_of(w,
                       "'process_point_shape' :: POINT_RENDER_MODE_GEOMETRY_SHADER unavailable in this renderer, "
                       "falling back to POINT_RENDER_MODE_TRIANGULATE"),
              1);
}

// Triangulating modes fill the triangle list and leave the conversion at 0; the rest fill the line
// list. The native mode also has conversion 0, so it is the list that tells it apart. Support
// flags are left at their defaults, under which the barycentric and geometry forms are available.
TEST_F(Processor, StrokeModesChooseTheirListAndForm) {
    struct Case {
        int mode;
        bool to_lines;
        uint8_t conversion;
    } cases[] = {
        {79, false, 0},
        {STROKE_RENDER_MODE_TRIANGULATE_2D, false, 0},
        {86, false, 0},
        {STROKE_RENDER_MODE_NATIVE, true, 0},
        {STROKE_RENDER_MODE_LINE_SHADER, true, 1},
        {STROKE_RENDER_MODE_BARYCENTRIC_SHADER, true, 3},
        {STROKE_RENDER_MODE_GEOMETRY_SHADER, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        graphics.stroke_render_mode = c.mode;
        triangles.clear();
        lines.clear();
        UShape s = square_stroke();
        processor.process_stroke_shape(triangles, lines, s);
        // Both sizes are asserted, so the reference taken below cannot index an empty list.
        ASSERT_EQ(lines.size(), c.to_lines ? 1u : 0u);
        ASSERT_EQ(triangles.size(), c.to_lines ? 0u : 1u);
        const UShape& out = c.to_lines ? lines[0] : triangles[0];
        EXPECT_EQ(out.shader_conversion, c.conversion);
        if (!c.to_lines) {
            EXPECT_EQ(out.mode, TRIANGLES);
            EXPECT_FALSE(out.vertices.empty());
        }
    }
}

TEST_F(Processor, BarycentricFallsBackToTheLineShaderOnce) {
    LogCapture log;
    graphics.stroke_render_mode = STROKE_RENDER_MODE_BARYCENTRIC_SHADER;
    // The stroke still goes to the line list, but with conversion 1 of the line shader instead of
    // 3. The second pass shows that the fallback keeps working after its warning has been given.
    processor.supports_barycentric_shader = false;
    for (int i = 0; i < 2; ++i) {
        UShape s = square_stroke();
        processor.process_stroke_shape(triangles, lines, s);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].shader_conversion, 1);
    EXPECT_EQ(count_of(log.warnings(),
                       "'process_stroke_shape' :: STROKE_RENDER_MODE_BARYCENTRIC_SHADER unavailable "
                       "in this renderer, falling back to STROKE_RENDER_MODE_LINE_SHADER"),
              1);
}

// GL can draw a polygon outline directly, as a loop if closed and as a strip if open. Separate
// triangles cannot share one strip, so they are broken up into single line segments.
TEST_F(Processor, NativeStrokeForms) {
    UShape closed = square_stroke();
    UShape open = square_stroke();
    open.closed = false;
    UShape tri = test_shape(TRIANGLES, {test_vertex(0, 0), test_vertex(1, 0), test_vertex(1, 1), test_vertex(2, 0),
                                        test_vertex(3, 0), test_vertex(3, 1)});
    // Set so that the check below can show the flag being cleared; segments in LINES mode have no
    // loop to close.
    tri.closed = true;
    UShape strip = test_shape(LINE_STRIP, {test_vertex(0, 0), test_vertex(1, 0)});
    for (UShape* s : {&closed, &open, &tri, &strip}) processor.process_stroke_shape_for_native(lines, *s);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].mode, LINE_LOOP);
    EXPECT_EQ(lines[1].mode, LINE_STRIP);
    EXPECT_EQ(lines[2].mode, LINES);
    // Six input vertices are two triangles, and 2 triangles x 3 edges x 2 ends make 12.
    EXPECT_EQ(lines[2].vertices.size(), 12u);  // three edges per triangle
    EXPECT_FALSE(lines[2].closed);
    // The first triangle gives the edges 0-1, 1-2 and 2-0, so entry 5 is its vertex 0. That is the
    // only one of its corners with x = 0.
    EXPECT_EQ(lines[2].vertices[5].position[0], 0);  // the closing edge of the first triangle
    EXPECT_EQ(lines[3].mode, LINE_STRIP);
    EXPECT_EQ(lines[3].vertices.size(), 2u);

    LogCapture log;
    UShape p1 = test_shape(POINTS, {test_vertex(1, 1)});
    // Copied while p1 is still whole, because processing may move the vertices out of it.
    UShape p2 = p1;
    graphics.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
    processor.process_stroke_shape(triangles, lines, p1);
    processor.process_stroke_shape(triangles, lines, p2);
    // Points that arrive here are passed on unchanged in spite of the warning, which two calls
    // raise once.
    EXPECT_EQ(lines.back().mode, POINTS);
    EXPECT_EQ(lines.back().vertices.size(), 1u);
    EXPECT_EQ(count_of(log.warnings(),
                       "'process_stroke_shape_for_native' :: POINTS should not to be handled here ... this should "
                       "never happen."),
              1);
}

namespace {
// The callbacks receive just the shape and the context, so what they capture is kept at namespace
// scope. It outlives a test, hence the clearing at the start of the one that uses it. The shapes
// are stored as copies, so later processing cannot empty them.
std::vector<UShape> captured_fills;
std::vector<UShape> captured_strips;
void keep_fill(const UShape& s, PGraphics*) { captured_fills.push_back(s); }
void keep_strip(const UShape& s, PGraphics*) { captured_strips.push_back(s); }
}  // namespace

TEST_F(Processor, CaptureCallbacksSeeTheStrokeWithoutChangingWhatIsDrawn) {
    captured_fills.clear();
    captured_strips.clear();
    UShape plain = square_stroke();
    processor.process_stroke_shape(triangles, lines, plain);
    ASSERT_EQ(triangles.size(), 1u);
    // Taken before the callbacks are installed, as the measure for the run with them.
    const std::vector<Vertex> drawn_without = triangles[0].vertices;

    graphics.fill_triangles_callback = keep_fill;
    graphics.stroke_line_strip_callback = keep_strip;
    triangles.clear();
    UShape captured = square_stroke();
    processor.process_stroke_shape(triangles, lines, captured);
    ASSERT_EQ(captured_fills.size(), 1u);
    EXPECT_EQ(captured_fills[0].mode, TRIANGLES);
    EXPECT_EQ(captured_fills[0].vertices.size(), drawn_without.size());
    EXPECT_TRUE(captured_strips.empty());  // only the line render modes hand out strips
    ASSERT_EQ(triangles.size(), 1u);
    ASSERT_EQ(triangles[0].vertices.size(), drawn_without.size());

    graphics.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
    UShape line = square_stroke();
    processor.process_stroke_shape(triangles, lines, line);
    ASSERT_EQ(captured_strips.size(), 1u);
    // The strip holds the four corners of the closed square without repeating the first, so a
    // receiver has to add the closing edge itself.
    EXPECT_EQ(captured_strips[0].vertices.size(), 4u);

    // A fill reaches the fill callback as triangles.
    UShape fill =
        test_shape(POLYGON, {test_vertex(0, 0), test_vertex(4, 0), test_vertex(4, 4), test_vertex(0, 4)}, true);
    std::vector<UShape> shapes;
    shapes.push_back(fill);
    processor.process_shapes(shapes, points, lines, triangles);
    // The stroke drawn in line shader mode added no fill, so this is the second entry after the
    // one from the triangulated stroke.
    ASSERT_EQ(captured_fills.size(), 2u);
    // The square becomes two triangles with their corners written out, 2 x 3 = 6 vertices instead
    // of 4 shared ones.
    EXPECT_EQ(captured_fills[1].vertices.size(), 6u);
    graphics.fill_triangles_callback = nullptr;
    graphics.stroke_line_strip_callback = nullptr;
}

// The points are chosen so that the two centres differ. Mode 1 takes the middle of the extents: x
// 0 to 2, y 0 to 4 and z 0 to 6 give (1, 2, 3). Mode 2 averages the vertices: the sums 3, 5 and 6
// over three points give (1, 5/3, 2).
TEST(VertexCenter, BoundingBoxAndMeanCentres) {
    const std::vector<Vertex> v{test_vertex(0, 0, 0), test_vertex(2, 4, 0), test_vertex(1, 1, 6)};
    const auto box = ShapeProcessor::vertex_center(v, 1);
    EXPECT_FLOAT_EQ(box[0], 1);
    EXPECT_FLOAT_EQ(box[1], 2);
    EXPECT_FLOAT_EQ(box[2], 3);
    const auto mean = ShapeProcessor::vertex_center(v, 2);
    EXPECT_FLOAT_EQ(mean[0], 1);
    EXPECT_FLOAT_EQ(mean[1], 5.0f / 3.0f);
    EXPECT_FLOAT_EQ(mean[2], 2);
    // An empty list has no extents and no count to divide by, so every mode tried here has to
    // answer with the origin.
    for (int mode : {0, 1, 2, 3}) {
        EXPECT_EQ(ShapeProcessor::vertex_center({}, mode), (std::array<float, 3>{0, 0, 0}));
    }
    // Mode 3 is not a known centre and gives the origin even when there are vertices.
    EXPECT_EQ(ShapeProcessor::vertex_center(v, 3), (std::array<float, 3>{0, 0, 0}));
}
