// A graphics record with a real window: input of another window is filtered out, a close request
// of another window is left alone, and closing the main window with quit-on-close off shuts only
// graphics and input down (the quit that follows is swallowed) while the loop goes on.
#include <SDL3/SDL.h>

#include <cstdlib>

#include "ostrel.h"
#include "tests/runtime/sketches/update_loop_listener.h"
#include "tests/runtime/sketches/window_events.h"

namespace {

SDL_Window* window = nullptr;
ostrel::PGraphics* canvas = nullptr;
ostrel::SubsystemGraphics record;
int draws_after_close = 0;
bool closed = false;

void push_key(uint32_t window_id, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.windowID = window_id;
    e.key.scancode = scancode;
    e.key.down = true;
    SDL_PushEvent(&e);
}

struct StepsAfterClose : UpdateLoopListener {
    int steps = 0;
    void update_loop() override {
        if (!closed || ++steps < 5) return;
        ostrel::console("after close: g ", ostrel::g == nullptr ? "null" : "set", ", draws ", draws_after_close,
                        ", HID record ", ostrel::subsystem_hid_events == nullptr ? "gone" : "still there");
        ostrel::exit();
    }
} listener;

}  // namespace

void settings() {
    // Xvfb is an X server; probing Wayland first only prints complaints about a missing session.
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    ostrel::verbose_startup = false;
    record.set_flags = [](ostrel::SubsystemFlags& flags) { flags = {true, false, false, false, false}; };
    record.name = [] { return "Test Window"; };
    record.init = [] {
        window = SDL_CreateWindow("test", 320, 240, 0);
        ostrel::set_main_window(window);
        return window != nullptr;
    };
    record.create_native_graphics = [](bool) {
        canvas = new ostrel::PGraphics();
        canvas->width = 320;
        canvas->height = 240;
        return canvas;
    };
    record.shutdown = [] {
        ostrel::console("graphics shutdown");
        ostrel::set_main_window(nullptr);
        SDL_DestroyWindow(window);
        delete canvas;
    };
    ostrel::config.enable_graphics(true);
    ostrel::config.quit_on_close(false);
    ostrel::subsystem_graphics = &record;
}

void setup() {
    ostrel::console("setup: g ", ostrel::g != nullptr ? "set" : "null", ", width ", ostrel::width, ", title ",
                    ostrel::getWindowTitle(), ", pixels ", ostrel::pixels_length);
    ostrel::register_library_listener(&listener);
    push_key(ostrel::get_main_window_id() + 100, SDL_SCANCODE_A);
    push_key(ostrel::get_main_window_id(), SDL_SCANCODE_B);
}

void draw() {
    if (closed) ++draws_after_close;
}

void keyPressed() {
    ostrel::console("keyPressed ", ostrel::keyCode);
    push_close_request(ostrel::get_main_window_id() + 100);
    push_close_request(ostrel::get_main_window_id());
}

void windowClosed() {
    ostrel::console("windowClosed");
    closed = true;
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
}

void shutdown() { ostrel::console("shutdown"); }
