/*
 * Draws through the SDL 2D context onto a small surface in memory and checks the resulting pixels,
 * the queued shapes and the warnings. Each test gets a fresh surface with a software renderer, and
 * all contexts in a test share that renderer. Shapes wait in a context's shape renderer until
 * endDraw or flush hands them to SDL, while a background clears at once. Some tests go through the
 * drawing calls of the context; others submit shapes straight to the shape renderer, with a
 * projection that lets vertices be given in pixels.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/drawing_constants.h"
#include "graphics/sdl2d/PGraphicsSDL2D.h"
#include "graphics/sdl2d/UShapeRendererSDL2D.h"
#include "support/log_capture.h"
#include "support/test_shapes.h"

using namespace ostrel;

namespace {

struct Canvas : ::testing::Test {
    // The surface is declared before the renderer because members are initialised in this order
    // and the renderer draws into it. TearDown releases them the other way round, after the
    // contexts local to the test are gone.
    SDL_Surface* surface = SDL_CreateSurface(64, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    void TearDown() override {
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    // SDL batches its draw commands, so they are flushed before the surface is read. The result
    // has red in the low byte: opaque blue reads as 0xffff0000.
    uint32_t pixel_of(SDL_Surface* s, int x, int y) {
        SDL_FlushRenderer(renderer);
        uint8_t r, g, b, a;
        SDL_ReadSurfacePixel(s, x, y, &r, &g, &b, &a);
        return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
               static_cast<uint32_t>(a) << 24;
    }
    // The renderer of a context, for shapes given to it directly, over a target cleared to black.
    UShapeRendererSDL2D* shapes_on_black(PGraphicsSDL2D& graphics) {
        // No beginDraw or background runs for shapes submitted directly, so the black ground is
        // made through SDL itself.
        SDL_SetRenderDrawColorFloat(renderer, 0, 0, 0, 1);
        SDL_RenderClear(renderer);
        return static_cast<UShapeRendererSDL2D*>(graphics.shape_renderer);
    }
    LogCapture log;
};

// The target's pixels to clip space, rows from the top.
const mat4 PIXELS_TO_CLIP{2.0f / 64, 0, 0, 0, 0, -2.0f / 32, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};

// An opaque white vertex at z = 0. The w of 1 is needed for the translations in the matrices to
// take effect.
Vertex at(float x, float y) {
    Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[3] = 1;
    v.color[0] = v.color[1] = v.color[2] = v.color[3] = 1;
    return v;
}

TEST_F(Canvas, ShapesReachTheTargetInSubmissionOrderAfterTheClear) {
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    PGraphicsSDL2D graphics(renderer, false);
    graphics.init(nullptr, 64, 32, false);
    EXPECT_EQ(graphics.name(), "PGraphicsSDL2D");
    EXPECT_EQ(log.console(), (std::vector<std::string>{"PGraphicsSDL2D initialized with size: 64x32"}));
    graphics.beginDraw();
    graphics.noStroke();
    graphics.fill(0xff0000ffu);
    graphics.rect(0, 0, 32, 32);
    // The clear happens at once; the rectangle recorded before it is drawn at the flush.
    graphics.background_f(0, 0, 1, 1);
    graphics.fill(0xff00ff00u);
    graphics.rect(16, 0, 32, 32);
    graphics.endDraw();
    // x = 4 lies only in the first rectangle and 40 only in the second, which spans 16 to 48. 60
    // lies in neither and shows the clear.
    EXPECT_EQ(pixel_of(surface, 4, 16), 0xff0000ffu);
    EXPECT_EQ(pixel_of(surface, 40, 16), 0xff00ff00u);
    EXPECT_EQ(pixel_of(surface, 60, 16), 0xffff0000u);
}

TEST_F(Canvas, OffscreenContextsDrawIntoTheirTargetAndShowAsImages) {
    PGraphicsSDL2D main(renderer, false);
    main.init(nullptr, 64, 32, false);
    PGraphicsSDL2D offscreen(renderer, true);
    offscreen.init(nullptr, 30, 20, false);
    EXPECT_EQ(offscreen.name(), "PGraphicsSDL2D (offscreen)");
    ASSERT_NE(offscreen.render_target, nullptr);
    EXPECT_EQ(log.console().back(), "PGraphicsSDL2D: render target texture created (30x20)");

    // The offscreen drawing is complete before the main context begins, as both direct the same
    // renderer.
    offscreen.beginDraw();
    offscreen.background_f(1, 0, 0, 1);
    offscreen.endDraw();

    main.beginDraw();
    main.background_f(0, 0, 0, 1);
    // The 30x20 canvas is stretched to 32x32, so x = 10 is inside it and x = 50 still shows the
    // main background.
    main.image(&offscreen, 0, 0, 32, 32);
    main.endDraw();
    EXPECT_EQ(pixel_of(surface, 10, 10), 0xff0000ffu);
    EXPECT_EQ(pixel_of(surface, 50, 10), 0xff000000u);

    // Drawn again: the same id, nothing new registered.
    const int32_t id = offscreen.texture_id;
    const size_t entries = main.texture_cache->size();
    EXPECT_EQ(main.texture_update_and_bind(&offscreen), id);
    EXPECT_EQ(main.texture_cache->size(), entries);
    // Deleting the id removes the entry from the cache. The next bind registers the same canvas
    // again, under a new id.
    main.delete_texture(id);
    EXPECT_NE(main.texture_update_and_bind(&offscreen), id);
}

TEST_F(Canvas, StrokesBecomeSegmentsByKind) {
    PGraphicsSDL2D graphics(renderer, false);
    graphics.init(nullptr, 64, 32, false);
    auto* shapes = static_cast<UShapeRendererSDL2D*>(graphics.shape_renderer);
    // Five fan vertices make the triangles 0-1-2, 0-2-3 and 0-3-4. Each outline has three segments
    // of two vertices, 18 in all.
    shapes->submit_shape(shape_of(TRIANGLE_FAN, {at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(-1, 0)}));
    shapes->submit_shape(shape_of(TRIANGLES, {at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(2, 2), at(3, 3), at(4, 4)}));
    // The two polygons differ only in the closed flag, which decides between a loop and an open
    // strip.
    shapes->submit_shape(shape_of(POLYGON, {at(0, 0), at(1, 0), at(1, 1), at(0, 1)}, true));
    shapes->submit_shape(shape_of(POLYGON, {at(0, 0), at(1, 0), at(1, 1), at(0, 1)}, false));
    std::vector<UShape> out;
    // Called directly instead of through flush, so the converted strokes can be inspected in the
    // order they were submitted.
    shapes->process_shapes_submission_order(out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].mode, LINES);
    EXPECT_EQ(out[0].vertices.size(), 18u);  // 3 fan triangles, 3 segments each
    EXPECT_EQ(out[1].vertices.size(), 12u);  // the seventh vertex makes no triangle
    EXPECT_EQ(out[2].mode, LINE_LOOP);
    EXPECT_EQ(out[3].mode, LINE_STRIP);
}

TEST_F(Canvas, LimitsDropOrCutShapesAndWarnOnce) {
    PGraphicsSDL2D graphics(renderer, false);
    graphics.init(nullptr, 64, 32, false);
    auto* shapes = static_cast<UShapeRendererSDL2D*>(graphics.shape_renderer);
    // A shape without vertices is ignored and takes no place in the frame's count.
    shapes->submit_shape(UShape{});
    EXPECT_EQ(shapes->shape_count, 0u);
    std::vector<Vertex> many(5000, at(0, 0));
    shapes->submit_shape(shape_of(LINE_STRIP, many));
    EXPECT_EQ(shapes->shapes.back().vertices.size(), 4096u);
    // The cut strip is already queued, so 1030 points make 1031 shapes. 1024 are kept and 7 are
    // dropped.
    for (int i = 0; i < 1030; ++i) shapes->submit_shape(shape_of(POINTS, {at(0, 0)}));
    EXPECT_EQ(shapes->shape_count, 1024u);
    // The frame's drop is told at its flush, with the number of shapes it lost.
    EXPECT_EQ(log.warnings().size(), 1u);
    shapes->flush(MAT4_IDENTITY, MAT4_IDENTITY);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"'submit_shape' :: shape vertex count (5000) exceeds limit (4096), truncating",
                                        "'submit_shape' :: max shapes per frame exceeded (1024), dropped 7 shapes in "
                                        "this frame"}));
    EXPECT_EQ(shapes->shape_count, 0u);
    EXPECT_TRUE(shapes->shapes.empty());
    // A flush empties the queue, so this is a new frame. It overflows again, by 76 shapes, but the
    // warning is not repeated.
    for (int i = 0; i < 1100; ++i) shapes->submit_shape(shape_of(POINTS, {at(0, 0)}));
    shapes->flush(MAT4_IDENTITY, MAT4_IDENTITY);
    EXPECT_EQ(log.warnings().size(), 2u);
}

TEST_F(Canvas, VerticesMapThroughProjectionViewAndModel) {
    PGraphicsSDL2D graphics(renderer, false);
    graphics.init(nullptr, 64, 32, false);
    auto* shapes = shapes_on_black(graphics);
    // A view that moves by (5, 0) and a model that scales by 2.
    const mat4 view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    // The model applies first: (10, 7.2) scales to (20, 14.4), and the view moves it to (25,
    // 14.4), which lights pixel (25, 14). The other order would give x = 30.
    UShape point = shape_of(POINTS, {at(10, 7.2f)});
    point.model_matrix = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    shapes->submit_shape(std::move(point));
    shapes->flush(view, PIXELS_TO_CLIP);
    EXPECT_EQ(pixel_of(surface, 25, 14), 0xffffffffu);
    EXPECT_EQ(pixel_of(surface, 24, 14), 0xff000000u);
}

TEST_F(Canvas, PointsLightThePixelTheyName) {
    PGraphicsSDL2D graphics(renderer, false);
    graphics.init(nullptr, 64, 32, false);
    auto* shapes = shapes_on_black(graphics);
    // Coordinates go to the nearest pixel: (10.4, 20.6) lights (10, 21), where cutting off the
    // fraction would light row 20.
    shapes->submit_shape(shape_of(POINTS, {at(10.4f, 20.6f), at(36, 15)}));
    shapes->flush(MAT4_IDENTITY, PIXELS_TO_CLIP);
    EXPECT_EQ(pixel_of(surface, 10, 21), 0xffffffffu);
    EXPECT_EQ(pixel_of(surface, 36, 15), 0xffffffffu);
    EXPECT_EQ(pixel_of(surface, 37, 15), 0xff000000u);
}

// A context draws the way OpenGL blends: translucent fills over what is there, ADD adds, and each
// mode the renderer cannot do is told once (however often it is met) and drawn with alpha
// blending; the image-blending modes draw without blending, as on OpenGL.
TEST_F(Canvas, FillsBlendByTheContextsBlendMode) {
    PGraphicsSDL2D graphics(renderer, false);
    graphics.init(nullptr, 64, 32, false);
    graphics.beginDraw();
    graphics.background_f(0, 0, 0, 1);
    graphics.noStroke();
    graphics.fill(255.0f, 128.0f);
    graphics.rect(0, 0, 16, 32);
    graphics.fill(0.0f, 0.0f, 255.0f);
    graphics.rect(16, 0, 16, 32);
    // Red added to the opaque blue gives magenta at x = 20; alpha blending would leave plain red
    // there.
    graphics.blendMode(ADDITIVE);
    graphics.fill(255.0f, 0.0f, 0.0f);
    graphics.rect(16, 0, 16, 32);
    graphics.blendMode(LIGHTEN);  // no custom blend modes in the software renderer
    graphics.rect(40, 0, 8, 32);
    // Seven uses of four unsupported modes, counting the LIGHTEN rectangle above, must give four
    // warnings in the order the modes are first met. The small rectangles stay clear of the pixels
    // checked below.
    for (const int mode : {SUBTRACTIVE, DARKEN, LIGHTEN, SUBTRACTIVE, DIFFERENCE, DIFFERENCE}) {
        graphics.blendMode(mode);
        graphics.rect(56, 0, 2, 2);
    }
    graphics.blendMode(ALPHA_BLEND);
    graphics.endDraw();
    const uint32_t gray = pixel_of(surface, 8, 16);
    EXPECT_NEAR(static_cast<int>(gray & 0xffu), 128, 2);
    EXPECT_EQ(gray & 0xffu, (gray >> 8) & 0xffu);
    EXPECT_EQ(pixel_of(surface, 20, 16), 0xffff00ffu);
    EXPECT_EQ(pixel_of(surface, 44, 16), 0xff0000ffu);
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{
                  "'flush' :: blend mode 131 is not supported by this SDL renderer :: using alpha blending instead",
                  "'flush' :: blend mode 130 is not supported by this SDL renderer :: using alpha blending instead",
                  "'flush' :: blend mode 132 is not supported by this SDL renderer :: using alpha blending instead",
                  "'flush' :: blend mode 137 is not supported by this SDL renderer :: drawing without blending "
                  "instead"}));
}

// Two images that each hold id 1, in the main context's cache and in a canvas's: each context
// draws the image it was given. The canvas, drawn as an image, keeps its top row on top.
TEST_F(Canvas, ImagesOfOtherCachesAndCanvasesDrawAsThemselves) {
    PGraphicsSDL2D main(renderer, false);
    main.init(nullptr, 64, 32, false);
    PGraphicsSDL2D canvas(renderer, true);
    canvas.init(nullptr, 16, 16, false);
    PImage green(2, 2);
    PImage red(2, 2);
    for (int i = 0; i < 4; ++i) {
        green.pixels[i] = 0xff00ff00u;
        red.pixels[i] = 0xff0000ffu;
    }
    // Green takes id 1 in the main cache, and red then takes id 1 in the canvas's own cache. If
    // the main context trusted the number alone, it would draw green where red is asked for.
    EXPECT_EQ(main.texture_update_and_bind(&green), 1);
    canvas.beginDraw();
    canvas.background_f(0, 0, 1, 1);
    canvas.image(&red, 0, 8, 16, 8);  // the lower half
    canvas.endDraw();
    EXPECT_EQ(red.texture_id, 1);

    main.beginDraw();
    main.background_f(0, 0, 0, 1);
    main.image(&red, 0, 0, 16, 16);
    main.image(&green, 16, 0, 16, 16);
    // The canvas doubles in size, so its red lower half covers rows 16 to 32. Row 8 must be blue
    // and row 24 red.
    main.image(&canvas, 32, 0, 32, 32);
    main.endDraw();
    EXPECT_EQ(pixel_of(surface, 8, 8), 0xff0000ffu);
    EXPECT_EQ(pixel_of(surface, 24, 8), 0xff00ff00u);
    EXPECT_EQ(pixel_of(surface, 48, 8), 0xffff0000u);
    EXPECT_EQ(pixel_of(surface, 48, 24), 0xff0000ffu);
}

}  // namespace
