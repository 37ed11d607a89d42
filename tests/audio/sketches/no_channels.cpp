// A unit with neither input nor output is refused with an error; the sketch goes on, silent.
#include <SDL3/SDL.h>

#include <atomic>

#include "ostrel.h"

namespace {
std::atomic<int> blocks{0};
uint64_t start = 0;
}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    ostrel::audio(0, 0, 48000, 512, -1, -1, true);
    ostrel::config.enable_events(false);
}

void setup() {
    ostrel::console("unit id ", ostrel::default_audio_device->unit_id, ", output channels ",
                    static_cast<int>(ostrel::get_audio_output_channels()));
    start = SDL_GetTicks();
}

void audioEvent(ostrel::AudioUnitInfo&) { ++blocks; }

void draw() {
    if (SDL_GetTicks() - start < 200) return;
    ostrel::console("blocks processed: ", blocks.load());
    ostrel::exit();
}
