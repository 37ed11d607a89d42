#include "app/shell/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "app/shell/Reverb.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TransportState.h"
#include "app/shell/WavRecorder.h"
#include "app/shell/allocation_counting.h"
#include "app/shell/app_globals.h"
#include "audio/AudioUnitInfo.h"
#include "audio/audio_streams.h"
#include "audio/denormals.h"
#include "runtime/callbacks.h"

std::mutex scene_mutex;
std::atomic<bool> ui_wants_scene_lock{false};

TarnwickRoom top_room;
TarnwickRoom* current_room = &top_room;
bool play_transport = true;
bool align_transporters_pending = false;
bool solo = false;

std::vector<float> block_left(max_device_frames, 0.0f);
std::vector<float> block_right(max_device_frames, 0.0f);

std::atomic<int32_t> audio_underrun_count{0};
std::atomic<int64_t> last_underrun_ms{-1};

MidiClock midi_clock;

LevelHistory level_history;

UnderrunDetector underrun_detector;

namespace {

// The audio thread holds scene_mutex for one room block at a time.
constexpr uint32_t chunk_frames = max_block_frames;

// A NaN from the scene would otherwise circulate in the reverb's feedback for good.
float clip_unit(float x) {
    if (x > 1.0f) return 1.0f;
    if (x >= -1.0f) return x;
    return x < -1.0f ? -1.0f : 0.0f;
}

float clamp01(float x) { return std::max(clip_unit(x), 0.0f); }

void count_underrun(uint64_t at_ns) {
    audio_underrun_count.fetch_add(1, std::memory_order_relaxed);
    last_underrun_ms.store(static_cast<int64_t>(at_ns / 1000000), std::memory_order_relaxed);
}

// The transport's stage of a run of frames, ahead of the room: the beat each frame reads, the
// MIDI clock's ticks, and the frame on which a pending alignment rewinds the transport (frames
// when none does), on which the room's transporters restart.
uint32_t step_transport(uint32_t frames, float rate, double* beats) {
    TransportState& transport = transport_state();
    const float bpm = global_settings().bpm;
    const double samples_per_minute = static_cast<double>(rate) * 60.0;
    uint32_t aligned = frames;
    for (uint32_t f = 0; f < frames; ++f) {
        if (align_transporters_pending) {
            // While playing, wait for the beat to cross a MIDI clock tick (24 per beat).
            const bool on_tick = std::floor(transport.beat * 24.0) != std::floor(transport.previous_beat * 24.0);
            if (!play_transport || on_tick) {
                transport.rewind();
                align_transporters_pending = false;
                aligned = f;
            }
        }
        beats[f] = transport.beat;
        midi_clock.tick(transport, play_transport, bpm, rate);
        if (bpm != transport.anchor_bpm || rate != transport.anchor_rate) {
            transport.anchor_beat = transport.beat;
            transport.anchor_samples = 0;
            transport.anchor_bpm = bpm;
            transport.anchor_rate = rate;
        }
        if (play_transport) {
            transport.previous_beat = transport.beat;
            transport.anchor_samples += 1;
            transport.beat =
                static_cast<double>(bpm) * static_cast<double>(transport.anchor_samples) / samples_per_minute +
                transport.anchor_beat;
        }
    }
    return aligned;
}

}  // namespace

uint32_t samples_per_entry(float sample_rate) {
    const float n = 0.125f * sample_rate / 48.0f;
    return n >= 1.0f ? static_cast<uint32_t>(n) : 1u;
}

bool underrun_is_recent(uint64_t now_ns) {
    const int64_t last = last_underrun_ms.load(std::memory_order_relaxed);
    return last >= 0 && static_cast<int64_t>(now_ns / 1000000) - last < 1000;
}

