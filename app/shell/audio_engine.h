#pragma once
// The live audio engine: the audio callback renders each device block in chunks of 64 frames
// under scene_mutex, and render_audio_block renders them in three stages over each run of up to
// the room's block: the transport and the MIDI clock, the top room's block step, then master
// gain, clip, reverb and the level meter. Also the state that the audio thread and the main
// thread meet on.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "app/model/BlockTiming.h"
#include "app/model/TarnwickRoom.h"
#include "app/shell/MidiClock.h"

namespace ostrel {
struct AudioUnitInfo;
struct AudioRequest;
}  // namespace ostrel

// Guards rooms, entities, the transport, the level history and the global settings.
extern std::mutex scene_mutex;
// Raised by the draw while it waits for scene_mutex; the audio thread yields to it between chunks.
extern std::atomic<bool> ui_wants_scene_lock;

extern TarnwickRoom top_room;
extern TarnwickRoom* current_room;
extern bool play_transport;
extern bool align_transporters_pending;
extern bool solo;

// The device block before it is written out; sized on the main thread, never on the audio thread.
inline constexpr uint32_t max_device_frames = 8192;
extern std::vector<float> block_left;
extern std::vector<float> block_right;

extern std::atomic<int32_t> audio_underrun_count;
// Milliseconds of the last underrun on steady_nanoseconds' clock, -1 before the first. The
// callback, the benchmark and the head-up display all read time from that one clock.
extern std::atomic<int64_t> last_underrun_ms;
// The last underrun is under 1000 ms old at now_ns (steady_nanoseconds).
bool underrun_is_recent(uint64_t now_ns);

extern MidiClock midi_clock;

// The output meter: each entry is the peak of samples_per_entry frames; 48 entries span 1/8 s.
struct LevelHistory {
    static constexpr uint32_t size = 48;
    float entries[size] = {};
    uint64_t index = 0;
    float peak = 0.0f;
    uint32_t counter = 0;
};
extern LevelHistory level_history;

uint32_t samples_per_entry(float sample_rate);

// Spots callbacks that come more than one block late against the best lag of the last 10-20 s.
// The lag is measured against the audio the device has taken, so a device that takes several
// blocks in one request, or whose stream still held audio, is not late for the blocks it got
// ahead; lateness is judged against the larger of one block and the device's request; and the
// schedule follows the device's own pace: a device whose requests usually come a little later
// than their audio lasts (SDL's dummy device sleeps a fixed time after each render, so its pace
// also drifts with the render's time) is fed all the same, so only a request that comes more
// than a block later than the usual interval counts.
struct UnderrunDetector {
    static constexpr int pace_steps = 32;

    bool started = false;
    uint64_t start_ns = 0;
    uint64_t frames_delivered = 0;
    double window_start = 0.0;
    double window_min = 0.0;
    double previous_window_min = 0.0;
    // Per request, how much longer than the audio it took the interval since the previous
    // request lasted (seconds); their mean over the recent requests is the device's usual pace.
    // A device that does not catch up after a late request (SDL's dummy device) is followed as
    // well as one whose clock is slow; a stall is judged before it joins the mean.
    double steps[pace_steps] = {};
    int step_count = 0;
    bool has_request = false;
    double request_elapsed = 0.0;
    double request_played = 0.0;
    // The device's pace summed over every request so far: each step that came within a block
    // of the usual one, and the usual step in place of a longer one.
    double pace_lag = 0.0;

    // One block of `frames` at `sample_rate` whose render began at now_ns, with frames_queued
    // still waiting ahead of it and frames_requested in the device's request (0: unknown);
    // true when it was late.
    bool update(uint64_t now_ns, uint32_t frames, uint32_t sample_rate, uint32_t frames_queued = 0,
                uint32_t frames_requested = 0);
    double usual_step() const;
};
// The callback's own; it feeds audio_underrun_count and last_underrun_ms. Audio thread only.
extern UnderrunDetector underrun_detector;

// Renders frames into left and right. The scene must not change meanwhile: the callback holds
// scene_mutex around each call. The per-block preparation is the caller's (prepare_audio_block).
void render_audio_block(float* left, float* right, uint32_t frames, uint32_t sample_rate, BlockTiming* timing);
// Before a block's first frame: reverb targets from the global settings, then the room's
// per-block reset.
void prepare_audio_block();

// audioEvent's body; `now_ns` is the callback's arrival on the steady clock, `request` where the
// block stands in the device's request.
void render_device_block(ostrel::AudioUnitInfo& unit, uint64_t now_ns, const ostrel::AudioRequest& request);
