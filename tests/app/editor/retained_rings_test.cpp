#include "app/editor/retained_rings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/editor/PGraphicsCanvas.h"
#include "app/editor/passing_context.h"
#include "graphics/PGraphics.h"

namespace {

struct RetainedRingsTest : ::testing::Test {
    void SetUp() override {
        g.noFill();
        g.stroke(255.0f);
    }
    // The submitted shapes' first points, in the canvas.
    std::vector<std::string> drawn() {
        std::vector<std::string> out;
        for (const ostrel::UShape& s : g.renderer.shapes) {
            const ostrel::Vertex first = s.drawn_vertex(0);
            const float* p = first.position;
            const ostrel::mat4& m = s.model_matrix;
            out.push_back(std::to_string(s.drawn_count()) + " at " +
                          std::to_string(static_cast<int>(m[0] * p[0] + m[4] * p[1] + m[12])) + "," +
                          std::to_string(static_cast<int>(m[1] * p[0] + m[5] * p[1] + m[13])));
        }
        g.renderer.shapes.clear();
        return out;
    }

    PassingContext g{400, 300};
    RetainedRings rings;
};

TEST_F(RetainedRingsTest, ARingMetTwiceIsKeptAndDrawnMovedWhileItIsDrawn) {
    rings.begin_frame();
    rings.circle(&g, 10, 20, 50);
    EXPECT_EQ(rings.vertex_count(), 0u) << "a ring met once is drawn as it comes";
    rings.circle(&g, 100, 120, 50);
    const size_t kept = rings.vertex_count();
    EXPECT_GT(kept, 0u);
    rings.circle(&g, 300, 50, 50);
    // Each drawn where it was asked: the first point of a circle lies at its right.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"36 at 35,20", "36 at 125,120", "36 at 325,50"}));

    rings.begin_frame();
    rings.circle(&g, 60, 60, 50);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"36 at 85,60"}));
    EXPECT_EQ(rings.vertex_count(), kept);
    // A frame that does not draw it forgets it.
    rings.begin_frame();
    rings.begin_frame();
    EXPECT_EQ(rings.vertex_count(), 0u);

    // Met once in a frame, it is kept when met again in the next; met once two frames before,
    // it is met as for the first time.
    rings.circle(&g, 10, 20, 40);
    rings.begin_frame();
    EXPECT_EQ(rings.vertex_count(), 0u);
    rings.circle(&g, 10, 20, 40);
    EXPECT_GT(rings.vertex_count(), 0u);
    rings.begin_frame();
    rings.begin_frame();
    rings.circle(&g, 10, 20, 30);
    rings.begin_frame();
    rings.begin_frame();
    rings.circle(&g, 10, 20, 30);
    EXPECT_EQ(rings.vertex_count(), 0u);
    drawn();
}

TEST_F(RetainedRingsTest, WhatIsNotKept) {
    struct Case {
        const char* what;
        void (*prepare)(ostrel::PGraphics& g);
        size_t shapes;  // submitted for three circles
    };
    const Case cases[] = {
        {"a filled circle (a fill and its outline)", [](ostrel::PGraphics& g) { g.fill(255.0f); }, 6},
        {"a ring wider than the canvas", [](ostrel::PGraphics& g) { g.scale(10.0f); }, 3},
        {"a ring without a stroke", [](ostrel::PGraphics& g) { g.noStroke(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassingContext context{400, 300};
        context.noFill();
        context.stroke(255.0f);
        c.prepare(context);
        RetainedRings kept;
        kept.begin_frame();
        for (int i = 0; i < 3; ++i) kept.circle(&context, 10.0f * static_cast<float>(i), 20, 50);
        EXPECT_EQ(kept.vertex_count(), 0u);
        EXPECT_EQ(context.renderer.shapes.size(), c.shapes);
    }
}

TEST_F(RetainedRingsTest, AnotherStyleSizeOrViewIsAnotherShape) {
    rings.begin_frame();
    for (int i = 0; i < 2; ++i) rings.circle(&g, 10, 20, 50);
    const size_t one = rings.vertex_count();
    g.stroke(255.0f, 0.0f, 0.0f);
    for (int i = 0; i < 2; ++i) rings.circle(&g, 10, 20, 50);
    g.strokeWeight(4.0f);
    for (int i = 0; i < 2; ++i) rings.circle(&g, 10, 20, 50);
    for (int i = 0; i < 2; ++i) rings.circle(&g, 10, 20, 52);
    EXPECT_EQ(rings.vertex_count(), 4 * one);
    drawn();
    // Zoomed, the kept ring is made again under the new view, and drawn there.
    g.scale(2.0f);
    rings.circle(&g, 10, 20, 52);
    EXPECT_EQ(rings.vertex_count(), 4 * one);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"36 at 72,40"}));
}

