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

// The listener's blocks over outputs as the room's audio stage hands them over, `move` placing
// what moves on each frame before the listener's look-ups.
template <typename Move>
void mix_blocks(benchmark::State& state, TarnwickRoom& room, TarnwickListener& listener, Move move) {
    listener.resize_gains(room.generators);
    constexpr uint32_t frames = max_block_frames;
    const std::vector<float> outputs(room.generators.size() * frames, 0.25f);
    float left[frames], right[frames];
    for (auto _ : state) {
        listener.begin_block(room.generators, frames);
        const uint64_t renewing = listener.renewing_frames();
        for (uint32_t f = 0; f < frames; ++f) {
            move((renewing >> f & 1) != 0);
            listener.control_frame(f);
        }
        listener.mix_range(0, room.generators.size(), outputs.data(), frames);
        listener.end_block(left, right);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(room.generators.size()) * frames);
}

template <typename Listener>
void listener_mix(benchmark::State& state) {
    TarnwickRoom room;
    fill_room(room, static_cast<int>(state.range(0)));
    Listener listener;
    float phase = 0.0f;
    mix_blocks(state, room, listener, [&](bool) {
        // Carried around, so orientation and pans keep changing.
        phase += 0.0001f;
        const float p[3] = {50.0f * std::cos(phase), 50.0f * std::sin(phase), 0.0f};
        listener.set_position(p);
    });
}

// A listener standing still while its generators are carried around it at their distances, as
// circle transporters centred on it carry them: the gains settle, and only the pans move.
void listener_mix_carried(benchmark::State& state) {
    TarnwickRoom room;
    fill_room(room, static_cast<int>(state.range(0)));
    std::vector<float> distances, angles;
    for (TarnwickGenerator* g : room.generators) {
        const float* p = g->get_position();
        distances.push_back(std::hypot(p[0], p[1]));
        angles.push_back(std::atan2(p[1], p[0]));
    }
    TarnwickListenerStereo listener;
    float turn = 0.0f;
    mix_blocks(state, room, listener, [&](bool read) {
        turn += 0.0001f;
        // Moved only where the listener reads them.
        for (size_t i = 0; read && i < room.generators.size(); ++i) {
            const float p[3] = {distances[i] * std::cos(angles[i] + turn), distances[i] * std::sin(angles[i] + turn),
                                0.0f};
            room.generators[i]->set_position(p);
        }
    });
}

}  // namespace

BENCHMARK(listener_mix<TarnwickListener>)->Arg(100)->Arg(1000);
BENCHMARK(listener_mix<TarnwickListenerStereo>)->Arg(100)->Arg(1000);
BENCHMARK(listener_mix_carried)->Arg(100)->Arg(1000);
