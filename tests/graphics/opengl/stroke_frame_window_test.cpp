// A frame of many thin strokes, as the instrument's editor draws it (72-segment rings, dashed
// rings as LINES, translucent strokes, textured icons between them), through the real OpenGL
// 3.3 context and read back. Drawing it in parts must leave every pixel as one flush leaves it,
// and must keep the renderer's vertex stream to the size of a part.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/PImage.h"
#include "graphics/RetainedGeometry.h"
#include "graphics/drawing.h"
#include "graphics/opengl/PGraphicsOpenGL_3.h"
#include "graphics/opengl/PShader.h"
#include "graphics/opengl/UShapeRendererOpenGL_3.h"
#include "graphics/opengl/builtin_shaders.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "tests/graphics/opengl/gl_fixture_support.h"

namespace ostrel {
namespace {

constexpr int W = 160;
constexpr int H = 120;

class StrokeFrame : public GLContextTest {
  protected:
    void SetUp() override {
        GLContextTest::SetUp();
        config.antialiasing(1);
        icon = std::make_unique<PImage>(8, 8);
        icon->loadPixels();
        for (int i = 0; i < 64; ++i) icon->pixels[static_cast<size_t>(i)] = (i % 3 == 0) ? 0x80FF8040u : 0xFF20C0FFu;
        icon->updatePixels();
    }
    void TearDown() override {
        GLContextTest::TearDown();
        // Not before g is put back: the image hands its texture to g, which named the context.
        icon.reset();
    }

    // A fresh main context whose renderer flushes early once it holds part_vertices.
    UShapeRendererOpenGL_3* start(uint64_t part_vertices) {
        use_as_main(make(W, H));
        auto* renderer = dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer);
        if (renderer != nullptr) {
            renderer->flush_part_vertices = part_vertices;
            renderer->shape_processor.index_shared_corners = index_shared_corners;
            renderer->cull_beyond_viewport = cull_beyond_viewport;
            renderer->join_opaque_colour = join_opaque_colour;
            renderer->join_fills_into_texture = join_fills_into_texture;
            if (!two_matrix_programs) renderer->set_two_matrix_programs(nullptr, nullptr);
        }
        return renderer;
    }

    std::vector<uint32_t> draw(int mode, uint64_t part_vertices, const std::function<void()>& scene) {
        start(part_vertices);
        context->beginDraw();
        set_shape_render_mode(mode);
        background(0.0f);
        scene();
        context->endDraw();
        std::vector<uint32_t> pixels(static_cast<size_t>(context->framebuffer.width) *
                                     static_cast<size_t>(context->framebuffer.height));
        context->download_colorbuffer(pixels.data(), true);
        return pixels;
    }

    void editor_scene() {
        strokeJoin(MITER_FAST);
        ellipseDetail(72);
        noFill();
        for (int i = 0; i < 12; ++i) {
            const float x = 20.0f + 24.0f * static_cast<float>(i % 6);
            const float y = 30.0f + 50.0f * static_cast<float>(i / 6);
            strokeWeight(1);
            stroke(255.0f, 255.0f, 255.0f);
            circle(x, y, 50.0f + static_cast<float>(i));
            stroke(255.0f, 255.0f, 255.0f, 128.0f);
            circle(x, y, 62.0f);
            beginShape(LINES);
            const int dashes = 40;
            for (int k = 0; k < dashes; ++k) {
                const float a = 6.2831853f * static_cast<float>(k) / dashes;
                vertex(x + 18.0f * std::cos(a), y + 18.0f * std::sin(a));
                vertex(x + 18.0f * std::cos(a + 0.05f), y + 18.0f * std::sin(a + 0.05f));
            }
            endShape();
            strokeWeight(4);
            line(x, y - 12.0f, x + 3.0f, y - 20.0f);
            noStroke();
            image(icon.get(), x - 4.0f, y - 4.0f, 8.0f, 8.0f);
            noFill();
        }
    }

