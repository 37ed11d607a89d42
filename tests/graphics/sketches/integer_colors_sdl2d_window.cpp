// Integer colour calls drawn by the SDL 2D renderer, checked in the frame read back from the
// window's SDL renderer: this renderer cannot read its frame for saveFrame.
#include <SDL3/SDL.h>

#include <cstring>

#include "tests/graphics/sketches/integer_colors_sketch.h"

namespace {

std::unique_ptr<ostrel::PImage> rendered_frame() {
    ostrel::flush();
    SDL_Renderer* renderer = SDL_GetRenderer(ostrel::get_main_window());
    SDL_Surface* read = renderer != nullptr ? SDL_RenderReadPixels(renderer, nullptr) : nullptr;
    SDL_Surface* rgba = read != nullptr ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32) : nullptr;
    std::unique_ptr<ostrel::PImage> frame;
    if (rgba != nullptr) {
        frame = std::make_unique<ostrel::PImage>(rgba->w, rgba->h);
        for (int y = 0; y < rgba->h; ++y) {
            std::memcpy(frame->pixels + y * rgba->w, static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                        static_cast<size_t>(rgba->w) * 4);
        }
    }
    SDL_DestroySurface(rgba);
    SDL_DestroySurface(read);
    return frame;
}

}  // namespace

void settings() {
    integer_colors::renderer = ostrel::RENDERER_SDL_2D;
    integer_colors::read_frame = rendered_frame;
    integer_colors::settings();
}
void setup() { integer_colors::setup(); }
void draw() { integer_colors::draw(); }
void shutdown() { integer_colors::white.reset(); }
