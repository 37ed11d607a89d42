#include "app/shell/audio_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickTransporterCircle.h"
#include "app/model/test_entities.h"
#include "app/shell/Reverb.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/TransportState.h"
#include "app/shell/WavRecorder.h"
#include "app/shell/allocation_counting.h"
#include "app/shell/app_globals.h"
#include "audio/AudioUnitInfo.h"
#include "audio/audio_streams.h"
#include "support/log_capture.h"

namespace {

// Counts the room's calls and, on its first frame, raises the draw's flag the way the editor does.
class CountingGenerator : public TestGenerator {
  public:
    std::atomic<int> frames{0};
    std::atomic<int> resets{0};
    std::atomic<bool>* raise_on_first_frame = nullptr;

    void process() override {
        if (frames.fetch_add(1) == 0 && raise_on_first_frame != nullptr) raise_on_first_frame->store(true);
        TestGenerator::process();
    }
    void reset_block() override {
        resets.fetch_add(1);
        TestGenerator::reset_block();
    }
};

class AudioEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }

    static void reset_state() {
        top_room.clear();
        current_room = &top_room;
        play_transport = true;
        align_transporters_pending = false;
        solo = false;
        swap_stereo = false;
        ui_wants_scene_lock = false;
        transport_state() = TransportState{};
        global_settings() = TarnwickGlobalSettings{};
        level_history = LevelHistory{};
        benchmark.active = false;
        reverb = nullptr;
        underrun_detector = UnderrunDetector{};
        audio_underrun_count = 0;
        last_underrun_ms = -1;
    }

    // A device block: the unit's output starts as a marker so unwritten samples show.
    static ostrel::AudioUnitInfo unit(uint32_t frames, int8_t channels, std::vector<float>& out) {
        out.assign(static_cast<size_t>(frames) * static_cast<size_t>(channels > 0 ? channels : 1), -7.0f);
        ostrel::AudioUnitInfo u;
        u.sample_rate = 48000;
        u.buffer_size = frames;
        u.output_channels = channels;
        u.output_buffer = out.data();
        return u;
    }

    // A source that renders as a constant: the entered room's last output, heard through solo.
    TarnwickRoom entered;
    void solo_source(float left, float right) {
        entered.last_left = left;
        entered.last_right = right;
        current_room = &entered;
        solo = true;
    }
};

TEST_F(AudioEngineTest, BlockRendersInChunksOf64WithOnePreparation) {
    auto* generator = new CountingGenerator;
    generator->raise_on_first_frame = &ui_wants_scene_lock;
    top_room.generators.push_back(generator);
    top_room.prepare();

    std::vector<float> out;
    ostrel::AudioUnitInfo u = unit(100, 2, out);
    std::thread audio([&] { render_device_block(u, 1, {}); });

    // The draw's side: once the flag is up, the mutex comes free only between chunks, and the
    // audio thread waits for the flag to drop before it takes the next chunk.
    while (!ui_wants_scene_lock.load()) std::this_thread::yield();
    {
        std::lock_guard<std::mutex> lock(scene_mutex);
        ui_wants_scene_lock = false;
        EXPECT_EQ(generator->frames.load(), 64);
        EXPECT_EQ(generator->resets.load(), 1);
    }
    audio.join();
    EXPECT_EQ(generator->frames.load(), 100);
    EXPECT_EQ(generator->resets.load(), 1);
}

// A scene too heavy for real time: each frame costs longer than a frame lasts.
class SlowGenerator : public TestGenerator {
  public:
    void process() override {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        TestGenerator::process();
    }
};

