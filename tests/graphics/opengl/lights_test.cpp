/*
 * Checks how lighting and material calls fill a context's LightState, with no window needed. Light
 * calls append to parallel arrays, at most eight entries, and each new light takes the colour
 * mode, view matrix, falloff and specular colour current at that moment. The tests issue calls and
 * then read the arrays by light index. The last test draws rectangles into a recording context to
 * show how shapes refer to shared snapshots of that state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/PGraphics.h"
#include "graphics/opengl/lights.h"
#include "tests/graphics/recording_renderer.h"

namespace ostrel {
namespace {

using namespace lighting;

class Lights : public testing::Test {
  protected:
    // With an identity view matrix, positions and directions in view space equal the arguments
    // passed in.
    void SetUp() override { g.view_matrix = MAT4_IDENTITY; }

    // Compares just the first three floats; where the fourth one matters, the tests check it
    // separately.
    static void expect3(const float* v, float a, float b, float c) {
        EXPECT_NEAR(v[0], a, 1e-6f);
        EXPECT_NEAR(v[1], b, 1e-6f);
        EXPECT_NEAR(v[2], c, 1e-6f);
    }

    PGraphics g{true};
    // Refers into g, so it shows later changes at once; it has to stay declared after g, because
    // members are initialised in declaration order.
    LightState& s = g.light_state;
};

TEST_F(Lights, DefaultLightsAreAnAmbientAndADirectionalGrey) {
    lights(g);
    EXPECT_TRUE(g.lights_enabled);
    ASSERT_EQ(s.light_count, 2);
    const float grey = 128.0f / 255.0f;
    expect3(s.light_ambient[0], grey, grey, grey);
    expect3(s.light_falloff[0], 1, 0, 0);
    // The fourth component tells the kinds apart: 1 here, and 0 for the directional light, which
    // has a direction but no place.
    EXPECT_FLOAT_EQ(s.light_position[0][3], 1);
    expect3(s.light_diffuse[1], grey, grey, grey);
    expect3(s.light_normal[1], 0, 0, -1);
    expect3(s.light_specular[1], 0, 0, 0);
    EXPECT_FLOAT_EQ(s.light_position[1][3], 0);
    // A light without a cone holds -1 as its cone cosine.
    EXPECT_FLOAT_EQ(s.light_spot[1][0], -1);
    // Four more calls would bring the count to 2 + 4 * 2 = 10, but it stops at 8.
    for (int i = 0; i < 4; ++i) lights(g);
    EXPECT_EQ(s.light_count, 8);
}

TEST_F(Lights, ANinthLightIsIgnoredButStillSwitchesLightingOn) {
    for (int i = 0; i < 8; ++i) point_light(g, 255, 0, 0, float(i), 0, 0);
    // Switched off by hand so that the effect of the rejected light on the flag can be seen.
    g.lights_enabled = false;
    point_light(g, 0, 255, 0, 100, 0, 0);
    EXPECT_EQ(s.light_count, 8);
    EXPECT_TRUE(g.lights_enabled);
    // The last slot is still red, so the green ninth light did not overwrite it.
    expect3(s.light_diffuse[7], 1, 0, 0);
}

TEST_F(Lights, FalloffAndSpecularReachOnlyLaterLights) {
    point_light(g, 255, 255, 255, 0, 0, 0);
    light_falloff(g, 1, 0.01f, 0);
    light_specular(g, 255, 0, 0);
    point_light(g, 255, 255, 255, 0, 0, 0);
    directional_light(g, 255, 255, 255, 0, 1, 0);
    expect3(s.light_falloff[0], 1, 0, 0);
    expect3(s.light_specular[0], 0, 0, 0);
    expect3(s.light_falloff[1], 1, 0.01f, 0);
    expect3(s.light_specular[1], 1, 0, 0);
    // A directional light never attenuates.
    expect3(s.light_falloff[2], 1, 0, 0);
    expect3(s.light_specular[2], 1, 0, 0);
}

// (0, 0, -5) is divided by its length 5. A zero vector has no length to divide by and is kept as
// zero, so no NaN gets into the state.
TEST_F(Lights, DirectionsAreNormalisedInViewSpaceAndZeroStaysZero) {
    directional_light(g, 255, 255, 255, 0, 0, -5);
    directional_light(g, 255, 255, 255, 0, 0, 0);
    expect3(s.light_normal[0], 0, 0, -1);
    expect3(s.light_normal[1], 0, 0, 0);
}

// cos(2.0) is about -0.42 and is stored as 0, which keeps a wide cone distinct from the -1 of a
// light without one; cos(pi / 3) gives 0.5.
TEST_F(Lights, SpotConeCosineIsNeverNegative) {
    spot_light(g, 255, 255, 255, 0, 0, 0, 0, 0, -1, 2.0f, 3);
    spot_light(g, 255, 255, 255, 0, 0, 0, 0, 0, -1, float(M_PI / 3), 0);
    EXPECT_FLOAT_EQ(s.light_spot[0][0], 0);
    EXPECT_FLOAT_EQ(s.light_spot[0][1], 3);
    EXPECT_NEAR(s.light_spot[1][0], 0.5f, 1e-6f);
}

// The same argument 1 means 1/255 in the default range and full intensity once the range is 1.
TEST_F(Lights, ColoursFollowTheColourMode) {
    ambient_light(g, 1, 1, 1, 0, 0, 0);
    expect3(s.light_ambient[0], 1 / 255.0f, 1 / 255.0f, 1 / 255.0f);
    g.colorMode(RGB, 1.0f);
    ambient_light(g, 1, 1, 1, 0, 0, 0);
    expect3(s.light_ambient[1], 1, 1, 1);
}

// Positions are converted to view space at the call. From a camera at z = 100 the origin lies at
// -100, and the later move to 300 affects just the third light.
TEST_F(Lights, PositionsUseTheCameraCurrentWhenDefined) {
    g.camera(0, 0, 100, 0, 0, 0, 0, 1, 0);
    point_light(g, 255, 255, 255, 0, 0, 0);
    g.translate(50, 0, 0);  // the model matrix does not move lights
    point_light(g, 255, 255, 255, 0, 0, 0);
    g.camera(0, 0, 300, 0, 0, 0, 0, 1, 0);
    point_light(g, 255, 255, 255, 0, 0, 0);
    EXPECT_NEAR(s.light_position[0][2], -100, 1e-4f);
    EXPECT_NEAR(s.light_position[1][0], 0, 1e-4f);
    EXPECT_NEAR(s.light_position[1][2], -100, 1e-4f);
    EXPECT_NEAR(s.light_position[2][2], -300, 1e-4f);
}

TEST_F(Lights, NoLightsResetsLightParametersButKeepsTheMaterial) {
    light_falloff(g, 2, 3, 4);
    light_specular(g, 255, 255, 255);
    shininess(g, 5);
    emissive(g, 255, 0, 0);
    lights(g);
    no_lights(g);
    EXPECT_FALSE(g.lights_enabled);
    EXPECT_EQ(s.light_count, 0);
    expect3(s.current_light_falloff, 1, 0, 0);
    expect3(s.current_light_specular, 0, 0, 0);
    EXPECT_FLOAT_EQ(s.material_shininess, 5);
    expect3(s.material_emissive, 1, 0, 0);
    EXPECT_FLOAT_EQ(s.material_emissive[3], 1);
}

TEST_F(Lights, MaterialDoesNotSwitchLightingOn) {
    ambient(g, 255, 0, 0);
    specular(g, 0, 255, 0);
    EXPECT_FALSE(g.lights_enabled);
    expect3(s.material_ambient, 1, 0, 0);
    expect3(s.material_specular, 0, 1, 0);
}

// Four rectangles need two snapshots: the first two share one, the changed shininess makes a
// second, and the unlit last one adds none.
TEST(LitShapes, EqualLightStatesShareOneSnapshot) {
    RecordingContext g;
    g.view_matrix = MAT4_IDENTITY;
    // Without a stroke each rectangle submits a single shape, which the count of four relies on.
    g.noStroke();
    lights(g);
    g.rect(0, 0, 10, 10);
    g.rect(20, 0, 10, 10);
    shininess(g, 5);
    g.rect(40, 0, 10, 10);
    no_lights(g);
    g.rect(60, 0, 10, 10);
    ASSERT_EQ(g.renderer.shapes.size(), 4u);
    const auto& shapes = g.renderer.shapes;
    EXPECT_TRUE(shapes[0].lighting && shapes[1].lighting && shapes[2].lighting);
    EXPECT_EQ(shapes[0].light_state_index, shapes[1].light_state_index);
    EXPECT_NE(shapes[2].light_state_index, shapes[0].light_state_index);
    EXPECT_FALSE(shapes[3].lighting);
    ASSERT_EQ(g.light_states.size(), 2u);
    EXPECT_FLOAT_EQ(g.light_states[shapes[2].light_state_index].material_shininess, 5);
}

}  // namespace
}  // namespace ostrel
