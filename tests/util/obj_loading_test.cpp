/*
 * These tests write small OBJ and MTL files into the fixture's data folder, load them with
 * loadOBJ() and check the flat vertex list, three entries for each triangle. The second argument
 * chooses whether materials are used, and with it the source of the colours and the direction of
 * the texture coordinate v. A file that cannot be read or parsed gives an empty list and an error,
 * whereas a lost material file costs only a warning.
 */
#include "util/obj_loading.h"

#include <gtest/gtest.h>

#include "util_test_support.h"

using namespace ostrel;
using ObjLoading = SketchFolderTest;
using Lines = std::vector<std::string>;

namespace {

// A unit quad in two materials' worth of file: positions, texture coordinates, one normal and
// vertex colours (r g b after x y z).
const char* quad_obj =
    "# quad\r\n"
    "mtllib quad.mtl\r\n"
    "v 0 0 0 1 0 0\r\n"
    "v 1 0 0 0 1 0\r\n"
    "v 1 1 0 0 0 1\r\n"
    "v 0 1 0 0.5 0.5 0.5\r\n"
    "vt 0 0.25\r\n"
    "vt 1 0.25\r\n"
    "vt 1 1\r\n"
    "vt 0 1\r\n"
    "vn 0 0 1\r\n"
    "usemtl red\r\n"
    "f 1/1/1 2/2/1 3/3/1 4/4/1\r\n";

// The diffuse colour differs from all vertex colours of the quad, so a test can tell which source
// was used.
const char* quad_mtl =
    "newmtl red\n"
    "Kd 0.25 0.5 0.75\n";

// Checks what both ways of loading share. Colours and texture directions differ between them and
// are left to the callers. The return type is void because ASSERT_EQ requires it.
void expect_quad_geometry(const std::vector<Vertex>& v) {
    ASSERT_EQ(v.size(), 6u);
    // Equal diagonals: the reader splits the quad into corners 1 2 4 and 2 3 4.
    const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].position[0], corners[i][0]) << i;
        EXPECT_EQ(v[i].position[1], corners[i][1]) << i;
        EXPECT_EQ(v[i].position[3], 1.0f);
        EXPECT_EQ(v[i].normal[2], 1.0f);
        EXPECT_EQ(v[i].normal[3], 0.0f);
        EXPECT_EQ(v[i].color[3], 1.0f);
        EXPECT_EQ(v[i].tex_coord[2], 0.0f);
        EXPECT_EQ(v[i].transform_id, 0u);
    }
}

}  // namespace

TEST_F(ObjLoading, QuadWithMaterialsFromBesideTheFile) {
    write("data/models/quad.obj", quad_obj);
    write("data/models/quad.mtl", quad_mtl);
    // Sits in the data folder itself, one level above the OBJ. If it were read, the colours would
    // come out black.
    write("data/quad.mtl", "newmtl red\nKd 0 0 0\n");  // not next to the OBJ: must not be used
    LogCapture log;
    const std::vector<Vertex> v = loadOBJ("models/quad.obj", true);
    expect_quad_geometry(v);
    for (const Vertex& x : v) {
        // The material's colour wins over the colours given with the vertices.
        EXPECT_EQ(x.color[0], 0.25f);
        EXPECT_EQ(x.color[1], 0.5f);
        EXPECT_EQ(x.color[2], 0.75f);
    }
    // Corner 1 has v = 0.25 in the file and becomes 0.75. Entry 2 is corner 4 with v = 1, which
    // becomes 0.
    EXPECT_EQ(v[0].tex_coord[1], 0.75f);  // 1 - v
    EXPECT_EQ(v[2].tex_coord[1], 0.0f);
    EXPECT_TRUE(log.errors().empty());
    EXPECT_TRUE(log.warnings().empty()) << log.warnings().front();
}

