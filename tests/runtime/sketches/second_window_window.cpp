// A secondary window beside the main one: refused before the main window exists and for a bad
// size, made in setup with its canvas begun, fed with its own key events (never the sketch's),
// and destroyed at the end of the frame after a close.
#include <SDL3/SDL.h>

#include <iostream>
#include <string>

#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"
#include "tests/runtime/sketches/window_events.h"

namespace {

int frames = 0;
ostrel::PWindow* second = nullptr;
bool sketch_key = false;

}  // namespace

void settings() {
    opengl_sketch::window_settings(200, 100);
    // Only this sketch's own lines and the refusals: the start-up report names the machine.
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("win: ") != std::string::npos) std::cout << line << '\n';
    });
    ostrel::set_warning_log_hook([](const std::string& line) {
        if (line.find("createWindow") != std::string::npos) std::cerr << line << '\n';
    });
    ostrel::createWindow(100, 100, "too early");
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    ostrel::createWindow(0, 100, "no width");
    second = ostrel::createWindow(160, 120, "");
    ostrel::console("win: created ", second != nullptr ? "yes" : "no", ", id ", second->id, ", size ", second->width,
                    " x ", second->height, ", drawing ", second->drawing ? "yes" : "no", ", title ",
                    SDL_GetWindowTitle(second->window));
    second->keyPressed = [](ostrel::PWindow& w) { ostrel::console("win: key in second window, code ", w.keyCode); };
    second->closed = [](ostrel::PWindow&) { ostrel::console("win: closed"); };
}

void keyPressed() { sketch_key = true; }

void draw() {
    ++frames;
    if (second != nullptr && frames < 4) second->canvas->background(0.0f, 0.0f, 255.0f);
    if (frames == 1) {
        push_q_key(SDL_EVENT_KEY_DOWN, second->window_id);
    }
    if (frames == 3) {
        push_close_request(second->window_id);
    }
    if (frames == 6) {
        ostrel::console("win: windows left ", ostrel::get_windows().size(), ", sketch saw the key ",
                        sketch_key ? "yes" : "no");
        ostrel::exit();
    }
}
