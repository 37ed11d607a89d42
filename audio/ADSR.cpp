/*
 * Runs a linear envelope as a state machine. Each phase is planned once, as a slope and a number
 * of samples; process then adds the slope and moves on when the target or the count is reached.
 * Level is set to the exact target there, so rounding errors do not pass into the next phase.
 */
#include "audio/ADSR.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// Rounds up, so a distance of 1 at step 0.3 takes 4 samples. With 0 steps, process ends the phase
// on its first sample.
uint64_t steps_for(double distance, double step) {
    if (step == 0.0) {
        return 0;
    }
    const double q = distance / step;
    return q > 0.0 ? static_cast<uint64_t>(std::ceil(q)) : 0;
}

}  // namespace

void ADSR::plan(float target, float duration) {
    // From 1 to 0.6 in 0.2 s at 48000 Hz, the step is about -0.0000417 for some 9600 samples.
    // Without a duration, one step covers the whole distance.
    step = duration > 0.0f ? (target - level) / sample_rate / duration : target - level;
    count = 0;
    steps = steps_for(static_cast<double>(target) - level, step);
}

// The attack always uses the full 0-to-1 slope, so one from a raised level is shorter.
void ADSR::plan_attack() {
    step = attack > 0.0f ? 1.0f / sample_rate / attack : 1.0f;
    count = 0;
    steps = steps_for(1.0 - level, step);
}

void ADSR::note_on() {
    if (level > 0.0f && retrigger) {
        // A further note_on during the fall does not restart it.
        if (state != RETRIGGER_FALL) {
            plan(0.0f, retrigger_time);
            state = RETRIGGER_FALL;
        }
        return;
    }
    plan_attack();
    state = ATTACK;
}

void ADSR::note_off() {
    if (state != IDLE && state != RELEASE) {
        plan(0.0f, release);
        state = RELEASE;
    }
}

void ADSR::process() {
    switch (state) {
        case ATTACK:
            level += step;
            ++count;
            if (level >= 1.0f || count >= steps) {
                level = 1.0f;
                plan(sustain, decay);
                state = DECAY;
            }
            break;
        case DECAY:
            level += step;
            ++count;
            if (count >= steps || (step < 0.0f ? level <= sustain : level >= sustain)) {
                level = sustain;
                state = SUSTAIN;
            }
            break;
        case RELEASE:
            level += step;
            ++count;
            if (level <= 0.0f || count >= steps) {
                level = 0.0f;
                state = IDLE;
            }
            break;
        case RETRIGGER_FALL:
            level += step;
            ++count;
            if (level <= 0.0f || count >= steps) {
                level = 0.0f;
                plan_attack();
                state = ATTACK;
            }
            break;
        default:
            break;
    }
}

void ADSR::set_attack(float seconds) { attack = std::max(seconds, 0.0f); }
void ADSR::set_decay(float seconds) { decay = std::max(seconds, 0.0f); }
void ADSR::set_release(float seconds) { release = std::max(seconds, 0.0f); }

void ADSR::set_sustain(float value) {
    sustain = std::clamp(value, 0.0f, 1.0f);
    if (state == DECAY) {
        // Planned again from the current level, so the slope points towards the new sustain.
        plan(sustain, decay);
    }
}

}  // namespace ostrel
