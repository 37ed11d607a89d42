#pragma once
// A block's resting oscillators rendered side by side, several to a vector register. Each
// voice's filter is a chain of dependent steps, so one voice at a time leaves most of the core
// waiting. Also counts the steps of the shared noise state that their plain reads owe, so that
// the room takes them in one jump.

#include <cstdint>

#include "app/model/BlockContext.h"
#include "audio/dsp_vectors.h"

class TarnwickGeneratorOscillator;

class TarnwickGeneratorLanes {
  public:
    static constexpr uint32_t width = 8;

    // Noise steps owed by the voices handed over so far.
    uint32_t noise_steps = 0;

    // Whether the voice's table read and phase step fit a lane: a plain read whose step stays
    // below the table size, so one subtraction wraps the phase.
    static bool fits(const TarnwickGeneratorOscillator& voice);
    // Renders `frames` samples of the resting voice into `out` at the next flush, exactly as
    // its own block path would; nothing else may read the voice before then.
    void add(TarnwickGeneratorOscillator& voice, float* out, uint32_t frames);
    void flush();
    // Takes the owed noise steps.
    void step_noise();
    // Takes `form` for the flushes that follow where the core has it, and says whether it does;
    // never while audio runs.
    static bool use_form(ostrel::VectorForm form);

  private:
    TarnwickGeneratorOscillator* voices[width] = {};
    float* outputs[width] = {};
    uint32_t count = 0;
    uint32_t frames = 0;
};
