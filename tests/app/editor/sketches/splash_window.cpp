// The start-up splash on a real window: while it fades it draws its disc over the frame, and
// once it has faded it gives back its two canvases and its blur program and draws nothing more.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/splash.h"
#include "app/shell/app_globals.h"
#include "graphics/opengl/opengl.h"
#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"
#include "util/clock.h"
#include "util/paths.h"

namespace {

int frames = 0;
std::filesystem::path folder;

const char* made(const void* p) { return p != nullptr ? "kept" : "released"; }

}  // namespace

void settings() {
    opengl_sketch::window_settings(320, 240);
    opengl_sketch::filter_machine_lines();
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    // The splash finds its fonts in the data folder beside the sketch.
    folder = std::filesystem::temp_directory_path() / ("tarnwick-splash-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "data");
    for (const char* name : {"JetBrainsMono-Thin.ttf", "JetBrainsMono-ThinItalic.ttf"}) {
        std::filesystem::create_symlink(std::filesystem::path(OSTREL_FONTS_DIR) / name, folder / "data" / name);
    }
    ostrel::set_sketch_path(folder.string() + "/");
    make_splash();
    ostrel::console("made: canvases ", made(splash_buffers[0]), " ", made(splash_buffers[1]), ", program ",
                    made(splash_shader));
}

void draw() {
    ++frames;
    ostrel::g->background(scene_background);
    // Its 1.5 seconds are over by the third frame (the clock starts with the program, and a
    // negative start means a splash not yet begun).
    if (frames == 3) {
        while (ostrel::elapsedMillis() < 1500) SDL_Delay(10);
        splash_start = ostrel::elapsedMillis() - 1500;
    }
    draw_splash();
    if (frames == 4) ostrel::exit();
}

void postDraw() {
    if (frames == 0) return;  // after setup, before the first frame
    std::vector<uint32_t> pixels;
    ostrel::g->read_framebuffer(pixels);
    int covered = 0;
    for (const uint32_t p : pixels) {
        if ((p & 0x00ffffffu) != (scene_background & 0x00ffffffu)) ++covered;
    }
    ostrel::console("frame ", frames, ": ", covered > 1000 ? "disc shown" : covered == 0 ? "background only" : "?",
                    ", canvases ", made(splash_buffers[0]), " ", made(splash_buffers[1]), ", program ",
                    made(splash_shader));
}

void shutdown() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
