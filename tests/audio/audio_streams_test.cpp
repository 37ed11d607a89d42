/*
 * Calls the stream callbacks, the main-loop pump and the error report directly and checks what
 * they do to SDL audio streams. `bind` joins a unit and its streams into a binding, a test queues
 * samples or names a request size, and `count_block` records each block that the code under test
 * hands to the instrument. The results are then read from those records, from the bytes left in
 * the streams and from the error counters. The records and the counters are globals, so they have
 * to be cleared before each test.
 */
#include "audio/audio_streams.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/AudioStreamBinding.h"
#include "audio/AudioUnitInfo.h"
#include "runtime/callbacks.h"
#include "support/audio_driver.h"
#include "support/log_capture.h"

using namespace ostrel;

namespace {

// Plain globals are enough here: the tests call the callbacks themselves, on the test's own
// thread, and register none of them with SDL.
int blocks_processed = 0;
std::vector<float> last_input;
std::vector<std::pair<uint32_t, uint32_t>> requests_seen;  // frames queued, frames requested

// Runs in place of the instrument. `current_audio_request()` describes the block being processed,
// so it is read here, inside the callback, and not after the call under test has returned.
void count_block(AudioUnitInfo& unit) {
    ++blocks_processed;
    requests_seen.emplace_back(current_audio_request().frames_queued, current_audio_request().frames_requested);
    // A channel count can be zero or negative (DEFAULT is -1). Without the check, the cast to
    // size_t would turn -1 into a huge length.
    const size_t n = unit.input_channels > 0 ? static_cast<size_t>(unit.input_channels) * unit.buffer_size : 0;
    // With no input buffer the range is null to null plus 0, which is empty, so `last_input` ends
    // up empty and keeps nothing from an earlier block.
    last_input.assign(unit.input_buffer, unit.input_buffer + (unit.input_buffer != nullptr ? n : 0));
}

// Streams that no device drains: what the code under test puts stays there to be counted.
class AudioStreams : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

    // Also called by hand from a test that runs several cases in one body, so it resets records
    // and counters but creates nothing that a second call would leak.
    void SetUp() override {
        ASSERT_TRUE(dummy_audio_driver_selected());
        blocks_processed = 0;
        last_input.clear();
        requests_seen.clear();
        set_callback_audioEvent(count_block);
        audio_input_read_errors = 0;
        audio_input_underruns = 0;
        audio_output_write_errors = 0;
    }
    // The streams go before the device that one of them may be bound to. A side without channels
    // has no stream, and SDL ignores a null stream in the destroy call.
    void TearDown() override {
        set_callback_audioEvent(nullptr);
        SDL_DestroyAudioStream(binding.input_stream);
        SDL_DestroyAudioStream(binding.output_stream);
        if (device != 0) SDL_CloseAudioDevice(device);
    }

    SDL_AudioStream* make_stream(int channels) {
        // Source and destination formats are equal, so SDL neither resamples nor converts: the
        // bytes put in are the bytes available, at 4 per sample.
        const SDL_AudioSpec spec{SDL_AUDIO_F32LE, channels, 48000};
        SDL_AudioStream* s = SDL_CreateAudioStream(&spec, &spec);
        EXPECT_NE(s, nullptr) << SDL_GetError();
        return s;
    }
    // Channels and block size must be set before `allocate_buffers`, which sizes the sample blocks
    // from them. `running` is set last; a test of the idle state clears it again afterwards.
    void bind(int8_t in, int8_t out, uint32_t frames, bool threaded) {
        unit.input_channels = in;
        unit.output_channels = out;
        unit.buffer_size = frames;
        unit.sample_rate = 48000;
        unit.threaded = threaded;
        unit.allocate_buffers();
        if (in > 0) binding.input_stream = make_stream(in);
        if (out > 0) binding.output_stream = make_stream(out);
        binding.unit = &unit;
        binding.running = true;
    }
    static void put(SDL_AudioStream* s, const std::vector<float>& samples) {
        ASSERT_TRUE(SDL_PutAudioStreamData(s, samples.data(), static_cast<int>(samples.size() * sizeof(float))));
    }