TEST_F(ObjLoading, WithoutMaterialsVertexColoursAndUnflippedV) {
    write("data/models/quad.obj", quad_obj);
    write("data/models/quad.mtl", quad_mtl);
    const std::vector<Vertex> with = loadOBJ("models/quad.obj", true);
    // Created after the first load, so it holds just what the load without materials logs.
    LogCapture log;
    const std::vector<Vertex> v = loadOBJ("models/quad.obj", false);
    // The whole list is compared, so the material is reported once and not again for each of the
    // six vertices.
    EXPECT_EQ(log.warnings(), Lines{"loadOBJ(): material [ 'red' ] not found in .mtl"});  // no materials read
    expect_quad_geometry(v);
    const float colours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}};
    for (size_t i = 0; i < v.size(); ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(v[i].color[c], colours[i][c]) << i;
        EXPECT_EQ(v[i].tex_coord[0], with[i].tex_coord[0]);
        // Without materials v stays as in the file, so it is one minus the value from the load
        // with materials.
        EXPECT_EQ(v[i].tex_coord[1], 1.0f - with[i].tex_coord[1]);
    }
}

TEST_F(ObjLoading, WhiteWithoutAUsableMaterialFile) {
    write("data/plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // This file names a material library that does not exist, while plain.obj names none. Both
    // must end up white, but only this one has to warn.
    write("data/lost.obj", "mtllib lost.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    for (const char* name : {"plain.obj", "lost.obj"}) {
        LogCapture log;
        const std::vector<Vertex> v = loadOBJ(name, true);
        ASSERT_EQ(v.size(), 3u) << name;
        for (const Vertex& x : v) {
            for (int c = 0; c < 4; ++c) EXPECT_EQ(x.color[c], 1.0f) << name;
            for (int c = 0; c < 4; ++c) EXPECT_EQ(x.normal[c], 0.0f) << name;  // no normals in the file
            EXPECT_EQ(x.tex_coord[0], 0.0f);
            EXPECT_EQ(x.tex_coord[1], 0.0f);
        }
        EXPECT_TRUE(log.errors().empty()) << name;
        if (std::string(name) == "lost.obj") {
            ASSERT_FALSE(log.warnings().empty());
            // Searching backwards from position 0 can match nowhere but at the start, so this is a
            // prefix test. The reason in the brackets is left open.
            EXPECT_EQ(log.warnings()[0].rfind("load_file: failed to read '" + base + "data/lost.mtl' (", 0), 0u);
        }
    }
}

TEST_F(ObjLoading, PolygonsBecomeFans) {
    write("data/penta.obj", "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nf 1 2 3 4 5\nf 1 2 3\n");
    // A polygon of n corners gives n - 2 triangles: the pentagon gives 3 and the triangle 1,
    // together 4 * 3 = 12 vertices.
    EXPECT_EQ(loadOBJ("penta.obj", false).size(), 12u);  // 3 triangles and 1
}

TEST_F(ObjLoading, FailuresAreReported) {
    LogCapture log;
    EXPECT_TRUE(loadOBJ("missing.obj", true).empty());
    ASSERT_EQ(log.errors(), Lines{"loadOBJ() failed: 'missing.obj'"});

    write("data/empty.obj", "");
    // An empty file is reported in the same words as a missing one.
    EXPECT_TRUE(loadOBJ("empty.obj", false).empty());
    EXPECT_EQ(log.errors().back(), "loadOBJ() failed: 'empty.obj'");

    // Emptied so that the count below covers the parse error alone.
    log.clear();
    // OBJ indices start at 1, so the 0 in this face makes the file invalid.
    write("data/zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n");
    EXPECT_TRUE(loadOBJ("zero.obj", false).empty());
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0].rfind("loadOBJ() parse failed: ", 0), 0u) << log.errors()[0];
}

TEST_F(ObjLoading, IndicesBeyondTheListsStayInside) {
    // The second corner asks for texture coordinate 5 and normal 7 where the file has one of each,
    // and the third asks for position 9 of 3.
    write("data/far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\nf 1/1/1 2/5/7 9/1/1\n");
    LogCapture log;
    const std::vector<Vertex> v = loadOBJ("far.obj", false);
    // The test does not fix how such corners are handled. It asks for whole triangles and for
    // position values that are 0 or 1, like those in the file; memory from beyond the lists would
    // most likely hold something else.
    EXPECT_EQ(v.size() % 3, 0u);
    for (const Vertex& x : v)
        for (float p : x.position) EXPECT_TRUE(p == 0.0f || p == 1.0f);
}
