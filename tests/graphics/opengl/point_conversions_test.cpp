/*
 * Checks the conversions that turn a POINTS shape into something the renderer can draw: plain
 * triangles, with or without indices, input for a point shader, and input for a geometry shader.
 * Each converter appends its result to a list of shapes. The tests build a few vertices, convert
 * them and compare positions, normals and texture coordinates. The forms differ in where the point
 * size goes and in whether the model matrix is applied or passed on.
 */
#include "graphics/opengl/point_conversions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/opengl/ShapeProcessor.h"
#include "graphics/opengl/shape_test_support.h"

using namespace ostrel;

TEST(PointConversions, TrianglesFormBuildsSquaresInTheShapesPlane) {
    UShape s = test_shape(POINTS, {test_vertex(0, 0), test_vertex(0, 0), test_vertex(0, 0)});
    s.point_size = 4;
    // Element 12 is the x translation of a column-major matrix. It must be handed on and not
    // applied: the corners below stay around 0, not around 7.
    s.model_matrix[12] = 7;
    std::vector<UShape> out;
    convert_point_shape_to_triangles(out, s);
    ASSERT_EQ(out.size(), 1u);
    const UShape& r = out[0];
    EXPECT_EQ(r.mode, TRIANGLES);
    EXPECT_TRUE(r.filled);
    EXPECT_FALSE(r.transparent);
    EXPECT_EQ(r.model_matrix[12], 7);
    ASSERT_EQ(r.vertices.size(), 18u);
    // Columns are x, y, u, v. A size of 4 puts the corners 2 away from the centre, and the two
    // triangles share the diagonal from (-2, -2) to (2, 2).
    const float expected[6][4] = {{-2, -2, 0, 0}, {2, -2, 1, 0}, {2, 2, 1, 1},
                                  {2, 2, 1, 1},   {-2, 2, 0, 1}, {-2, -2, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.vertices[i].position[0], expected[i][0]);
        EXPECT_EQ(r.vertices[i].position[1], expected[i][1]);
        EXPECT_EQ(r.vertices[i].tex_coord[0], expected[i][2]);
        EXPECT_EQ(r.vertices[i].tex_coord[1], expected[i][3]);
        EXPECT_EQ(r.vertices[i].position[3], 1);
    }
    EXPECT_EQ(build_point_quads({test_vertex(1, 1)}, 0).size(), 6u);  // degenerate, still emitted
}

TEST(PointConversions, IndexedSquaresKeepTheirCornersOnceAndTheSameTriangles) {
    UShape indexed = test_shape(POINTS, {test_vertex(0, 0), test_vertex(3, 1), test_vertex(-5, 2, 1, 0.5f)});
    indexed.point_size = 4;
    // Copied before any conversion, so both forms start from the same points and size.
    UShape plain = indexed;
    std::vector<UShape> indexed_out, plain_out;
    convert_point_shape_to_triangles(indexed_out, indexed, true);
    convert_point_shape_to_triangles(plain_out, plain);
    const UShape& corners = indexed_out.at(0);
    const UShape& triangles = plain_out.at(0);
    // Three points give 3 * 4 = 12 stored corners, while the indices number 3 * 6 = 18, as many as
    // the vertices of the plain form.
    ASSERT_EQ(corners.vertices.size(), 12u);
    ASSERT_EQ(corners.indices.size(), triangles.vertices.size());
    EXPECT_TRUE(triangles.indices.empty());
    for (size_t i = 0; i < corners.indices.size(); ++i) {
        // Stops the test before an index out of range is used to read a corner.
        ASSERT_LT(corners.indices[i], corners.vertices.size());
        // Compares whole vertices byte for byte, so a difference in a field not named here is
        // caught too.
        EXPECT_EQ(std::memcmp(&corners.vertices[corners.indices[i]], &triangles.vertices[i], sizeof(Vertex)), 0) << i;
    }
}

TEST(PointConversions, TexturedPointsBecomeTransparent) {
    std::vector<UShape> out;
    UShape textured = test_shape(POINTS, {test_vertex(1, 1)});
    textured.texture_id = 5;
    convert_point_shape_to_triangles(out, textured);
    UShape plain = test_shape(POINTS, {test_vertex(1, 1)});
    // Appends to the same list, so out[0] is the textured shape and out[1] the plain one.
    convert_point_shape_to_triangles(out, plain);
    EXPECT_TRUE(out[0].transparent);
    EXPECT_EQ(out[0].texture_id, 5);
    EXPECT_FALSE(out[1].transparent);
}

TEST(PointConversions, PointShaderFormPreTransformsAndOffsetsByNormal) {
    UShape s = test_shape(POINTS, {test_vertex(1, 2, 3)});
    s.point_size = 6;
    s.model_matrix[12] = 10;
    s.model_matrix[13] = 20;
    s.texture_id = 4;
    s.vertices[0].transform_id = 2;
    std::vector<UShape> out;
    convert_point_shape_for_point_shader(out, s);
    const UShape& r = out.at(0);
    EXPECT_EQ(r.draw_kind, TRIANGLES);
    EXPECT_EQ(r.shader_conversion, 2);
    // The translation is already in the positions (1 + 10 = 11, 2 + 20 = 22), so the matrix must
    // be the identity or the shape would be moved twice.
    EXPECT_EQ(r.model_matrix, MAT4_IDENTITY);
    EXPECT_EQ(r.texture_id, 4);
    ASSERT_EQ(r.vertices.size(), 6u);
    // Q1, Q2, Q3, Q3, Q2, Q4 all at the transformed point.
    const float offsets[6][2] = {{-3, -3}, {3, -3}, {-3, 3}, {-3, 3}, {3, -3}, {3, 3}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.vertices[i].position[0], 11);
        EXPECT_EQ(r.vertices[i].position[1], 22);
        EXPECT_EQ(r.vertices[i].position[2], 3);
        EXPECT_EQ(r.vertices[i].normal[0], offsets[i][0]);
        EXPECT_EQ(r.vertices[i].normal[1], offsets[i][1]);
        EXPECT_EQ(r.vertices[i].tex_coord[0], offsets[i][0] > 0 ? 1 : 0);
        EXPECT_EQ(r.vertices[i].tex_coord[1], offsets[i][1] > 0 ? 1 : 0);
        EXPECT_EQ(r.vertices[i].transform_id, 2u);
    }
}

TEST(PointConversions, GeometryFormCarriesTheWholeSize) {
    ShapeProcessor processor;
    UShape s = test_shape(POINTS, {test_vertex(1, 2, 3), test_vertex(4, 5, 6)});
    s.point_size = 5;
    s.model_matrix[12] = 9;
    std::vector<UShape> out;
    convert_point_shape_for_geometry_shader(processor, out, s);
    const UShape& r = out.at(0);
    EXPECT_EQ(r.draw_kind, POINTS);
    EXPECT_EQ(r.shader_conversion, 5);
    // Unlike the point shader form, this one passes the matrix on and leaves the positions
    // untransformed: the second point stays at x = 4.
    EXPECT_EQ(r.model_matrix[12], 9);
    ASSERT_EQ(r.vertices.size(), 2u);
    EXPECT_EQ(r.vertices[1].position[0], 4);
    // The full size of 5 travels in the fourth normal component, not half of it as in the point
    // shader form, and a point remains a single vertex.
    EXPECT_EQ(r.vertices[1].normal[3], 5);
}
