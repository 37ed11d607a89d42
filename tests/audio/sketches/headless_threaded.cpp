// Without a frame loop a main-loop unit could not be pumped: start-up moves it onto SDL's audio
// thread, and `audioEvent` runs there.
#include <SDL3/SDL.h>

#include "ostrel.h"
#include "tests/audio/sketches/block_threads.h"

namespace {
uint64_t start = 0;
}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    block_threads::note_main_thread();
    ostrel::audio(0, 2, 48000, 512, -1, -1, false);
    ostrel::config.enable_events(false);
}

void setup() {
    ostrel::console("threaded: ", ostrel::default_audio_device->threaded ? "yes" : "no");
    start = SDL_GetTicks();
}

void audioEvent(ostrel::AudioUnitInfo&) { block_threads::count_block(); }

void draw() {
    // The audio thread may start late on a loaded machine: its blocks have to have come, within a
    // generous cap.
    const uint64_t waited = SDL_GetTicks() - start;
    if (waited < 300 || (block_threads::elsewhere.load() == 0 && waited < 20000)) return;
    ostrel::console("blocks on the main thread: ", block_threads::on_main.load());
    ostrel::console("blocks on the audio thread: ", block_threads::elsewhere.load() > 0 ? "some" : "none");
    ostrel::exit();
}
