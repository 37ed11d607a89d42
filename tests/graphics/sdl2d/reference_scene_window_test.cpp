// One 2D scene drawn through the OpenGL record and through the SDL 2D record, each in a real
// window under the display, read back and compared region by region: fills, a translucent fill,
// an additive fill, a stroke, an image, a canvas with a marked top, text and a point.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PFont.h"
#include "graphics/opengl/opengl.h"
#include "graphics/sdl2d/sdl2d.h"
#include "runtime/OstrelSettings.h"
#include "runtime/platform.h"
#include "util/font_loading.h"
#include "util/window_settings.h"

using namespace ostrel;

namespace {

// Both records take this size from the globals width and height. The checks read one picture pixel
// as one scene unit, so a read-out of another size stops the test.
constexpr int scene_width = 320;
constexpr int scene_height = 200;

// One finished frame in a layout shared by both records. It stays empty, with w and h at 0, when
// no window opens or the read-out fails.
struct Picture {
    std::vector<uint32_t> pixels;  // packed colours, top row first
    int w = 0;
    int h = 0;
    // Channel 0 is red, 1 green and 2 blue, taken from the low byte upwards: 0xff00c000 gives 192
    // for channel 1. The caller keeps x and y inside the picture.
    int channel(int x, int y, int c) const {
        return static_cast<int>((pixels[static_cast<size_t>(y * w + x)] >> (8 * c)) & 0xffu);
    }
    // The mean red, green and blue over a rectangle of logical pixels.
    std::array<float, 3> mean(int x0, int y0, int x1, int y1) const {
        // x1 and y1 are exclusive, so 15, 15, 65, 65 averages 50 * 50 = 2500 pixels. The rectangle
        // must not be empty, because the sum is divided by its area.
        std::array<float, 3> sum{0, 0, 0};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                for (int c = 0; c < 3; ++c) sum[static_cast<size_t>(c)] += static_cast<float>(channel(x, y, c));
            }
        }
        const float n = static_cast<float>((x1 - x0) * (y1 - y0));
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }
};

std::unique_ptr<PImage> green_image() {
    auto image = std::make_unique<PImage>(8, 8);
    for (int i = 0; i < 64; ++i) image->pixels[i] = 0xff00c000u;
    return image;
}

// The scene as a sketch draws it, into the main context of whichever record runs.
void draw_scene(PGraphics& graphics, PImage* image, PGraphics* canvas, PFont* font) {
    // The canvas is finished before the main context starts, since it is drawn there as an image.
    // Its white band fills the top 20 of 60 rows, so it shows at y 100 to 120; a flipped canvas
    // would show it at 140 to 160.
    canvas->beginDraw();
    canvas->background(0.0f, 0.0f, 255.0f);
    canvas->noStroke();
    canvas->fill(255.0f, 255.0f, 255.0f);
    canvas->rect(0, 0, 60, 20);
    canvas->endDraw();

    graphics.background(40.0f, 40.0f, 40.0f);
    graphics.noStroke();
    graphics.fill(220.0f, 40.0f, 40.0f);
    graphics.rect(10, 10, 60, 60);
    // Half-transparent white over the background of 40 gives about 255 * 128/255 + 40 * 127/255 =
    // 148 in every channel.
    graphics.fill(255.0f, 128.0f);
    graphics.rect(80, 10, 60, 60);
    graphics.noFill();
    graphics.stroke(255.0f, 255.0f, 0.0f);
    graphics.strokeWeight(6);
    graphics.rect(150, 10, 60, 60);
    graphics.strokeWeight(1);
    graphics.line(150, 90, 210, 90);
    graphics.noStroke();
    graphics.image(image, 220, 10, 60, 60);
    graphics.image(canvas, 10, 100, 60, 60);
    // Adding blue 200 to the background of 40 gives (40, 40, 240). Alpha blending comes back
    // before the text, which would otherwise be added too.
    graphics.blendMode(ADDITIVE);
    graphics.fill(0.0f, 0.0f, 200.0f);
    graphics.rect(80, 100, 60, 60);
    graphics.blendMode(ALPHA_BLEND);
    graphics.textFont(font);
    graphics.textSize(48);
    graphics.fill(255.0f, 255.0f, 255.0f);
    graphics.text("W", 160, 150);
    graphics.stroke(255.0f, 255.0f, 255.0f);
    graphics.strokeWeight(1);
    graphics.point(300, 150);
}