TEST_F(RetainedRingsTest, RingsOfMoreSizesThanAreRememberedInTurnAreEachKeptOnTheirSecondMeeting) {
    // Seven sizes drawn in turn, more than the look-up remembers of a kind: each is drawn as it
    // comes when first met, kept when met again in the frame, and drawn kept in the next.
    const float sizes[] = {20, 30, 40, 50, 60, 70, 80};
    rings.begin_frame();
    for (const float d : sizes) rings.circle(&g, 10, 20, d);
    EXPECT_EQ(rings.vertex_count(), 0u);
    size_t kept = 0;
    for (const float d : sizes) {
        rings.circle(&g, 10, 20, d);
        EXPECT_GT(rings.vertex_count(), kept) << d;
        kept = rings.vertex_count();
    }
    drawn();
    for (int frame = 0; frame < 2; ++frame) {
        rings.begin_frame();
        for (const float d : sizes) rings.circle(&g, 100, 120, d);
        EXPECT_EQ(rings.vertex_count(), kept) << frame;
        const std::vector<std::string> shapes = drawn();
        ASSERT_EQ(shapes.size(), 7u);
        EXPECT_EQ(shapes[6], "36 at 140,120");
    }
}

TEST_F(RetainedRingsTest, AKeptDiscHasTheVerticesOfOneDrawnWhereItIsMoved) {
    g.noStroke();
    g.fill(200.0f, 100.0f, 50.0f);
    g.ellipseDetail(72);
    rings.begin_frame();
    // Centres on the canvas of every kind of fraction, of both signs.
    const float centres[][2] = {{0.1f, 0.7f},    {123.456f, 77.77f}, {-0.001f, 1.0e-7f},       {399.3f, 31.25f},
                                {1.05f, 299.9f}, {0.0f, -0.0f},      {3.3333333f, 2.0f / 3.0f}};
    for (const auto& c : centres) {
        SCOPED_TRACE(std::to_string(c[0]) + ", " + std::to_string(c[1]));
        g.circle(c[0], c[1], 47.3f);
        rings.circle(&g, c[0], c[1], 47.3f);
        ASSERT_EQ(g.renderer.shapes.size(), 2u);
        const ostrel::UShape& plain = g.renderer.shapes[0];
        const ostrel::UShape& kept = g.renderer.shapes[1];
        ASSERT_EQ(kept.drawn_count(), plain.vertices.size());
        for (size_t i = 0; i < plain.vertices.size(); ++i) {
            const ostrel::Vertex v = kept.drawn_vertex(i);
            for (int k = 0; k < 3; ++k) {
                // Equal values; of a zero the sign alone may differ, which moves no pixel.
                EXPECT_EQ(v.position[k], plain.vertices[i].position[k]) << "vertex " << i;
            }
        }
        g.renderer.shapes.clear();
    }
    EXPECT_GT(rings.vertex_count(), 0u);
}

TEST_F(RetainedRingsTest, DashedRingsAreKeptThroughTheCanvas) {
    PGraphicsCanvas canvas(&g, &rings);
    PGraphicsCanvas plain(&g);
    rings.begin_frame();
    for (int i = 0; i < 3; ++i) canvas.dashed_ring(50.0f + 40.0f * static_cast<float>(i), 100, 30);
    EXPECT_GT(rings.vertex_count(), 0u);
    const std::vector<std::string> kept = drawn();
    for (int i = 0; i < 3; ++i) plain.dashed_ring(50.0f + 40.0f * static_cast<float>(i), 100, 30);
    EXPECT_EQ(kept, drawn());
    EXPECT_EQ(kept.front(), "62 at 80,100");
}

}  // namespace
