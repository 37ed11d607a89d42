#pragma once
// Ties one live audio unit to its SDL devices and streams. Made and owned by the SDL audio record.

#include <atomic>
#include <cstdint>

struct SDL_AudioStream;

namespace ostrel {

struct AudioUnitInfo;

struct AudioStreamBinding {
    AudioUnitInfo* unit = nullptr;
    uint32_t input_device = 0;
    SDL_AudioStream* input_stream = nullptr;
    uint32_t output_device = 0;
    SDL_AudioStream* output_stream = nullptr;
    // Written on the main thread, read by the stream callbacks, which stay idle while it is false.
    std::atomic<bool> running{false};
};

}  // namespace ostrel
