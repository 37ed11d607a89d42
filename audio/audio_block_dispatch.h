#pragma once
// Where a block of audio meets the sketch: the optional per-sample step of the default unit, the
// movie audio sources, then `audioEvent`. Runs on whichever thread drives the unit.

#include <atomic>
#include <cstdint>

#include "audio/IMovieAudioSource.h"

namespace ostrel {

struct AudioUnitInfo;

void process_audio_block(AudioUnitInfo* unit);
void acquire_audio_buffer_per_sample_with_input(AudioUnitInfo* unit);

constexpr int max_movie_audio_sources = 32;
extern std::atomic<IMovieAudioSource*> movie_audio_sources[max_movie_audio_sources];
// Odd exactly while a pump walks the slots.
extern std::atomic<uint64_t> movie_audio_pump_sequence;

void register_movie_audio_source(IMovieAudioSource* source);
void unregister_movie_audio_source(IMovieAudioSource* source);
void pump_movie_audio_sources(uint32_t frames, uint32_t sample_rate);

// The block path never logs: a per-sample mode that does not fit the unit raises a flag, and the
// main loop writes each such warning once.
void report_audio_block_warnings();

}  // namespace ostrel
