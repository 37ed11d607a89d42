// A listener's mix per generator-sample, a block at a time, with the generators of a crowded room.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/model/TarnwickGeneratorOscillator.h"
#include "app/model/TarnwickListenerStereo.h"
#include "app/model/TarnwickRoom.h"

namespace {

void fill_room(TarnwickRoom& room, int count) {
    for (int i = 0; i < count; ++i) {
        auto* g = new TarnwickGeneratorOscillator(48000.0f);
        const float p[3] = {static_cast<float>(i % 40) * 10.0f - 200.0f, static_cast<float>(i / 40) * 10.0f - 100.0f,
                            0.0f};
        g->set_position(p);
        g->radius.value = 400.0f;
        room.generators.push_back(g);
    }
}

template <typename Listener>
void listener_mix(benchmark::State& state) {
    TarnwickRoom room;
    const int count = static_cast<int>(state.range(0));
    fill_room(room, count);
    Listener listener;
    listener.resize_gains(room);
    constexpr uint32_t frames = TarnwickRoom::max_block_frames;
    // Each generator's block of output, as the room's audio stage hands it over.
    const std::vector<float> outputs(static_cast<size_t>(count) * frames, 0.25f);
    float left[frames], right[frames];
    float phase = 0.0f;
    for (auto _ : state) {
        listener.begin_block(room, frames);
        for (uint32_t f = 0; f < frames; ++f) {
            // Carried around, so orientation and pans keep changing.
            phase += 0.0001f;
            const float p[3] = {50.0f * std::cos(phase), 50.0f * std::sin(phase), 0.0f};
            listener.set_position(p);
            listener.control_frame(room, f);
        }
        listener.mix_range(room, 0, room.generators.size(), outputs.data(), frames);
        listener.end_block(left, right);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    state.SetItemsProcessed(state.iterations() * count * frames);
}

}  // namespace

BENCHMARK(listener_mix<TarnwickListener>)->Arg(100)->Arg(1000);
BENCHMARK(listener_mix<TarnwickListenerStereo>)->Arg(100)->Arg(1000);
