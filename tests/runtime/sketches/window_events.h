#pragma once
// What a user does to a sketch's windows, pushed into SDL's event queue as the window system
// would deliver it.
#include <SDL3/SDL.h>

#include <cstdint>

inline void push_close_request(uint32_t window_id) {
    SDL_Event event{};
    event.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    event.window.windowID = window_id;
    SDL_PushEvent(&event);
}

// The Q key pressed (SDL_EVENT_KEY_DOWN) or let go (SDL_EVENT_KEY_UP) in a window.
inline void push_q_key(uint32_t type, uint32_t window_id) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = window_id;
    event.key.scancode = SDL_SCANCODE_Q;
    event.key.key = SDLK_Q;
    event.key.down = type == SDL_EVENT_KEY_DOWN;
    SDL_PushEvent(&event);
}
