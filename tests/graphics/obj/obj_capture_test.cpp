#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/obj/obj.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

struct ObjFile : ::testing::Test {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("ostrel-obj-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string path = (folder / "capture.obj").string();
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string text() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    LogCapture log;
};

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

UShape shape_of(int mode, std::vector<Vertex> vertices, bool closed = false) {
    UShape s;
    s.mode = mode;
    s.vertices = std::move(vertices);
    s.closed = closed;
    return s;
}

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

TEST_F(ObjFile, EmptyCapturesLinesOnlyAndUnopenableFiles) {
    {
        PGraphicsOBJ obj(path);
        obj.beginDraw();
        obj.endDraw();
    }
    EXPECT_EQ(text(), "# OBJ export from Ostrel\n# faces: 0 lines: 0\n");
    {
        PGraphicsOBJ obj(path);
        obj.beginDraw();
        obj.emit_shape_stroke_line_strip(shape_of(LINE_STRIP, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0)}));
        obj.endDraw();
    }
    EXPECT_EQ(text(),
              "# OBJ export from Ostrel\n# faces: 0 lines: 2\n"
              "v 0 0 0 1 1 1\nv 1 0 0 1 1 1\nv 1 0 0 1 1 1\nv 1 1 0 1 1 1\n"
              "l 1 2\nl 3 4\n");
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
        obj.endDraw();
        EXPECT_FALSE(std::filesystem::exists(path));
        obj.beginDraw();
        obj.emit_shape_fill_triangles(shape_of(TRIANGLES, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)}));
        obj.beginDraw();
        EXPECT_EQ(obj.triangles.size(), 1u);
        EXPECT_EQ(log.warnings(), (std::vector<std::string>{"PGraphicsOBJ::endDraw() called without beginDraw()",
                                                            "PGraphicsOBJ::beginDraw() called while already drawing"}));
        // Destroyed while capturing: the file is still written.
    }
    EXPECT_NE(text().find("# faces: 1 lines: 0"), std::string::npos);
}

TEST_F(ObjFile, PositionsFollowTheModelMatrixAndNormalsItsInverseTranspose) {
    PGraphicsOBJ obj(path);
    obj.beginDraw();
    UShape s = shape_of(TRIANGLES, {vertex(0, 0, 0, {1, 1, 1, 1}, {1, 1, 0}), vertex(1, 0, 0, {1, 1, 1, 1}, {0, 0, 0}),
                                    vertex(0, 1, 0), vertex(5, 5, 5)});
    s.model_matrix = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    obj.emit_shape_fill_triangles(s);
    ASSERT_EQ(obj.triangles.size(), 1u);  // the fourth vertex makes no whole triangle
    const CapturedTriangle& t = obj.triangles[0];
    EXPECT_FLOAT_EQ(t.positions[0][0], 10);
    EXPECT_FLOAT_EQ(t.positions[1][0], 12);
    EXPECT_NEAR(t.normals[0][0], 0.4472136f, 1e-6);
    EXPECT_NEAR(t.normals[0][1], 0.8944272f, 1e-6);
    EXPECT_EQ(t.normals[1][0], 0.0f);
    EXPECT_EQ(t.normals[1][2], 0.0f);

    obj.emit_shape_stroke_line_strip(shape_of(LINE_STRIP, {vertex(0, 0, 0), vertex(1, 0, 0)}, true));
    EXPECT_EQ(obj.lines.size(), 1u);
    obj.emit_shape_stroke_line_strip(shape_of(LINE_STRIP, {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)}, true));
    EXPECT_EQ(obj.lines.size(), 4u);
    obj.emit_shape_stroke_points(shape_of(POINTS, {vertex(3, 4, 5)}));
    ASSERT_EQ(obj.lines.size(), 5u);
    EXPECT_EQ(obj.lines[4].positions[0][1], obj.lines[4].positions[1][1]);
    obj.endDraw();
}

TEST_F(ObjFile, DrawingThroughTheContextCapturesEveryShapeAsItEnds) {
    PGraphicsOBJ obj(path);
    obj.init(nullptr, 100, 100, false);
    obj.beginDraw();
    obj.noStroke();
    obj.beginShape(TRIANGLES);
    obj.vertex(0, 0);
    obj.vertex(10, 0);
    obj.vertex(0, 10);
    obj.endShape();
    EXPECT_EQ(obj.triangles.size(), 1u);

    // A stroked segment of weight 2 becomes a square tube of 8 triangles.
    obj.noFill();
    obj.stroke(0xffffffffu);
    obj.strokeWeight(2);
    obj.line(0, 0, 0, 10, 0, 0);
    EXPECT_EQ(obj.triangles.size(), 9u);

    obj.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
    obj.triangle(0, 0, 10, 0, 0, 10);
    EXPECT_EQ(obj.lines.size(), 3u);

    obj.strokeWeight(0);
    obj.line(0, 0, 5, 5);
    EXPECT_EQ(obj.lines.size(), 3u);

    obj.strokeWeight(1);
    obj.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
    obj.line(0, 0, 5, 5);
    obj.line(0, 0, 5, 6);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"'emit_stroke' :: UShapeRendererOBJ: unsupported stroke render "
                                                        "mode :: use NATIVE, TRIANGULATE_2D, or TUBE_3D"}));
    obj.endDraw();
}

}  // namespace
