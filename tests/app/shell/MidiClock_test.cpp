/*
 * Checks how MidiClock turns a beat position into timed MIDI messages and passes them to a sink.
 * The clock is started on a sink, the time filter is updated once per audio block, and tick then
 * runs once per frame, queueing statuses in a ring: 0xFA start, 0xFB continue, 0xFC stop and 0xF8
 * for each 1/24 beat. Timestamps come from the filtered block start plus the frame's place in the
 * block, the latency and an offset. Most tests run without the sender thread, so the ring can be
 * read and emptied at known moments.
 */
#include "app/shell/MidiClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "app/shell/midi_time.h"
#include "support/wait_until.h"

namespace {

// Keeps what the clock's sender hands over, from whichever thread.
struct RecordingSink : MidiClockSink {
    bool open = true;
    // Guards sent, which the sender thread appends to while a test reads it. It is mutable so that
    // the const count() can lock it.
    mutable std::mutex mutex;
    std::vector<std::pair<int32_t, uint8_t>> sent;

    bool has_output() const override { return open; }
    void send_clock_message(int32_t when_ms, uint8_t status) override {
        std::lock_guard<std::mutex> lock(mutex);
        sent.emplace_back(when_ms, status);
    }
    std::size_t count() const {
        std::lock_guard<std::mutex> lock(mutex);
        return sent.size();
    }
};

// Length of a 512-frame block at 48 kHz, about 10.667 ms.
constexpr double block_ms = 512.0 * 1000.0 / 48000.0;

// A clock started on a recording sink, its queue drained by hand, with one 512-frame block at
// 48 kHz whose filtered start is 1000 ms.
struct ClockFixture : ::testing::Test {
    RecordingSink sink;
    MidiClock clock;
    int32_t reset_count = 0;
    double beat = 0.0;

