#pragma once
// Moving blocks between SDL audio streams and a unit's buffers: the stream callbacks of threaded
// units (SDL's audio thread), the per-step pump of main-loop units, and the error counters that
// the main loop reports at most once per second.

#include <SDL3/SDL_audio.h>

#include <atomic>
#include <cstdint>

namespace ostrel {

struct AudioStreamBinding;

extern std::atomic<int32_t> audio_input_read_errors;
extern std::atomic<int32_t> audio_input_underruns;
extern std::atomic<int32_t> audio_output_write_errors;
extern std::atomic<int32_t> audio_xruns;

void SDLCALL audio_output_stream_callback(void* binding, SDL_AudioStream* stream, int additional_amount,
                                          int total_amount);
void SDLCALL audio_input_stream_callback(void* binding, SDL_AudioStream* stream, int additional_amount,
                                         int total_amount);

// Where the block being processed stands in the device's current request, for the sketch's audio
// callback on the same thread. A device that takes several blocks at once, or a stream that
// still holds audio when the device asks, has that audio queued ahead of the block.
struct AudioRequest {
    // Frames handed over but not yet taken by the device as this block is rendered: what the
    // stream held when the request came, plus the blocks of this request rendered before.
    uint32_t frames_queued = 0;
    // The whole request in the unit's frames (the device's period); 0 when unknown.
    uint32_t frames_requested = 0;
};
const AudioRequest& current_audio_request();

// One main-loop step of a unit that the main loop drives; other bindings are left alone.
void pump_main_loop_binding(AudioStreamBinding& binding);

void report_audio_xruns();
// The report on a given clock reading (nanoseconds); `report_audio_xruns` passes SDL's.
void report_audio_xruns_at(uint64_t now_ns);
// Forgets the time of the last report, so the next call starts the one-second wait again.
void reset_audio_xrun_report();

}  // namespace ostrel
