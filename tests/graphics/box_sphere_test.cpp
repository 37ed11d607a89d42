/*
 * Checks what a box or sphere hands to the renderer, using contexts that keep the submitted shapes
 * for inspection. A primitive becomes one closed triangle mesh, followed by an outline shape while
 * strokes are on. Afterwards the context must have its matrix back, so drawing leaves no trace on
 * later calls.
 */
#include <gtest/gtest.h>

#include "graphics/PGraphics.h"
#include "graphics/recording_renderer.h"

using namespace ostrel;

TEST(BoxAndSphere, BoxSubmitsAClosedFillAndItsSixFaceOutlines) {
    RecordingContext c;
    c.resetMatrix();
    c.fill_f(0.5f, 0.25f, 1, 1);
    c.box(10);
    ASSERT_EQ(c.renderer.shapes.size(), 2u);
    const UShape& fill = c.renderer.shapes[0];
    const UShape& outline = c.renderer.shapes[1];
    EXPECT_EQ(fill.mode, TRIANGLES);
    EXPECT_EQ(fill.vertices.size(), 36u);
    EXPECT_TRUE(fill.closed_mesh);
    EXPECT_TRUE(fill.closed);
    EXPECT_FLOAT_EQ(fill.vertices[0].color[1], 0.25f);
    EXPECT_FLOAT_EQ(fill.model_matrix[0], 10);
    EXPECT_EQ(outline.mode, QUADS);
    EXPECT_EQ(outline.vertices.size(), 24u);
    EXPECT_FALSE(outline.closed_mesh);
    EXPECT_EQ(c.model_matrix, MAT4_IDENTITY);
    EXPECT_EQ(c.shape_kind, POLYGON);
    EXPECT_FALSE(c.closed_mesh);
}

TEST(BoxAndSphere, SphereFollowsItsDetail) {
    RecordingContext c;
    c.resetMatrix();
    c.noStroke();
    c.sphere(2);
    ASSERT_EQ(c.renderer.shapes.size(), 1u);
    // A grid cell takes two triangles, or six vertices: 15 * 15 * 6 = 1350 at the initial detail,
    // and 24 * 12 * 6 = 1728 further down.
    EXPECT_EQ(c.renderer.shapes[0].vertices.size(), 1350u);
    EXPECT_TRUE(c.renderer.shapes[0].closed_mesh);
    c.sphereDetail(24, 12);
    c.sphere(2);
    EXPECT_EQ(c.renderer.shapes[1].vertices.size(), 1728u);
    // A single argument sets both directions, but u is raised to at least 3 while v may stay at 2.
    c.sphereDetail(2);
    EXPECT_EQ(c.sphere_detail_u, 3);
    EXPECT_EQ(c.sphere_detail_v, 2);
    EXPECT_EQ(c.model_matrix, MAT4_IDENTITY);
}

TEST(BoxAndSphere, AContextWithoutExtrasHasNoMeshesUntilSphereDetail) {
    struct Bare : PGraphics {
        Bare() : PGraphics(true) { shape_renderer = &renderer; }
        // The renderer member is destroyed before the PGraphics base, so the pointer is cleared
        // while it is still valid.
        ~Bare() override { shape_renderer = nullptr; }
        RecordingRenderer renderer;
    } c;
    c.resetMatrix();
    c.box(5);
    c.sphere(5);
    EXPECT_TRUE(c.renderer.shapes.empty());
    c.sphereDetail(15);
    c.sphere(5);
    ASSERT_EQ(c.renderer.shapes.size(), 2u);  // fill and triangle outlines
    EXPECT_EQ(c.renderer.shapes[0].vertices.size(), 1350u);
}