    AudioUnitInfo unit;
    AudioStreamBinding binding;
    SDL_AudioDeviceID device = 0;
};

TEST_F(AudioStreams, OutputCallbackPutsWholeBlocks) {
    bind(0, 2, 256, true);
    // Request sizes are in bytes. A block is 256 frames * 2 channels * 4 bytes = 2048, so 3000
    // bytes need two blocks, and 4096 bytes are put.
    audio_output_stream_callback(&binding, binding.output_stream, 3000, 3000);
    EXPECT_EQ(blocks_processed, 2);
    EXPECT_EQ(SDL_GetAudioStreamAvailable(binding.output_stream), 4096);
}

// A request that finds part of a block still in the stream: each block learns what is queued ahead
// of it, so that the instrument does not take a burst of blocks for late callbacks.
TEST_F(AudioStreams, EachBlockKnowsWhatIsQueuedAheadOfItInTheRequest) {
    bind(0, 2, 256, true);
    const int frame = 2 * sizeof(float);
    // The callback gets the missing amount and the total: 700 - 600 = 100 frames count as already
    // queued. Blocks of 256 then start at 100, 356 and 612, and the third reaches 868, which
    // covers the 700. The stream itself is empty here, so the 100 comes from the arguments.
    audio_output_stream_callback(&binding, binding.output_stream, 600 * frame, 700 * frame);
    using Seen = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(requests_seen, (std::vector<Seen>{{100, 700}, {356, 700}, {612, 700}}));
}

TEST_F(AudioStreams, CallbacksPutNothingBeforeTheUnitRuns) {
    bind(1, 2, 64, true);
    binding.running = false;
    // A whole block of input is waiting, so an idle unit is the one reason for processing nothing.
    put(binding.input_stream, std::vector<float>(64, 1.0f));
    audio_output_stream_callback(&binding, binding.output_stream, 1000, 1000);
    audio_input_stream_callback(&binding, binding.input_stream, 256, 256);
    EXPECT_EQ(blocks_processed, 0);
    EXPECT_EQ(SDL_GetAudioStreamAvailable(binding.output_stream), 0);
}

TEST_F(AudioStreams, ShortDuplexReadIsPaddedWithSilence) {
    bind(2, 2, 256, true);
    put(binding.input_stream, std::vector<float>(256, 1.0f));  // half a block
    // Even a request of one byte takes a whole block. That block needs 512 input samples and finds
    // 256, so the rest is zeros and the shortfall counts as one underrun, not as one per missing
    // sample.
    audio_output_stream_callback(&binding, binding.output_stream, 1, 1);
    ASSERT_EQ(blocks_processed, 1);
    std::vector<float> expected(512, 0.0f);
    std::fill(expected.begin(), expected.begin() + 256, 1.0f);
    EXPECT_EQ(last_input, expected);
    EXPECT_EQ(audio_input_underruns.load(), 1);
}

TEST_F(AudioStreams, InputCallbackLeavesPartialBlocksInTheStream) {
    bind(1, 0, 256, true);
    put(binding.input_stream, std::vector<float>(384, 0.5f));
    // 384 mono frames hold one block of 256. The other 128 stay queued for a later callback
    // instead of being padded, unlike the short read of a duplex unit.
    audio_input_stream_callback(&binding, binding.input_stream, 384 * 4, 384 * 4);
    EXPECT_EQ(blocks_processed, 1);
    EXPECT_EQ(SDL_GetAudioStreamAvailable(binding.input_stream), 128 * 4);
}

