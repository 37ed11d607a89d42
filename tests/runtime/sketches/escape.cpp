// A pushed Escape key quits while escape-quits is on; the key never reaches keyPressed.
#include <SDL3/SDL.h>

#include "ostrel.h"

void settings() { ostrel::verbose_startup = false; }

void setup() {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_SCANCODE_ESCAPE;
    e.key.key = SDLK_ESCAPE;
    e.key.down = true;
    SDL_PushEvent(&e);
}

void keyPressed() { ostrel::console("keyPressed"); }

void shutdown() { ostrel::console("shutdown, key ", ostrel::key); }
