#pragma once
// A sketch as its author writes it: `size()` with one renderer code (STARTUP_RENDERER, defined by
// the including file), a red background and a green square. It prints the start-up report lines
// that tell which renderer was chosen and whether `g` draws into the window, and the colours of
// three pixels read back from the window in the second frame. With SDL 2D it also asks for a
// secondary window, which that renderer cannot give.
#include <SDL3/SDL.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"

namespace {

int frames = 0;

bool renderer_line(const std::string& line) {
    for (const char* key : {"renderer", "graphics subsystem", "subsystem graphics", "render to offscreen"}) {
        if (line.find(key) != std::string::npos && line.find("renderer name") == std::string::npos &&
            line.find("renderer property") == std::string::npos && !opengl_sketch::machine_dependent(line))
            return true;
    }
    return false;
}

std::string hex(uint32_t c) {
    static const char* digits = "0123456789abcdef";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, c >>= 4) s[static_cast<size_t>(i)] = digits[c & 15u];
    return s;
}

// The packed colours (red in the low byte) at three places: the background, the square, the
// background again. The SDL 2D record reads its renderer's current target, which must be the
// window; the OpenGL records read their framebuffer.
void report_pixels() {
    ostrel::SubsystemGraphics* record = ostrel::subsystem_graphics;
    std::vector<uint32_t> pixels;
    int w = static_cast<int>(ostrel::g->width);
    if (record->renderer_id() == ostrel::RENDERER_SDL_2D) {
        auto* renderer = static_cast<SDL_Renderer*>(record->get_context());
        ostrel::console("pixels: target ", SDL_GetRenderTarget(renderer) == nullptr ? "window" : "offscreen");
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        SDL_Surface* abgr = shot != nullptr ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_ABGR8888) : nullptr;
        if (abgr != nullptr) {
            w = abgr->w;
            for (int y = 0; y < abgr->h; ++y) {
                const auto* row =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(abgr->pixels) + y * abgr->pitch);
                pixels.insert(pixels.end(), row, row + abgr->w);
            }
        }
        SDL_DestroySurface(abgr);
        SDL_DestroySurface(shot);
    } else {
        ostrel::g->read_framebuffer(pixels);
    }
    if (pixels.size() < static_cast<size_t>(w) * 60) {
        ostrel::console("pixels: none read");
        return;
    }
    // The framebuffer of OpenGL is read bottom row first; the probes sit on rows symmetric enough
    // (30 of 60 rows) that both orders give the same answer.
    const auto at = [&](int x, int y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + x] | 0xff000000u;
    };
    ostrel::console("pixels: ", hex(at(5, 30)), " ", hex(at(40, 30)), " ", hex(at(75, 30)));
}

}  // namespace

void settings() {
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::set_console_log_hook([](const std::string& line) {
        if (renderer_line(line) || line.find("pixels: ") != std::string::npos) std::cout << line << '\n';
    });
    ostrel::set_warning_log_hook([](const std::string& line) {
        if (!opengl_sketch::machine_dependent(line)) std::cerr << line << '\n';
    });
    ostrel::size(80, 60, STARTUP_RENDERER);
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    // Secondary windows need OpenGL: the refusal names what is missing.
    if (ostrel::subsystem_graphics->renderer_id() == ostrel::RENDERER_SDL_2D) ostrel::createWindow(60, 40, "beside");
}

void draw() {
    ostrel::background(255.0f, 0.0f, 0.0f);
    ostrel::noStroke();
    ostrel::fill(0.0f, 255.0f, 0.0f);
    ostrel::rect(20, 10, 40, 40);
    if (frames == 1 && ostrel::subsystem_graphics->renderer_id() == ostrel::RENDERER_SDL_2D) {
        ostrel::g->flush();
        report_pixels();
    }
}

void postDraw() {
    if (frames == 1 && ostrel::subsystem_graphics->renderer_id() != ostrel::RENDERER_SDL_2D) report_pixels();
    if (++frames == 3) ostrel::exit();
}
