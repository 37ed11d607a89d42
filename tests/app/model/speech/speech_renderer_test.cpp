/*
 * Checks the renderer from its arithmetic upwards: formant scaling, single output steps, whole
 * chunks, then complete phoneme strings. Most chunk tests fill the chunk arrays through set_chunk
 * and call render_chunk, which bypasses parsing and fixes each length and stress exactly. Timing
 * is read from output_position, which counts fiftieths of a byte and advances even when writes are
 * dropped, so many tests need no buffer. The last two tests start from phoneme codes instead.
 */
#include "app/model/speech/speech_renderer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "app/model/speech/SpeechState.h"
#include "app/model/speech/phoneme_rules.h"
#include "app/model/speech/speech_tables.h"

namespace {

using namespace speech_phoneme;

struct ChunkPhoneme {
    uint8_t phoneme;
    uint8_t length;
    uint8_t stress = 0;
};

// Replaces the chunk from entry 0 and closes it with SPEECH_END, so entries left from a longer
// chunk are cut off. The arrays must have room for that end mark as well.
void set_chunk(SpeechState& s, std::initializer_list<ChunkPhoneme> phonemes) {
    int k = 0;
    for (const auto& p : phonemes) {
        s.chunk_index[k] = p.phoneme;
        s.chunk_length[k] = p.length;
        s.chunk_stress[k] = p.stress;
        ++k;
    }
    s.chunk_index[k] = SPEECH_END;
}

// The expected values follow the product's high byte, doubled and kept to 8 bits. 128 * 27 = 3456
// has high byte 13, giving 26, so the low bit is lost; 200 * 200 = 40000 gives 156, and 312 wraps
// to 56.
TEST(SpeechRenderer, ScaleFormant) {
    const struct {
        int factor, value, expected;
    } cases[] = {{128, 27, 26}, {128, 84, 84}, {255, 84, 166}, {0, 84, 0}, {200, 200, 56}, {64, 19, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(scale_formant(static_cast<uint8_t>(c.factor), static_cast<uint8_t>(c.value)), c.expected)
            << c.factor << " " << c.value;
}

TEST(SpeechRenderer, NeutralMouthAndThroatGiveTheTableFormants) {
    SpeechState s;
    set_mouth_throat(s, 128, 128);
    for (auto [from, to] : {std::pair{5, 29}, std::pair{48, 53}}) {
        for (int p = from; p <= to; ++p) {
            EXPECT_EQ(s.frequency_1[p], speech_mouth_values[p] & 0xFE) << p;
            EXPECT_EQ(s.frequency_2[p], speech_throat_values[p] & 0xFE) << p;
            EXPECT_EQ(s.frequency_1[p], speech_frequency_1[p]) << p;
            EXPECT_EQ(s.frequency_2[p], speech_frequency_2[p]) << p;
        }
    }
    // A second call has to start from the table values, not from the formants already scaled: 200
    // with 27 gives 42, but with the stored 26 it would give 40.
    set_mouth_throat(s, 200, 100);
    EXPECT_EQ(s.frequency_1[AA], scale_formant(200, 27));
    EXPECT_EQ(s.frequency_2[AA], scale_formant(100, 40));
    EXPECT_EQ(s.frequency_1[S], speech_frequency_1[S]);  // outside the scaled ranges
}

TEST(SpeechRenderer, OutputStepAdvancesAndDropsWritesOutsideTheBuffer) {
    std::vector<uint8_t> buffer(6, 0);
    SpeechState s;
    s.output = buffer.data();
    s.output_size = static_cast<int32_t>(buffer.size());
    // The step moves the position before writing, so the first byte is at 162 / 50 = 3. The
    // advance depends on the previous kind as well as the new one, which makes the order of these
    // three calls matter.
    output_step(s, 0, {1, 2, 3, 4, 5});  // 162 after kind 0: writes at 3..7, of which 3..5 fit
    EXPECT_EQ(s.output_position, 162);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 0, 0, 1, 2, 3}));
    output_step(s, 1, {9, 9, 9, 9, 9});  // 167 after kind 0: position 329, all outside
    output_step(s, 3, {7, 7, 7, 7, 7});  // 0 after kind 1
    EXPECT_EQ(s.output_position, 329);
    EXPECT_EQ(s.previous_output_kind, 3);
    EXPECT_EQ(buffer[5], 3);
}

