// A removal event for the device the default unit plays on moves its stream to the default
// playback device, and the unit keeps playing.
#include <SDL3/SDL.h>

#include <atomic>

#include "audio/SubsystemAudioSDL.h"
#include "ostrel.h"

namespace {
std::atomic<int> blocks{0};
int frames = 0;
int blocks_before = 0;
uint64_t since = 0;
}  // namespace

void settings() {
    ostrel::verbose_startup = false;
    ostrel::audio(0, 2, 48000, 256, -1, -1, true);
}

void audioEvent(ostrel::AudioUnitInfo&) { ++blocks; }

void setup() {
    const ostrel::AudioStreamBinding* binding = ostrel::audio_binding_of(ostrel::default_audio_device);
    SDL_Event removed{};
    removed.type = SDL_EVENT_AUDIO_DEVICE_REMOVED;
    removed.adevice.which = binding->output_device;
    SDL_PushEvent(&removed);
}

void draw() {
    ++frames;
    if (frames == 2) {
        blocks_before = blocks.load();
        since = SDL_GetTicks();
    }
    // The rebound stream may start late on a loaded machine: blocks after the rebind have to have
    // come, within a generous cap.
    const uint64_t waited = SDL_GetTicks() - since;
    if (frames > 2 && waited > 200 && (blocks.load() > blocks_before || waited > 20000)) {
        ostrel::console("still playing after the rebind: ", blocks.load() > blocks_before ? "yes" : "no");
        ostrel::exit();
    }
}