    // Whether the contexts made next outline their strokes indexed, and leave out the
    // triangles beyond the viewport.
    bool index_shared_corners = true;
    bool cull_beyond_viewport = true;
    bool join_opaque_colour = true;
    bool join_fills_into_texture = true;
    bool two_matrix_programs = true;
    std::unique_ptr<PImage> icon;
};

TEST_F(StrokeFrame, DrawingInPartsLeavesThePixelsOfOneFlush) {
    const std::vector<uint32_t> whole = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, [&] { editor_scene(); });
    size_t lit = 0;
    for (uint32_t p : whole) lit += (p & 0xFFFFFFu) != 0 ? 1 : 0;
    ASSERT_GT(lit, whole.size() / 10) << "the scene is drawn";
    struct Case {
        int mode;
        uint64_t part_vertices;
    };
    for (const Case c :
         {Case{SHAPE_RENDER_MODE_SUBMISSION_ORDER, 1}, Case{SHAPE_RENDER_MODE_SUBMISSION_ORDER, 100},
          Case{SHAPE_RENDER_MODE_SUBMISSION_ORDER, 1000}, Case{SHAPE_RENDER_MODE_IMMEDIATE, UINT64_MAX}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", parts of " << c.part_vertices);
        const std::vector<uint32_t> parted = draw(c.mode, c.part_vertices, [&] { editor_scene(); });
        ASSERT_EQ(parted.size(), whole.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) differing += parted[i] != whole[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(StrokeFrame, AFrameInPartsKeepsTheVertexStreamToOnePart) {
    // 400 rings of 72 segments are some 170 000 outline vertices.
    const auto rings = [] {
        strokeJoin(MITER_FAST);
        ellipseDetail(72);
        noFill();
        stroke(255.0f);
        for (int i = 0; i < 400; ++i) circle(static_cast<float>(i % 160), 60.0f, 40.0f);
    };
    // Outlined indexed, the 170 000 vertices are some 58 000 corners and 170 000 indices.
    draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, rings);
    auto* whole = dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer);
    ASSERT_NE(whole, nullptr);
    const uint64_t whole_bytes = whole->flat_stream.allocated_bytes;
    const uint64_t whole_index_bytes = whole->index_stream.allocated_bytes;
    const std::vector<uint32_t> whole_pixels = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, rings);
    const std::vector<uint32_t> parted_pixels = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, 8192, rings);
    auto* parted = dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer);
    EXPECT_GT(whole_bytes, uint64_t{57000} * 40);
    EXPECT_GT(whole_index_bytes, uint64_t{170000} * 4);
    // A part is 8192 recorded vertices, at most two corners and six indices each (and two
    // corners more for a closed ring), and the ring holds four parts.
    EXPECT_LE(parted->flat_stream.allocated_bytes, uint64_t{4} * (8192 + 72) * (2 * 40 + 1));
    EXPECT_LE(parted->index_stream.allocated_bytes, uint64_t{4} * (8192 + 72) * 6 * 4);
    EXPECT_LT(parted->flat_stream.allocated_bytes, whole_bytes / 2);
    EXPECT_LT(parted->index_stream.allocated_bytes, whole_index_bytes / 2);
    EXPECT_EQ(parted_pixels, whole_pixels);
}

