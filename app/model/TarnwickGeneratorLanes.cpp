#include "app/model/TarnwickGeneratorLanes.h"

#include <algorithm>
#include <atomic>

#include "app/model/TarnwickGeneratorOscillator.h"
#include "audio/dsp_vectors.h"
#include "audio/waveforms.h"

namespace {

using ostrel::floats4;

// The voices' state, a lane each, as the vector loops read and write it.
struct LaneBlock {
    uint32_t frames, count;
    const float* tables[TarnwickGeneratorLanes::width];
    alignas(32) float phase[TarnwickGeneratorLanes::width], increment[TarnwickGeneratorLanes::width],
        size[TarnwickGeneratorLanes::width], amplitude[TarnwickGeneratorLanes::width],
        dc[TarnwickGeneratorLanes::width], shape[TarnwickGeneratorLanes::width], gain[TarnwickGeneratorLanes::width],
        a1[TarnwickGeneratorLanes::width], a2[TarnwickGeneratorLanes::width], a3[TarnwickGeneratorLanes::width],
        ic1[TarnwickGeneratorLanes::width], ic2[TarnwickGeneratorLanes::width], top[TarnwickGeneratorLanes::width],
        x[TarnwickGeneratorLanes::width];
    // Frame-major: frame f's samples of all lanes side by side.
    float (*ys)[TarnwickGeneratorLanes::width];
};

// The loops are written once over vectors of four lanes or eight (AVX2, taken where the core
// has it): each lane's every operation is the same single-precision one in either, and no fused
// multiply-add is enabled, so both give the same bits. What they call is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

using ostrel::lanes_of;
using ostrel::load;
using ostrel::store;

// The table reads and phase steps, then the filters apart from them, so that their chains of
// dependent steps are all that is left in the loop and the groups' chains overlap.
template <typename V>
[[gnu::always_inline]] inline void run_lanes(LaneBlock& b) {
    using I = decltype(V{} < V{});
    constexpr uint32_t n = lanes_of<V>;
    constexpr uint32_t groups = TarnwickGeneratorLanes::width / n;
    // Only the groups that hold a voice.
    const uint32_t used = (b.count + n - 1) / n;
    // A row of the lanes as the groups' vectors, and back.
    const auto take = [&](V(&v)[groups], const float* row) {
        for (uint32_t k = 0; k < used; ++k) v[k] = load<V>(row + k * n);
    };
    const auto put = [&](float* row, const V(&v)[groups]) {
        for (uint32_t k = 0; k < used; ++k) store(row + k * n, v[k]);
    };
    V phase[groups] = {}, increment[groups] = {}, size[groups] = {}, amplitude[groups] = {}, dc[groups] = {},
      shape[groups] = {}, x[groups] = {};
    take(phase, b.phase);
    take(increment, b.increment);
    take(size, b.size);
    take(amplitude, b.amplitude);
    take(dc, b.dc);
    take(shape, b.shape);
    take(x, b.x);
    for (uint32_t f = 0; f < b.frames; ++f) {
        for (uint32_t k = 0; k < used; ++k) {
            // The phase is in [0, size), so truncation is the scalar path's index.
            const I index = __builtin_convertvector(phase[k], I);
            V value;
            for (uint32_t j = 0; j < n; ++j) value[j] = b.tables[k * n + j][index[j]];
            // The wrap of the scalar path for a step below the size: one subtraction, and a sum
            // rounded up to twice the size wraps to 0 as its fmod would.
            V p = increment[k] + phase[k];
            p = p >= size[k] ? p - size[k] : p;
            phase[k] = p < size[k] ? p : V{};
            x[k] = value * amplitude[k] + dc[k];
            store(&b.ys[f][k * n], x[k] * shape[k]);
        }
    }
    put(b.phase, phase);
    put(b.x, x);
    V gain[groups] = {}, a1[groups] = {}, a2[groups] = {}, a3[groups] = {}, ic1[groups] = {}, ic2[groups] = {},
      top[groups] = {};
    take(gain, b.gain);
    take(a1, b.a1);
    take(a2, b.a2);
    take(a3, b.a3);
    take(ic1, b.ic1);
    take(ic2, b.ic2);
    take(top, b.top);
    for (uint32_t f = 0; f < b.frames; ++f) {
        for (uint32_t k = 0; k < used; ++k) {
            const V y =
                StateVariableFilter::step(load<V>(&b.ys[f][k * n]), ic1[k], ic2[k], a1[k], a2[k], a3[k]) * gain[k];
            const V magnitude = y < V{} ? -y : y;
            top[k] = magnitude > top[k] ? magnitude : top[k];
            store(&b.ys[f][k * n], y);
        }
    }
    put(b.ic1, ic1);
    put(b.ic2, ic2);
    put(b.top, top);
}

[[gnu::flatten]] void run_portable(LaneBlock& b) { run_lanes<floats4>(b); }

#if defined(__x86_64__)
[[gnu::flatten, gnu::target("avx2")]] void run_avx2(LaneBlock& b) {
    if (b.count <= 4)
        run_lanes<floats4>(b);
    else
        run_lanes<ostrel::floats8>(b);
}
#endif

// The code of `form`; none where the core lacks it.
void (*lanes_form_of(ostrel::VectorForm form))(LaneBlock&) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (form == ostrel::VectorForm::avx2 && __builtin_cpu_supports("avx2")) return run_avx2;
#endif
    return form == ostrel::VectorForm::portable ? run_portable : nullptr;
}