bool UnderrunDetector::update(uint64_t now_ns, uint32_t frames, uint32_t sample_rate, uint32_t frames_queued,
                              uint32_t frames_requested) {
    if (!started) {
        started = true;
        start_ns = now_ns;
    }
    const double rate = sample_rate > 0 ? static_cast<double>(sample_rate) : 1.0;
    const double elapsed = static_cast<double>(now_ns - start_ns) / 1e9;
    const uint64_t taken = frames_delivered - std::min<uint64_t>(frames_queued, frames_delivered);
    const double played = static_cast<double>(taken) / rate;
    const double block = static_cast<double>(std::max(frames, frames_requested)) / rate;
    // Only the first block of a request finds less than a block queued ahead of it.
    if (frames_queued < frames) {
        if (has_request) {
            const double step = (elapsed - request_elapsed) - (played - request_played);
            const double usual = usual_step();
            // A step within a block of the usual one is the device's own pace, which drifts with
            // the load of the machine; only the excess of a longer step is lateness. Summing
            // the mean instead would let the drift add up to a block and count a drop-out. The
            // first few steps set the pace: a device that sleeps between requests shows its
            // slower pace from the start, while the first frame is still being drawn.
            const bool known = step_count >= 3;
            pace_lag += !known || step - usual <= block ? step : usual;
            steps[step_count % pace_steps] = step;
            ++step_count;
        }
        has_request = true;
        request_elapsed = elapsed;
        request_played = played;
    }
    const double lag = elapsed - played - pace_lag;
    const double baseline = std::min(previous_window_min, window_min);
    bool late = false;
    if (lag - baseline > block) {
        late = true;
        window_min = lag;
        previous_window_min = lag;
    } else {
        window_min = std::min(lag, window_min);
    }
    if (elapsed - window_start > 10.0) {
        window_start = elapsed;
        previous_window_min = window_min;
        window_min = lag;
    }
    frames_delivered += frames;
    return late;
}

double UnderrunDetector::usual_step() const {
    // Too few requests to know the device's pace: the sample rate's own.
    if (step_count < 3) return 0.0;
    const int n = std::min(step_count, pace_steps);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += steps[i];
    return sum / n;
}

void prepare_audio_block() {
    const TarnwickGlobalSettings& settings = global_settings();
    if (reverb != nullptr) {
        reverb->wet.target = clamp01(settings.reverb_wet);
        reverb->room.target = clamp01(settings.reverb_room);
        reverb->damp.target = clamp01(settings.reverb_damp);
    }
    top_room.reset_block();
}

void render_audio_block(float* left, float* right, uint32_t frames, uint32_t sample_rate, BlockTiming* timing) {
    const float rate = static_cast<float>(sample_rate);
    const uint32_t per_entry = samples_per_entry(rate);
    const float master = global_settings().master;
    LevelHistory& levels = level_history;
    for (uint32_t first = 0; first < frames; first += chunk_frames) {
        const uint32_t n = std::min(chunk_frames, frames - first);
        double beats[chunk_frames];
        const uint32_t aligned = step_transport(n, rate, beats);
        const BlockContext block(play_transport, beats);

        // The room's frames into the sums, and with solo inside a nested room that room's output
        // of each frame into the solo buffers.
        float sum_left[chunk_frames], sum_right[chunk_frames], sum_mono[chunk_frames];
        float solo_left[chunk_frames], solo_right[chunk_frames];
        const bool soloed = solo && current_room != &top_room;
        auto room_frames = [&](uint32_t from, uint32_t to) {
            BlockContext part = block.from(from);
            FrameTap tap{current_room, solo_left + from, solo_right + from, to - from};
            if (soloed) part.solo = &tap;
            top_room.process_block(part, to - from, sum_left + from, sum_right + from, sum_mono + from, timing);
            // A soloed room that no longer stands in the top room gives its last output.
            while (soloed && tap.taken < tap.frames) tap.put(current_room->last_left, current_room->last_right);
        };
        // The room's frames up to the alignment, its transporters' restart, and the rest.
        if (aligned > 0) room_frames(0, aligned);
        if (aligned < n) {
            top_room.align_transporters(beats[aligned]);
            room_frames(aligned, n);
        }
        const float* heard_left = soloed ? solo_left : sum_left;
        const float* heard_right = soloed ? solo_right : sum_right;

        float* out_left = left + first;
        float* out_right = right + first;
        for (uint32_t f = 0; f < n; ++f) {
            out_left[f] = clip_unit(heard_left[f] * master);
            out_right[f] = clip_unit(heard_right[f] * master);
        }
        if (reverb != nullptr) {
            const uint64_t reverb_start = timing != nullptr ? steady_nanoseconds() : 0;
            reverb->process_block(out_left, out_right, n);
            if (timing != nullptr) timing->reverb += steady_nanoseconds() - reverb_start;
        }
        for (uint32_t f = 0; f < n; ++f) {
            levels.peak = std::max({levels.peak, std::fabs(out_left[f]), std::fabs(out_right[f])});
            if (++levels.counter >= per_entry) {
                levels.entries[levels.index] = levels.peak;
                levels.index = (levels.index + 1) % LevelHistory::size;
                levels.peak = 0.0f;
                levels.counter = 0;
            }
        }
    }
}