TEST_F(StrokeFrame, KeptRingsCountTowardsAPartAsTheRingsTheyWereRecordedFrom) {
    // The same 400 rings drawn as they come and kept (recorded once, drawn moved): a kept ring's
    // 146 corners weigh what its 73 recorded points do, so the frame is cut into as many parts,
    // with the vertex stream kept to one part and the pixels of one flush.
    const auto ring_at = [](int i) { return static_cast<float>(i % 80) + 40.0f; };
    const auto as_they_come = [&] {
        noFill();
        stroke(255.0f);
        ellipseDetail(72);
        for (int i = 0; i < 400; ++i) circle(ring_at(i), 60.0f, 40.0f);
    };
    RetainedGeometry kept;
    const auto kept_rings = [&] {
        noFill();
        stroke(255.0f);
        ellipseDetail(72);
        kept.begin_recording(g);
        circle(80.0f, 60.0f, 40.0f);
        ASSERT_TRUE(kept.end_recording(g, 80.0f, 60.0f));
        for (int i = 0; i < 400; ++i) kept.draw(g, ring_at(i), 60.0f);
    };
    // The frame's draw calls (its last part flushed) and the vertex stream's size.
    const auto parts_and_stream = [&] {
        context->flush();
        auto* r = dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer);
        return std::array<uint64_t, 2>{r->counters.draw_calls, r->flat_stream.allocated_bytes};
    };
    std::array<uint64_t, 2> counted{};
    const auto counting = [&](const std::function<void()>& scene) {
        return [&, scene] {
            scene();
            counted = parts_and_stream();
        };
    };
    draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, 8192, counting(as_they_come));
    const std::array<uint64_t, 2> came = counted;
    const std::vector<uint32_t> whole = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, counting(kept_rings));
    EXPECT_EQ(counted[0], 1u) << "one style, one batch a part";
    const std::vector<uint32_t> parted = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, 8192, counting(kept_rings));
    const std::array<uint64_t, 2> kept_parts = counted;
    EXPECT_GT(came[0], 2u);
    EXPECT_EQ(kept_parts[0], came[0]);
    EXPECT_LE(kept_parts[1], came[1]);
    EXPECT_EQ(parted, whole);
}

TEST_F(StrokeFrame, IndexedCornersDrawThePixelsOfWholeTriangles) {
    // Every join and cap, open and closed strips, LINES, thick and translucent strokes, and
    // filled discs (fans) opaque and translucent between them.
    const auto scene = [this] {
        editor_scene();
        noStroke();
        for (int i = 0; i < 10; ++i) {
            fill(255.0f, 160.0f, 40.0f, i % 2 == 0 ? 255.0f : 120.0f);
            circle(10.0f + 15.0f * static_cast<float>(i), 100.0f, 12.0f + static_cast<float>(i));
        }
        noFill();
        strokeWeight(5);
        stroke(200.0f, 100.0f, 255.0f, 160.0f);
        int i = 0;
        for (int join : {MITER_FAST, BEVEL_FAST, MITER, BEVEL, ROUND, JOIN_NONE}) {
            for (int cap : {FLAT, ROUND, SQUARE}) {
                strokeJoin(join);
                strokeCap(cap);
                const float x = 8.0f + 8.5f * static_cast<float>(i++), y = 20.0f;
                beginShape();
                vertex(x, y);
                vertex(x + 6.0f, y + 30.0f);
                vertex(x - 2.0f, y + 60.0f);
                vertex(x + 4.0f, y + 90.0f);
                endShape(i % 2 == 0);
            }
        }
    };
    for (uint64_t part : {uint64_t{100}, UINT64_MAX}) {
        SCOPED_TRACE(testing::Message() << "parts of " << part);
        index_shared_corners = false;
        const std::vector<uint32_t> plain = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, part, scene);
        const uint64_t plain_bytes =
            dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer)->counters.uploaded_bytes;
        index_shared_corners = true;
        const std::vector<uint32_t> indexed = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, part, scene);
        const uint64_t indexed_bytes =
            dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer)->counters.uploaded_bytes;
        EXPECT_EQ(indexed, plain);
        EXPECT_LT(indexed_bytes, plain_bytes / 2);
    }
}

