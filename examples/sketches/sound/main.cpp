// Sound: audioEvent fills each block of the output with a sine whose pitch follows the mouse;
// draw shows one period of the wave and the level of the last block. audioEvent runs on the
// audio thread, so the two sides share only atomics, and audioEvent neither allocates nor logs.
#include <atomic>
#include <cmath>

#include "ostrel.h"

using namespace ostrel;

namespace {
constexpr double TWO_PI = 6.283185307179586;
std::atomic<float> frequency{220.0f};
std::atomic<float> level{0.0f};
double phase = 0.0;  // audio thread only
}  // namespace

void settings() {
    size(400, 300);
    audio(0, 2, 48000, 512, -1, -1, true);  // no input, stereo output, 48 kHz, 512 frames a block
}

void audioEvent(AudioUnitInfo& unit) {
    const double step = TWO_PI * frequency.load() / unit.sample_rate;
    float peak = 0.0f;
    for (uint32_t f = 0; f < unit.buffer_size; ++f) {
        const auto sample = static_cast<float>(0.25 * std::sin(phase));
        phase = std::fmod(phase + step, TWO_PI);
        for (int c = 0; c < unit.output_channels; ++c) unit.output_buffer[f * unit.output_channels + c] = sample;
        peak = std::fmax(peak, std::fabs(sample));
    }
    level.store(peak);
}

void draw() {
    frequency.store(110.0f + mouseX);
    background(20);
    stroke(0, 200, 255);
    strokeWeight(3);
    noFill();
    beginShape(LINE_STRIP);
    for (int x = 0; x <= 400; x += 4) vertex(x, 150 - 100 * std::sin(TWO_PI * x / 400.0));
    endShape();
    noStroke();
    fill(255, 200, 0);
    rect(10, 280, 380 * level.load() / 0.25f, 10);
}
