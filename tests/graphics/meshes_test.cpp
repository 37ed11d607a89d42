/*
 * Checks the vertex lists that the mesh builders append to a vector: a cube as triangles or as
 * quads, a sphere from band and segment counts, and a recoloured copy of a mesh. Some tests pin
 * exact vertices at known indices, which fixes the order in which faces and corners are emitted.
 * Others walk the whole list for properties that must hold at each vertex, such as unit normals
 * along the face or radius, white colour and transform id 0. For the sphere, the requested detail
 * first passes through sphere_detail_of, and its result, in swapped order, goes to the builder.
 */
#include "graphics/meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace ostrel;

namespace {

void expect_position(const Vertex& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.position[0], x);
    EXPECT_FLOAT_EQ(v.position[1], y);
    EXPECT_FLOAT_EQ(v.position[2], z);
    EXPECT_EQ(v.position[3], 1.0f);
}

// Twice the signed area of a triangle seen along its normal: positive when its corners turn
// counter-clockwise about the normal.
float winding_along_normal(const Vertex& a, const Vertex& b, const Vertex& c) {
    // Two edges from corner a; their cross product is as long as twice the triangle's area. For
    // the first cube triangle u = (1, 1, 0) and w = (1, 0, 0), so the product is (0, 0, -1), and
    // with the normal (0, 0, -1) the result is +1. Only the normal of a is read, which is enough
    // where a face is flat.
    const float u[3] = {b.position[0] - a.position[0], b.position[1] - a.position[1], b.position[2] - a.position[2]};
    const float w[3] = {c.position[0] - a.position[0], c.position[1] - a.position[1], c.position[2] - a.position[2]};
    const float cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    return cross[0] * a.normal[0] + cross[1] * a.normal[1] + cross[2] * a.normal[2];
}

TEST(Meshes, TheCubeTrianglesStartWithTheBackFace) {
    std::vector<Vertex> cube;
    build_cube_mesh(cube, true);
    ASSERT_EQ(cube.size(), 36u);
    // (A, C, B) with texture coordinates (0, 0), (1, 1), (1, 0), facing -z.
    expect_position(cube[0], -0.5f, -0.5f, -0.5f);
    expect_position(cube[1], 0.5f, 0.5f, -0.5f);
    expect_position(cube[2], 0.5f, -0.5f, -0.5f);
    const float uv[3][2] = {{0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cube[i].tex_coord[0], uv[i][0]);
        EXPECT_EQ(cube[i].tex_coord[1], uv[i][1]);
        EXPECT_EQ(cube[i].normal[2], -1.0f);
    }
    // Then (A, D, C), the second half of the face.
    expect_position(cube[3], -0.5f, -0.5f, -0.5f);
    expect_position(cube[4], -0.5f, 0.5f, -0.5f);
    expect_position(cube[5], 0.5f, 0.5f, -0.5f);
}

TEST(Meshes, EveryCubeVertexIsAWhiteCornerOnItsFace) {
    for (bool triangles : {true, false}) {
        std::vector<Vertex> cube;
        build_cube_mesh(cube, triangles);
        ASSERT_EQ(cube.size(), triangles ? 36u : 24u);
        const size_t per_face = triangles ? 6 : 4;
        // One normal per face in the order the faces are emitted, so i / per_face picks the row:
        // triangle vertex 13 gives 13 / 6 = 2, the -x face.
        const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
        for (size_t i = 0; i < cube.size(); ++i) {
            const Vertex& v = cube[i];
            const float* n = normals[i / per_face];
            for (int k = 0; k < 3; ++k) {
                // Exact comparison works here because 0.5 and its negative have no rounding error
                // as floats.
                EXPECT_EQ(std::fabs(v.position[k]), 0.5f);
                EXPECT_EQ(v.normal[k], n[k]);
                // The corner lies on the face its normal names.
                if (n[k] != 0.0f) {
                    EXPECT_EQ(v.position[k], 0.5f * n[k]);
                }
            }
            EXPECT_EQ(v.normal[3], 0.0f);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(v.color[k], 1.0f);
            EXPECT_EQ(v.tex_coord[2], 0.0f);
            EXPECT_EQ(v.transform_id, 0u);
        }
        if (triangles) {
            // Both triangles of a face wind the same way about its normal.
            for (size_t t = 0; t < 12; ++t) {
                // t / 2 * 6 relies on integer division to find the face's first vertex: t = 5
                // gives 12, so vertices 12 to 14 are compared with 15 to 17. The product is
                // positive only if both windings have the same sign, whichever it is, and neither
                // triangle is degenerate.
                const float first = winding_along_normal(cube[t / 2 * 6], cube[t / 2 * 6 + 1], cube[t / 2 * 6 + 2]);
                const float here = winding_along_normal(cube[t * 3], cube[t * 3 + 1], cube[t * 3 + 2]);
                EXPECT_GT(first * here, 0.0f) << "triangle " << t;
            }
        }
    }
}

