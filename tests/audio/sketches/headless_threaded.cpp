// Without a frame loop a main-loop unit could not be pumped: start-up moves it onto SDL's audio
// thread, and `audioEvent` runs there.
#include <SDL3/SDL.h>

#include <atomic>

#include "ostrel.h"

namespace {
std::atomic<int> blocks_on_main{0};
std::atomic<int> blocks_elsewhere{0};
SDL_ThreadID main_thread = 0;
uint64_t start = 0;
}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    main_thread = SDL_GetCurrentThreadID();
    ostrel::audio(0, 2, 48000, 512, -1, -1, false);
    ostrel::config.enable_events(false);
}

void setup() {
    ostrel::console("threaded: ", ostrel::default_audio_device->threaded ? "yes" : "no");
    start = SDL_GetTicks();
}

void audioEvent(ostrel::AudioUnitInfo&) {
    if (SDL_GetCurrentThreadID() == main_thread) {
        ++blocks_on_main;
    } else {
        ++blocks_elsewhere;
    }
}

void draw() {
    // The audio thread may start late on a loaded machine: its blocks have to have come, within a
    // generous cap.
    const uint64_t waited = SDL_GetTicks() - start;
    if (waited < 300 || (blocks_elsewhere.load() == 0 && waited < 20000)) return;
    ostrel::console("blocks on the main thread: ", blocks_on_main.load());
    ostrel::console("blocks on the audio thread: ", blocks_elsewhere.load() > 0 ? "some" : "none");
    ostrel::exit();
}
