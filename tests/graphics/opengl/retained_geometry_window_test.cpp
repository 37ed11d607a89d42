// Geometry converted once and drawn moved, against the same shapes drawn where they are, through
// the real OpenGL 3.3 context under its perspective camera: the corners land where the outliner
// puts them there up to rounding, the pixels read back are those but for a rare pixel, and what
// cannot be moved this way is refused, for the caller to draw itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/RetainedGeometry.h"
#include "graphics/drawing.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "graphics/opengl/UShapeRendererOpenGL_3.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "tests/graphics/opengl/gl_fixture_support.h"

namespace ostrel {
namespace {

constexpr int W = 200;
constexpr int H = 150;

// Keeps what a context submits, in place of its renderer.
struct Submitted : UShapeRenderer {
    void flush(const mat4&, const mat4&) override {}
    void init(PGraphics*, const std::vector<PShader*>&) override {}
    void submit_shape(UShape&& shape) override { shapes.push_back(std::move(shape)); }
    void set_shader_program(PShader*, unsigned) override {}
    std::vector<UShape> shapes;
};

// A dashed ring as LINES: each dash spans the given angle from one of `dashes` points.
void dashed_ring(float x, float y, float radius, int dashes, float span) {
    beginShape(LINES);
    for (int k = 0; k < dashes; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(dashes);
        vertex(x + radius * std::cos(a), y + radius * std::sin(a));
        vertex(x + radius * std::cos(a + span), y + radius * std::sin(a + span));
    }
    endShape();
}

// The editor's rings: a radius ring, a translucent one, a dashed ring as LINES, a thick ring
// and a filled disc, around (x, y).
void rings(float x, float y) {
    noFill();
    strokeWeight(1);
    stroke(255.0f);
    circle(x, y, 61.0f);
    stroke(255.0f, 200.0f, 100.0f, 128.0f);
    circle(x, y, 40.0f);
    stroke(255.0f);
    dashed_ring(x, y, 25.0f, 30, 0.07f);
    strokeWeight(4);
    circle(x, y, 20.0f);
    noStroke();
    fill(100.0f, 200.0f, 255.0f);
    circle(x, y, 8.0f);
}

class RetainedGeometryTest : public GLContextTest {
  protected:
    void SetUp() override {
        GLContextTest::SetUp();
        use_as_main(make_sampled(W, H, 1));
        context->beginDraw();
        background(0.0f);
        strokeJoin(MITER_FAST);
        ellipseDetail(72);
    }
    void TearDown() override {
        if (context->shape_renderer == &submitted) context->shape_renderer = renderer;
        context->endDraw();
        GLContextTest::TearDown();
    }

    // What the renderer would draw of `draw`: submitted through the capture and converted.
    std::vector<UShape> converted(const std::function<void()>& draw) {
        renderer = context->shape_renderer;
        submitted.shapes.clear();
        context->shape_renderer = &submitted;
        draw();
        context->shape_renderer = renderer;
        std::vector<UShape> out;
        EXPECT_TRUE(context->convert_for_retaining(submitted.shapes, out));
        return out;
    }

    std::vector<uint32_t> pixels(const std::function<void()>& draw) {
        background(0.0f);
        draw();
        context->flush();
        std::vector<uint32_t> out(static_cast<size_t>(context->framebuffer.width) *
                                  static_cast<size_t>(context->framebuffer.height));
        context->download_colorbuffer(out.data(), true);
        return out;
    }

