/*
 * Moves audio in whole blocks of the unit's buffer_size, as interleaved floats, between SDL
 * streams and the unit's buffers. For threaded units the stream callbacks do the work; for the
 * others pump_main_loop_binding does it once per main-loop step. Either way process_audio_block
 * runs between filling the input buffer and sending the output buffer. Failures on these paths are
 * only counted, and the report functions collect the counts and write them out later.
 */
#include "audio/audio_streams.h"

#include <SDL3/SDL.h>

#include <cstring>

#include "audio/AudioStreamBinding.h"
#include "audio/AudioUnitInfo.h"
#include "audio/audio_block_dispatch.h"
#include "runtime/logging.h"

namespace ostrel {

std::atomic<int32_t> audio_input_read_errors{0};
std::atomic<int32_t> audio_input_underruns{0};
std::atomic<int32_t> audio_output_write_errors{0};
std::atomic<int32_t> audio_xruns{0};

namespace {

// One copy per thread, so a callback on the audio thread and the main-loop pump do not overwrite
// each other's position.
thread_local AudioRequest request;

// Plain variables, unlike the counters: reporting and resetting belong on one thread.
bool report_started = false;
uint64_t last_report_ns = 0;

// Widened before multiplying, so large blocks do not overflow 32 bits. Two channels of 512 frames
// take 4096 bytes; no channels give 0, which callers treat as nothing to move.
int64_t block_bytes(int8_t channels, uint32_t frames) {
    return channels > 0 ? static_cast<int64_t>(channels) * frames * static_cast<int64_t>(sizeof(float)) : 0;
}

bool has_input(const AudioUnitInfo& unit, const AudioStreamBinding& binding) {
    return unit.input_channels > 0 && binding.input_stream != nullptr && unit.input_buffer != nullptr;
}

uint32_t frames_of(int64_t bytes, int64_t frame_bytes) {
    return bytes > 0 && frame_bytes > 0 ? static_cast<uint32_t>(bytes / frame_bytes) : 0;
}

}  // namespace

const AudioRequest& current_audio_request() { return request; }

// Renders whole blocks until the missing amount is covered. With 4096-byte blocks, a need of 6000
// bytes renders two, and the surplus 2192 bytes stay in the stream, to be counted as queued next
// time.
void SDLCALL audio_output_stream_callback(void* userdata, SDL_AudioStream* stream, int additional_amount,
                                          int total_amount) {
    auto* binding = static_cast<AudioStreamBinding*>(userdata);
    if (binding == nullptr || !binding->running.load(std::memory_order_relaxed)) return;
    AudioUnitInfo* unit = binding->unit;
    if (unit == nullptr) return;
    const int64_t out_bytes = block_bytes(unit->output_channels, unit->buffer_size);
    if (out_bytes <= 0 || unit->output_buffer == nullptr || additional_amount <= 0) return;
    const int64_t frame_bytes = block_bytes(unit->output_channels, 1);
    request.frames_requested = frames_of(total_amount, frame_bytes);
    // The total less the missing part is what the stream already holds: 8192 wanted and 4096
    // missing means 512 stereo frames queued.
    request.frames_queued = frames_of(int64_t{total_amount} - additional_amount, frame_bytes);
    int64_t remaining = additional_amount;
    while (remaining > 0) {
        if (has_input(*unit, *binding)) {
            const int in_bytes = static_cast<int>(block_bytes(unit->input_channels, unit->buffer_size));
            const int got = SDL_GetAudioStreamData(binding->input_stream, unit->input_buffer, in_bytes);
            // A failed read is only counted. The block is still processed, because the device is
            // waiting for output.
            if (got < 0) {
                audio_input_read_errors.fetch_add(1);
            } else if (got < in_bytes) {
                // The sketch always gets a whole block: a short read is padded with silence.
                std::memset(reinterpret_cast<uint8_t*>(unit->input_buffer) + got, 0,
                            static_cast<size_t>(in_bytes - got));
                audio_input_underruns.fetch_add(1);
            }
        }
        process_audio_block(unit);
        if (!SDL_PutAudioStreamData(stream, unit->output_buffer, static_cast<int>(out_bytes))) {
            audio_output_write_errors.fetch_add(1);
            return;
        }
        // May go below zero on the last block, which is why it is signed.
        remaining -= out_bytes;
        // The next block of this request will play one block later, so the sketch must see a
        // larger queue.
        request.frames_queued += unit->buffer_size;
    }
}

void SDLCALL audio_input_stream_callback(void* userdata, SDL_AudioStream* stream, int, int) {
    auto* binding = static_cast<AudioStreamBinding*>(userdata);
    if (binding == nullptr || !binding->running.load(std::memory_order_relaxed)) return;
    AudioUnitInfo* unit = binding->unit;
    if (unit == nullptr) return;
    const int64_t in_bytes = block_bytes(unit->input_channels, unit->buffer_size);
    if (in_bytes <= 0 || unit->input_buffer == nullptr) return;
    // A remainder shorter than a block stays in the stream for a later call: 10000 available bytes
    // with 4096-byte blocks give two blocks and leave 1808.
    while (SDL_GetAudioStreamAvailable(stream) >= in_bytes) {
        if (SDL_GetAudioStreamData(stream, unit->input_buffer, static_cast<int>(in_bytes)) < 0) {
            audio_input_read_errors.fetch_add(1);
            return;
        }
        process_audio_block(unit);
    }
}

// With a usable output, the fill level of its queue decides how many blocks are processed. Without
// one, fresh input triggers a single block.
void pump_main_loop_binding(AudioStreamBinding& binding) {
    AudioUnitInfo* unit = binding.unit;
    if (unit == nullptr || unit->threaded) return;
    bool got_input = false;
    if (has_input(*unit, binding) && !SDL_AudioStreamDevicePaused(binding.input_stream)) {
        const int in_bytes = static_cast<int>(block_bytes(unit->input_channels, unit->buffer_size));
        // Read every whole block, so the buffer holds the newest one.
        while (SDL_GetAudioStreamAvailable(binding.input_stream) >= in_bytes) {
            if (SDL_GetAudioStreamData(binding.input_stream, unit->input_buffer, in_bytes) < 0) {
                audio_input_read_errors.fetch_add(1);
                break;
            }
            got_input = true;
        }
    }
    const int64_t out_bytes = block_bytes(unit->output_channels, unit->buffer_size);
    if (out_bytes > 0 && binding.output_stream != nullptr && unit->output_buffer != nullptr) {
        // A paused output ends the whole step, so the unit is not processed even if input was just
        // read.
        if (SDL_AudioStreamDevicePaused(binding.output_stream)) return;
        // Fewer than two blocks waiting keeps latency under three blocks.
        while (true) {
            const int queued = SDL_GetAudioStreamQueued(binding.output_stream);
            if (queued < 0) {
                audio_output_write_errors.fetch_add(1);
                return;
            }
            // The usual way out. With 4096-byte blocks and an empty queue, two blocks are rendered
            // and the loop returns at 8192 bytes. All blocks of one step see the same input
            // buffer.
            if (queued >= 2 * out_bytes) return;
            request.frames_queued = frames_of(queued, block_bytes(unit->output_channels, 1));
            // Two blocks match the fill level this loop aims for.
            request.frames_requested = 2 * unit->buffer_size;
            process_audio_block(unit);
            if (!SDL_PutAudioStreamData(binding.output_stream, unit->output_buffer, static_cast<int>(out_bytes))) {
                audio_output_write_errors.fetch_add(1);
                return;
            }
        }
    }
    // Reached only without a usable output, since every exit from the loop above is a return.
    // Several waiting input blocks still cause one call, with the newest.
    if (got_input) process_audio_block(unit);
}

void report_audio_xruns() { report_audio_xruns_at(SDL_GetTicksNS()); }

void report_audio_xruns_at(uint64_t now_ns) {
    // The first call only starts the clock; counts gathered so far wait for a later report.
    if (!report_started) {
        report_started = true;
        last_report_ns = now_ns;
    }
    if (now_ns - last_report_ns < 1'000'000'000ULL) return;
    // Set before the counts are checked, so a second without errors also starts a new interval.
    last_report_ns = now_ns;
    // Exchange reads and clears in one step, so an error counted by the audio thread in the
    // meantime goes into the next report instead of being lost.
    const int32_t read_errors = audio_input_read_errors.exchange(0);
    const int32_t underruns = audio_input_underruns.exchange(0);
    const int32_t write_errors = audio_output_write_errors.exchange(0);
    const int32_t xruns = audio_xruns.exchange(0);
    if (read_errors == 0 && underruns == 0 && write_errors == 0 && xruns == 0) return;
    warning("audio backend: ", read_errors, " input read error(s), ", underruns, " input underrun(s), ", write_errors,
            " output write error(s), ", xruns, " xrun(s) in the last second");
}

// The counters are left alone, so errors not yet reported appear in the next report.
void reset_audio_xrun_report() {
    report_started = false;
    last_report_ns = 0;
}

}  // namespace ostrel