TEST_F(StrokeFrame, PrimitiveStrokesAreOutlinedAsTheirOwnShapes) {
    // LINES, TRIANGLES and QUADS strokes outline each primitive on its own: a line open, a
    // triangle or quad closed, as if each were drawn as a shape of its own.
    struct Case {
        int kind;
        int group;
        bool closed;
    };
    std::vector<std::array<float, 2>> points;
    for (int i = 0; i < 25; ++i) {
        const float a = 0.7f * static_cast<float>(i);
        points.push_back({80.0f + (20.0f + 2.0f * static_cast<float>(i)) * std::cos(a),
                          60.0f + (15.0f + 1.5f * static_cast<float>(i)) * std::sin(a)});
    }
    for (const Case c : {Case{LINES, 2, false}, Case{TRIANGLES, 3, true}, Case{QUADS, 4, true}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        const auto style = [] {
            noFill();
            strokeJoin(MITER_FAST);
            strokeWeight(1.5f);
            stroke(255.0f, 200.0f, 100.0f, 200.0f);
        };
        const std::vector<uint32_t> together = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, [&] {
            style();
            beginShape(c.kind);
            for (const auto& p : points) vertex(p[0], p[1]);
            endShape();
        });
        const std::vector<uint32_t> apart = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, [&] {
            style();
            // The points past the last whole primitive are left out.
            for (size_t i = 0; i + static_cast<size_t>(c.group) <= points.size(); i += static_cast<size_t>(c.group)) {
                beginShape();
                for (size_t k = i; k < i + static_cast<size_t>(c.group); ++k) vertex(points[k][0], points[k][1]);
                endShape(c.closed);
            }
        });
        EXPECT_EQ(together, apart);
    }
}

TEST_F(StrokeFrame, StrokesBesideTheCanvasAreSkippedAndThoseReachingIntoItKept) {
    const auto visible = [this] { editor_scene(); };
    const auto with_rings_beside = [this] {
        editor_scene();
        noFill();
        stroke(255.0f);
        strokeWeight(1);
        for (const auto& p : {std::array<float, 2>{-300, 60}, {500, 60}, {80, -300}, {80, 400}}) {
            for (int i = 0; i < 20; ++i) circle(p[0], p[1], 100.0f + static_cast<float>(i));
        }
    };
    const std::vector<uint32_t> alone = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, visible);
    const uint64_t alone_bytes =
        dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer)->counters.uploaded_bytes;
    const std::vector<uint32_t> beside = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, with_rings_beside);
    EXPECT_EQ(dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer)->counters.uploaded_bytes, alone_bytes);
    EXPECT_EQ(beside, alone);

    // Every point of these strokes lies left of the canvas, but their outline reaches into it:
    // a thick line by its half weight, a sharp turn by its miter (some 23 pixels past the apex).
    struct Case {
        const char* name;
        std::vector<std::array<float, 2>> points;
        float weight;
        int x;
    };
    for (const Case& c : {Case{"thick line", {{-2, 20}, {-2, 100}}, 6, 0},
                          Case{"miter", {{-68, 48.5f}, {-16, 60}, {-68, 71.5f}}, 10, 0}}) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> pixels = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, [&] {
            noFill();
            stroke(255.0f);
            strokeJoin(MITER_FAST);
            strokeWeight(c.weight);
            beginShape();
            for (const auto& p : c.points) vertex(p[0], p[1]);
            endShape();
        });
        EXPECT_EQ(pixels[static_cast<size_t>(60 * W + c.x)] & 0xFFFFFFu, 0xFFFFFFu);
    }
}