    UShapeRenderer* renderer = nullptr;
    Submitted submitted;
};

TEST_F(RetainedGeometryTest, MovedCornersLandWhereTheOutlinerPutsThem) {
    RetainedGeometry kept;
    kept.begin_recording(context.get());
    rings(W * 0.5f, H * 0.5f);
    ASSERT_TRUE(kept.end_recording(context.get(), W * 0.5f, H * 0.5f));
    EXPECT_TRUE(kept.fits(*context));
    // Under a scale and a move, as the editor's view, and at places of every fraction.
    translate(3.25f, -1.5f);
    scale(1.3f);
    for (const std::array<float, 2> at : {std::array<float, 2>{70.3f, 50.7f}, {105.123f, 60.99f}, {40.5f, 40.25f}}) {
        SCOPED_TRACE(testing::Message() << "at " << at[0] << ", " << at[1]);
        RetainedGeometry here;
        here.begin_recording(context.get());
        rings(W * 0.4f, H * 0.4f);
        ASSERT_TRUE(here.end_recording(context.get(), W * 0.4f, H * 0.4f));
        const std::vector<UShape> fresh = converted([&] { rings(at[0], at[1]); });
        renderer = context->shape_renderer;
        submitted.shapes.clear();
        context->shape_renderer = &submitted;
        here.draw(context.get(), at[0], at[1]);
        context->shape_renderer = renderer;
        const std::vector<UShape>& moved = submitted.shapes;
        ASSERT_EQ(moved.size(), fresh.size());
        float worst = 0.0f;
        for (size_t s = 0; s < fresh.size(); ++s) {
            ASSERT_EQ(moved[s].drawn_count(), fresh[s].vertices.size());
            EXPECT_EQ(moved[s].drawn_indices(), fresh[s].indices);
            EXPECT_EQ(moved[s].fan_indexed, fresh[s].fan_indexed);
            EXPECT_EQ(moved[s].transparent, fresh[s].transparent);
            for (size_t v = 0; v < fresh[s].vertices.size(); ++v) {
                const auto screen = [&](const UShape& shape) {
                    const Vertex drawn = shape.drawn_vertex(v);
                    const float* p = drawn.position;
                    const mat4& m = shape.model_matrix;
                    std::array<float, 4> world{};
                    for (int r = 0; r < 3; ++r) world[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
                    world[3] = 1.0f;
                    return context->world_to_screen(world);
                };
                const std::array<float, 2> a = screen(moved[s]);
                const std::array<float, 2> b = screen(fresh[s]);
                worst = std::max({worst, std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1])});
                const Vertex drawn = moved[s].drawn_vertex(v);
                EXPECT_EQ(std::vector<float>(drawn.color, drawn.color + 4),
                          std::vector<float>(fresh[s].vertices[v].color, fresh[s].vertices[v].color + 4));
            }
        }
        // Rounding: a few units in the last place of coordinates of some hundred pixels.
        EXPECT_LT(worst, 2.0e-3f);
    }
    // The first recording was made under another matrix.
    EXPECT_FALSE(kept.fits(*context));
}

TEST_F(RetainedGeometryTest, MovedRingsReadBackAsRingsDrawnThere) {
    RetainedGeometry kept;
    kept.begin_recording(context.get());
    rings(W * 0.5f, H * 0.5f);
    ASSERT_TRUE(kept.end_recording(context.get(), W * 0.5f, H * 0.5f));
    const auto places = [](const std::function<void(float, float)>& draw) {
        for (int i = 0; i < 24; ++i) draw(10.0f + 7.37f * static_cast<float>(i), 20.0f + 4.91f * static_cast<float>(i));
    };
    const std::vector<uint32_t> drawn = pixels([&] { places(rings); });
    const std::vector<uint32_t> moved =
        pixels([&] { places([&](float x, float y) { kept.draw(context.get(), x, y); }); });
    ASSERT_EQ(drawn.size(), moved.size());
    size_t lit = 0, differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        lit += (drawn[i] & 0xFFFFFFu) != 0 ? 1 : 0;
        differing += drawn[i] != moved[i] ? 1 : 0;
    }
    ASSERT_GT(lit, drawn.size() / 5) << "the rings are drawn";
    // An edge a rounding away from a pixel's centre can fall on its other side.
    EXPECT_LE(differing, lit / 500);
}

TEST_F(RetainedGeometryTest, WhatAMoveTakesWhollyBeyondTheCanvasIsLeftOut) {
    // A radius ring and a dashed ring.
    const auto large = [](float x, float y) {
        noFill();
        strokeWeight(1);
        stroke(255.0f);
        circle(x, y, 100.0f);
        dashed_ring(x, y, 40.0f, 100, 0.02f);
    };
    RetainedGeometry kept;
    kept.begin_recording(context.get());
    large(W * 0.5f, H * 0.5f);
    ASSERT_TRUE(kept.end_recording(context.get(), W * 0.5f, H * 0.5f));
    const auto submitted_vertices = [&](float x, float y) {
        renderer = context->shape_renderer;
        submitted.shapes.clear();
        context->shape_renderer = &submitted;
        kept.draw(context.get(), x, y);
        context->shape_renderer = renderer;
        size_t n = 0;
        for (const UShape& shape : submitted.shapes) n += shape.drawn_count();
        return n;
    };
    // How the submitted shapes lie to the viewport, as the renderer is told.
    const auto reaches = [&] {
        std::vector<ViewportEdges::Reach> out;
        for (const UShape& shape : submitted.shapes) {
            EXPECT_TRUE(shape.kept != nullptr);
            out.push_back(shape.kept_reach);
        }
        return out;
    };
    using Reaches = std::vector<ViewportEdges::Reach>;
    const size_t whole = submitted_vertices(W * 0.5f, H * 0.5f);
    EXPECT_EQ(submitted.shapes.size(), 2u) << "on the canvas each shape is drawn whole";
    EXPECT_EQ(reaches(), Reaches(2, ViewportEdges::REACH_INSIDE)) << "and needs no test of the renderer's";
    EXPECT_EQ(submitted.shapes.back().recorded_vertices, 272u) << "the last shape weighs what was recorded";
    EXPECT_EQ(submitted_vertices(-60.0f, H * 0.5f), 0u) << "wholly beyond the left edge";
    EXPECT_EQ(submitted_vertices(W * 0.5f, H + 60.0f), 0u) << "wholly below";
    EXPECT_EQ(submitted_vertices(W - 10.0f, 10.0f), whole) << "reaching into the canvas, all of it is drawn";
    EXPECT_EQ(reaches(), Reaches(2, ViewportEdges::REACH_STRADDLES)) << "for the renderer to test by its runs";
    EXPECT_EQ(submitted.shapes.back().recorded_vertices, 272u);
    // With a ring beyond the canvas and one reaching into it, the frame is the frame of the rings
    // drawn there.
    const auto places = [](const std::function<void(float, float)>& draw) {
        for (const std::array<float, 2> at : {std::array<float, 2>{W - 10.0f, 10.0f},
                                              {5.5f, 80.25f},
                                              {100.3f, H - 3.7f},
                                              {-45.0f, -30.0f},
                                              {-60.0f, 75.0f}}) {
            draw(at[0], at[1]);
        }
    };
    const std::vector<uint32_t> drawn = pixels([&] { places(large); });
    const std::vector<uint32_t> moved =
        pixels([&] { places([&](float x, float y) { kept.draw(context.get(), x, y); }); });
    size_t lit = 0, differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        lit += (drawn[i] & 0xFFFFFFu) != 0 ? 1 : 0;
        differing += drawn[i] != moved[i] ? 1 : 0;
    }
    ASSERT_GT(lit, 500u);
    EXPECT_LE(differing, lit / 500);
}