TEST_F(AudioEngineTest, ABlockThatRendersLongerThanItLastsIsAnUnderrun) {
    std::vector<float> out;
    ostrel::AudioUnitInfo u = unit(64, 2, out);  // 1.3 ms of audio, rendered in more than 6 ms
    // A first block sets the detector's schedule; the next comes on time by it.
    const uint64_t start = 1'000'000'000;
    render_device_block(u, start, {});
    top_room.generators.push_back(new SlowGenerator);
    top_room.prepare();
    // The first block's render takes real time too, which a loaded machine may stretch.
    const int32_t before = audio_underrun_count.load();
    const uint64_t now = start + 1333333;
    render_device_block(u, now, {});
    EXPECT_EQ(audio_underrun_count.load(), before + 1);
    EXPECT_GE(last_underrun_ms.load(), static_cast<int64_t>(now / 1000000) + 6);
}

TEST_F(AudioEngineTest, EmptyBlockTakesNoLockAndRendersNothing) {
    auto* generator = new CountingGenerator;
    top_room.generators.push_back(generator);
    top_room.prepare();

    std::vector<float> out;
    ostrel::AudioUnitInfo u = unit(0, 2, out);
    std::unique_lock<std::mutex> held(scene_mutex);
    auto done = std::async(std::launch::async, [&] { render_device_block(u, 2, {}); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    held.unlock();
    EXPECT_EQ(generator->frames.load(), 0);
    EXPECT_EQ(generator->resets.load(), 0);
}

TEST_F(AudioEngineTest, MasterGainThenClipToUnitRange) {
    struct Case {
        float source_left, source_right, master, left, right;
    };
    const Case cases[] = {
        {2.0f, -2.0f, 1.0f, 1.0f, -1.0f},
        {0.5f, -0.25f, 1.0f, 0.5f, -0.25f},
        {0.8f, 0.4f, 0.5f, 0.4f, 0.2f},
        {2.0f, 2.0f, 0.0f, 0.0f, 0.0f},
        {3.0f, -3.0f, 0.25f, 0.75f, -0.75f},
        // A NaN must not reach the reverb's feedback.
        {std::numeric_limits<float>::quiet_NaN(), 0.1f, 1.0f, 0.0f, 0.1f},
    };
    for (const Case& c : cases) {
        solo_source(c.source_left, c.source_right);
        global_settings().master = c.master;
        float left[8], right[8];
        render_audio_block(left, right, 8, 48000, nullptr);
        for (int i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(left[i], c.left) << c.source_left << " x " << c.master;
            EXPECT_FLOAT_EQ(right[i], c.right) << c.source_right << " x " << c.master;
        }
    }
}

TEST_F(AudioEngineTest, ReverbTargetsComeFromTheSettingsAtTheBlockStart) {
    auto room_reverb = std::make_unique<Reverb>();
    reverb = room_reverb.get();
    global_settings().reverb_wet = 2.0f;
    global_settings().reverb_room = -1.0f;
    global_settings().reverb_damp = 0.25f;
    std::vector<float> out;
    ostrel::AudioUnitInfo u = unit(100, 2, out);
    render_device_block(u, 7, {});
    EXPECT_EQ(reverb->wet.target, 1.0f);
    EXPECT_EQ(reverb->room.target, 0.0f);
    EXPECT_EQ(reverb->damp.target, 0.25f);

    // Settings changed between blocks take effect at the next block.
    global_settings().reverb_wet = 0.5f;
    render_audio_block(block_left.data(), block_right.data(), 10, 48000, nullptr);
    EXPECT_EQ(reverb->wet.target, 1.0f);
    render_device_block(u, 8, {});
    EXPECT_EQ(reverb->wet.target, 0.5f);
    reverb = nullptr;
}

TEST_F(AudioEngineTest, MasterZeroLeavesOnlyTheReverbTail) {
    auto room_reverb = std::make_unique<Reverb>();
    reverb = room_reverb.get();
    solo_source(0.8f, 0.8f);
    std::vector<float> left(4800), right(4800);
    render_audio_block(left.data(), right.data(), 4800, 48000, nullptr);
    global_settings().master = 0.0f;
    render_audio_block(left.data(), right.data(), 64, 48000, nullptr);
    float tail = 0.0f;
    for (int i = 0; i < 64; ++i) tail = std::max({tail, std::fabs(left[i]), std::fabs(right[i])});
    EXPECT_GT(tail, 0.0f);
    EXPECT_LE(tail, 1.0f);

    // Without a reverb the dry path alone is silent.
    reverb = nullptr;
    render_audio_block(left.data(), right.data(), 64, 48000, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(left[i], 0.0f);
}

TEST_F(AudioEngineTest, SoloHearsTheEnteredRoomOnlyInsideOne) {
    entered.last_left = 0.5f;
    solo = true;
    float left[4], right[4];
    render_audio_block(left, right, 4, 48000, nullptr);
    EXPECT_FLOAT_EQ(left[3], 0.0f);  // at the top level solo is the top room's (silent) mix
    current_room = &entered;
    render_audio_block(left, right, 4, 48000, nullptr);
    EXPECT_FLOAT_EQ(left[3], 0.5f);
    solo = false;
    render_audio_block(left, right, 4, 48000, nullptr);
    EXPECT_FLOAT_EQ(left[3], 0.0f);
}

TEST_F(AudioEngineTest, SamplesPerLevelEntry) {
    struct Case {
        float rate;
        uint32_t frames;
    };
    for (const Case& c : {Case{48000.0f, 125}, Case{44100.0f, 114}, Case{96000.0f, 250}, Case{11025.0f, 28},
                          Case{100.0f, 1}, Case{0.0f, 1}})
        EXPECT_EQ(samples_per_entry(c.rate), c.frames) << c.rate;
}

TEST_F(AudioEngineTest, LevelHistoryKeepsThePeakOfEachEntry) {
    solo_source(0.25f, -0.5f);
    std::vector<float> left(250), right(250);
    render_audio_block(left.data(), right.data(), 124, 48000, nullptr);
    EXPECT_EQ(level_history.index, 0u);
    render_audio_block(left.data(), right.data(), 1, 48000, nullptr);
    EXPECT_EQ(level_history.index, 1u);
    EXPECT_FLOAT_EQ(level_history.entries[0], 0.5f);
    EXPECT_FLOAT_EQ(level_history.peak, 0.0f);

    // The ring wraps after 48 entries.
    level_history.index = 47;
    solo_source(0.1f, 0.1f);
    render_audio_block(left.data(), right.data(), 125, 48000, nullptr);
    EXPECT_EQ(level_history.index, 0u);
    EXPECT_FLOAT_EQ(level_history.entries[47], 0.1f);
}

TEST_F(AudioEngineTest, AlignmentWaitsForATickWhilePlaying) {
    global_settings().bpm = 120.0f;
    std::vector<float> left(20000), right(20000);
    render_audio_block(left.data(), right.data(), 12345, 48000, nullptr);
    const TransportState& t = transport_state();
    EXPECT_NEAR(t.beat, 12345.0 / 24000.0, 1e-9);

    align_transporters_pending = true;
    int frames = 0;
    while (align_transporters_pending && frames < 5000) {
        render_audio_block(left.data(), right.data(), 1, 48000, nullptr);
        ++frames;
    }
    EXPECT_FALSE(align_transporters_pending);
    EXPECT_LE(frames, 1000);
    EXPECT_GT(frames, 1);  // 12345 frames is not on a tick
    EXPECT_EQ(t.reset_count, 1);
    EXPECT_NEAR(t.beat, 1.0 / 24000.0, 1e-12);  // counted up from 0 by the aligning frame

    // Stopped: at the next frame, and the beat stands still.
    play_transport = false;
    align_transporters_pending = true;
    render_audio_block(left.data(), right.data(), 1, 48000, nullptr);
    EXPECT_FALSE(align_transporters_pending);
    EXPECT_EQ(t.reset_count, 2);
    render_audio_block(left.data(), right.data(), 100, 48000, nullptr);
    EXPECT_EQ(t.beat, 0.0);
}

// Oscillators carried round a stereo listener: a room the engine renders in blocks.
void build_carousel(TarnwickRoom& room) {
    auto* t = new TarnwickTransporterCircle(48000.0f);
    t->radius = 150.0f;
    t->speed = 3.0f;
    t->phase = 0.3;
    room.transporters.push_back(t);
    for (int i = 0; i < 6; ++i) {
        auto* o = new TarnwickGeneratorOscillator(48000.0f);
        o->set_waveform(0);
        o->pitch.value = 200.0f + 50.0f * static_cast<float>(i);
        o->radius.value = 400.0f;
        room.generators.push_back(o);
        if (i % 2 == 0) t->add_passenger(o);
    }
    room.listeners.push_back(new TarnwickListenerStereo);
    room.prepare();
}

// An alignment restarts the transporters on a MIDI clock tick, which falls inside one of the
// engine's blocks; the samples are those of a render one frame at a time.
TEST_F(AudioEngineTest, AlignmentRestartsCarriedVoicesOnItsFrameInsideABlock) {
    auto render = [](uint32_t step) {
        reset_state();
        global_settings().bpm = 120.0f;
        build_carousel(top_room);
        std::vector<float> left(30000), right(30000);
        for (uint32_t f = 0; f < 30000; f += step) {
            if (f == 12288) align_transporters_pending = true;
            render_audio_block(left.data() + f, right.data() + f, std::min(step, 30000 - f), 48000, nullptr);
        }
        EXPECT_FALSE(align_transporters_pending);
        EXPECT_EQ(transport_state().reset_count, 1);
        return left;
    };
    const std::vector<float> expected = render(1);
    const std::vector<float> got = render(512);
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(expected[i], got[i]) << "frame " << i;
    EXPECT_NE(*std::max_element(expected.begin(), expected.end()), 0.0f);
}

TEST_F(AudioEngineTest, TempoChangeKeepsTheBeatContinuous) {
    global_settings().bpm = 120.0f;
    std::vector<float> left(48000), right(48000);
    render_audio_block(left.data(), right.data(), 24000, 48000, nullptr);
    EXPECT_NEAR(transport_state().beat, 1.0, 1e-9);
    global_settings().bpm = 60.0f;
    render_audio_block(left.data(), right.data(), 48000, 48000, nullptr);
    EXPECT_NEAR(transport_state().beat, 2.0, 1e-9);
}

TEST_F(AudioEngineTest, DeviceBufferStereoSwappedAndMono) {
    struct Case {
        int8_t channels;
        bool swap;
        std::vector<float> first_frame;
    };
    const Case cases[] = {
        {2, false, {0.5f, -0.25f}}, {2, true, {-0.25f, 0.5f}},         {1, false, {0.125f}},
        {1, true, {0.125f}},        {3, false, {-7.0f, -7.0f, -7.0f}},  // not written
    };
    for (const Case& c : cases) {
        solo_source(0.5f, -0.25f);
        swap_stereo = c.swap;
        std::vector<float> out;
        ostrel::AudioUnitInfo u = unit(100, c.channels, out);
        render_device_block(u, 3, {});
        for (size_t frame : {size_t{0}, size_t{63}, size_t{64}, size_t{99}})
            for (size_t ch = 0; ch < c.first_frame.size(); ++ch)
                EXPECT_FLOAT_EQ(out[frame * c.first_frame.size() + ch], c.first_frame[ch])
                    << int(c.channels) << " channels, swap " << c.swap << ", frame " << frame;
        // The block buffers (and with them the recording) keep left then right.
        EXPECT_FLOAT_EQ(block_left[99], 0.5f);
        EXPECT_FLOAT_EQ(block_right[99], -0.25f);
    }
}

TEST_F(AudioEngineTest, BenchmarkRunsMutedAndRecordsEachBlock) {
    benchmark.set_audio_config(128, 48000);
    benchmark.reserve();
    benchmark.start_ns = 0;
    benchmark.active = true;
    auto room_reverb = std::make_unique<Reverb>();
    reverb = room_reverb.get();
    solo_source(0.5f, 0.5f);
    std::vector<float> out;
    ostrel::AudioUnitInfo u = unit(128, 2, out);
    // The first block starts the clock; the second falls after the warm-up and is measured.
    render_device_block(u, 1000000000, {});
    EXPECT_EQ(benchmark.audio_compute.used(), 0u);
    render_device_block(u, 1600000000, {});
    EXPECT_EQ(benchmark.audio_compute.used(), 1u);
    EXPECT_EQ(benchmark.audio_reverb.used(), 1u);
    EXPECT_FALSE(allocation_counting_enabled);
    benchmark.active = false;
    benchmark.start_ns = 0;
    for (float v : out) ASSERT_EQ(v, 0.0f);
    EXPECT_GT(std::fabs(block_left[127]), 0.0f);
}

TEST_F(AudioEngineTest, RecordingGetsWholeBlocksUnswapped) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tarnwick-engine-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    LogCapture log;
    ASSERT_TRUE(wav_recorder.open((folder / "take.wav").string(), 48000));
    wav_recorder.hold_writer = true;  // a stalled disk: the ring only fills

    solo_source(0.5f, -0.25f);
    swap_stereo = true;
    std::vector<float> out;
    ostrel::AudioUnitInfo u = unit(100, 2, out);
    render_device_block(u, 5, {});
    EXPECT_EQ(wav_recorder.frames_written.load(), 100u);
    EXPECT_EQ(wav_recorder.write_count.load(), 200u);
    EXPECT_FLOAT_EQ(wav_recorder.ring[198], 0.5f);
    EXPECT_FLOAT_EQ(wav_recorder.ring[199], -0.25f);

    // 524288 frames fit the ring; the block that does not fit whole is dropped whole.
    std::vector<float> big_out;
    ostrel::AudioUnitInfo big = unit(8192, 2, big_out);
    while (wav_recorder.frames_dropped.load() == 0) render_device_block(big, 6, {});
    EXPECT_EQ(wav_recorder.frames_dropped.load(), 8192u);
    EXPECT_EQ(wav_recorder.frames_written.load(), 100u + 63u * 8192u);

    wav_recorder.hold_writer = false;
    wav_recorder.stop();
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{"recording dropped 8192 frames, the disk did not keep up"}));
    std::filesystem::remove_all(folder);
}