// Chosen before main, so that the audio thread only reads it.
void (*run_form)(LaneBlock&) = [] {
    auto avx2 = lanes_form_of(ostrel::VectorForm::avx2);
    return avx2 != nullptr ? avx2 : lanes_form_of(ostrel::VectorForm::portable);
}();

}  // namespace

bool TarnwickGeneratorLanes::use_form(ostrel::VectorForm form) {
    auto code = lanes_form_of(form);
    if (code != nullptr) run_form = code;
    return code != nullptr;
}

bool TarnwickGeneratorLanes::fits(const TarnwickGeneratorOscillator& voice) {
    const ostrel::Wavetable& table = *voice.wavetable;
    const float n = static_cast<float>(table.size);
    return table.plain_read() && table.phase_increment >= 0.0f && table.phase_increment < n;
}

void TarnwickGeneratorLanes::add(TarnwickGeneratorOscillator& voice, float* out, uint32_t block_frames) {
    if (count > 0 && block_frames != frames) flush();
    frames = block_frames;
    voices[count] = &voice;
    outputs[count] = out;
    ++count;
    noise_steps += block_frames;
    if (count == width) flush();
}

void TarnwickGeneratorLanes::step_noise() {
    ostrel::dsp_random_skip(noise_steps);
    noise_steps = 0;
}

void TarnwickGeneratorLanes::flush() {
    if (count == 0) return;
    // Unused lanes hold zeros: they read the one entry of a table of their own (a phase of 0
    // and a size of 0 wrap to 0) and write to a scratch buffer.
    static const float silent_table[1] = {0.0f};
    float scratch[max_frames];
    float* outs[width];
    alignas(32) float ys[max_frames][width];
    LaneBlock b{};
    b.ys = ys;
    b.frames = frames;
    b.count = count;
    for (uint32_t lane = 0; lane < width; ++lane) {
        b.tables[lane] = silent_table;
        outs[lane] = scratch;
    }
    for (uint32_t lane = 0; lane < count; ++lane) {
        TarnwickGeneratorOscillator& v = *voices[lane];
        const ostrel::Wavetable& table = *v.wavetable;
        b.tables[lane] = table.table;
        outs[lane] = outputs[lane];
        b.phase[lane] = table.phase;
        b.increment[lane] = table.phase_increment;
        b.size[lane] = static_cast<float>(table.size);
        b.amplitude[lane] = table.amplitude;
        b.dc[lane] = table.dc_offset;
        b.x[lane] = table.output;
        b.shape[lane] = std::max(v.envelope.level, v.gate);
        b.gain[lane] = v.gain;
        b.a1[lane] = v.filter.a1;
        b.a2[lane] = v.filter.a2;
        b.a3[lane] = v.filter.a3;
        b.ic1[lane] = v.filter.ic1eq;
        b.ic2[lane] = v.filter.ic2eq;
        b.top[lane] = v.peak.load(std::memory_order_relaxed);
    }
    run_form(b);
    // Frame-major to voice-major, four by four.
    for (uint32_t k = 0; k < (count + 3) / 4; ++k) {
        float* const o[4] = {outs[4 * k], outs[4 * k + 1], outs[4 * k + 2], outs[4 * k + 3]};
        uint32_t f = 0;
        for (; f + 4 <= frames; f += 4) {
            floats4 a = ostrel::load4(&b.ys[f][4 * k]), c = ostrel::load4(&b.ys[f + 1][4 * k]),
                    d = ostrel::load4(&b.ys[f + 2][4 * k]), e = ostrel::load4(&b.ys[f + 3][4 * k]);
            ostrel::transpose4(a, c, d, e);
            ostrel::store4(o[0] + f, a);
            ostrel::store4(o[1] + f, c);
            ostrel::store4(o[2] + f, d);
            ostrel::store4(o[3] + f, e);
        }
        for (; f < frames; ++f)
            for (uint32_t j = 0; j < 4; ++j) o[j][f] = b.ys[f][4 * k + j];
    }
    for (uint32_t lane = 0; lane < count; ++lane) {
        TarnwickGeneratorOscillator& v = *voices[lane];
        ostrel::Wavetable& table = *v.wavetable;
        table.phase = b.phase[lane];
        table.output = b.x[lane];
        v.filter.ic1eq = b.ic1[lane];
        v.filter.ic2eq = b.ic2[lane];
        if (b.top[lane] > v.peak.load(std::memory_order_relaxed)) v.peak.store(b.top[lane], std::memory_order_relaxed);
        v.output = outputs[lane][frames - 1];
    }
    count = 0;
}
