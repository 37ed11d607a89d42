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

// One main-loop step of a unit that the main loop drives; other bindings are left alone.
void pump_main_loop_binding(AudioStreamBinding& binding);

void report_audio_xruns();
// The report on a given clock reading (nanoseconds); `report_audio_xruns` passes SDL's.
void report_audio_xruns_at(uint64_t now_ns);
// Forgets the time of the last report, so the next call starts the one-second wait again.
void reset_audio_xrun_report();

}  // namespace ostrel
