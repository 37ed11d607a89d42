/*
 * Draws a white sphere into a 64 x 64 off-screen context and compares its brightness at the centre
 * and near the rim, with and without lights. The unlit sphere is the reference, being fully white
 * at both places.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "runtime/OstrelSettings.h"
#include "tests/graphics/opengl/gl_fixture_support.h"

namespace ostrel {
namespace {

class LitDrawing : public GLContextTest {
  protected:
    void SetUp() override {
        GLContextTest::SetUp();
        context = make(64, 64);
    }

    // Red channel of a sphere drawn in the middle, at its centre and near its rim (rows bottom-up).
    std::pair<int, int> draw_sphere(bool lit) {
        PGraphicsOpenGL_3& c = *context;
        c.beginDraw();
        c.background(0.0f);
        if (lit) c.lights();
        c.noStroke();
        c.fill(255.0f);
        c.translate(32, 32, 0);
        c.sphere(24);
        c.endDraw();
        std::vector<uint32_t> pixels;
        c.read_framebuffer(pixels);
        // Pixels are stored row by row, so the index is y * 64 + x. Column 53 lies 21 pixels from
        // the centre, just inside the radius of 24.
        return {static_cast<int>(pixels[32 * 64 + 32] & 0xff), static_cast<int>(pixels[32 * 64 + 53] & 0xff)};
    }
};

TEST_F(LitDrawing, LightsShadeASphereTowardsItsRim) {
    const auto [flat_centre, flat_rim] = draw_sphere(false);
    EXPECT_EQ(flat_centre, 255);
    EXPECT_EQ(flat_rim, 255);
    const auto [lit_centre, lit_rim] = draw_sphere(true);
    EXPECT_GT(lit_centre, lit_rim + 20) << "the light along -z meets the rim at a grazing angle";
    EXPECT_GT(lit_rim, 0) << "the ambient light still reaches the rim";
    EXPECT_LT(lit_centre, 255);
}

TEST_F(LitDrawing, EmissiveMaterialBrightensEveryLitPixel) {
    const auto [centre, rim] = draw_sphere(true);
    // Set between two frames, so the material also has to survive the beginDraw of the next one.
    context->emissive(255, 255, 255);
    const auto [emissive_centre, emissive_rim] = draw_sphere(true);
    EXPECT_GT(emissive_rim, rim);
    EXPECT_GE(emissive_centre, centre);
}

}  // namespace
}  // namespace ostrel
