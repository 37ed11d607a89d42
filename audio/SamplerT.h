#pragma once
// An in-memory mono sample with the state of the one playhead that plays it.

#include <cstddef>
#include <string>
#include <vector>

namespace ostrel {

// Told, in list order, each time a sampler's playback stops.
class SamplerListener {
  public:
    virtual ~SamplerListener() = default;
    virtual void playback_finished() = 0;
};

template <typename T>
class SamplerT {
  public:
    // buffer holds length frames; set owns_buffer when it was allocated for this sampler.
    SamplerT(T* buffer, int length, float sample_rate)
        : sample_rate(sample_rate), buffer(buffer), length(length), end(length < 2 ? 0 : length - 1) {}
    ~SamplerT() {
        if (owns_buffer) {
            delete[] buffer;
        }
    }
    SamplerT(const SamplerT&) = delete;
    SamplerT& operator=(const SamplerT&) = delete;

    // Converts the buffer to to_rate in place and carries every frame-valued field over; the
    // playhead returns to the start of the range (its end when playing backwards).
    void resample(unsigned int from_rate, unsigned int to_rate);

    // The next output sample of the playhead, which then advances by step. Runs on the audio
    // thread: reads the buffer only, allocates nothing.
    T process();
    // `frames` calls of process, their outputs in turn.
    void render(T* out, int frames);

    std::vector<SamplerListener*> listeners;  // not owned
    float sample_rate;
    float amplitude = 1.0f;
    T* buffer;
    int length;
    double position = 0.0;
    bool forward = true;
    int edge_fade = 0;
    bool loop = false;
    int start = 0;
    int end;
    int loop_start = -1;
    int loop_end = -1;
    int interpolation = 0;  // 0 none, 1 linear, 2 cubic
    bool playing = false;
    float speed = 1.0f;
    double step = 1.0;
    bool finished = false;
    bool owns_buffer = false;
    int crossfade = 0;
    bool equal_power = true;
    std::string name;

  private:
    // process's body, for the loops to take inline.
    [[gnu::always_inline]] T take_sample();
    bool loop_valid() const { return loop && loop_start != -1 && loop_end != -1 && loop_end >= loop_start; }
    void report_stop();
    [[gnu::always_inline]] T read(int k, bool valid) const;
    [[gnu::always_inline]] int next(int k, bool valid) const;
    [[gnu::always_inline]] int previous(int k, bool valid) const;
};

extern template class SamplerT<float>;
using Sampler = SamplerT<float>;

// Converts interleaved frames with miniaudio's linear resampler (low-pass order 4). On failure
// the output is left empty.
void resample_buffer(const float* input, size_t frames, unsigned int from_rate, unsigned int to_rate,
                     unsigned int channels, std::vector<float>* output);

}  // namespace ostrel
