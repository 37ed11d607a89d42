/*
 * Holds an envelope's settings together with its running state. Times are in seconds and level
 * runs from 0 to 1. The setters limit their values, while a direct write to a public field does
 * not.
 */
#pragma once
// A linear attack-decay-sustain-release envelope, one sample per process call.

#include <cstdint>

namespace ostrel {

class ADSR {
  public:
    static constexpr int IDLE = 0;
    static constexpr int ATTACK = 1;
    static constexpr int DECAY = 2;
    static constexpr int SUSTAIN = 3;
    static constexpr int RELEASE = 4;
    static constexpr int RETRIGGER_FALL = 5;

    explicit ADSR(float sample_rate = 48000.0f) : sample_rate(sample_rate) {}

    void note_on();
    void note_off();
    // Advances one sample; read level afterwards.
    void process();

    void set_attack(float seconds);
    void set_decay(float seconds);
    void set_sustain(float level);
    void set_release(float seconds);
    float get_attack() const { return attack; }
    float get_decay() const { return decay; }
    float get_sustain() const { return sustain; }
    float get_release() const { return release; }

    float sample_rate;
    float level = 0.0f;
    float attack = 0.01f;
    float decay = 0.2f;
    // Change of level per sample in the current phase, negative while it falls.
    float step = 0.0f;
    float retrigger_time = 0.01f;
    float release = 0.5f;
    uint64_t count = 0;
    uint64_t steps = 0;
    int state = IDLE;
    float sustain = 0.6f;
    // When set, a note_on above level 0 first falls to 0 over retrigger_time.
    bool retrigger = false;

  private:
    void plan(float target, float duration);
    void plan_attack();
};

}  // namespace ostrel
