#pragma once
// The stereo reverb at the end of the output path: eight damped combs fed with one mono mix
// and four allpasses in series per channel, the right lines 23 frames longer than the left.

#include <cstdint>

struct ParameterRamp {
    float current;
    float step;  // change per frame
    float target;
};

class Reverb {
  public:
    static constexpr int comb_count = 8;
    static constexpr int allpass_count = 4;
    // The block step takes the combs four at a time.
    static_assert(comb_count % 4 == 0);
    static constexpr uint32_t comb_size = 2048;
    static constexpr uint32_t allpass_sizes[allpass_count] = {1024, 512, 512, 256};
    static constexpr uint32_t comb_distances[2][comb_count] = {
        {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
        {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640},
    };
    static constexpr uint32_t allpass_distances[2][allpass_count] = {{556, 441, 341, 225}, {579, 464, 364, 248}};

    struct Comb {
        float buffer[comb_size];
        float last_read;
        float filter_state;
    };
    struct Allpass {
        float buffer[1024];  // only the first allpass_sizes[i] entries are used
        float last_read;
    };

    Reverb();

    // One stereo frame (left, right) in place: a block of one.
    void process(float* frame);
    // `frames` stereo frames in place, as many calls of process would leave them.
    void process_block(float* left, float* right, uint32_t frames);

    ParameterRamp damp{0.5f, 0.01f, 0.5f};
    ParameterRamp room{0.5f, 0.01f, 0.5f};
    ParameterRamp wet{0.3333f, 0.01f, 0.3333f};
    uint32_t counter = 0;
    Comb combs[2][comb_count];
    Allpass allpasses[2][allpass_count];

  private:
    // The most frames that share one set of coefficients at once (the run's scratch).
    static constexpr uint32_t run_frames = 64;
    // The frames before the first of the delay lines wraps around its buffer.
    uint32_t frames_before_wrap() const;
    // `frames` frames with the ramps where they are, no line wrapping within them.
    void run(float* left, float* right, uint32_t frames);
};

// The one reverb of the instrument, made by the shell's setup (or the offline render).
extern Reverb* reverb;