TEST_F(StrokeFrame, TrianglesBeyondTheViewportAreLeftOutAndTheRestDrawn) {
    // Kept rings, rings drawn as they come, discs, thick strokes and images around every edge:
    // wholly beyond it, straddling it, and just inside and just outside of it by less than a
    // pixel; translucent and opaque, moved and turned by the matrix.
    RetainedGeometry kept;
    size_t ring_vertices = 0;
    const auto scene = [&] {
        editor_scene();
        noFill();
        stroke(255.0f);
        strokeWeight(1);
        ellipseDetail(72);
        kept.begin_recording(g);
        circle(80.0f, 60.0f, 40.0f);
        ASSERT_TRUE(kept.end_recording(g, 80.0f, 60.0f));
        ring_vertices = kept.vertex_count();
        // How far each ring's centre lies beyond an edge; its outline reaches 20.5 from it.
        const float reach = 20.5f;
        for (float d : {60.0f, reach + 0.3f, reach - 0.3f, 0.0f, -reach}) {
            kept.draw(g, -d, 60.0f);
            kept.draw(g, W + d, 60.0f);
            kept.draw(g, 80.0f, -d);
            kept.draw(g, 80.0f, H + d);
        }
        for (int i = 0; i < 8; ++i) {
            const float x = -30.0f + 31.0f * static_cast<float>(i);
            stroke(255.0f, 200.0f, 80.0f, i % 2 == 0 ? 255.0f : 120.0f);
            circle(x, -10.0f + 2.0f * static_cast<float>(i), 30.0f);
            noStroke();
            fill(80.0f, 160.0f, 255.0f, i % 3 == 0 ? 255.0f : 150.0f);
            circle(x, H + 8.0f - 3.0f * static_cast<float>(i), 24.0f);
            image(icon.get(), W - 4.0f + static_cast<float>(i), -4.0f + 17.0f * static_cast<float>(i), 8.0f, 8.0f);
            noFill();
        }
        pushMatrix();
        translate(W, H * 0.5f);
        rotate(0.4f);
        strokeWeight(6);
        stroke(120.0f, 255.0f, 120.0f, 200.0f);
        for (int i = 0; i < 6; ++i)
            line(-30.0f, -40.0f + 15.0f * static_cast<float>(i), 30.0f, -35.0f + 15.0f * static_cast<float>(i));
        popMatrix();
    };
    for (int samples : {1, 4}) {
        SCOPED_TRACE(testing::Message() << samples << " samples a pixel");
        config.antialiasing(samples);
        cull_beyond_viewport = false;
        const std::vector<uint32_t> all = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, scene);
        const uint64_t all_triangles =
            dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer)->counters.fill_triangles;
        kept.clear();
        cull_beyond_viewport = true;
        for (uint64_t part : {uint64_t{300}, UINT64_MAX}) {
            SCOPED_TRACE(testing::Message() << "parts of " << part);
            const std::vector<uint32_t> culled = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, part, scene);
            kept.clear();
            EXPECT_EQ(culled, all);
            if (part == UINT64_MAX) {
                // At least the four rings wholly beyond an edge (a triangle for each of their
                // corners) are left out.
                EXPECT_LE(dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer)->counters.fill_triangles,
                          all_triangles - 4 * ring_vertices);
            }
        }
    }
}

TEST_F(StrokeFrame, OpaqueColourBetweenTranslucentColourSharesItsDrawCalls) {
    // Opaque and translucent discs and strokes in turn, overlapping, over a background that is
    // itself translucent: drawn in the translucent state, the opaque ones give the same pixels.
    const auto scene = [] {
        background(40.0f, 80.0f, 120.0f, 100.0f);
        strokeWeight(3);
        for (int i = 0; i < 12; ++i) {
            const float alpha = i % 2 == 0 ? 255.0f : 90.0f + 10.0f * static_cast<float>(i);
            fill(255.0f - 20.0f * static_cast<float>(i), 60.0f + 15.0f * static_cast<float>(i), 200.0f, alpha);
            stroke(20.0f * static_cast<float>(i), 255.0f, 100.0f, i % 3 == 0 ? 255.0f : alpha);
            circle(20.0f + 11.0f * static_cast<float>(i), 40.0f + 4.0f * static_cast<float>(i % 5), 30.0f);
        }
    };
    const auto frame = [&](bool join) {
        join_opaque_colour = join;
        const std::vector<uint32_t> pixels = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, [&] {
            scene();
            context->flush();
        });
        return std::make_pair(pixels,
                              dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer)->counters.draw_calls);
    };
    for (int samples : {1, 4}) {
        SCOPED_TRACE(testing::Message() << samples << " samples a pixel");
        config.antialiasing(samples);
        const auto [apart, apart_calls] = frame(false);
        const auto [joined, joined_calls] = frame(true);
        EXPECT_EQ(joined, apart);
        EXPECT_EQ(joined_calls, 1u);
        EXPECT_GT(apart_calls, 10u);
    }
}