    void SetUp() override {
        // With false no sender thread runs, so nothing but the test takes messages out of the
        // ring.
        clock.start(&sink, 0.0f, false);
        clock.update_time_filter_at(1000.0, 512, 48000.0f);
    }
    void tick(bool playing, float bpm = 120.0f) { clock.tick(reset_count, beat, playing, bpm, 48000.0f); }
    // Statuses queued since the last call.
    std::vector<uint8_t> take() {
        std::vector<uint8_t> statuses;
        // The counters keep growing and are reduced by ring_size only to find a slot. Moving
        // read_count up to write_count empties the queue but leaves the slots' contents, which
        // tests still read after take().
        for (uint64_t i = clock.read_count; i < clock.write_count; ++i)
            statuses.push_back(clock.ring[i % MidiClock::ring_size].status);
        clock.read_count.store(clock.write_count.load());
        return statuses;
    }
};

using Statuses = std::vector<uint8_t>;

TEST_F(ClockFixture, FirstPlayingTickSendsStartOneMillisecondEarlyThenAClock) {
    tick(true);
    ASSERT_EQ(clock.write_count, 2u);
    EXPECT_EQ(clock.ring[0].status, 0xFA);
    // The latency is two blocks: 1000 + 21.333 = 1021.333 ms for the clock and 1020.333 ms for the
    // Start, so a receiver is started before its first clock arrives.
    EXPECT_NEAR(clock.ring[0].time_ms, 1000.0 + 2 * block_ms - 1.0, 1e-9);
    EXPECT_EQ(clock.ring[1].status, 0xF8);
    EXPECT_NEAR(clock.ring[1].time_ms, 1000.0 + 2 * block_ms, 1e-9);
}

TEST_F(ClockFixture, TransportChangesQueueStopContinueAndRestart) {
    tick(true);
    take();
    beat = 0.5 / 24.0;  // still inside clock 0
    tick(true);
    EXPECT_EQ(take(), Statuses{});
    beat = 1.0 / 24.0;
    tick(true);
    EXPECT_EQ(take(), Statuses{0xF8});

    tick(false);
    EXPECT_EQ(take(), Statuses{0xFC});
    tick(true);  // resumed without a reset: continue, and no clock until the beat moves on
    EXPECT_EQ(take(), Statuses{0xFB});
    beat = 2.0 / 24.0;
    tick(true);
    EXPECT_EQ(take(), Statuses{0xF8});

    reset_count = 1;  // an alignment while playing
    beat = 0.0;
    tick(true);
    // Saved before take() moves read_count, so the three messages can still be found in the ring.
    // Stop and Start carry the same time, 1 ms before the clock, and only their queue order keeps
    // Stop first.
    const uint64_t first = clock.read_count;
    EXPECT_EQ(take(), (Statuses{0xFC, 0xFA, 0xF8}));
    EXPECT_NEAR(clock.ring[first].time_ms, clock.ring[first + 2].time_ms - 1.0, 1e-9);
    EXPECT_NEAR(clock.ring[first + 1].time_ms, clock.ring[first + 2].time_ms - 1.0, 1e-9);

    tick(false);
    take();
    reset_count = 2;  // a reset while stopped only makes the next start a Start
    tick(false);
    EXPECT_EQ(take(), Statuses{});
    tick(true);
    EXPECT_EQ(take(), (Statuses{0xFA, 0xF8}));
}

TEST_F(ClockFixture, StoppedClockRunsAtTheTempo) {
    std::vector<uint64_t> frames;
    // 120 beats per minute give 120 * 24 / 60 = 48 clocks a second, or one every 1000 frames. Each
    // pass is one frame, so the loop covers one second; the count may be 47 or 48 depending on
    // where the last clock falls.
    for (int i = 0; i < 48000; ++i) {
        tick(false, 120.0f);
        if (!take().empty()) frames.push_back(clock.frame_count);
    }
    ASSERT_GE(frames.size(), 47u);
    ASSERT_LE(frames.size(), 48u);
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR(static_cast<double>(frames[i] - frames[i - 1]), 1000.0, 1.0);
}

TEST_F(ClockFixture, TimestampsFollowTheFrameWithinTheBlockAndTheOffset) {
    clock.offset_ms = 5.0f;
    // At tempo 0 the stopped clock queues nothing, so these ticks only move the frame count to the
    // middle of the block. The next clock is then due at 5 + 1000 + 5.333 + 21.333 = 1031.667 ms.
    for (int i = 0; i < 256; ++i) tick(false, 0.0f);
    beat = 0.0;
    tick(true);
    ASSERT_EQ(clock.write_count, 2u);
    EXPECT_NEAR(clock.ring[1].time_ms, 5.0 + 1000.0 + 256.0 * block_ms / 512.0 + 2 * block_ms, 1e-9);
}

TEST_F(ClockFixture, AFullRingDropsFurtherMessagesUntilTheSenderCatchesUp) {
    tick(true);  // Start and clock 0
    // Start and the clocks 0 to 1029 make 1031 messages for 1024 slots, so the last 7 are dropped.
    for (int i = 1; i < 1030; ++i) {
        beat = i / 24.0;
        tick(true);
    }
    EXPECT_EQ(clock.queued_count(), 1024u);
    EXPECT_EQ(clock.last_tick, 1029);  // the index moved on although the clocks were dropped

    clock.send_queued();
    EXPECT_EQ(sink.count(), 1024u);
    // The sender rounds the time and takes off 1 ms: 1020.333 becomes 1020 and is sent as 1019.
    EXPECT_EQ(sink.sent[0],
              std::make_pair(static_cast<int32_t>(std::lround(clock.ring[0].time_ms)) - 1, uint8_t{0xFA}));
    beat = 1030 / 24.0;
    tick(true);
    EXPECT_EQ(clock.queued_count(), 1u);
}

TEST_F(ClockFixture, CloseSendsOneStopAndADisabledClockDoesNothing) {
    // The Stop goes out although the clock never played. It reaches the sink without passing
    // through the ring, so write_count is still 0 further down, and its time already lies in the
    // past.
    clock.close();
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.sent[0].second, 0xFC);
    EXPECT_LE(sink.sent[0].first, midi_time_ms() - 1);
    clock.close();
    EXPECT_EQ(sink.count(), 1u);

    const uint64_t frames = clock.frame_count;
    tick(true);
    EXPECT_EQ(clock.write_count, 0u);
    EXPECT_EQ(clock.frame_count, frames);
}