TEST(Meshes, CubeQuadsListTheFaceCornersInOrder) {
    std::vector<Vertex> quads;
    build_cube_mesh(quads, false);
    // Face 4: B, H, G, C with texture coordinates (0, 0), (1, 0), (1, 1), (0, 1).
    expect_position(quads[12], 0.5f, -0.5f, -0.5f);
    expect_position(quads[13], 0.5f, -0.5f, 0.5f);
    expect_position(quads[14], 0.5f, 0.5f, 0.5f);
    expect_position(quads[15], 0.5f, 0.5f, -0.5f);
    EXPECT_EQ(quads[13].tex_coord[0], 1.0f);
    EXPECT_EQ(quads[13].tex_coord[1], 0.0f);
    EXPECT_EQ(quads[15].tex_coord[0], 0.0f);
    EXPECT_EQ(quads[15].tex_coord[1], 1.0f);
}

// ures becomes the segments around the axis and vres the bands from pole to pole. Each band and
// segment cell takes two triangles, so vertices = segments * bands * 6, for example 15 * 15 * 6 =
// 1350.
struct SphereCase {
    int ures, vres;
    int segments, bands;
    size_t vertices;
};

TEST(Meshes, SphereDetailGivesTheMeshSize) {
    // The detail is clamped: at least 3 segments and 2 bands, so (2, 2) and (-5, -5) both give 3 *
    // 2 * 6 = 36 vertices, and at most 512 segments, as the 100000 row shows.
    const SphereCase cases[] = {
        {15, 15, 15, 15, 1350}, {2, 2, 3, 2, 36},   {24, 12, 24, 12, 1728},           {3, 3, 3, 3, 54},
        {4, 2, 4, 2, 48},       {-5, -5, 3, 2, 36}, {100000, 7, 512, 7, 6 * 512 * 7},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "sphereDetail " << c.ures << ", " << c.vres);
        const std::pair<int, int> detail = sphere_detail_of(c.ures, c.vres);
        EXPECT_EQ(detail.first, c.segments);
        EXPECT_EQ(detail.second, c.bands);
        std::vector<Vertex> sphere;
        // The builder takes bands first, while the pair holds segments first. A swap would not
        // show in the vertex count, which is the same product either way.
        build_sphere_mesh(sphere, detail.second, detail.first);
        EXPECT_EQ(sphere.size(), c.vertices);
    }
    std::vector<Vertex> none;
    // The builder does not clamp: a count of zero or less in either place adds nothing to the
    // vector.
    build_sphere_mesh(none, 0, 15);
    build_sphere_mesh(none, 15, -1);
    EXPECT_TRUE(none.empty());
}

TEST(Meshes, TheSphereStartsAtTheTopPoleAndLiesOnTheUnitSphere) {
    std::vector<Vertex> sphere;
    // 12 bands and 24 segments differ on purpose, so exchanged arguments would show in the texture
    // coordinates checked below.
    build_sphere_mesh(sphere, 12, 24);
    ASSERT_EQ(sphere.size(), 1728u);
    expect_position(sphere[0], 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(sphere[0].tex_coord[0], 0.0f);
    EXPECT_EQ(sphere[0].tex_coord[1], 0.0f);
    // The first triangle: P(0, 0), P(1/12 pi, 1/24 2pi), P(1/12 pi, 0).
    EXPECT_NEAR(sphere[2].position[0], std::sin(M_PI / 12), 1e-6);
    EXPECT_NEAR(sphere[2].position[1], std::cos(M_PI / 12), 1e-6);
    EXPECT_NEAR(sphere[2].position[2], 0.0, 1e-6);
    // u grows with the segment and v with the band, so vertex 1, one step along both, has (1/24,
    // 1/12).
    EXPECT_FLOAT_EQ(sphere[1].tex_coord[0], 1.0f / 24);
    EXPECT_FLOAT_EQ(sphere[1].tex_coord[1], 1.0f / 12);
    // The last band ends at the bottom pole, the last segment at u = 1.
    const Vertex& last = sphere.back();
    EXPECT_NEAR(last.position[1], -1.0, 1e-6);
    EXPECT_EQ(last.tex_coord[0], 1.0f);
    EXPECT_EQ(last.tex_coord[1], 1.0f);
    // On a unit sphere around the origin the outward normal equals the position, so one loop can
    // check both; the small tolerance absorbs the rounding of sine and cosine.
    for (const Vertex& v : sphere) {
        const double r =
            std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] + v.position[2] * v.position[2]);
        EXPECT_NEAR(r, 1.0, 1e-6);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.normal[k], v.position[k], 1e-6);
        EXPECT_EQ(v.normal[3], 0.0f);
        EXPECT_EQ(v.color[3], 1.0f);
        EXPECT_EQ(v.transform_id, 0u);
    }
}

TEST(Meshes, AColouredCopyKeepsEverythingButTheColour) {
    std::vector<Vertex> cube;
    build_cube_mesh(cube, true);
    // Alpha differs from 1 so that the check on color[3] can tell a replaced alpha from the mesh's
    // own.
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    const std::vector<Vertex> copy = colored_mesh(cube, red);
    ASSERT_EQ(copy.size(), cube.size());
    for (size_t i = 0; i < copy.size(); ++i) {
        EXPECT_EQ(copy[i].color[1], 0.0f);
        EXPECT_EQ(copy[i].color[3], 0.5f);
        EXPECT_EQ(copy[i].position[0], cube[i].position[0]);
        EXPECT_EQ(copy[i].tex_coord[1], cube[i].tex_coord[1]);
        // The source must still be white: the cube is copied, not recoloured in place.
        EXPECT_EQ(cube[i].color[1], 1.0f);
    }
}

}  // namespace
