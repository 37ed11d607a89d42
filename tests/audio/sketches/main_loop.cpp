// A main-loop unit is pumped by the main loop on the main thread, a few blocks ahead of the device.
// Without a renderer record, `draw()` does not run; `update()` does.
#include <SDL3/SDL.h>

#include "ostrel.h"
#include "tests/audio/sketches/block_threads.h"

namespace {
uint64_t start = 0;
}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    block_threads::note_main_thread();
    // A frame loop without any renderer record.
    ostrel::default_record_factories.graphics_opengl33 = nullptr;
    ostrel::config.enable_graphics(true);
    ostrel::config.enable_events(false);
    ostrel::audio(0, 2, 48000, 1024, -1, -1, false);
}

void setup() { start = SDL_GetTicks(); }

void audioEvent(ostrel::AudioUnitInfo&) { block_threads::count_block(); }

void update() {
    // A loaded machine may run the loop less often: the blocks told of have to have come, within
    // a generous cap.
    const uint64_t waited = SDL_GetTicks() - start;
    if (waited < 300 || (block_threads::on_main.load() <= 2 && waited < 20000)) return;
    ostrel::console("blocks on the main thread: ",
                    block_threads::on_main.load() > 2 ? "more than two" : "two or fewer");
    ostrel::console("blocks elsewhere: ", block_threads::elsewhere.load());
    ostrel::exit();
}
