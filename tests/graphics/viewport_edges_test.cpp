#include "graphics/viewport_edges.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;

namespace {

constexpr float W = 160;
constexpr float H = 120;

// Window pixels to normalized device coordinates, with clip w = 1 + z: a position at z = 1 is
// seen at half its distance from the viewport's centre.
mat4 viewport_projection() {
    mat4 m{};
    m[0] = 2 / W;
    m[5] = 2 / H;
    m[10] = 1;
    m[11] = 1;
    m[12] = -1;
    m[13] = -1;
    m[15] = 1;
    return m;
}

mat4 translation(float x, float y) {
    mat4 m = MAT4_IDENTITY;
    m[12] = x;
    m[13] = y;
    return m;
}

}  // namespace

TEST(ViewportEdges, APositionIsBeyondAnEdgeOnlyPastItsMargin) {
    // Beyond means past an edge by 1/128 of the viewport's extent (1.25 pixels across, 0.94
    // down), so a corner that snaps to the pixel grid near an edge is never taken as beyond it.
    ViewportEdges edges;
    edges.set_matrices(viewport_projection(), MAT4_IDENTITY);
    edges.classify({{-1000, -1000, 0, 1}, {1000, 1000, 1, 1}});
    struct Case {
        float x, y, z;
        uint8_t bits;
    };
    for (const Case c :
         {Case{80, 60, 0, 0}, Case{162, 60, 0, 1}, Case{161, 60, 0, 0}, Case{-2, 60, 0, 2}, Case{-1, 60, 0, 0},
          Case{80, 122, 0, 4}, Case{80, 120.8f, 0, 0}, Case{80, -2, 0, 8}, Case{-5, -5, 0, 10}, Case{170, 130, 0, 5},
          // At z = 1, w is 2: the right edge lies at 240, beyond it from 242.5.
          Case{200, 60, 1, 0}, Case{241, 60, 1, 0}, Case{244, 60, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        EXPECT_EQ(edges.edges(c.x, c.y, c.z, 1), c.bits);
    }
    // Behind the eye (w below 0) nothing is taken as beyond.
    EXPECT_EQ(edges.edges(1000, 60, -3, 1), 0);
}

TEST(ViewportEdges, ABoxLiesInsideBeyondOrAcrossTheEdges) {
    ViewportEdges edges;
    struct Case {
        const char* name;
        mat4 model;
        ViewportEdges::Box box;
        ViewportEdges::Reach reach;
        uint8_t beyond;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"inside", MAT4_IDENTITY, {{10, 10, 0, 1}, {150, 110, 0, 1}}, ViewportEdges::REACH_INSIDE, 0},
        {"beyond the right edge", MAT4_IDENTITY, {{170, -50, 0, 1}, {400, 300, 0, 1}}, ViewportEdges::REACH_BEYOND, 1},
        {"beyond the top", MAT4_IDENTITY, {{-50, -90, 0, 1}, {300, -3, 0, 1}}, ViewportEdges::REACH_BEYOND, 8},
        {"beyond a corner", MAT4_IDENTITY, {{-90, 130, 0, 1}, {-5, 300, 0, 1}}, ViewportEdges::REACH_BEYOND, 6},
        {"across the left edge", MAT4_IDENTITY, {{-20, 10, 0, 1}, {20, 20, 0, 1}}, ViewportEdges::REACH_STRADDLES, 0},
        {"moved beyond by the model",
         translation(500, 0),
         {{10, 10, 0, 1}, {150, 110, 0, 1}},
         ViewportEdges::REACH_BEYOND,
         1},
        {"moved in by the model",
         translation(-500, 0),
         {{510, 10, 0, 1}, {650, 110, 0, 1}},
         ViewportEdges::REACH_INSIDE,
         0},
        // Beyond by less than the rounding of terms a million times larger: kept.
        {"huge terms",
         translation(-1.0e6f, 0),
         {{1.0e6f + 162, 10, 0, 1}, {1.0e6f + 170, 20, 0, 1}},
         ViewportEdges::REACH_INSIDE,
         0},
        {"not a number", MAT4_IDENTITY, {{nan, 10, 0, 1}, {400, 20, 0, 1}}, ViewportEdges::REACH_INSIDE, 0},
        {"behind the eye", MAT4_IDENTITY, {{170, 10, -5, 1}, {400, 20, -3, 1}}, ViewportEdges::REACH_INSIDE, 0},
        {"empty", MAT4_IDENTITY, {}, ViewportEdges::REACH_INSIDE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edges.set_matrices(viewport_projection(), c.model);
        uint8_t beyond = 0;
        EXPECT_EQ(edges.classify(c.box, &beyond), c.reach);
        EXPECT_EQ(beyond, c.beyond);
    }
}

TEST(ViewportEdges, APartIsClassifiedWithTheMarginsOfTheWhole) {
    ViewportEdges edges;
    edges.set_matrices(viewport_projection(), MAT4_IDENTITY);
    ASSERT_EQ(edges.classify({{-100, -100, 0, 1}, {300, 300, 0, 1}}), ViewportEdges::REACH_STRADDLES);
    struct Case {
        ViewportEdges::Box part;
        ViewportEdges::Reach reach;
        uint8_t beyond;
    };
    for (const Case& c : {Case{{{10, 10, 0, 1}, {150, 110, 0, 1}}, ViewportEdges::REACH_INSIDE, 0},
                          Case{{{170, 10, 0, 1}, {300, 20, 0, 1}}, ViewportEdges::REACH_BEYOND, 1},
                          Case{{{-100, 130, 0, 1}, {-5, 300, 0, 1}}, ViewportEdges::REACH_BEYOND, 6},
                          Case{{{150, 10, 0, 1}, {170, 20, 0, 1}}, ViewportEdges::REACH_STRADDLES, 0},
                          Case{{{161, 10, 0, 1}, {161, 20, 0, 1}}, ViewportEdges::REACH_INSIDE, 0}}) {
        uint8_t beyond = 0;
        EXPECT_EQ(edges.classify_part(c.part, &beyond), c.reach);
        EXPECT_EQ(beyond, c.beyond);
    }
}
