// Secondary windows closed in both orders: one before the main window, one left open when the
// main window closes (quit-on-close off). Every canvas goes with its window, so the sanitizer
// build's leak check finds nothing; afterwards createWindow says the main window is gone.
#include <SDL3/SDL.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"
#include "tests/runtime/sketches/update_loop_listener.h"
#include "tests/runtime/sketches/window_events.h"

namespace {

int frames = 0;
int steps_after_close = 0;
bool main_closed = false;
ostrel::PWindow* first = nullptr;
ostrel::PWindow* second = nullptr;

struct AfterClose : UpdateLoopListener {
    void update_loop() override {
        if (!main_closed || ++steps_after_close < 4) return;
        ostrel::createWindow(100, 100, "too late");
        ostrel::console("win: after the main window, windows left ", ostrel::get_windows().size());
        ostrel::exit();
    }
} after_close;

}  // namespace

void settings() {
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::verbose_startup = false;
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("win: ") != std::string::npos) std::cout << line << '\n';
    });
    ostrel::set_warning_log_hook([](const std::string& line) {
        if (line.find("createWindow") != std::string::npos) std::cerr << line << '\n';
    });
    ostrel::config.quit_on_close(false);
    ostrel::size(200, 100);
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    ostrel::register_library_listener(&after_close);
    first = ostrel::createWindow(160, 120, "first");
    second = ostrel::createWindow(800, 600, "second");
    ostrel::console("win: opened ", ostrel::get_windows().size());
}

void draw() {
    ++frames;
    if (frames < 3) {
        first->canvas->background(0.0f, 0.0f, 255.0f);
        second->canvas->background(0.0f, 255.0f, 0.0f);
    }
    if (frames == 2) first->close();
    if (frames == 4) {
        ostrel::console("win: before the main window closes, windows left ", ostrel::get_windows().size());
        push_close_request(ostrel::get_main_window_id());
    }
}

void windowClosed() { main_closed = true; }
