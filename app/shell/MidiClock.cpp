/*
 * Turns the transport's position into MIDI clock messages stamped in milliseconds. Once per block
 * the time filter estimates when the block starts and how long a frame lasts; tick then decides
 * frame by frame which messages are due, and queue stamps them and puts them in the ring. The
 * sender empties the ring into the sink about once per millisecond. The enabled flag gates the
 * audio side, so the filter and tick do nothing before start or after close.
 */
#include "app/shell/MidiClock.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include "app/shell/midi_time.h"
#include "runtime/logging.h"
#include "util/formatting.h"

namespace {

// A non-zero latency makes PortMidi honour the timestamps.
constexpr int output_latency_ms = 1;

}  // namespace

MidiClock::~MidiClock() { close(); }

// Any previous output is closed first. On failure midi is null again and the clock stays disabled.
bool MidiClock::open(const std::string& port, float offset) {
    close();
    midi = std::make_unique<MIDI>();
    bool ok = false;
    if (!port.empty()) {
        const int index = midi->find_port(port, false);
        if (index < 0) {
            ostrel::error("+++ MIDI error: output port '", ostrel::escape_control_bytes(port), "' not found");
        } else {
            ok = midi->open_output(index, output_latency_ms);
        }
    } else {
        ok = midi->open_virtual_output("Tarnwick", output_latency_ms);
    }
    if (!ok) {
        midi.reset();
        return false;
    }
    start(midi.get(), offset);
    ostrel::console("MIDI clock out on '", ostrel::escape_control_bytes(midi->output_name), "', offset ", offset_ms,
                    " ms");
    return true;
}

// The ring is emptied before enabled is set, so messages left from an earlier run are not sent. An
// infinite or NaN offset counts as 0.
void MidiClock::start(MidiClockSink* clock_sink, float offset, bool with_sender_thread) {
    sink = clock_sink;
    offset_ms = std::isfinite(offset) ? offset : 0.0f;
    read_count.store(0, std::memory_order_release);
    write_count.store(0, std::memory_order_release);
    // Must precede the thread's creation, or sender_loop could see false and end at once.
    running.store(true);
    if (with_sender_thread) sender = std::thread([this] { sender_loop(); });
    enabled.store(true);
}

// The sender is joined before sink is cleared, because send_queued uses it. Messages still in the
// ring are not sent.
void MidiClock::close() {
    enabled.store(false);
    if (sender.joinable()) {
        running.exchange(false);
        sender.join();
    }
    running.store(false);
    if (sink != nullptr && sink->has_output()) sink->send_clock_message(midi_time_ms() - 1, stop_message);
    // sink may point at the MIDI object that the next line destroys.
    sink = nullptr;
    midi.reset();
}

void MidiClock::update_time_filter(uint32_t frames, float sample_rate) {
    if (!enabled.load(std::memory_order_acquire)) return;
    update_time_filter_at(static_cast<double>(midi_time_ms()), frames, sample_rate);
}

// A second-order delay-locked loop with a bandwidth of 0.5 Hz: it smooths the jitter of the
// callback times into a steady block clock.
void MidiClock::update_time_filter_at(double now_ms, uint32_t frames, float sample_rate) {
    if (!enabled.load(std::memory_order_acquire)) return;
    // Example: 480 frames at 48000 Hz last 10 ms, which gives a latency_ms of 20.
    const double nominal_ms = static_cast<double>(frames) * 1000.0 / static_cast<double>(sample_rate);
    if (frames == filter_period_frames && sample_rate == filter_rate) {
        // The error is how late the callback came against the predicted t1_ms. For 10 ms blocks
        // loop_b is about 0.044 and loop_c about 0.001, so a callback 2 ms late moves the next
        // prediction by about 0.09 ms and the period by about 0.002 ms.
        const double err = now_ms - t1_ms;
        t0_ms = t1_ms;
        t1_ms = t1_ms + loop_b * err + period_ms;
        period_ms = period_ms + loop_c * err;
    } else {
        // The first block, or a new block size or rate, restarts the loop from the current time,
        // as the old gains and period no longer fit.
        filter_period_frames = frames;
        filter_rate = sample_rate;
        const double omega = std::numbers::pi * nominal_ms / 1000.0;
        loop_b = std::numbers::sqrt2 * omega;
        loop_c = omega * omega;
        t0_ms = now_ms;
        period_ms = nominal_ms;
        t1_ms = now_ms + nominal_ms;
    }
    // Ties t0_ms to the next frame that tick handles, so this must run before the block's ticks.
    filter_base_frame = frame_count;
    latency_ms = 2.0 * nominal_ms;
}

