#pragma once
// Tells which thread runs a sketch's audioEvent: each block counts either on the thread that
// ran settings() (the main thread) or elsewhere.
#include <SDL3/SDL.h>

#include <atomic>

namespace block_threads {

inline std::atomic<int> on_main{0};
inline std::atomic<int> elsewhere{0};
inline SDL_ThreadID main_thread = 0;

// Called from settings().
inline void note_main_thread() { main_thread = SDL_GetCurrentThreadID(); }

// Called from audioEvent.
inline void count_block() {
    if (SDL_GetCurrentThreadID() == main_thread) {
        ++on_main;
    } else {
        ++elsewhere;
    }
}

}  // namespace block_threads
