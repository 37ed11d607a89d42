#pragma once
// How the graphics sketches read their frame back. OpenGL: as the user saves it, saveFrame and the
// file loaded back (rows top-down). SDL 2D cannot read its frame for saveFrame, so the frame is
// read from the window's SDL renderer.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ostrel.h"

namespace frame_reading {

inline std::unique_ptr<ostrel::PImage> saved_frame(const std::string& path) {
    std::unique_ptr<ostrel::PImage> frame;
    if (ostrel::saveFrame(path)) frame.reset(ostrel::loadImage(path));
    return frame;
}

inline std::unique_ptr<ostrel::PImage> sdl_rendered_frame() {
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

// The colour at a pixel as RRGGBB.
inline std::string hex_at(const ostrel::PImage& frame, int x, int y) {
    const uint32_t c = frame.pixels[y * static_cast<int>(frame.width) + x];
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

}  // namespace frame_reading