TEST(MidiClock, SenderThreadDeliversQueuedMessages) {
    RecordingSink sink;
    MidiClock clock;
    clock.start(&sink, 0.0f);
    const int32_t callback_ms = midi_time_ms();
    clock.update_time_filter(512, 48000.0f);
    // tick also accepts a transport object and takes reset_count and beat from it.
    struct {
        int32_t reset_count = 0;
        double beat = 0.0;
    } transport;
    clock.tick(transport, true, 120.0f, 48000.0f);
    // Waits for Start and the first clock to arrive before closing, so that the third message can
    // only be the Stop from close().
    EXPECT_TRUE(wait_until([&] { return sink.count() >= 2; }));
    clock.close();
    std::lock_guard<std::mutex> lock(sink.mutex);
    ASSERT_EQ(sink.sent.size(), 3u);
    EXPECT_EQ(sink.sent[0].second, 0xFA);
    EXPECT_EQ(sink.sent[1].second, 0xF8);
    EXPECT_EQ(sink.sent[2].second, 0xFC);
    // Stamped two blocks ahead of the callback time, on the shared time base.
    EXPECT_GE(sink.sent[1].first, callback_ms);
    EXPECT_NEAR(sink.sent[1].first - sink.sent[0].first, 1, 1);
}

TEST(MidiClockTimeFilter, CoefficientsOfA512FrameBlockAt48k) {
    RecordingSink sink;
    MidiClock clock;
    clock.start(&sink, 0.0f, false);
    clock.update_time_filter_at(100.0, 512, 48000.0f);
    // The gains fit w = 2 * pi * 0.5 * 0.0106667 = 0.03351, with loop_b = sqrt(2) * w and loop_c =
    // w * w. The first update takes the given time as t0 and puts t1 one nominal period later.
    EXPECT_NEAR(clock.period_ms, 10.667, 0.001);
    EXPECT_NEAR(clock.loop_b, 0.047391, 1e-6);
    EXPECT_NEAR(clock.loop_c, 0.0011229, 1e-7);
    EXPECT_NEAR(clock.latency_ms, 21.333, 0.001);
    EXPECT_DOUBLE_EQ(clock.t0_ms, 100.0);
    EXPECT_NEAR(clock.t1_ms, 110.667, 0.001);
}

TEST(MidiClockTimeFilter, ConvergesToTheTruePeriodAndResetsOnANewBlockSize) {
    RecordingSink sink;
    MidiClock clock;
    clock.start(&sink, 0.0f, false);
    // The device clock runs 2 % slow against the nominal rate, with +-1 ms of callback jitter.
    const double true_period = block_ms * 1.02;
    for (int i = 0; i < 3000; ++i) {
        // Cycles through -1, 0 and +1 ms, and floor then cuts the time to whole milliseconds. The
        // filter has to find the true 10.88 ms period behind both errors.
        const double jitter = (i % 3 - 1) * 1.0;
        clock.update_time_filter_at(std::floor(50.0 + i * true_period + jitter), 512, 48000.0f);
        for (int k = 0; k < 512; ++k) clock.tick(0, 0.0, false, 120.0f, 48000.0f);
    }
    EXPECT_NEAR(clock.period_ms, true_period, 0.01);
    EXPECT_NEAR(clock.t1_ms - clock.t0_ms, true_period, 0.15);  // one block's correction of the jitter
    // The last update came after 2999 full blocks; the 512 ticks that followed it do not move the
    // base.
    EXPECT_EQ(clock.filter_base_frame, 2999u * 512u);

    // A new block size or sample rate restarts the filter: t0 jumps to the given time and the
    // period returns to its nominal value, here 5.333 ms and then 5.805 ms at 44.1 kHz.
    clock.update_time_filter_at(40000.0, 256, 48000.0f);
    EXPECT_DOUBLE_EQ(clock.t0_ms, 40000.0);
    EXPECT_NEAR(clock.period_ms, 256.0 * 1000.0 / 48000.0, 1e-9);
    clock.update_time_filter_at(40010.0, 256, 44100.0f);
    EXPECT_NEAR(clock.period_ms, 256.0 * 1000.0 / 44100.0, 1e-9);
    EXPECT_NEAR(clock.latency_ms, 2 * 256.0 * 1000.0 / 44100.0, 1e-9);
}

}  // namespace
