/*
 * Checks the shared constants and that the shared tessellator exists and can split a simple shape
 * into triangles.
 */
#include "runtime/shared_globals.h"

#include <gtest/gtest.h>
#include <tesselator.h>

using namespace ostrel;

namespace {

TEST(SharedGlobals, Constants) {
    EXPECT_EQ(glsl_version_header.size(), 26u);
    EXPECT_EQ(glsl_version_header, "#version 330 core\n        ");
    EXPECT_EQ(peak_color, 0xFF3F3FFFu);
}

TEST(SharedGlobals, TheTessellatorTriangulatesASquareWithTheOddRule) {
    ASSERT_NE(shared_tessellator, nullptr);
    const float square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    TESStesselator* t = shared_tessellator.get();
    // Two floats per point, so the stride is two floats, and four points.
    tessAddContour(t, 2, square, sizeof(float) * 2, 4);
    ASSERT_EQ(tessTesselate(t, TESS_WINDING_ODD, TESS_POLYGONS, 3, 2, nullptr), 1);
    // A square splits into two triangles over its own four corners, with no vertex added.
    EXPECT_EQ(tessGetElementCount(t), 2);
    EXPECT_EQ(tessGetVertexCount(t), 4);
}

}  // namespace
