// A threaded unit with input only is driven by its input stream: blocks arrive as the recording
// device captures them.
#include <SDL3/SDL.h>

#include <atomic>

#include "ostrel.h"

namespace {
std::atomic<int> blocks{0};
std::atomic<bool> whole_blocks{true};
uint64_t start = 0;
}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    ostrel::audio(1, 0, 44100, 256, -1, -1, true);
    ostrel::config.enable_events(false);
}

void setup() {
    const ostrel::AudioUnitInfo* unit = ostrel::default_audio_device;
    ostrel::console("input buffer ", unit->input_buffer != nullptr ? "set" : "null", ", output buffer ",
                    unit->output_buffer != nullptr ? "set" : "null");
    start = SDL_GetTicks();
}

void audioEvent(ostrel::AudioUnitInfo& unit) {
    if (unit.input_samples.size() != 256 || unit.output_buffer != nullptr) whole_blocks = false;
    ++blocks;
}

void draw() {
    // The recording device may start late on a loaded machine: its blocks have to have come,
    // within a generous cap.
    const uint64_t waited = SDL_GetTicks() - start;
    if (waited < 300 || (blocks.load() == 0 && waited < 20000)) return;
    ostrel::console("blocks from the recording device: ", blocks.load() > 0 ? "some" : "none",
                    whole_blocks.load() ? ", all whole" : ", some not whole");
    ostrel::exit();
}
