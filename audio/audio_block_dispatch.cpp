/*
 * Drives the sketch's callbacks for one block and keeps the table of movie sources that are pumped
 * along with it. State shared between threads is held in atomics rather than behind a lock: source
 * slots, a sequence counter that marks a running pump, and warning flags. The block path only
 * raises flags, and report_audio_block_warnings turns them into text later. Registration claims a
 * free slot, while unregistration clears the slot and then waits for a pump already under way.
 */
#include "audio/audio_block_dispatch.h"

#include <thread>

#include "audio/AudioUnitInfo.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/callbacks.h"
#include "runtime/logging.h"

namespace ostrel {

// A null slot is free. Slots are claimed and cleared by compare-and-exchange, so registration can
// run while a pump walks the array.
std::atomic<IMovieAudioSource*> movie_audio_sources[max_movie_audio_sources] = {};
std::atomic<uint64_t> movie_audio_pump_sequence{0};

namespace {

// The values index the text table and both flag arrays, so a new warning needs its text at the
// same position.
enum BlockWarning { OUTPUT_NOT_STEREO_1, OUTPUT_NOT_STEREO_2, MONO_INPUT_2, INPUT_LAYOUT_2, BLOCK_WARNING_COUNT };

struct BlockWarningText {
    const char* operation;
    const char* text;
};
constexpr BlockWarningText block_warning_texts[BLOCK_WARNING_COUNT] = {
    {"acquire_audio_buffer_per_sample_no_input", "currently only stereo output (2 channels) is supported"},
    {"acquire_audio_buffer_per_sample_with_input", "currently only stereo output (2 channels) is supported"},
    {"acquire_audio_buffer_per_sample_with_input", "detected mono input. duplicating input for right channel"},
    {"acquire_audio_buffer_per_sample_with_input", "currently only mono or stere input is supported"},
};

std::atomic<bool> block_warning_raised[BLOCK_WARNING_COUNT] = {};
// Kept apart from the raised flags: those may be raised again with every block, while this one
// remembers that the text is out.
std::atomic<bool> block_warning_written[BLOCK_WARNING_COUNT] = {};

void raise(BlockWarning w) {
    // Reading first avoids a write to shared memory on every block once the flag is set. Relaxed
    // order is enough, since the flag publishes no other data.
    if (!block_warning_raised[w].load(std::memory_order_relaxed)) {
        block_warning_raised[w].store(true, std::memory_order_relaxed);
    }
}

void per_sample_output(AudioUnitInfo& unit) {
    if (unit.output_channels != 2) {
        raise(OUTPUT_NOT_STEREO_1);
        return;
    }
    float* out = unit.output_buffer;
    if (out == nullptr) return;
    for (uint32_t f = 0; f < unit.buffer_size; ++f) {
        float left = 0.0f;
        float right = 0.0f;
        call_audioOutputSample(left, right);
        out[2 * f] = left;
        out[2 * f + 1] = right;
    }
}

}  // namespace

// The callback runs for every frame even without usable input, which then reads as silence. Mono
// input raises a flag but is still processed, with the sample copied to both sides.
void acquire_audio_buffer_per_sample_with_input(AudioUnitInfo* unit) {
    if (unit == nullptr) return;
    if (unit->output_channels != 2) {
        raise(OUTPUT_NOT_STEREO_2);
        return;
    }
    float* out = unit->output_buffer;
    const float* in = unit->input_buffer;
    if (out == nullptr) return;
    const int8_t in_channels = unit->input_channels;
    if (in_channels == 1) {
        raise(MONO_INPUT_2);
    } else if (in_channels != 2) {
        raise(INPUT_LAYOUT_2);
    }
    for (uint32_t f = 0; f < unit->buffer_size; ++f) {
        float in_left = 0.0f;
        float in_right = 0.0f;
        if (in != nullptr && in_channels == 1) {
            in_left = in_right = in[f];
        } else if (in != nullptr && in_channels == 2) {
            // Samples are interleaved: frame 3 of stereo input is in[6] and in[7], while mono has
            // it at in[3].
            in_left = in[2 * f];
            in_right = in[2 * f + 1];
        }
        float out_left = 0.0f;
        float out_right = 0.0f;
        call_audioInputOutputSample(in_left, in_right, out_left, out_right);
        out[2 * f] = out_left;
        out[2 * f + 1] = out_right;
    }
}

void process_audio_block(AudioUnitInfo* unit) {
    if (unit == nullptr) return;
    // Only the default unit gets per-sample callbacks. An unset mode counts as 0, and values other
    // than 1 and 2 also skip this step.
    if (unit == default_audio_device) {
        const int32_t mode = config.audio_per_sample_mode().value_or(0);
        if (mode == 2) {
            acquire_audio_buffer_per_sample_with_input(unit);
        } else if (mode == 1) {
            per_sample_output(*unit);
        }
    }
    // The order matters: audioEvent comes last, so it finds the per-sample output already in the
    // unit's buffer.
    pump_movie_audio_sources(unit->buffer_size, unit->sample_rate);
    call_audioEvent(*unit);
}

void report_audio_block_warnings() {
    for (int w = 0; w < BLOCK_WARNING_COUNT; ++w) {
        if (!block_warning_raised[w].load(std::memory_order_relaxed)) continue;
        // The exchange returns the earlier value, so one caller alone writes the text, and later
        // raises stay silent.
        if (block_warning_written[w].exchange(true)) continue;
        warning("'", block_warning_texts[w].operation, "' :: ", block_warning_texts[w].text);
    }
}

void register_movie_audio_source(IMovieAudioSource* source) {
    if (source == nullptr) return;
    // Looked for everywhere first, so a source registered again never takes a second slot.
    for (auto& slot : movie_audio_sources) {
        if (slot.load() == source) return;
    }
    for (auto& slot : movie_audio_sources) {
        IMovieAudioSource* expected = nullptr;
        // A failed exchange stores the slot's content in expected. Finding source there means
        // another thread registered it after the first scan, which counts as done.
        if (slot.compare_exchange_strong(expected, source) || expected == source) return;
    }
    warning("too many movie audio sources ( max ", max_movie_audio_sources,
            " ). audio of this movie will not be pumped.");
}

// Once this returns, no pump will call the source through the slots unless it is registered again.
// It must not be called from within pump_audio: the wait below would then hold up the very pump it
// waits for.
void unregister_movie_audio_source(IMovieAudioSource* source) {
    if (source == nullptr) return;
    for (auto& slot : movie_audio_sources) {
        // Reset for every slot, because a failed exchange overwrites it with the slot's content.
        IMovieAudioSource* expected = source;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // A pump that began before the slots were cleared may still call the source: wait it out.
    const uint64_t v = movie_audio_pump_sequence.load();
    // Waiting for any change is enough: if 7 was read, 8 ends that pump, and later pumps find the
    // slot already cleared.
    if ((v & 1) != 0) {
        while (movie_audio_pump_sequence.load() == v) std::this_thread::yield();
    }
}

// One pump runs at a time. A caller that finds the counter odd, or loses the exchange, returns
// without pumping instead of making its block wait.
void pump_movie_audio_sources(uint32_t frames, uint32_t sample_rate) {
    uint64_t v = movie_audio_pump_sequence.load();
    if ((v & 1) != 0) return;
    if (!movie_audio_pump_sequence.compare_exchange_strong(v, v + 1)) return;
    for (auto& slot : movie_audio_sources) {
        if (IMovieAudioSource* source = slot.load()) source->pump_audio(frames, sample_rate);
    }
    // Makes the counter even again, for example 6, 7, then 8. It has to follow the last pump_audio
    // call, since unregistering threads take it as the end of the pump.
    movie_audio_pump_sequence.fetch_add(1);
}

}  // namespace ostrel
