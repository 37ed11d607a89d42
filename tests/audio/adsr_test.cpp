/*
 * Steps an envelope one sample at a time and counts how many samples each state lasts. The setters
 * and the sample rate fix the length of a stage, note_on and note_off choose the stage, and
 * process moves the level along it. Three of the tests run at 1000 Hz, where 0.01 s is 10 samples.
 */
#include "audio/ADSR.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;

namespace {

// Returns 0 when the state is already reached. The limit ends the loop if the state never comes,
// so a lost transition shows as a wrong count and not as a hang.
int samples_until(ADSR& e, int state, int limit = 1000000) {
    int n = 0;
    while (e.state != state && n < limit) {
        e.process();
        ++n;
    }
    return n;
}

TEST(ADSR, StagesAtTheirPlannedLengths) {
    ADSR e(1000.0f);
    e.set_attack(0.01f);
    e.set_decay(0.02f);
    e.set_sustain(0.5f);
    e.set_release(0.1f);
    e.note_on();
    EXPECT_EQ(e.state, ADSR::ATTACK);
    EXPECT_EQ(samples_until(e, ADSR::DECAY), 10);
    EXPECT_EQ(e.level, 1.0f);
    EXPECT_EQ(samples_until(e, ADSR::SUSTAIN), 20);
    EXPECT_EQ(e.level, 0.5f);
    for (int i = 0; i < 50; ++i) e.process();
    EXPECT_EQ(e.level, 0.5f);
    e.note_off();
    EXPECT_EQ(samples_until(e, ADSR::IDLE), 100);  // release runs its whole time from any level
    EXPECT_EQ(e.level, 0.0f);
}

TEST(ADSR, ZeroTimesTakeOneSample) {
    // At 48000 Hz a decay of 0.01 s gives 480 samples. The second case asks for 0.5 s, but a
    // sustain of 1.0 leaves nothing to fall, so one sample is enough.
    struct Case {
        float attack, decay, sustain;
        int attack_samples, decay_samples;
    } cases[] = {{0.0f, 0.0f, 0.3f, 1, 1}, {0.0f, 0.5f, 1.0f, 1, 1}, {0.0f, 0.01f, 0.6f, 1, 480}};
    for (const Case& c : cases) {
        ADSR e(48000.0f);
        e.set_attack(c.attack);
        e.set_decay(c.decay);
        e.set_sustain(c.sustain);
        e.note_on();
        EXPECT_EQ(samples_until(e, ADSR::DECAY), c.attack_samples);
        EXPECT_EQ(e.level, 1.0f);
        EXPECT_EQ(samples_until(e, ADSR::SUSTAIN), c.decay_samples) << c.decay << " " << c.sustain;
        EXPECT_EQ(e.level, c.sustain);
    }
}

TEST(ADSR, NoteEventsInEveryState) {
    ADSR e(1000.0f);
    e.note_off();  // idle: nothing
    EXPECT_EQ(e.state, ADSR::IDLE);

    e.set_attack(0.1f);
    e.set_release(0.1f);
    e.note_on();
    // Twenty of 100 attack samples bring the level to about 0.2. Five release samples then take it
    // to about 0.19, so the next attack needs about 81 steps of 0.01.
    for (int i = 0; i < 20; ++i) e.process();
    e.note_off();
    EXPECT_EQ(e.state, ADSR::RELEASE);
    for (int i = 0; i < 5; ++i) e.process();
    const uint64_t steps = e.steps;
    e.note_off();  // release: nothing
    EXPECT_EQ(e.steps, steps);

    // Without retrigger a note-on during release attacks from the current level, with the full slope.
    const float level = e.level;
    e.note_on();
    EXPECT_EQ(e.state, ADSR::ATTACK);
    EXPECT_FLOAT_EQ(e.step, 0.01f);
    EXPECT_EQ(e.steps, static_cast<uint64_t>(std::ceil((1.0 - level) / e.step)));

    // With retrigger it falls to 0 first, then attacks from 0.
    e.retrigger = true;
    e.retrigger_time = 0.005f;
    e.note_on();
    EXPECT_EQ(e.state, ADSR::RETRIGGER_FALL);
    e.note_on();  // already falling: nothing changes
    EXPECT_EQ(e.state, ADSR::RETRIGGER_FALL);
    EXPECT_EQ(samples_until(e, ADSR::ATTACK), 5);
    EXPECT_EQ(e.level, 0.0f);
    EXPECT_EQ(samples_until(e, ADSR::DECAY), 100);
}

TEST(ADSR, SettersClampAndSustainReplansTheDecay) {
    ADSR e(1000.0f);
    e.set_attack(-1.0f);
    e.set_release(-2.0f);
    e.set_sustain(3.0f);
    EXPECT_EQ(e.get_attack(), 0.0f);
    EXPECT_EQ(e.get_release(), 0.0f);
    EXPECT_EQ(e.get_sustain(), 1.0f);
    e.set_sustain(-0.5f);
    EXPECT_EQ(e.get_sustain(), 0.0f);

    e.set_decay(0.1f);
    e.note_on();
    e.process();  // attack 0: now decaying towards 0
    EXPECT_EQ(e.state, ADSR::DECAY);
    for (int i = 0; i < 10; ++i) e.process();
    // The level is about 0.9 here, still above the new sustain. The decay is planned afresh from
    // that level and count restarts at 0, so the samples left equal the whole of steps.
    e.set_sustain(0.8f);
    EXPECT_EQ(e.count, 0u);
    EXPECT_EQ(samples_until(e, ADSR::SUSTAIN), static_cast<int>(e.steps));
    EXPECT_EQ(e.level, 0.8f);
}

}  // namespace
