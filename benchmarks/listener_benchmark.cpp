// A listener's mix per generator-sample, with the generators of a crowded room.
#include <benchmark/benchmark.h>

#include <cmath>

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
        g->output = 0.25f;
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
    float phase = 0.0f;
    for (auto _ : state) {
        // Carried around, so orientation and pans keep changing.
        phase += 0.0001f;
        const float p[3] = {50.0f * std::cos(phase), 50.0f * std::sin(phase), 0.0f};
        listener.set_position(p);
        float l, r;
        listener.mix(room, l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(listener_mix<TarnwickListener>)->Arg(100)->Arg(1000);
BENCHMARK(listener_mix<TarnwickListenerStereo>)->Arg(100)->Arg(1000);
