// One oscillator generator's sample: the inner loop of every project.
#include <benchmark/benchmark.h>

#include "app/model/TarnwickGeneratorOscillator.h"

static void oscillator_sample(benchmark::State& state) {
    TarnwickGeneratorOscillator osc(48000.0f);
    for (auto _ : state) {
        osc.process();
        benchmark::DoNotOptimize(osc.output);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(oscillator_sample);

// The same with its pitch and cutoff modulated, so the filter and the phase step are recomputed.
static void oscillator_sample_modulated(benchmark::State& state) {
    TarnwickGeneratorOscillator osc(48000.0f);
    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset > 1.0f ? 0.0f : offset + 0.0001f;
        osc.pitch.offset = offset;
        osc.cutoff.offset = -offset;
        osc.process();
        benchmark::DoNotOptimize(osc.output);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(oscillator_sample_modulated);