TEST_F(StrokeFrame, FillsBetweenIconsDrawThroughTheAtlasWhiteSquareWithTheSamePixels) {
    // An atlas of 2 x 2 cells of 32 pixels with mipmaps: blots of varying alpha in three cells,
    // the fourth holding the white square, with a margin, that the atlas declares.
    const auto make_atlas = [](uint32_t square_pixel) {
        auto atlas = std::make_unique<PImage>(64, 64);
        atlas->loadPixels();
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const float dx = static_cast<float>(x % 32) - 15.5f, dy = static_cast<float>(y % 32) - 15.5f;
                const bool inside = dx * dx + dy * dy < 100.0f;
                const uint32_t alpha = inside ? static_cast<uint32_t>(90 + (x * 7 + y * 3) % 160) : 0u;
                atlas->pixels[static_cast<size_t>(y * 64 + x)] = alpha << 24 | 0xFFFFFFu;
            }
        }
        for (int y = 40; y < 56; ++y) {
            for (int x = 40; x < 56; ++x) atlas->pixels[static_cast<size_t>(y * 64 + x)] = square_pixel;
        }
        atlas->white_square[0] = 40;
        atlas->white_square[1] = 40;
        atlas->white_square[2] = 16;
        atlas->generate_mipmaps = true;
        atlas->updatePixels();
        return atlas;
    };
    // The editor's order: for each entity its rings (opaque and translucent, dashed), a disc
    // and an icon from the atlas, tinted; in a second row turned and scaled.
    const auto scene = [](PImage* atlas, bool written_over) {
        strokeJoin(MITER_FAST);
        ellipseDetail(72);
        for (int i = 0; i < 16; ++i) {
            if (written_over && i == 8) {
                // Part of the square is written over after its upload: the fills after it are
                // not drawn through it.
                const std::vector<uint32_t> grey(16, 0xFF808080u);
                g->flush();
                atlas->update(g, grey.data(), 4, 4, 46, 46);
            }
            const float x = 12.0f + 19.0f * static_cast<float>(i % 8) + 0.37f * static_cast<float>(i);
            const float y = 30.0f + 56.0f * static_cast<float>(i / 8);
            pushMatrix();
            if (i >= 8) {
                translate(x, y);
                rotate(0.3f * static_cast<float>(i));
                scale(1.3f);
                translate(-x, -y);
            }
            noFill();
            strokeWeight(1);
            stroke(255.0f, 200.0f, 40.0f * static_cast<float>(i % 4), i % 2 == 0 ? 255.0f : 140.0f);
            circle(x, y, 40.0f + 2.0f * static_cast<float>(i));
            strokeWeight(0.5f);
            beginShape(LINES);
            for (int k = 0; k < 30; ++k) {
                const float a = 6.2831853f * static_cast<float>(k) / 30.0f;
                vertex(x + 14.0f * std::cos(a), y + 14.0f * std::sin(a));
                vertex(x + 14.0f * std::cos(a + 0.1f), y + 14.0f * std::sin(a + 0.1f));
            }
            endShape();
            noStroke();
            fill(40.0f + 10.0f * static_cast<float>(i), 80.0f, 160.0f, i % 3 == 0 ? 255.0f : 200.0f);
            const float size = 9.0f + 0.8f * static_cast<float>(i);
            circle(x, y, size);
            tint(255.0f, 230.0f, 200.0f, 235.0f);
            const float u = 0.5f * static_cast<float>(i % 3 % 2), v = 0.5f * static_cast<float>(i % 3 / 2);
            g->image_part(atlas, x - size / 2, y - size / 2, size, size, u, v, u + 0.5f, v + 0.5f);
            noTint();
            popMatrix();
        }
    };
    struct Case {
        const char* atlas;
        uint32_t square_pixel;
        bool written_over;
        uint32_t most_joined_calls;
        // The texture role drawn by another program (one that draws fills otherwise).
        bool own_texture_program = false;
    };
    for (const Case c :
         {Case{"a white square", 0xFFFFFFFFu, false, 1}, Case{"a square not quite opaque", 0xFEFFFFFFu, false, 0},
          Case{"a square not quite white", 0xFFFFFEFFu, false, 0},
          Case{"a white square written over in part", 0xFFFFFFFFu, true, 0},
          Case{"a white square, textures by another program", 0xFFFFFFFFu, false, 0, true}}) {
        for (int samples : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.atlas << ", " << samples << " samples a pixel");
            config.antialiasing(samples);
            const auto frame = [&](bool join) {
                join_fills_into_texture = join;
                // Its texture belongs to the context, which each frame makes anew.
                const std::unique_ptr<PImage> atlas = make_atlas(c.square_pixel);
                const std::vector<uint32_t> pixels = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, [&] {
                    if (c.own_texture_program) {
                        auto* renderer = dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer);
                        const ShaderSource& lit = builtin_shader_sources[SHADER_ROLE_TEXTURE_LIGHTS];
                        PShader* replaced = renderer->shader_programs[SHADER_ROLE_TEXTURE];
                        renderer->set_shader_program(
                            context->loadShader(lit.get_vertex_source().c_str(), lit.get_fragment_source().c_str(), ""),
                            SHADER_ROLE_TEXTURE);
                        delete replaced;  // the caller's
                    }
                    scene(atlas.get(), c.written_over);
                    context->flush();
                });
                return std::make_pair(
                    pixels, dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer)->counters.draw_calls);
            };
            const auto [apart, apart_calls] = frame(false);
            const auto [joined, joined_calls] = frame(true);

            EXPECT_EQ(joined, apart);
            EXPECT_GT(apart_calls, 30u);
            if (c.most_joined_calls != 0) {
                EXPECT_LE(joined_calls, c.most_joined_calls);
            } else if (c.written_over) {
                EXPECT_LT(joined_calls, apart_calls) << "the first half is joined";
                EXPECT_GT(joined_calls, apart_calls / 3) << "the second half is not";
            } else {
                EXPECT_EQ(joined_calls, apart_calls);
            }
        }
    }
}