TEST(UnderrunDetector, CountsOneStallOnce) {
    // 512 frames at 48 kHz: one block lasts 10.667 ms.
    constexpr uint64_t block_ns = 10666667;
    struct Case {
        const char* name;
        std::vector<uint64_t> delays_ns;  // lateness of each callback beyond the steady pace
        int underruns;
    };
    const Case cases[] = {
        {"steady", std::vector<uint64_t>(50, 0), 0},
        {"jitter below a block", {0, 0, 0, 0, 3000000, 0, 9000000, 1000000, 0}, 0},
        {"one stall", {0, 0, 0, 0, 0, 30000000, 30000000, 30000000}, 1},
        {"two stalls", {0, 0, 0, 0, 20000000, 20000000, 45000000, 45000000}, 2},
        {"a late start sets the pace", {0, 8000000, 16000000, 24000000, 32000000, 40000000}, 0},
    };
    for (const Case& c : cases) {
        UnderrunDetector detector;
        int late = 0;
        for (size_t i = 0; i < c.delays_ns.size(); ++i)
            late += detector.update(1000000000 + i * block_ns + c.delays_ns[i], 512, 48000) ? 1 : 0;
        EXPECT_EQ(late, c.underruns) << c.name;
    }
}

// A device at 48 kHz that takes `request_frames` per request (fractional when the stream
// resamples) from a stream the output callback fills in whole blocks; requests come on the
// device's clock, which runs `pace` times slower than the sample rate, each late by a small
// jitter and, from `stall_at` on, by `stall_ns` more. With `drift`, the pace swings by that
// much either way over 70 requests, as SDL's dummy device does when the render's time per
// block changes with the machine's load (its requests come a fixed sleep after each render).
int underruns_of_device(uint32_t block, double request_frames, double pace, size_t stall_at, uint64_t stall_ns,
                        double drift = 0.0) {
    constexpr double rate = 48000.0;
    UnderrunDetector detector;
    int late = 0;
    int64_t queued = 0;  // what the stream still holds when a request comes
    double clock_s = 0.0;
    for (size_t k = 0; k < 1500; ++k) {
        const auto need = static_cast<int64_t>(std::floor(static_cast<double>(k + 1) * request_frames) -
                                               std::floor(static_cast<double>(k) * request_frames));
        const uint64_t jitter = (k % 3) * 400000;
        const uint64_t arrival = 1000000000 + static_cast<uint64_t>(clock_s * 1e9) + jitter +
                                 (k >= stall_at ? stall_ns : 0);
        clock_s += request_frames / rate * (pace + drift * std::sin(2.0 * std::numbers::pi * k / 70.0));
        int64_t handed = queued;
        for (int64_t remaining = need - queued; remaining > 0; remaining -= block) {
            late += detector.update(arrival, block, 48000, static_cast<uint32_t>(handed), static_cast<uint32_t>(need))
                        ? 1
                        : 0;
            handed += block;
        }
        queued = handed - need;
    }
    return late;
}