TEST(SpeechRenderer, FirstFrameLasts72StepsAtAnySpeed) {
    for (int speed : {1, 72, 255}) {
        SpeechState s;
        s.speed = static_cast<uint8_t>(speed);
        set_chunk(s, {{AA, 1}});
        render_chunk(s);
        EXPECT_EQ(s.output_position, 72 * 162) << speed;

        SpeechState t;
        t.speed = static_cast<uint8_t>(speed);
        set_chunk(t, {{AA, 3}});
        render_chunk(t);
        // Only the first frame has the fixed 72 steps; the other two take speed steps each. At
        // speed 1 that is 74 steps, or a position of 11988.
        EXPECT_EQ(t.output_position, (72 + 2 * speed) * 162) << speed;
    }
}

// Frame 10 lies in the middle of the 20 frames of AA. Singing leaves out the formant's effect, so
// the ending mark's bend shows alone; without singing the plain case expects 64 - 13 = 51.
TEST(SpeechRenderer, PitchContourAndInflection) {
    const struct {
        bool sing;
        uint8_t ending;
        int pitch_at_10;
    } cases[] = {
        {true, PAUSE, 64},            // the voice pitch, stress 0 adds nothing
        {false, PAUSE, 64 - 26 / 2},  // lowered by half the first formant of AA
        {true, PERIOD, 64 + 11},      // a period bends the pitch down frame by frame
        {true, QUESTION, 64 - 11},    // a question bends it up
    };
    for (const auto& c : cases) {
        SpeechState s;
        s.sing = c.sing;
        s.output_size = 0;
        if (c.ending == PAUSE) {
            set_chunk(s, {{AA, 20}});
        } else {
            set_chunk(s, {{AA, 20}, {c.ending, 18}});
        }
        render_chunk(s);
        EXPECT_EQ(s.frame_pitch[10], c.pitch_at_10) << c.sing << " " << int(c.ending);
    }

    SpeechState stressed;
    stressed.sing = 1;
    set_chunk(stressed, {{AA, 20, 5}});
    render_chunk(stressed);
    // Stress 5 is looked up at entry 6 of the offset table, one above the stress value.
    EXPECT_EQ(stressed.frame_pitch[10], 64 + speech_stress_pitch_offsets[6]);
}

TEST(SpeechRenderer, ZeroWidthPitchTransitionIsSafe) {
    // Two phonemes of length 1 with a blend of 8 frames: the pitch blend has width 0.
    for (bool sing : {false, true}) {
        SpeechState s;
        s.sing = sing;
        set_chunk(s, {{AA, 1}, {IY, 1}, {AA, 1}});
        render_chunk(s);
        EXPECT_GT(s.output_position, 0);
    }
}

TEST(SpeechRenderer, UnvoicedNoisePlaysItsTwoLevels) {
    std::vector<uint8_t> buffer(20000, 0);
    SpeechState s;
    s.output = buffer.data();
    s.output_size = static_cast<int32_t>(buffer.size());
    set_chunk(s, {{S, 2}});
    render_chunk(s);
    const int64_t written = s.output_position / 50;
    ASSERT_GT(written, 1000);
    int lows = 0;
    // The first bytes are passed over because output starts a little way into the buffer, leaving
    // its initial 0 there, which is neither level.
    for (int64_t k = 4; k < written; ++k) {
        ASSERT_TRUE(buffer[k] == 80 || buffer[k] == 128) << k;  // 0 bits at page 0's level, 1 bits at 80
        lows += buffer[k] == 80;
    }
    // A constant 128 would pass the loop above, so the lower level must also turn up often.
    EXPECT_GT(lows, 100);
}

// M and AA last 8 and 15 frames after the stress rules, so the size is 72 * 23 * 4.8, cut to 7948,
// plus 1024 = 8972. Lower-case codes do not parse, which leaves just the 1024.
TEST(SpeechRenderer, MeasureSpeechSizesTheBuffer) {
    SpeechState s;
    set_phoneme_input(s, "MAA5");
    EXPECT_EQ(measure_speech(s), static_cast<int32_t>(72 * (8 + 15) * 4.8f) + 1024);
    SpeechState t;
    set_phoneme_input(t, "maa");
    EXPECT_EQ(measure_speech(t), 1024);
}

TEST(SpeechRenderer, LongBreathGroupsAreSplitIntoChunks) {
    // 100 S of 2 frames each make one breath group with more phonemes than a chunk holds.
    auto position_for = [](int count) {
        SpeechState s;
        set_phoneme_input(s, std::string(static_cast<size_t>(count), 'S'));
        EXPECT_TRUE(speak(s));
        return s.output_position;
    };
    // Twice the phonemes must take about twice the output. Phonemes lost after the first chunk
    // would pull the ratio below 2, and repeated ones would push it above.
    const double ratio = static_cast<double>(position_for(100)) / static_cast<double>(position_for(50));
    EXPECT_NEAR(ratio, 2.0, 0.05);
}

}  // namespace
