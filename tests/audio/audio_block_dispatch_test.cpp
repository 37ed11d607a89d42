/*
 * Runs audio blocks through process_audio_block on hand-made units and checks what the callbacks
 * saw, what landed in the output buffer and which warnings came out later. The per-sample mode
 * picks the step that runs ahead of the block callback, and only for the default unit; registered
 * movie sources are pumped from the same call. Callbacks, mode, default device, source slots and
 * pump sequence are global, so each test that changes them has to put them back.
 */
#include "audio/audio_block_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/AudioUnitInfo.h"
#include "support/log_capture.h"
#include "runtime/OstrelSettings.h"
#include "runtime/Subsystem.h"
#include "runtime/callbacks.h"

using namespace ostrel;

namespace {

// Lives at namespace scope because the callbacks below capture nothing and still need somewhere to
// write. The input/output callback fills only inputs, so order shows nothing of mode 2 except the
// block callback.
struct Calls {
    std::vector<std::string> order;
    std::vector<float> inputs;  // left, right pairs seen by the per-sample callback
} calls;

// The fields are set before allocate_buffers, which takes no arguments and has only them to size
// the buffers by. Samples are interleaved: 3 frames with 2 output channels make 6 floats.
AudioUnitInfo make_unit(int8_t in, int8_t out, uint32_t frames) {
    AudioUnitInfo unit;
    unit.input_channels = in;
    unit.output_channels = out;
    unit.buffer_size = frames;
    unit.sample_rate = 48000;
    unit.allocate_buffers();
    return unit;
}

// Each test installs the callbacks it listens to and puts the per-sample mode back.
class BlockDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        calls = Calls{};
        set_callback_audioEvent([](AudioUnitInfo&) { calls.order.push_back("audioEvent"); });
        set_callback_audioOutputSample([](float& l, float& r) {
            calls.order.push_back("sample");
            l = 0.25f;
            r = -0.25f;
        });
        // Doubling ties each output value to the input it came from. The last parameter is orr
        // because "or" is an operator token in C++ and can't be a name.
        set_callback_audioInputOutputSample([](float& il, float& ir, float& ol, float& orr) {
            calls.inputs.push_back(il);
            calls.inputs.push_back(ir);
            ol = il * 2.0f;
            orr = ir * 2.0f;
        });
    }
    void TearDown() override {
        config.audio_per_sample_mode(0);
        // The tests point this at a unit on their own stack, so the pointer must not outlast the
        // test.
        default_audio_device = nullptr;
        set_callback_audioEvent(nullptr);
        set_callback_audioOutputSample(nullptr);
        set_callback_audioInputOutputSample(nullptr);
    }
};

TEST_F(BlockDispatch, PerSampleOutputRunsBeforeTheBlockCallback) {
    AudioUnitInfo unit = make_unit(0, 2, 3);
    default_audio_device = &unit;
    config.audio_per_sample_mode(1);
    process_audio_block(&unit);
    EXPECT_EQ(calls.order, (std::vector<std::string>{"sample", "sample", "sample", "audioEvent"}));
    EXPECT_EQ(unit.output_samples, (std::vector<float>{0.25f, -0.25f, 0.25f, -0.25f, 0.25f, -0.25f}));
}

TEST_F(BlockDispatch, OnlyTheDefaultUnitRunsAPerSampleStep) {
    AudioUnitInfo unit = make_unit(0, 2, 3);
    AudioUnitInfo other = make_unit(0, 2, 3);
    default_audio_device = &unit;
    // Two modes, one block each: the other unit still gets its audioEvent both times, but its
    // output keeps the zeros it was allocated with.
    for (int mode : {1, 2}) {
        config.audio_per_sample_mode(mode);
        process_audio_block(&other);
    }
    EXPECT_EQ(calls.order, (std::vector<std::string>{"audioEvent", "audioEvent"}));
    EXPECT_TRUE(calls.inputs.empty());
    EXPECT_EQ(other.output_samples, std::vector<float>(6, 0.0f));
}

TEST_F(BlockDispatch, NullUnitDoesNothing) {
    process_audio_block(nullptr);
    // Calls the mode 2 step directly, so its own null handling is covered apart from that of
    // process_audio_block.
    acquire_audio_buffer_per_sample_with_input(nullptr);
    EXPECT_TRUE(calls.order.empty());
}

