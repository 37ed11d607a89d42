/*
 * Checks the matrix side of a drawing context: how projection, view and model matrices are built,
 * how calls combine on the model matrix, and when a view change flushes the renderer. Tests of
 * plain matrix arithmetic use a bare PGraphics and call resetMatrix first, while those that depend
 * on a surface size or count flushes use a 200 by 100 RecordingContext. Matrices are indexed as
 * flat column-major arrays, so elements 12 to 14 hold the translation and 0, 5 and 10 the diagonal
 * scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

#include "graphics/PGraphics.h"
#include "graphics/recording_renderer.h"

using namespace ostrel;

namespace {

void expect_matrix(const mat4& got, const mat4& want) {
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "element " << i;
}

}  // namespace

TEST(Transforms, DefaultViewMapsLogicalPixelsOneToOne) {
    RecordingContext c(200, 100);
    c.beginDraw();
    const float points[][2] = {{0, 0}, {200, 100}, {50, 25}};
    for (const auto& p : points) {
        EXPECT_NEAR(c.screenX(p[0], p[1], 0), p[0], 1e-3) << p[0];
        EXPECT_NEAR(c.screenY(p[0], p[1], 0), p[1], 1e-3) << p[1];
    }
    EXPECT_NEAR(c.projection_matrix[14], -(2 * 10000 * 0.1f) / (10000 - 0.1f), 1e-6);
    const auto s = c.world_to_screen({100, 50, 0, 1});
    EXPECT_NEAR(s[0], 100, 1e-3);
    EXPECT_NEAR(s[1], 50, 1e-3);
}

TEST(Transforms, ModelMatrixOperations) {
    PGraphics c;
    c.resetMatrix();
    c.translate(10, 0, 0);
    c.scale(2);
    // The scale applies to the point first: x = 1 becomes 2, then moves to 12. The opposite order
    // would give (1 + 10) * 2 = 22.
    EXPECT_FLOAT_EQ(c.modelX(1, 0, 0), 12);

    c.resetMatrix();
    c.rotate(0.7f);
    const mat4 by_rotate = c.model_matrix;
    c.resetMatrix();
    c.rotateZ(0.7f);
    expect_matrix(c.model_matrix, by_rotate);
    c.resetMatrix();
    // The axis has length 5, so a match with rotateZ shows that it is normalised before use.
    c.rotate(0.7f, 0, 0, 5);
    expect_matrix(c.model_matrix, by_rotate);

    c.resetMatrix();
    c.rotateX(1.5707964f);
    EXPECT_NEAR(c.modelZ(0, 1, 0), 1, 1e-6);  // right-handed: y turns into z
    c.resetMatrix();
    c.rotateY(1.5707964f);
    EXPECT_NEAR(c.modelX(0, 0, 1), 1, 1e-6);

    c.resetMatrix();
    c.scale(2, 3);
    EXPECT_EQ(c.model_matrix[10], 1);
    EXPECT_EQ(c.model_matrix[5], 3);
}

TEST(Transforms, MatrixStackRestoresExactly) {
    PGraphics c;
    c.resetMatrix();
    c.rotate(0.3f);
    const mat4 before = c.model_matrix;
    c.pushMatrix();
    c.translate(5, 6, 7);
    c.popMatrix();
    EXPECT_EQ(c.model_matrix, before);
    c.popMatrix();  // empty stack
    EXPECT_EQ(c.model_matrix, before);
}

TEST(Transforms, ProjectionsHaveTheirMatrices) {
    RecordingContext c(200, 100);
    c.ortho();
    // 2 / 200 across and -2 / 100 down; the minus sign makes y grow downwards. The zero
    // translation below means the volume is centred on the origin.
    EXPECT_FLOAT_EQ(c.projection_matrix[0], 0.01f);
    EXPECT_FLOAT_EQ(c.projection_matrix[5], -0.02f);
    EXPECT_FLOAT_EQ(c.projection_matrix[10], -0.01f);
    EXPECT_EQ(c.projection_matrix[12], 0);
    EXPECT_EQ(c.projection_matrix[13], 0);
    EXPECT_EQ(c.projection_matrix[14], 0);

    c.perspective();
    // Half the height over tan(30 degrees) puts the eye about 86.6 away, so near is about 8.66 and
    // far about 866.
    const float cz = 50 / 0.57735026f;
    const float near = cz / 10, far = cz * 10;
    EXPECT_NEAR(c.projection_matrix[10], -(far + near) / (far - near), 1e-6);
    EXPECT_NEAR(c.projection_matrix[14], -(2 * far * near) / (far - near), 1e-3);
    EXPECT_EQ(c.projection_matrix[11], -1);
    EXPECT_EQ(c.projection_matrix[15], 0);

    // An off-centre volume: element 8 is (3 + -1) / (3 - -1) = 0.5, element 9 is 0 because top and
    // bottom are symmetric, and element 14 is -2 * 5 * 1 / (5 - 1) = -2.5.
    c.frustum(-1, 3, -2, 2, 1, 5);
    EXPECT_FLOAT_EQ(c.projection_matrix[0], 0.5f);
    EXPECT_FLOAT_EQ(c.projection_matrix[5], -0.5f);
    EXPECT_FLOAT_EQ(c.projection_matrix[8], 0.5f);
    EXPECT_FLOAT_EQ(c.projection_matrix[9], 0);
    EXPECT_FLOAT_EQ(c.projection_matrix[14], -2.5f);
}

TEST(Transforms, ViewChangesFlushAndResetTheModelMatrix) {
    RecordingContext c(200, 100);
    c.beginDraw();
    c.translate(4, 4);
    // A baseline taken after beginDraw, so that only flushes caused by the view calls are counted.
    const size_t flushes = c.renderer.flushes.size();
    c.ortho();
    EXPECT_EQ(c.renderer.flushes.size(), flushes + 1);
    EXPECT_EQ(c.model_matrix, MAT4_IDENTITY);

    // With the switch off, camera still replaces the view matrix but neither flushes nor discards
    // the translation made just before it.
    c.flush_on_view_change = false;
    c.translate(4, 4);
    c.camera(0, 0, 10, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(c.renderer.flushes.size(), flushes + 1);
    EXPECT_NE(c.model_matrix, MAT4_IDENTITY);
    EXPECT_FLOAT_EQ(c.view_matrix[14], -10);
}

TEST(Transforms, CameraEditingWaitsForEndCamera) {
    RecordingContext c(200, 100);
    c.beginDraw();
    const mat4 projection = c.projection_matrix;
    const mat4 view = c.view_matrix;
    const size_t flushes = c.renderer.flushes.size();
    c.beginCamera();
    c.perspective(1.0f, 2.0f, 1.0f, 100.0f);
    c.camera(0, 0, 10, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(c.projection_matrix, projection);
    EXPECT_EQ(c.view_matrix, view);
    EXPECT_EQ(c.renderer.flushes.size(), flushes);
    c.endCamera();
    EXPECT_NE(c.projection_matrix, projection);
    EXPECT_FLOAT_EQ(c.view_matrix[14], -10);
    EXPECT_FALSE(c.in_camera);
    // Two view calls were held back, and endCamera adds two flushes.
    EXPECT_EQ(c.renderer.flushes.size(), flushes + 2);
    c.endCamera();  // without beginCamera: nothing
    EXPECT_EQ(c.renderer.flushes.size(), flushes + 2);
}

TEST(Transforms, PrintMatrixWritesRowsWithTabs) {
    PGraphics c;
    c.resetMatrix();
    c.translate(3, 0, 0);
    std::ostringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    c.printMatrix();
    // The old buffer has to go back before out is destroyed, or std::cout would keep writing into
    // a dead buffer.
    std::cout.rdbuf(old);
    EXPECT_EQ(out.str(), "1\t0\t0\t3\t\n0\t1\t0\t0\t\n0\t0\t1\t0\t\n0\t0\t0\t1\t\n\n");
}
