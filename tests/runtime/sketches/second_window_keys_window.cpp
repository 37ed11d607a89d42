// A secondary window without key callbacks, as a mirror of the scene is: the window system gives
// the newest window the keyboard focus, and the keys typed into it reach the sketch's own
// keyPressed and keyReleased through the normal event path.
#include <SDL3/SDL.h>

#include <iostream>
#include <string>

#include "ostrel.h"
#include "tests/graphics/opengl/opengl_sketch_support.h"
#include "tests/runtime/sketches/window_events.h"

namespace {

int frames = 0;
ostrel::PWindow* mirror = nullptr;

}  // namespace

void settings() {
    opengl_sketch::window_settings(200, 100);
    ostrel::set_console_log_hook([](const std::string& line) {
        if (line.find("keys: ") != std::string::npos) std::cout << line << '\n';
    });
    // The start-up report and the swap interval name the machine.
    ostrel::set_warning_log_hook([](const std::string&) {});
}

void setup() {
    opengl_sketch::keep_driver_loaded();
    mirror = ostrel::createWindow(160, 120, "mirror");
}

void keyPressed() {
    ostrel::console("keys: pressed ", ostrel::keyCode, ", held ", ostrel::isKeyPressed ? "yes" : "no");
}
void keyReleased() {
    ostrel::console("keys: released ", ostrel::keyCode, ", held ", ostrel::isKeyPressed ? "yes" : "no");
}

void draw() {
    ++frames;
    if (frames == 1) {
        push_q_key(SDL_EVENT_KEY_DOWN, mirror->window_id);
        push_q_key(SDL_EVENT_KEY_UP, mirror->window_id);
    }
    if (frames == 3) {
        // A window that is not the sketch's at all plays nothing.
        push_q_key(SDL_EVENT_KEY_DOWN, mirror->window_id + 1000);
    }
    if (frames == 5) ostrel::exit();
}