TEST_F(StrokeFrame, PartsOfOneImageDrawLikeTheImagesCutFromIt) {
    // An atlas of 2 x 2 cells of 32 pixels, each a different blot clear of the cell's edges,
    // drawn with mipmaps at icon sizes; the cut cells are the way icons were drawn before.
    PImage atlas(64, 64);
    atlas.loadPixels();
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int cell = (y / 32) * 2 + x / 32;
            const float dx = static_cast<float>(x % 32) - 15.5f, dy = static_cast<float>(y % 32) - 15.5f;
            const bool inside = dx * dx + dy * dy < static_cast<float>((8 + 2 * cell) * (8 + 2 * cell));
            const uint32_t alpha = inside ? static_cast<uint32_t>(90 + 50 * cell + (x * 7 + y * 3) % 40) : 0u;
            atlas.pixels[static_cast<size_t>(y * 64 + x)] = alpha << 24 | 0xFFFFFFu;
        }
    }
    atlas.updatePixels();
    atlas.generate_mipmaps = true;
    std::vector<std::unique_ptr<PImage>> cells;
    for (int i = 0; i < 4; ++i) {
        cells.emplace_back(atlas.get(32 * (i % 2), 32 * (i / 2), 32, 32));
        cells.back()->generate_mipmaps = true;
    }
    enum Glyphs { NONE, CUT, PARTS };
    const auto icons = [&](Glyphs glyphs) {
        noStroke();
        for (int i = 0; i < 24; ++i) {
            const int cell = i % 4;
            const float size = 8.0f + 1.7f * static_cast<float>(i);
            const float x = 4.0f + 13.0f * static_cast<float>(i % 12) + 0.3f * static_cast<float>(i);
            const float y = 10.0f + 50.0f * static_cast<float>(i / 12);
            fill(40.0f, 80.0f, 160.0f);
            circle(x, y, size);
            tint(255.0f, 220.0f, 180.0f, 230.0f);
            if (glyphs == PARTS) {
                const float u = 0.5f * static_cast<float>(cell % 2), v = 0.5f * static_cast<float>(cell / 2);
                g->image_part(&atlas, x - size / 2, y - size / 2, size, size, u, v, u + 0.5f, v + 0.5f);
            } else if (glyphs == CUT) {
                image(cells[static_cast<size_t>(cell)].get(), x - size / 2, y - size / 2, size, size);
            }
            noTint();
        }
    };
    for (int samples : {1, 4}) {
        SCOPED_TRACE(testing::Message() << samples << " samples");
        config.antialiasing(samples);
        const std::vector<uint32_t> discs = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, [&] { icons(NONE); });
        const std::vector<uint32_t> cut = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, [&] { icons(CUT); });
        const std::vector<uint32_t> parts = draw(SHAPE_RENDER_MODE_SUBMISSION_ORDER, UINT64_MAX, [&] { icons(PARTS); });
        size_t glyph_pixels = 0;
        for (size_t i = 0; i < cut.size(); ++i) glyph_pixels += cut[i] != discs[i] ? 1 : 0;
        EXPECT_GT(glyph_pixels, 500u) << "the glyphs are drawn";
        // The texture coordinates of a part are other numbers than those of a cut cell, so a
        // sample may round to the next level of a channel, and that only.
        size_t rounded = 0;
        int largest = 0;
        for (size_t i = 0; i < cut.size(); ++i) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = static_cast<int>((cut[i] >> shift) & 0xFFu);
                const int b = static_cast<int>((parts[i] >> shift) & 0xFFu);
                largest = std::max(largest, std::abs(a - b));
            }
            rounded += cut[i] != parts[i] ? 1 : 0;
        }
        EXPECT_LE(largest, 1);
        EXPECT_LE(rounded, glyph_pixels / 100);
    }
}

}  // namespace
TEST_F(StrokeFrame, DrawsOfAtMostTwoModelMatricesTakeThemAsUniformsWithTheSamePixels) {
    // The editor's frame under a moved and scaled view, beside icons and discs each under a
    // matrix of its own: the first draws take two matrices (the strokes' and the view's), the
    // last many, which only the block holds.
    const auto scene = [&] {
        pushMatrix();
        translate(3.5f, 2.25f);
        scale(0.75f);
        editor_scene();
        popMatrix();
        for (int i = 0; i < 6; ++i) {
            pushMatrix();
            translate(12.0f + 26.0f * static_cast<float>(i), 100.0f);
            rotate(0.3f * static_cast<float>(i));
            stroke(255.0f, 200.0f, 0.0f);
            strokeWeight(1);
            fill(40.0f, 90.0f, 255.0f, 160.0f);
            circle(0, 0, 14.0f);
            noStroke();
            image(icon.get(), -4.0f, -4.0f, 8.0f, 8.0f);
            popMatrix();
        }
    };
    for (int mode : {SHAPE_RENDER_MODE_SUBMISSION_ORDER, SHAPE_RENDER_MODE_SORTED}) {
        SCOPED_TRACE(mode);
        two_matrix_programs = false;
        const std::vector<uint32_t> block = draw(mode, UINT64_MAX, scene);
        const auto* renderer = dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->two_matrix_draws, 0u);
        two_matrix_programs = true;
        const std::vector<uint32_t> uniforms = draw(mode, UINT64_MAX, scene);
        renderer = dynamic_cast<UShapeRendererOpenGL_3*>(context->shape_renderer);
        EXPECT_GT(renderer->two_matrix_draws, 0u) << "the two-matrix programs draw";
        size_t lit = 0;
        for (uint32_t p : block) lit += (p & 0xFFFFFFu) != 0 ? 1 : 0;
        ASSERT_GT(lit, block.size() / 10) << "the scene is drawn";
        size_t differing = 0;
        for (size_t i = 0; i < block.size(); ++i) differing += block[i] != uniforms[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

}  // namespace ostrel
