/*
 * Draws shapes into a context whose renderer only stores what it receives, so the tests check
 * submitted vertices, modes and matrices without a window. A shape gets its vertices from a
 * primitive, from a recording between beginShape and endShape, or from a file. Drawing it then
 * submits fills and strokes as separate entries, each with its model matrix. The global drawing
 * functions work on the context in g, which has to be set before they can draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PGraphics.h"
#include "graphics/PShape.h"
#include "graphics/VertexBuffer.h"
#include "graphics/drawing.h"
#include "graphics/recording_renderer.h"
#include "graphics/shape_primitives.h"
#include "runtime/Subsystem.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

// Reports support for vertex buffers, which lets a shape's fill take the buffered path.
struct BufferContext : RecordingContext {
    bool supports_vertex_buffers() const override { return buffers; }
    bool buffers = true;
};

// A 10x10 square with a 4x4 hole, so the fill should cover 84. Both contours run in the same
// direction: the hole has to come from the contour itself and not from opposite winding.
void record_square_with_hole(PShape& s) {
    s.beginShape(POLYGON);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}) s.vertex(x, y);
    s.beginContour();
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{3, 3}, {7, 3}, {7, 7}, {3, 7}}) s.vertex(x, y);
    s.endContour();
    s.endShape(true);
}

// Expects a list of separate triangles and ignores one or two vertices left over. Each area counts
// as positive, so mixed winding cannot cancel out and overlapping triangles would make the sum too
// large.
float triangle_area(const std::vector<Vertex>& v) {
    float area = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const float* a = v[i].position;
        const float* b = v[i + 1].position;
        const float* c = v[i + 2].position;
        area += std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    return area;
}

}  // namespace

TEST(ShapeDrawing, PrimitivesBakeTheirVertices) {
    struct Case {
        int kind;
        std::vector<float> params;
        int vertices;
        int shape_kind;
        bool closed;
        bool filled;
    };
    // The three arcs differ only in their mode. OPEN is neither closed nor filled, CHORD closes
    // the same 37 vertices, and leaving the mode out adds one vertex.
    const Case cases[] = {
        {RECT, {10, 20, 30, 40}, 4, POLYGON, true, true},
        {ELLIPSE, {0, 0, 100, 50}, 36, POLYGON, true, true},
        {ARC, {0, 0, 10, 10, 0, 1, OPEN}, 37, POLYGON, false, false},
        {ARC, {0, 0, 10, 10, 0, 1, CHORD}, 37, POLYGON, true, true},
        {ARC, {0, 0, 10, 10, 0, 1}, 38, POLYGON, true, true},
        {POINT, {}, 1, POINTS, false, false},
        {LINE, {0, 0, 1, 1}, 2, LINES, false, false},
    };
    for (const Case& c : cases) {
        PShape s;
        s.set_primitive(c.kind, c.params);
        EXPECT_EQ(s.family, PRIMITIVE) << c.kind;
        EXPECT_EQ(s.getVertexCount(), c.vertices) << c.kind;
        EXPECT_EQ(s.kind, c.shape_kind) << c.kind;
        EXPECT_EQ(s.closed, c.closed) << c.kind;
        EXPECT_EQ(s.fill_enabled, c.filled) << c.kind;
        EXPECT_TRUE(s.stroke_enabled);
    }
    PShape rect;
    rect.set_primitive(RECT, {10, 20, 30, 40});
    // Vertex 2 is the corner opposite the origin of the rectangle: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(rect.getVertexX(2), 40);
    EXPECT_EQ(rect.getVertexY(2), 60);
    EXPECT_EQ(rect.getParam(2), 30);
    PShape ellipse;
    ellipse.set_primitive(ELLIPSE, {0, 0, 100, 50});
    EXPECT_NEAR(ellipse.getVertexX(0), 50, 1e-4);
    // 36 vertices are 10 degrees apart, so vertex 9 is at 90 degrees, half the height of 50 from
    // the centre.
    EXPECT_NEAR(ellipse.getVertexY(9), 25, 1e-4);
    PShape line3d;
    // Six parameters give the line two points with a z each, which makes the shape 3D.
    line3d.set_primitive(LINE, {0, 0, 5, 1, 1, 0});
    EXPECT_TRUE(line3d.is_3d);

    LogCapture log;
    PShape bad;
    // The shape starts with vertices and a contour to show that an unknown kind clears the old
    // geometry. The parameters are still kept.
    record_square_with_hole(bad);
    bad.set_primitive(251, {1, 2});
    EXPECT_EQ(bad.family, ShapeFamily::DEFAULT);
    EXPECT_EQ(bad.getVertexCount(), 0);
    EXPECT_TRUE(bad.contours.empty());
    EXPECT_EQ(bad.getParam(1), 2);
    EXPECT_EQ(log.warnings().size(), 1u);
    // Too small a detail is raised to a usable minimum: three points for an ellipse, two for an
    // arc.
    EXPECT_EQ(ellipse_points(0, 0, 1, 1, 2).size(), 3u);
    EXPECT_EQ(arc_points(0, 0, 1, 1, 0, 1, 0).size(), 2u);
}

TEST(ShapeDrawing, AHoleIsLeftUnfilled) {
    RecordingContext context;
    PShape s;
    record_square_with_hole(s);
    s.setStroke(0xff000000u);
    s.draw(&context);
    ASSERT_EQ(context.renderer.shapes.size(), 3u);  // the fill, then one stroke per contour
    const UShape& fill = context.renderer.shapes[0];
    EXPECT_TRUE(fill.filled);
    EXPECT_EQ(fill.mode, TRIANGLES);
    // Triangles that covered the hole would bring the area to 100 or more.
    EXPECT_NEAR(triangle_area(fill.vertices), 100 - 16, 1e-3);
    EXPECT_EQ(context.renderer.shapes[1].vertices.size(), 4u);
    EXPECT_TRUE(context.renderer.shapes[2].closed);
}

// The tessellator cannot order points that are not finite or beyond its reach (it crashes): such a
// fill is left out, whether a sketch recorded it or an SVG's circle of radius 1e308 made it.
TEST(ShapeDrawing, FillsTheTessellatorCannotTakeAreLeftOut) {
    const float inf = std::numeric_limits<float>::infinity();
    // 1e30 is finite, so a test for infinity and NaN alone would let it through.
    for (const float far : {inf, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
        RecordingContext context;
        PShape s;
        s.beginShape(POLYGON);
        for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {far, 0}, {10, 10}}) s.vertex(x, y);
        s.beginContour();
        for (const auto& [x, y] : std::vector<std::pair<float, float>>{{3, 3}, {7, 3}, {7, 7}}) s.vertex(x, y);
        s.endContour();
        s.endShape(true);
        s.draw(&context);
        // Strokes may still be submitted; only the fill has to be missing.
        for (const UShape& drawn : context.renderer.shapes) EXPECT_FALSE(drawn.filled) << far;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("shape_far_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "far.svg").string();
    std::ofstream(path)
        << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)svg"
           R"svg(<rect width="10" height="10" fill="#00ff00"/><circle r="1e308" fill="#ff0000"/></svg>)svg";
    std::unique_ptr<PShape> svg(loadShape(path));
    ASSERT_NE(svg, nullptr);
    RecordingContext context;
    svg->draw(&context);
    float filled_area = 0;
    for (const UShape& drawn : context.renderer.shapes)
        if (drawn.filled) filled_area += triangle_area(drawn.vertices);
    // The 10x10 rectangle gives 100 and the huge circle nothing, so a fill that is left out does
    // not take its neighbours with it.
    EXPECT_NEAR(filled_area, 100, 1e-3);
    std::filesystem::remove_all(folder);
}

TEST(ShapeDrawing, MatricesMultiplyDownTheTree) {
    RecordingContext context;
    context.resetMatrix();
    PShape group(GROUP);
    group.translate(10, 0);
    auto* child = new PShape();
    child->set_primitive(RECT, {0, 0, 1, 1});
    child->noStroke();
    child->translate(0, 5);
    group.addChild(child);
    group.draw(&context);
    ASSERT_EQ(context.renderer.shapes.size(), 1u);
    // Elements 12 and 13 hold the translation: x = 10 comes from the group and y = 5 from the
    // child.
    const mat4& m = context.renderer.shapes[0].model_matrix;
    EXPECT_FLOAT_EQ(m[12], 10);
    EXPECT_FLOAT_EQ(m[13], 5);
}

TEST(ShapeDrawing, LineKindsDrawStrokesOnlyAndEmptyShapesNothing) {
    RecordingContext context;
    PShape lines;
    lines.beginShape(LINES);
    lines.vertex(0, 0);
    lines.vertex(1, 1);
    lines.endShape();
    // A fill is asked for on purpose: line segments enclose no area, so only the stroke may be
    // submitted.
    lines.setFill(true);
    lines.setStroke(true);
    lines.draw(&context);
    ASSERT_EQ(context.renderer.shapes.size(), 1u);
    EXPECT_FALSE(context.renderer.shapes[0].filled);
    PShape empty;
    empty.setStroke(true);
    empty.draw(&context);
    // The count is still the one from the lines, so the empty shape added nothing.
    EXPECT_EQ(context.renderer.shapes.size(), 1u);
}

TEST(ShapeDrawing, BufferedFillsAreRebuiltOnlyWhenChanged) {
    BufferContext context;
    PShape s;
    s.set_primitive(RECT, {0, 0, 2, 2});
    s.noStroke();
    s.use_vertex_buffer(true);
    s.draw(&context);
    ASSERT_EQ(context.renderer.shapes.size(), 1u);
    VertexBuffer* buffer = context.renderer.shapes[0].vertex_buffer;
    ASSERT_NE(buffer, nullptr);
    // The vertices travel in the buffer, and the submitted shape carries only the pointer to it.
    EXPECT_TRUE(context.renderer.shapes[0].vertices.empty());
    // The recording renderer uploads nothing, so the test clears the flag as if an upload had
    // happened. The next draw must leave it clear, and the draw after setVertex must set it again.
    buffer->dirty = false;
    s.draw(&context);
    EXPECT_FALSE(buffer->dirty);
    s.setVertex(0, -1, -1);
    s.draw(&context);
    EXPECT_TRUE(buffer->dirty);
    // A recording of a kind that cannot be buffered is drawn immediately from then on.
    s.beginShape(TRIANGLE_STRIP);
    s.vertex(0, 0);
    s.vertex(1, 0);
    s.vertex(0, 1);
    s.endShape();
    // Emptying the record makes index 0 the strip drawn next.
    context.renderer.shapes.clear();
    s.draw(&context);
    ASSERT_EQ(context.renderer.shapes.size(), 1u);
    EXPECT_EQ(context.renderer.shapes[0].vertex_buffer, nullptr);
    EXPECT_EQ(context.renderer.shapes[0].mode, TRIANGLE_STRIP);
}

TEST(ShapeDrawing, GlobalShapeFunctionsPlaceAndScale) {
    RecordingContext context;
    context.resetMatrix();
    g = &context;
    PShape* s = createShape(RECT, {0, 0, 10, 5});
    s->noStroke();
    // The shape is 10 by 5 and the requested size 100 by 50, so both scale factors are 10.
    shape(s, 0, 0, 100, 50);
    // Neither a null shape nor a draw without a context may submit anything, so the record ends
    // with one entry.
    shape(nullptr, 1, 1);
    g = nullptr;
    shape(s, 0, 0);
    ASSERT_EQ(context.renderer.shapes.size(), 1u);
    EXPECT_FLOAT_EQ(context.renderer.shapes[0].model_matrix[0], 10);
    EXPECT_FLOAT_EQ(context.renderer.shapes[0].model_matrix[5], 10);
    delete s;

    LogCapture log;
    // One name has an ending that falls a letter short, and the other is a bare "svg" without a
    // dot. Neither counts as a file type.
    EXPECT_EQ(loadShape("a.ob"), nullptr);
    EXPECT_EQ(loadShape("svg"), nullptr);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"loadShape() unsupported file type (expected .obj or .svg): a.ob",
                                        "loadShape() unsupported file type (expected .obj or .svg): svg"}));
    log.clear();
    filter(227);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"'filter' :: graphics is null."});
}

TEST(ShapeDrawing, ObjFilesLoadAsTrianglesWhateverTheCaseOfTheEnding) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("shape_obj_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "tri.OBJ").string();
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded. OBJ faces count vertices from 1.
    std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::unique_ptr<PShape> s(loadShape(path));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, TRIANGLES);
    EXPECT_EQ(s->getVertexCount(), 3);
    EXPECT_TRUE(s->is_3d);
    EXPECT_EQ(s->family, ShapeFamily::DEFAULT);
    const std::string empty = (folder / "empty.obj").string();
    std::ofstream(empty) << "# nothing\n";
    LogCapture log;
    EXPECT_EQ(loadShape(empty), nullptr);
    const std::vector<std::string> warnings = log.warnings();
    ASSERT_FALSE(warnings.empty());
    // Only the last warning is compared, which leaves room for earlier ones from reading the file.
    EXPECT_EQ(warnings.back(), "loadShape() OBJ produced no geometry: " + empty);
    std::filesystem::remove_all(folder);
}