void MidiClock::queue(uint8_t status, double adjustment_ms) {
    // Milliseconds per frame; 0 until the filter has run, which avoids a division by zero.
    const double slope =
        t1_ms > t0_ms && filter_period_frames > 0 ? (t1_ms - t0_ms) / static_cast<double>(filter_period_frames) : 0.0;
    const double k = static_cast<double>(frame_count - filter_base_frame);
    // Example: with t0_ms 1000, t1_ms 1010, 480 frames, latency_ms 20 and no offset, frame 240 of
    // the block is stamped 1025.
    const double time = static_cast<double>(offset_ms) + (k * slope + t0_ms + latency_ms) + adjustment_ms;

    const uint64_t w = write_count.load(std::memory_order_relaxed);
    // When 1024 messages are waiting the new one is dropped; the audio thread does not block.
    if (w - read_count.load(std::memory_order_acquire) > ring_size - 1) return;
    ring[w % ring_size] = MidiClockMessage{status, time};
    // Published after the slot is written, so a sender that sees the new count also sees the
    // message.
    write_count.store(w + 1, std::memory_order_release);
}

void MidiClock::tick(int32_t reset_count, double beat, bool playing, float bpm, float sample_rate) {
    if (!enabled.load(std::memory_order_acquire)) return;
    if (reset_count != reset_seen) {
        reset_seen = reset_count;
        pending_start = true;
        // Lets the clock at beat 0 go out again after a reset.
        last_tick = -1;
    }
    if (playing) {
        // A reset during playback becomes a stop and a start, stamped 1 ms ahead so that they
        // precede this frame's clock.
        if (was_playing && pending_start) {
            queue(stop_message, -1.0);
            queue(start_message, -1.0);
        }
        // Playback resumes with continue unless a reset came since the last start; the first
        // playback begins with start.
        if (!was_playing) queue(pending_start ? start_message : continue_message, -1.0);
        pending_start = false;
        // Beat 1.5 is clock 36; a clock is queued in the first frame whose whole number exceeds
        // last_tick.
        const double b = beat * 24.0;
        const double whole = std::floor(b);
        const auto index = static_cast<int64_t>(whole);
        if (last_tick < index) {
            queue(timing_clock, 0.0);
            last_tick = index;
        }
        free_phase = b - whole;
    } else {
        if (was_playing) queue(stop_message, 0.0);
        // Clocks go on while stopped, from the phase playback left behind: 120 bpm at 48000 Hz
        // adds 0.001 per frame, one clock every 1000 frames.
        if (sample_rate > 0.0f)
            free_phase += static_cast<double>(bpm) * 24.0 / (static_cast<double>(sample_rate) * 60.0);
        if (free_phase >= 1.0) {
            free_phase -= 1.0;
            queue(timing_clock, 0.0);
        }
    }
    was_playing = playing;
    frame_count += 1;
}

void MidiClock::send_queued() {
    // Read once, so messages queued during this pass wait for the next.
    const uint64_t end = write_count.load(std::memory_order_acquire);
    for (uint64_t i = read_count.load(std::memory_order_relaxed); i < end; ++i) {
        const MidiClockMessage& message = ring[i % ring_size];
        // The -1 cancels the 1 ms latency the output was opened with.
        if (sink != nullptr && sink->has_output())
            sink->send_clock_message(static_cast<int32_t>(std::lround(message.time_ms)) - 1, message.status);
    }
    // Moved on only after the reads, because this frees the slots for the audio thread to
    // overwrite.
    read_count.store(end, std::memory_order_release);
}

void MidiClock::sender_loop() {
    while (running.load()) {
        send_queued();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
