/*
 * Runs the OBJ capture class PGraphicsOBJ and checks what it collects and writes. Shapes reach it
 * either straight through the emit_shape_ methods or through drawing calls such as rect, line and
 * box, and pile up as triangles and lines between beginDraw and endDraw. The tests look at those
 * lists, at the exact text of the file, or at what tinyobj reads back from it. The file appears at
 * endDraw, or when an object that is still capturing is destroyed. The last test needs no file and
 * checks the tube mesher that turns a stroke into triangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

#include "graphics/obj/obj.h"
#include "graphics/primitive_conversions.h"
#include "support/log_capture.h"
#include "support/test_shapes.h"
#include "util/window_settings.h"

using namespace ostrel;

namespace {

// Gives each test its own folder, named from the seed and the test's name. The path is built from
// folder, so folder has to stay declared before it: members are initialised in that order.
struct ObjFile : ::testing::Test {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("ostrel-obj-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string path = (folder / "capture.obj").string();
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Opens the file afresh on each call, so a test can read it again after a second capture. A
    // missing file gives an empty string rather than a failure.
    std::string text() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Collects messages for the whole test, so the expectations on errors() and warnings() compare
    // everything logged up to that point, not just the last call.
    LogCapture log;
};

// Sets w to 1 so that the translation of a model matrix applies to the point. The defaults are
// opaque white and a normal along +z, which is why untouched vertices show up as "1 1 1" and "vn 0
// 0 1".
Vertex vertex(float x, float y, float z, std::array<float, 4> color = {1, 1, 1, 1},
              std::array<float, 3> n = {0, 0, 1}) {
    Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1;
    for (int k = 0; k < 3; ++k) v.normal[k] = n[k];
    for (int k = 0; k < 4; ++k) v.color[k] = color[k];
    return v;
}

// Pins the format line by line. Numbers keep six significant digits, so 1234567 becomes
// 1.23457e+06, and the alpha of 0.8 is dropped. Triangle vertices are numbered from 1 and the
// line's follow as 4 and 5; only triangle vertices have normals.
TEST_F(ObjFile, OneTriangleAndOneLineGiveTheDocumentedRecords) {
    {
        PGraphicsOBJ obj(path);
        obj.beginDraw();
        obj.emit_shape_fill_triangles(shape_of(TRIANGLES, {vertex(10, 20.5f, -3, {1, 0.5f, 0.25f, 0.8f}),
                                                           vertex(0, 0, 0), vertex(1234567, 0.00001f, -7)}));
        obj.emit_shape_stroke_line_strip(shape_of(LINE_STRIP, {vertex(0, 0, 0), vertex(0.1f, 100, 0)}));
        obj.endDraw();
    }
    EXPECT_EQ(text(),
              "# OBJ export from Ostrel\n"
              "# faces: 1 lines: 1\n"
              "v 10 20.5 -3 1 0.5 0.25\n"
              "v 0 0 0 1 1 1\n"
              "v 1.23457e+06 1e-05 -7 1 1 1\n"
              "v 0 0 0 1 1 1\n"
              "v 0.1 100 0 1 1 1\n"
              "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
              "f 1//1 2//2 3//3\n"
              "l 4 5\n");
}

// Covers the edges of the writer: a capture without shapes still writes its header with zero
// counts, and a file that cannot be opened costs one logged error.
TEST_F(ObjFile, EmptyCapturesLinesOnlyAndUnopenableFiles) {
    {
        PGraphicsOBJ obj(path);
        obj.beginDraw();
        obj.endDraw();
    }
    EXPECT_EQ(text(), "# OBJ export from Ostrel\n# faces: 0 lines: 0\n");
    {
        // Reuses the path of the first capture. The expected text has a single header, so a new
        // capture must replace the old content and not append to it.
        PGraphicsOBJ obj(path);
        obj.beginDraw();
        // A strip of three points is split into two independent segments. The middle point (1, 0,
        // 0) is written twice, giving four vertices and the records "l 1 2" and "l 3 4".
        obj.emit_shape_stroke_line_strip(shape_of(LINE_STRIP, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0)}));
        obj.endDraw();
    }
    EXPECT_EQ(text(),
              "# OBJ export from Ostrel\n# faces: 0 lines: 2\n"
              "v 0 0 0 1 1 1\nv 1 0 0 1 1 1\nv 1 0 0 1 1 1\nv 1 1 0 1 1 1\n"
              "l 1 2\nl 3 4\n");
    // The parent folder is never created, and opening a file for writing does not create folders,
    // so the open must fail.
    const std::string missing = (folder / "no-such-folder" / "x.obj").string();
    {
        PGraphicsOBJ obj(missing);
        obj.beginDraw();
        obj.endDraw();
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"PGraphicsOBJ: unable to open file " + missing}));
}

TEST_F(ObjFile, CapturesFollowTheLifecycle) {
    {
        PGraphicsOBJ obj(path);
        // Ending a capture that never began must warn and leave no file behind, which the next
        // line checks before any real capture starts.
        obj.endDraw();
        EXPECT_FALSE(std::filesystem::exists(path));
        obj.beginDraw();
        obj.emit_shape_fill_triangles(shape_of(TRIANGLES, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)}));
        // A second beginDraw only warns. The triangle collected so far has to survive it, hence
        // the size of 1 right after.
        obj.beginDraw();
        EXPECT_EQ(obj.triangles.size(), 1u);
        EXPECT_EQ(log.warnings(), (std::vector<std::string>{"PGraphicsOBJ::endDraw() called without beginDraw()",
                                                            "PGraphicsOBJ::beginDraw() called while already drawing"}));
        // Destroyed while capturing: the file is still written.
    }
    // Read after the block has closed, since it is the destructor that writes the file here.
    EXPECT_NE(text().find("# faces: 1 lines: 0"), std::string::npos);
}

TEST_F(ObjFile, PositionsFollowTheModelMatrixAndNormalsItsInverseTranspose) {
    PGraphicsOBJ obj(path);
    obj.beginDraw();
    UShape s = shape_of(TRIANGLES, {vertex(0, 0, 0, {1, 1, 1, 1}, {1, 1, 0}), vertex(1, 0, 0, {1, 1, 1, 1}, {0, 0, 0}),
                                    vertex(0, 1, 0), vertex(5, 5, 5)});
    // The matrix is column-major: x is scaled by 2 and the translation (10, 0, 0) sits in elements
    // 12 to 14. So x = 0 lands on 10 and x = 1 on 2 + 10 = 12.
    s.model_matrix = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    obj.emit_shape_fill_triangles(s);
    ASSERT_EQ(obj.triangles.size(), 1u);  // the fourth vertex makes no whole triangle
    const CapturedTriangle& t = obj.triangles[0];
    EXPECT_FLOAT_EQ(t.positions[0][0], 10);
    EXPECT_FLOAT_EQ(t.positions[1][0], 12);
    // The inverse transpose halves x, so (1, 1, 0) becomes (0.5, 1, 0). Its length is about 1.118,
    // which normalises to (0.447, 0.894, 0). Using the model matrix itself would give (0.894,
    // 0.447, 0).
    EXPECT_NEAR(t.normals[0][0], 0.4472136f, 1e-6);
    EXPECT_NEAR(t.normals[0][1], 0.8944272f, 1e-6);
    // A vertex without a normal faces +z of its plane, so lit viewers do not show it black.
    EXPECT_EQ(t.normals[1][0], 0.0f);
    EXPECT_EQ(t.normals[1][2], 1.0f);

    // Closing a strip of two points adds nothing, because the closing segment would only retrace
    // the first one.
    obj.emit_shape_stroke_line_strip(shape_of(LINE_STRIP, {vertex(0, 0, 0), vertex(1, 0, 0)}, true));
    EXPECT_EQ(obj.lines.size(), 1u);
    // Three points and the closing segment make 3 lines, and the list grows from 1 to 4.
    obj.emit_shape_stroke_line_strip(shape_of(LINE_STRIP, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)}, true));
    EXPECT_EQ(obj.lines.size(), 4u);
    // A point is captured as a line entry too, the fifth, whose two ends share the same y.
    obj.emit_shape_stroke_points(shape_of(POINTS, {vertex(3, 4, 5)}));
    ASSERT_EQ(obj.lines.size(), 5u);
    EXPECT_EQ(obj.lines[4].positions[0][1], obj.lines[4].positions[1][1]);
    obj.endDraw();
}

TEST_F(ObjFile, DrawingThroughTheContextCapturesEveryShapeAsItEnds) {
    PGraphicsOBJ obj(path);
    obj.init(nullptr, 100, 100, false);
    obj.beginDraw();
    // Without this the outline of the triangle below would add its own geometry and the count of 1
    // would not hold.
    obj.noStroke();
    obj.beginShape(TRIANGLES);
    obj.vertex(0, 0);
    obj.vertex(10, 0);
    obj.vertex(0, 10);
    obj.endShape();
    EXPECT_EQ(obj.triangles.size(), 1u);

    // A stroked segment of weight 2 becomes a square tube of 8 triangles.
    obj.noFill();
    // Turns the stroke back on after noStroke. With the fill off, whatever is added from here on
    // comes from strokes alone: 1 fill triangle + 8 for the tube = 9.
    obj.stroke(0xffffffffu);
    obj.strokeWeight(2);
    obj.line(0, 0, 0, 10, 0, 0);
    EXPECT_EQ(obj.triangles.size(), 9u);

    // Native strokes go into lines instead of triangles. The fill is still off, so the triangle
    // adds just its three edges.
    obj.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
    obj.triangle(0, 0, 10, 0, 0, 10);
    EXPECT_EQ(obj.lines.size(), 3u);

    // A stroke of weight 0 leaves nothing in the capture, so the count stays at 3.
    obj.strokeWeight(0);
    obj.line(0, 0, 5, 5);
    EXPECT_EQ(obj.lines.size(), 3u);

    obj.strokeWeight(1);
    obj.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
    // Two lines are drawn in the unsupported mode but a single warning is expected, so the message
    // must not repeat for each shape.
    obj.line(0, 0, 5, 5);
    obj.line(0, 0, 5, 6);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"'emit_stroke' :: UShapeRendererOBJ: unsupported stroke render "
                                                        "mode :: use NATIVE, TRIANGULATE_2D, or TUBE_3D"}));
    obj.endDraw();
}

// A 2D scene as a sketch draws it, written, then read back by a third-party OBJ reader: the
// strokes lie where their fills are, every face has the normal (0, 0, 1), and a polyline that
// does not move writes nothing.
TEST_F(ObjFile, A2DSceneReadsBackWithStrokesBesideTheirFillsAndFacingNormals) {
    {
        PGraphicsOBJ obj(path);
        obj.init(nullptr, 200, 200, false);
        obj.beginDraw();
        obj.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D;
        obj.fill(255.0f, 0.0f, 0.0f);
        obj.stroke(0.0f, 0.0f, 255.0f);
        obj.strokeWeight(4);
        // The fill covers 100 to 150 on both axes. A stroke of weight 4 reaches 2 units beyond
        // each edge, which gives the bounds 98 and 152 checked below.
        obj.rect(100, 100, 50, 50);
        obj.beginShape();
        // Three equal points have no direction to stroke along. Any face made from them would lie
        // at (5, 5), outside the bounds checked below, and fail the test.
        for (int i = 0; i < 3; ++i) obj.vertex(5, 5);
        obj.endShape();
        obj.stroke_render_mode = STROKE_RENDER_MODE_TUBE_3D;
        obj.noFill();
        obj.beginShape();
        for (int i = 0; i < 3; ++i) obj.vertex(5, 5);
        obj.endShape();
        obj.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
        obj.line(10, 20, 30, 40);
        // A line of zero length must be skipped in native mode as well, otherwise the reader would
        // report two lines where the test expects one.
        obj.line(7, 7, 7, 7);
        obj.endDraw();
    }
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(path)) << reader.Error();
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    const std::vector<tinyobj::shape_t>& shapes = reader.GetShapes();
    ASSERT_EQ(shapes.size(), 1u);  // one default group holds the faces and the line
    const tinyobj::mesh_t& mesh = shapes[0].mesh;
    // The fill alone gives two faces, so more than two proves that the stroke was triangulated as
    // well.
    ASSERT_GT(mesh.num_face_vertices.size(), 2u);
    size_t fill_faces = 0;
    for (size_t f = 0; f < mesh.num_face_vertices.size(); ++f) {
        // Must stop the test on failure: the index 3 * f + k below holds only when every face has
        // three vertices.
        ASSERT_EQ(mesh.num_face_vertices[f], 3);
        bool red = true;
        for (size_t k = 0; k < 3; ++k) {
            const tinyobj::index_t index = mesh.indices[3 * f + k];
            // The reader's indices count from 0, unlike the file's, and positions and normals are
            // indexed separately. Each index stands for three consecutive floats.
            const auto v = static_cast<size_t>(index.vertex_index);
            const auto n = static_cast<size_t>(index.normal_index);
            const float x = attrib.vertices[3 * v], y = attrib.vertices[3 * v + 1], z = attrib.vertices[3 * v + 2];
            EXPECT_TRUE(x >= 98 && x <= 152 && y >= 98 && y <= 152) << "face " << f << " at " << x << ", " << y;
            EXPECT_EQ(z, 0.0f);
            EXPECT_EQ(attrib.normals[3 * n], 0.0f);
            EXPECT_EQ(attrib.normals[3 * n + 1], 0.0f);
            EXPECT_EQ(attrib.normals[3 * n + 2], 1.0f);
            // Tells fill from stroke by the red channel: 1 for the red fill and 0 for the blue
            // stroke. A face counts as fill only if all three corners agree.
            red = red && attrib.colors[3 * v] == 1.0f;
        }
        if (red) ++fill_faces;
    }
    EXPECT_EQ(fill_faces, 2u);
    ASSERT_EQ(shapes[0].lines.num_line_vertices, (std::vector<int>{2}));
    const auto start = static_cast<size_t>(shapes[0].lines.indices[0].vertex_index);
    EXPECT_EQ(attrib.vertices[3 * start], 10.0f);
    EXPECT_EQ(attrib.vertices[3 * start + 1], 20.0f);
}

// The capture as the README shows it: createGraphics with OBJ and a file name, a box between
// beginDraw and endDraw. The file exists only after endDraw and reads back as the box, its twelve
// fill triangles within the box's extent and its edges as tubes just around them.
TEST_F(ObjFile, TheReadmesCaptureWritesTheBoxAtEndDraw) {
    // The caller owns the returned object, so the test deletes it before reading the file back.
    PGraphics* obj = createGraphics(400, 300, OBJ, path);
    ASSERT_NE(obj, nullptr);
    obj->beginDraw();
    obj->box(100);
    EXPECT_FALSE(std::filesystem::exists(path));
    obj->endDraw();
    delete obj;
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(path)) << reader.Error();
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    ASSERT_EQ(reader.GetShapes().size(), 1u);
    // Twelve triangles are the six faces of the box; anything beyond them comes from the edges.
    EXPECT_GT(reader.GetShapes()[0].mesh.num_face_vertices.size(), 12u);
    float extent = 0;
    size_t on_faces = 0;
    for (size_t v = 0; v < attrib.vertices.size() / 3; ++v) {
        float largest = 0;
        // The largest absolute coordinate tells how far a vertex lies from the centre in box
        // terms. A corner such as (50, -50, 50) gives exactly 50, while a tube vertex outside a
        // face gives slightly more, though less than 51.
        for (size_t k = 0; k < 3; ++k) largest = std::max(largest, std::abs(attrib.vertices[3 * v + k]));
        extent = std::max(extent, largest);
        if (largest == 50.0f) ++on_faces;
    }
    EXPECT_GT(extent, 50.0f);
    EXPECT_LT(extent, 51.0f);
    EXPECT_GE(on_faces, 8u);  // at least the box's own corners
    EXPECT_TRUE(log.errors().empty());
}

std::vector<Vertex> polyline_of(std::vector<std::array<float, 3>> points) {
    std::vector<Vertex> line;
    for (const auto& p : points) line.push_back(vertex(p[0], p[1], p[2]));
    return line;
}

// Subtracts the centre of the ring, so the expectation states only where the corner lies around
// the path and not where the path itself is.
void expect_offset(const Vertex& v, std::array<float, 3> from, std::array<float, 3> offset, const char* what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.position[k] - from[static_cast<size_t>(k)], offset[k], 1e-6f) << what;
}

TEST(TubeMesher, RingsFollowTheFrameOfTheFirstTangentAndCarryItAlong) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 3>> points;
        bool closed;
        size_t triangles;
    };
    // Each segment has four sides of two triangles, so 8 per segment: the closed square has 4
    // segments and gives 32. A repeated point still counts as a segment, 2 * 8 = 16, as long as
    // some points differ. Without any extent there is no direction, and the result is empty.
    const Case cases[] = {
        {"a segment", {{0, 0, 0}, {10, 0, 0}}, false, 8},
        {"a closed square", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true, 32},
        {"coinciding first vertices", {{0, 0, 0}, {0, 0, 0}, {0, 10, 0}}, false, 16},
        {"all points equal", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, false, 0},
        {"one point", {{3, 3, 3}}, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<Vertex> tube;
        stroke_to_tube_triangles(tube, polyline_of(c.points), 1.0f, c.closed);
        EXPECT_EQ(tube.size(), 3 * c.triangles) << c.what;
    }

    // Along x the corners lie along N = (0, 0, 1), B = (0, -1, 0), -N, -B; the first triangle
    // is (ring 0 corner 0, ring 1 corner 0, ring 0 corner 1).
    std::vector<Vertex> along_x;
    stroke_to_tube_triangles(along_x, polyline_of({{0, 0, 0}, {10, 0, 0}}), 1.0f, false);
    expect_offset(along_x[0], {0, 0, 0}, {0, 0, 1}, "x: ring 0 corner 0");
    expect_offset(along_x[1], {10, 0, 0}, {0, 0, 1}, "x: ring 1 corner 0");
    expect_offset(along_x[2], {0, 0, 0}, {0, -1, 0}, "x: ring 0 corner 1");
    // Each side takes six vertices, so index 6 opens the second side and index 8 is its third
    // vertex.
    expect_offset(along_x[6], {0, 0, 0}, {0, -1, 0}, "x: ring 0 corner 1, second side");
    expect_offset(along_x[8], {0, 0, 0}, {0, 0, -1}, "x: ring 0 corner 2");
    EXPECT_NEAR(along_x[2].normal[1], -1.0f, 1e-6f);
    // Corner 1 of 4 gives u = 0.25. Along the path, ring 1 of a two-point line has v = 0.5, not 1.
    EXPECT_FLOAT_EQ(along_x[2].tex_coord[0], 0.25f);
    EXPECT_FLOAT_EQ(along_x[1].tex_coord[1], 0.5f);

    // Along y the reference turns to (1, 0, 0): corners (0, 0, -1) r and (-1, 0, 0) r.
    std::vector<Vertex> along_y;
    // With a radius of 2 the offsets double, which shows that the third argument scales the ring.
    stroke_to_tube_triangles(along_y, polyline_of({{0, 0, 0}, {0, 10, 0}}), 2.0f, false);
    expect_offset(along_y[0], {0, 0, 0}, {0, 0, -2}, "y: corner 0");
    expect_offset(along_y[2], {0, 0, 0}, {-2, 0, 0}, "y: corner 1");

    // Closed: the last ring repeats the first, texture coordinate v = 0 included.
    std::vector<Vertex> square;
    stroke_to_tube_triangles(square, polyline_of({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}), 1.0f, true);
    const Vertex& last = square.back();  // ring 4, corner 0
    EXPECT_FLOAT_EQ(last.tex_coord[1], 0.0f);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(last.position[k], square[0].position[k]);
}

}  // namespace