TEST_F(AudioStreams, MainLoopKeepsFewerThanTwoBlocksQueued) {
    // The pump tops the queue up to at least two blocks, 512 frames. With 768 samples queued (384
    // frames, one and a half blocks) it adds one block and stops at 640 frames; with 1024 samples
    // it has nothing to add.
    struct Case {
        size_t queued_samples;
        int processed;
        uint32_t first_block_queued_frames;
    } cases[] = {{0, 2, 0}, {768, 1, 384}, {1024, 0, 0}, {2048, 0, 0}};  // a block is 512 samples
    for (const Case& c : cases) {
        // The fixture has prepared the first case only; the counts of each earlier case must be
        // cleared before the next.
        SetUp();
        bind(0, 2, 256, false);
        if (c.queued_samples > 0) put(binding.output_stream, std::vector<float>(c.queued_samples, 0.0f));
        pump_main_loop_binding(binding);
        EXPECT_EQ(blocks_processed, c.processed) << c.queued_samples;
        if (!requests_seen.empty()) {
            EXPECT_EQ(requests_seen.front(), std::make_pair(c.first_block_queued_frames, 512u)) << c.queued_samples;
        }
        SDL_DestroyAudioStream(binding.output_stream);
        // TearDown destroys whatever the binding still holds, so the pointer is cleared to avoid
        // destroying the last stream twice.
        binding.output_stream = nullptr;
    }
}

TEST_F(AudioStreams, MainLoopLeavesThreadedUnitsAlone) {
    bind(0, 2, 256, true);
    pump_main_loop_binding(binding);
    EXPECT_EQ(blocks_processed, 0);
}

TEST_F(AudioStreams, MainLoopInputOnlyProcessesTheNewestBlockOnce) {
    bind(1, 0, 4, false);
    // Three whole blocks of 4 and one sample over. The two older blocks are dropped, the block of
    // threes is processed, and the 4 bytes left are the single last sample.
    put(binding.input_stream, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4});
    pump_main_loop_binding(binding);
    EXPECT_EQ(blocks_processed, 1);
    EXPECT_EQ(last_input, (std::vector<float>{3, 3, 3, 3}));
    EXPECT_EQ(SDL_GetAudioStreamAvailable(binding.input_stream), 4);
    pump_main_loop_binding(binding);  // no whole block: nothing to process
    EXPECT_EQ(blocks_processed, 1);
}

TEST_F(AudioStreams, MainLoopWithPausedOutputDrainsInputOnly) {
    bind(1, 2, 4, false);
    device = SDL_OpenAudioDevice(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr);
    ASSERT_NE(device, 0u) << SDL_GetError();
    ASSERT_TRUE(SDL_PauseAudioDevice(device));
    ASSERT_TRUE(SDL_BindAudioStream(device, binding.output_stream));
    // Two whole blocks of input. With the output paused they are taken out unprocessed, so old
    // input does not pile up until playback resumes.
    put(binding.input_stream, std::vector<float>(8, 1.0f));
    pump_main_loop_binding(binding);
    EXPECT_EQ(blocks_processed, 0);
    EXPECT_EQ(SDL_GetAudioStreamAvailable(binding.input_stream), 0);
}

TEST(AudioErrorReport, AtMostOncePerSecondAndOnlyWithErrors) {
    LogCapture log;
    reset_audio_xrun_report();
    audio_input_read_errors = 0;
    audio_input_underruns = 0;
    audio_output_write_errors = 0;
    audio_xruns = 0;
    // Times are in nanoseconds and passed in, so the one-second limit is tested without waiting:
    // one nanosecond short of a second stays silent, the full second reports.
    const uint64_t t0 = 5'000'000'000ULL;
    // Counted before the clock starts, yet still part of the first report: starting the clock does
    // not clear the counters.
    audio_input_underruns += 3;
    report_audio_xruns_at(t0);  // the first call only starts the clock
    report_audio_xruns_at(t0 + 999'999'999ULL);
    EXPECT_TRUE(log.warnings().empty());
    audio_output_write_errors += 2;
    audio_input_read_errors += 1;
    report_audio_xruns_at(t0 + 1'000'000'000ULL);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"audio backend: 1 input read error(s), 3 input underrun(s), 2 "
                                                       "output write error(s), 0 xrun(s) in the last second"});
    report_audio_xruns_at(t0 + 2'500'000'000ULL);  // all counters were reset: nothing to say
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(audio_input_underruns.load(), 0);
}

}  // namespace