// Runs one record through its whole life and returns the frame. The size and subsystem_graphics
// are set before init, and g before setup_pre. A missing window is reported with ADD_FAILURE,
// since a function that returns a value cannot use ASSERT.
Picture draw_with(SubsystemGraphics* record, bool opengl) {
    Picture picture;
    width = scene_width;
    height = scene_height;
    subsystem_graphics = record;
    if (!record->init()) {
        ADD_FAILURE() << "no window for " << record->name() << ": " << SDL_GetError();
        return picture;
    }
    g = record->create_native_graphics(opengl);
    record->setup_pre();
    {
        // The inner block destroys the image, canvas and font before shutdown takes away the
        // renderer they were used with.
        const std::unique_ptr<PImage> image = green_image();
        const std::unique_ptr<PGraphics> canvas(createGraphics(60, 60));
        const std::unique_ptr<PFont> font(loadFont(std::string(OSTREL_FONTS_DIR) + "/JetBrainsMono-ExtraBold.ttf", 48));
        record->draw_pre();
        draw_scene(*g, image.get(), canvas.get(), font.get());
        // Shapes wait in the context until a flush, so the read-out would miss them without this
        // call. It also comes before draw_post, as a back buffer need not keep its content once
        // presented.
        g->flush();
        if (opengl) {
            // OpenGL's read-out comes bottom row first.
            std::vector<uint32_t> rows;
            g->read_framebuffer(rows, true);
            picture.w = scene_width;
            picture.h = scene_height;
            // Walking from row 199 down to 0 puts the top row first. With a read-out of the wrong
            // size no row is copied, and the size check in the test fails.
            for (int y = scene_height - 1; y >= 0 && rows.size() == static_cast<size_t>(scene_width * scene_height);
                 --y) {
                const auto row = rows.begin() + static_cast<std::ptrdiff_t>(y) * scene_width;
                picture.pixels.insert(picture.pixels.end(), row, row + scene_width);
            }
        } else {
            auto* renderer = static_cast<SDL_Renderer*>(record->get_context());
            // The surface belongs to the caller and is null on failure. Converting it to ABGR8888
            // puts red in the low byte of each value, as channel expects.
            SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
            SDL_Surface* abgr = shot != nullptr ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_ABGR8888) : nullptr;
            if (abgr != nullptr) {
                picture.w = abgr->w;
                picture.h = abgr->h;
                for (int y = 0; y < abgr->h; ++y) {
                    // The pitch is in bytes and can be larger than 4 * w, so each row is located
                    // by itself.
                    const auto* row =
                        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(abgr->pixels) + y * abgr->pitch);
                    picture.pixels.insert(picture.pixels.end(), row, row + abgr->w);
                }
            }
            SDL_DestroySurface(abgr);
            SDL_DestroySurface(shot);
        }
        record->draw_post();
    }
    record->shutdown();
    subsystem_graphics = nullptr;
    return picture;
}

TEST(ReferenceScene, SDL2DDrawsWhatOpenGLDraws) {
    // The final 0 keeps a driver already chosen in the environment. SDL picks its driver when
    // video starts, so this has to come first.
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    std::unique_ptr<SubsystemGraphics> gl_record(create_subsystem_graphics_opengl33());
    // The two records share g, width, height and subsystem_graphics, so the first is shut down
    // before the second starts.
    const Picture gl = draw_with(gl_record.get(), true);
    std::unique_ptr<SubsystemGraphics> sdl_record(create_subsystem_graphics_sdl2d());
    const Picture sdl = draw_with(sdl_record.get(), false);
    // These stop the test before mean and channel index into a picture that is too small.
    ASSERT_EQ(gl.pixels.size(), static_cast<size_t>(scene_width * scene_height));
    ASSERT_EQ(sdl.w, scene_width);
    ASSERT_EQ(sdl.h, scene_height);

    // A negative expected value means that the two pictures are compared only with each other.
    struct Region {
        const char* what;
        int x0, y0, x1, y1;
        std::array<float, 3> expected;
        float tolerance;
    };
    // Boxes keep clear of edges, where the records may smooth differently: the fill from 10 to 70
    // is sampled from 15 to 65. The thin line is averaged over five rows, so it gives about (255 +
    // 4 * 40) / 5 = 83 in red whichever of them it lands on.
    const Region regions[] = {
        {"opaque fill", 15, 15, 65, 65, {220, 40, 40}, 3},
        {"translucent fill over the background", 85, 15, 135, 65, {147, 147, 147}, 4},
        {"stroke of weight 6 along the top edge", 160, 8, 200, 12, {255, 255, 0}, 3},
        {"stroke of weight 1", 160, 88, 200, 93, {-1, -1, -1}, 12},
        {"inside the stroked outline", 165, 25, 195, 55, {40, 40, 40}, 3},
        {"image", 225, 15, 275, 65, {0, 192, 0}, 3},
        {"canvas top", 15, 102, 65, 117, {255, 255, 255}, 3},
        {"canvas bottom", 15, 125, 65, 158, {0, 0, 255}, 3},
        {"additive fill", 85, 105, 135, 155, {40, 40, 240}, 3},
        {"text", 160, 112, 192, 150, {-1, -1, -1}, 20},
    };
    for (const Region& r : regions) {
        const std::array<float, 3> a = gl.mean(r.x0, r.y0, r.x1, r.y1);
        const std::array<float, 3> b = sdl.mean(r.x0, r.y0, r.x1, r.y1);
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(a[c], b[c], r.tolerance) << r.what << ", channel " << c;
            if (r.expected[c] >= 0) {
                EXPECT_NEAR(b[c], r.expected[c], r.tolerance) << r.what << ", channel " << c;
            }
        }
    }
    // The text covers part of its box in both, not nothing and not all.
    EXPECT_GT(sdl.mean(160, 112, 192, 150)[0], 60.0f);
    EXPECT_LT(sdl.mean(160, 112, 192, 150)[0], 220.0f);
    // The point lights the pixel it names; OpenGL's multisampled point spreads over the pixels
    // around that spot.
    EXPECT_GT(gl.channel(300, 150, 1) + gl.channel(299, 149, 1) + gl.channel(299, 150, 1) + gl.channel(300, 149, 1),
              4 * 40 + 100);
    // The SDL point must light one pixel and leave its right and lower neighbours at the
    // background's 40.
    EXPECT_GT(sdl.channel(300, 150, 1), 200);
    EXPECT_EQ(sdl.channel(301, 150, 1), 40);
    EXPECT_EQ(sdl.channel(300, 151, 1), 40);
}

}  // namespace