TEST_F(RetainedGeometryTest, KeptShapesDrawnFromTheRenderersCopiesReadBackAsWrittenMoved) {
    auto* drawer = dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer);
    ASSERT_NE(drawer, nullptr);
    ASSERT_TRUE(drawer->has_draw_commands) << "the context draws from copies";
    const uint64_t storages = drawer->kept_copies.storage_count();
    const auto keep = [&](RetainedGeometry& kept, size_t i, float size) {
        kept.begin_recording(context.get());
        noFill();
        strokeWeight(1.0f + static_cast<float>(i % 3));
        stroke(255.0f, 200.0f, 100.0f, i % 2 == 0 ? 255.0f : 128.0f);
        circle(W * 0.5f, H * 0.5f, size);
        noStroke();
        fill(100.0f, 200.0f, 255.0f, 160.0f);
        circle(W * 0.5f, H * 0.5f, 4.0f + static_cast<float>(i % 5));
        return kept.end_recording(context.get(), W * 0.5f, H * 0.5f);
    };
    // Rings drawn in every frame, and in each frame rings of new sizes, dropped after it: the
    // copies' room runs out over the frames and is renewed, and the copies drawn then are written
    // again, the lasting ones too. The rings lie inside the canvas, across its edges and beyond.
    std::vector<RetainedGeometry> lasting(10);
    for (size_t i = 0; i < lasting.size(); ++i) ASSERT_TRUE(keep(lasting[i], i, 61.0f - static_cast<float>(i)));
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        std::vector<RetainedGeometry> kept(40);
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_TRUE(keep(kept[i], i, 20.0f + static_cast<float>(frame * 40 + static_cast<int>(i)) * 0.25f));
        const auto draw = [&] {
            for (size_t i = 0; i < kept.size() + lasting.size(); ++i) {
                const float k = static_cast<float>(i);
                RetainedGeometry& ring = i < kept.size() ? kept[i] : lasting[i - kept.size()];
                ring.draw(context.get(), -20.0f + std::fmod(k * 37.3f + 5.1f * frame, W + 40.0f),
                          -20.0f + std::fmod(k * 23.7f + 3.3f * frame, H + 40.0f));
            }
        };
        drawer->draw_kept_from_copies = true;
        const std::vector<uint32_t> copied = pixels(draw);
        drawer->draw_kept_from_copies = false;
        const std::vector<uint32_t> written = pixels(draw);
        drawer->draw_kept_from_copies = true;
        ASSERT_EQ(copied.size(), written.size());
        size_t lit = 0, differing = 0;
        for (size_t i = 0; i < copied.size(); ++i) {
            lit += (written[i] & 0xFFFFFFu) != 0 ? 1 : 0;
            differing += copied[i] != written[i] ? 1 : 0;
        }
        ASSERT_GT(lit, 1000u);
        EXPECT_EQ(differing, 0u) << "the same bits";
    }
    EXPECT_GE(drawer->kept_copies.storage_count(), storages + 2);
}

TEST_F(RetainedGeometryTest, WhatCannotBeMovedIsRefused) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        float x, y;
    };
    const Case cases[] = {
        {"a ring reaching beside the canvas, whose strips there are left out", [] {}, 20.0f, 75.0f},
        {"sorted drawing, which converts at its flush", [] { set_shape_render_mode(SHAPE_RENDER_MODE_SORTED); }, 100.0f,
         75.0f},
        {"rings tilted towards the eye, whose corners no one move fits", [] { rotateX(0.4f); }, 100.0f, 75.0f},
        {"nothing drawn", [] {}, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pushMatrix();
        c.prepare();
        RetainedGeometry kept;
        kept.begin_recording(context.get());
        if (c.x >= 0.0f) rings(c.x, c.y);
        EXPECT_FALSE(kept.end_recording(context.get(), c.x, c.y));
        EXPECT_TRUE(kept.empty());
        EXPECT_NE(context->shape_renderer, nullptr);
        set_shape_render_mode(SHAPE_RENDER_MODE_SUBMISSION_ORDER);
        popMatrix();
    }
}

}  // namespace
}  // namespace ostrel
