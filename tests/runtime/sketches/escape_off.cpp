// With escape-quits off, Escape is an ordinary key for keyPressed.
#include <SDL3/SDL.h>

#include "ostrel.h"

void settings() {
    ostrel::verbose_startup = false;
    ostrel::quit_on_escape = false;
}

void setup() {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_SCANCODE_ESCAPE;
    e.key.down = true;
    SDL_PushEvent(&e);
}

void keyPressed() {
    ostrel::console("keyPressed keyCode ", ostrel::keyCode, " key ", ostrel::key);
    ostrel::exit();
}

void shutdown() { ostrel::console("shutdown"); }