TEST(UnderrunDetector, RequestsThatKeepTheDeviceFedAreNotLate) {
    constexpr size_t never = 1000;
    struct Case {
        const char* name;
        uint32_t block;
        double request_frames;
        double pace;
        size_t stall_at;
        uint64_t stall_ns;
        int underruns;
        double drift = 0.0;
    };
    const Case cases[] = {
        {"one block per request", 512, 512, 1.0, never, 0, 0},
        {"two blocks per request", 512, 1024, 1.0, never, 0, 0},
        {"sixteen blocks per request", 64, 1024, 1.0, never, 0, 0},
        {"resampled from 44.1 kHz: one or two blocks per request", 512, 512 * 48000.0 / 44100.0, 1.0, never, 0, 0},
        {"one block per request, one stall", 512, 512, 1.0, 100, 30000000, 1},
        {"two blocks per request, a stall of one and a half requests", 512, 1024, 1.0, 100, 32000000, 1},
        {"two blocks per request, a stall shorter than a request", 512, 1024, 1.0, 100, 15000000, 0},
        {"resampled, one stall", 512, 512 * 48000.0 / 44100.0, 1.0, 100, 30000000, 1},
        {"a device that sleeps between requests: 15 % slower than its rate", 512, 512, 1.15, never, 0, 0},
        {"the slow device, one stall", 512, 512, 1.15, 100, 30000000, 1},
        {"sixteen blocks per request, one stall", 64, 1024, 1.0, 100, 30000000, 1},
        {"the slow device, its pace drifting with the load", 512, 512, 1.3, never, 0, 0, 0.1},
        {"the drifting device, one stall", 512, 512, 1.3, 700, 30000000, 1, 0.1},
        {"two blocks per request, drifting", 512, 1024, 1.2, never, 0, 0, 0.1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(underruns_of_device(c.block, c.request_frames, c.pace, c.stall_at, c.stall_ns, c.drift),
                  c.underruns)
            << c.name;
    }
}

TEST(UnderrunDetector, WindowRollsAfterTenSeconds) {
    UnderrunDetector detector;
    for (uint64_t s = 0; s < 4; ++s) EXPECT_FALSE(detector.update(s * 1000000000ull, 48000, 48000));
    // 10 s late: counted, then the window rolls
    EXPECT_TRUE(detector.update(14000000000ull, 48000, 48000));
    EXPECT_DOUBLE_EQ(detector.window_start, 14.0);
    EXPECT_DOUBLE_EQ(detector.window_min, 10.0);
    EXPECT_DOUBLE_EQ(detector.previous_window_min, 10.0);
}

}  // namespace