void render_device_block(ostrel::AudioUnitInfo& unit, uint64_t now_ns, const ostrel::AudioRequest& request) {
    const bool measuring = benchmark.active;
    allocation_counting_enabled = measuring;

    const uint32_t n = unit.buffer_size;
    const uint32_t rate = unit.sample_rate;
    const uint64_t render_start = steady_nanoseconds();
    const bool late = underrun_detector.update(now_ns, n, rate, request.frames_queued, request.frames_requested);
    if (late) count_underrun(now_ns);
    midi_clock.update_time_filter(n, static_cast<float>(rate));

    BlockTiming timing;
    uint64_t lock_wait = 0;
    const int channels = unit.output_channels;
    float* out = unit.output_buffer;
    // The buffers hold the largest block the device may ask for; a larger one goes through them
    // in passes of their size rather than growing them here.
    const uint32_t capacity = static_cast<uint32_t>(std::min(block_left.size(), block_right.size()));
    {
        ostrel::DenormalsOff denormals_off;
        // Chunks of at most the room's block, each under a hold of scene_mutex of its own, and
        // none across the end of a pass.
        for (uint32_t first = 0, m = 0; first < n && capacity > 0; first += m) {
            const uint32_t at = first % capacity;
            m = std::min({chunk_frames, n - first, capacity - at});
            {
                const uint64_t wait_start = measuring ? steady_nanoseconds() : 0;
                while (ui_wants_scene_lock.load(std::memory_order_relaxed)) std::this_thread::yield();
                std::lock_guard<std::mutex> lock(scene_mutex);
                if (measuring) lock_wait += steady_nanoseconds() - wait_start;
                if (first == 0) prepare_audio_block();
                render_audio_block(block_left.data() + at, block_right.data() + at, m, rate,
                                   measuring ? &timing : nullptr);
            }
            // The recording takes a pass whole, so that one its ring cannot hold is dropped whole.
            if (at + m == capacity || first + m == n) wav_recorder.push(block_left.data(), block_right.data(), at + m);

            const float* l = block_left.data() + at;
            const float* r = block_right.data() + at;
            if (swap_stereo) std::swap(l, r);
            if (out != nullptr && channels == 2) ostrel::interleave_stereo(l, r, out + 2 * uint64_t{first}, m);
            if (out != nullptr && channels == 1)
                for (uint32_t i = 0; i < m; ++i) out[first + i] = (l[i] + r[i]) * 0.5f;
        }
    }

    // A block that takes longer to render than it lasts cannot keep any device fed, however
    // patiently the device waits for it.
    const uint64_t render_ns = steady_nanoseconds() - render_start;
    if (!late && rate > 0 && render_ns * rate > uint64_t{n} * 1000000000) count_underrun(now_ns + render_ns);

    if (measuring) {
        if (out != nullptr && channels > 0) std::fill(out, out + uint64_t{n} * static_cast<uint32_t>(channels), 0.0f);
        allocation_counting_enabled = false;
        const uint64_t elapsed = steady_nanoseconds() - now_ns;
        benchmark.record_audio_block(now_ns, lock_wait, elapsed > lock_wait ? elapsed - lock_wait : 0, timing,
                                     static_cast<uint32_t>(audio_underrun_count.load(std::memory_order_relaxed)));
    }
}

void audioEvent(ostrel::AudioUnitInfo& unit) {
    render_device_block(unit, steady_nanoseconds(), ostrel::current_audio_request());
}
