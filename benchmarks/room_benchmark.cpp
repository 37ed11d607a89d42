// The instrument's hot path: one room frame (a block of one) with 100 oscillators and one
// stereo listener.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickRoom.h"

static void room_sample_100_oscillators(benchmark::State& state) {
    TarnwickRoom room;
    for (int i = 0; i < 100; ++i) {
        auto* g = new TarnwickGeneratorOscillator(48000.0f);
        const float p[3] = {static_cast<float>(i % 10) * 30.0f - 150.0f, static_cast<float>(i / 10) * 30.0f - 150.0f,
                            0.0f};
        g->set_position(p);
        g->radius.value = 400.0f;
        g->volume.value = 0.01f;
        room.generators.push_back(g);
    }
    room.listeners.push_back(new TarnwickListenerStereo);
    room.prepare();
    float l, r, mono;
    for (auto _ : state) {
        room.process_block(true, 1, &l, &r, &mono, nullptr);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(room_sample_100_oscillators);

// The performance aim's own scene: N sine oscillators (CONTINUOUS) on a half circle in front
// of one stereo listener at 48 kHz.
static void fill_half_circle(TarnwickRoom& room, int count) {
    for (int i = 0; i < count; ++i) {
        auto* g = new TarnwickGeneratorOscillator(48000.0f);
        g->set_waveform(0);
        g->pitch.value = 110.0f + static_cast<float>(i);
        const float a = 3.14159265f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float p[3] = {200.0f * std::cos(a), -200.0f * std::sin(a), 0.0f};
        g->set_position(p);
        g->radius.value = 400.0f;
        g->volume.value = 1.0f / static_cast<float>(count);
        // As a loaded project starts: the gain at its setting, not gliding down to it from 1
        // for the first 15,000 samples.
        g->gain = g->volume.value;
        room.generators.push_back(g);
    }
    room.listeners.push_back(new TarnwickListenerStereo);
    room.prepare();
}

// The aim's scene a frame at a time. Read the cost per voice-sample as Time / N.
static void room_sample_sines_on_half_circle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TarnwickRoom room;
    fill_half_circle(room, count);
    float l, r, mono;
    for (auto _ : state) {
        room.process_block(true, 1, &l, &r, &mono, nullptr);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(room_sample_sines_on_half_circle)->Arg(100)->Arg(1000);

// The same scene in the blocks the audio engine takes, 64 frames at a time.
// Items are voice-samples, so the time per item is the cost per voice-sample.
static void room_block_sines_on_half_circle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TarnwickRoom room;
    fill_half_circle(room, count);
    constexpr uint32_t frames = max_block_frames;
    float l[frames], r[frames], mono[frames];
    for (auto _ : state) {
        room.process_block(true, frames, l, r, mono, nullptr);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * count * frames);
}
BENCHMARK(room_block_sines_on_half_circle)->Arg(100)->Arg(1000);