// The warnings are written once per process, from the main loop; these cases run in order.
TEST_F(BlockDispatch, LayoutMismatchesWarnOnceFromTheMainLoop) {
    // Each case has 2 frames. With mono input 0.5, 0.25 the callback sees the pairs 0.5, 0.5 and
    // 0.25, 0.25, and doubling gives 1, 1, 0.5, 0.5. Without input it sees zeros. With mono output
    // the step is refused and the buffer stays as it was.
    struct Case {
        int mode;
        int8_t in, out;
        std::vector<float> input;
        std::vector<float> expected_inputs;
        std::vector<float> expected_output;
        std::string warning;
    } cases[] = {
        {1,
         0,
         1,
         {},
         {},
         {9, 9},
         "'acquire_audio_buffer_per_sample_no_input' :: currently only stereo output (2 channels) is supported"},
        {2,
         1,
         2,
         {0.5f, 0.25f},
         {0.5f, 0.5f, 0.25f, 0.25f},
         {1, 1, 0.5f, 0.5f},
         "'acquire_audio_buffer_per_sample_with_input' :: detected mono input. duplicating input for right channel"},
        {2,
         0,
         2,
         {},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         "'acquire_audio_buffer_per_sample_with_input' :: currently only mono or stere input is supported"},
        {2,
         2,
         1,
         {1, 2, 3, 4},
         {},
         {9, 9},
         "'acquire_audio_buffer_per_sample_with_input' :: currently only stereo output (2 channels) is supported"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        calls = Calls{};
        AudioUnitInfo unit = make_unit(c.in, c.out, 2);
        std::copy(c.input.begin(), c.input.end(), unit.input_samples.begin());
        // The marker value 9 tells an untouched buffer from one that was written with zeros.
        std::fill(unit.output_samples.begin(), unit.output_samples.end(), 9.0f);
        default_audio_device = &unit;
        config.audio_per_sample_mode(c.mode);
        process_audio_block(&unit);
        // Running the block twice and reporting twice shows that neither repetition adds a second
        // warning.
        process_audio_block(&unit);
        EXPECT_TRUE(log.warnings().empty()) << "the block path never logs";
        report_audio_block_warnings();
        report_audio_block_warnings();
        EXPECT_EQ(log.warnings(), std::vector<std::string>{c.warning});
        if (!c.expected_inputs.empty()) {
            ASSERT_GE(calls.inputs.size(), c.expected_inputs.size());
            // Two blocks ran, so inputs holds the same values twice; only the first block's share
            // is compared.
            const std::vector<float> first_block(calls.inputs.begin(), calls.inputs.begin() + c.expected_inputs.size());
            EXPECT_EQ(first_block, c.expected_inputs) << c.warning;
        }
        EXPECT_EQ(unit.output_samples, c.expected_output) << c.warning;
        // The block callback still comes last, even when the per-sample step was refused.
        EXPECT_EQ(calls.order.back(), "audioEvent");
    }
}

struct CountingSource : IMovieAudioSource {
    int pumps = 0;
    uint32_t frames = 0;
    uint32_t rate = 0;
    void pump_audio(uint32_t f, uint32_t r) override {
        ++pumps;
        frames = f;
        rate = r;
    }
};

// The slots are atomics, so each is loaded before comparing. Passing null counts the free slots.
int slots_holding(const IMovieAudioSource* s) {
    return static_cast<int>(std::count_if(std::begin(movie_audio_sources), std::end(movie_audio_sources),
                                          [s](const auto& slot) { return slot.load() == s; }));
}

TEST(MovieAudioSources, EveryBlockPumpsEachSourceOnce) {
    CountingSource a;
    CountingSource b;
    register_movie_audio_source(&a);
    register_movie_audio_source(&b);
    unregister_movie_audio_source(&a);  // frees the first slot
    register_movie_audio_source(&b);    // already held further on: must not take the free slot too
    register_movie_audio_source(nullptr);
    EXPECT_EQ(slots_holding(&b), 1);
    AudioUnitInfo unit = make_unit(0, 2, 128);
    // This unit is not made the default device, yet the source is pumped, with the unit's own
    // buffer size and sample rate.
    process_audio_block(&unit);
    EXPECT_EQ(a.pumps, 0);
    EXPECT_EQ(b.pumps, 1);
    EXPECT_EQ(b.frames, 128u);
    EXPECT_EQ(b.rate, 48000u);
    unregister_movie_audio_source(&b);
    EXPECT_EQ(slots_holding(&b), 0);
}

TEST(MovieAudioSources, ThirtyThirdSourceIsRefused) {
    LogCapture log;
    // Sized once and never grown, because the slots hold the addresses of these elements.
    std::vector<CountingSource> sources(33);
    for (auto& s : sources) register_movie_audio_source(&s);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{
                                  "too many movie audio sources ( max 32 ). audio of this movie will not be pumped."});
    EXPECT_EQ(slots_holding(&sources[32]), 0);
    pump_movie_audio_sources(64, 44100);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(sources[static_cast<size_t>(i)].pumps, 1);
    EXPECT_EQ(sources[32].pumps, 0);
    // The refused source is unregistered as well, which changes nothing. All 32 slots must be free
    // again for the tests that follow.
    for (auto& s : sources) unregister_movie_audio_source(&s);
    EXPECT_EQ(slots_holding(nullptr), 32);
}

// A pump adds one to the sequence when it starts and one when it ends, even with no source
// registered. An odd value therefore means that a pump is under way.
TEST(MovieAudioSources, EmptyPumpMovesTheSequenceByTwo) {
    const uint64_t before = movie_audio_pump_sequence.load();
    pump_movie_audio_sources(64, 48000);
    EXPECT_EQ(movie_audio_pump_sequence.load(), before + 2);
}

TEST(MovieAudioSources, PumpIsSkippedWhileAnotherRuns) {
    CountingSource a;
    register_movie_audio_source(&a);
    movie_audio_pump_sequence.fetch_add(1);  // another pump is walking the slots
    pump_movie_audio_sources(64, 48000);
    EXPECT_EQ(a.pumps, 0);
    // Makes the sequence even again, as if the other pump had finished. Until then pumps are
    // skipped, and the unregister below relies on none running.
    movie_audio_pump_sequence.fetch_add(1);
    pump_movie_audio_sources(64, 48000);
    EXPECT_EQ(a.pumps, 1);
    unregister_movie_audio_source(&a);  // no pump running: returns at once
    EXPECT_EQ(slots_holding(&a), 0);
}

}  // namespace
