#pragma once
// MIDI clock out: the audio thread queues timing clock (24 per beat), start, continue and stop
// with wall-clock timestamps into a lock-free ring; a sender thread hands them to the port.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/shell/MIDI.h"
#include "app/shell/MidiClockSink.h"

struct MidiClockMessage {
    uint8_t status = 0;
    double time_ms = 0.0;
};

class MidiClock {
  public:
    static constexpr uint64_t ring_size = 1024;
    static constexpr uint8_t timing_clock = 0xF8;
    static constexpr uint8_t start_message = 0xFA;
    static constexpr uint8_t continue_message = 0xFB;
    static constexpr uint8_t stop_message = 0xFC;

    MidiClock() = default;
    ~MidiClock();
    MidiClock(const MidiClock&) = delete;
    MidiClock& operator=(const MidiClock&) = delete;

    // Opens the output named port (exact name, else the first containing it), or the virtual
    // output "Tarnwick" when port is empty, and starts the clock. Main thread.
    bool open(const std::string& port, float offset_ms);
    // Starts the clock on any sink: what open does once the port is open. Without the sender
    // thread the queued messages stay in the ring until send_queued() is called.
    void start(MidiClockSink* sink, float offset_ms, bool with_sender_thread = true);
    // Stops the clock and sends one stop message at once. Main thread.
    void close();

    // Audio thread, once per device block before rendering it.
    void update_time_filter(uint32_t frames, float sample_rate);
    void update_time_filter_at(double now_ms, uint32_t frames, float sample_rate);
    // Audio thread, once per output frame; reset_count and beat come from the transport.
    void tick(int32_t reset_count, double beat, bool playing, float bpm, float sample_rate);
    // The same with the transport record itself (its reset_count and beat).
    template <typename Transport>
    void tick(const Transport& transport, bool playing, float bpm, float sample_rate) {
        tick(transport.reset_count, transport.beat, playing, bpm, sample_rate);
    }

    // One pass of the sender: hands every queued message to the sink.
    void send_queued();
    void sender_loop();

    uint64_t queued_count() const {
        return write_count.load(std::memory_order_acquire) - read_count.load(std::memory_order_acquire);
    }

    std::unique_ptr<MIDI> midi;
    MidiClockSink* sink = nullptr;
    std::thread sender;
    std::atomic<bool> running{false};
    // Set last by start(): a block that reads it set also sees the sink and offset start() wrote.
    std::atomic<bool> enabled{false};
    float offset_ms = 0.0f;
    std::array<MidiClockMessage, ring_size> ring{};
    std::atomic<uint64_t> write_count{0};
    std::atomic<uint64_t> read_count{0};

    uint64_t frame_count = 0;
    uint64_t filter_base_frame = 0;
    uint32_t filter_period_frames = 0;
    float filter_rate = 0.0f;
    double t0_ms = 0.0;
    double t1_ms = 0.0;
    double period_ms = 0.0;
    double loop_b = 0.0;
    double loop_c = 0.0;
    double latency_ms = 0.0;

    int32_t reset_seen = 0;
    bool pending_start = true;
    bool was_playing = false;
    int64_t last_tick = -1;
    double free_phase = 0.0;

  private:
    void queue(uint8_t status, double adjustment_ms);
};
