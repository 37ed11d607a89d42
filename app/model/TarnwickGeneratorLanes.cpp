#include "app/model/TarnwickGeneratorLanes.h"

#include <algorithm>
#include <atomic>

#include "app/model/TarnwickGeneratorOscillator.h"
#include "audio/dsp_vectors.h"
#include "audio/waveforms.h"

namespace {

using ostrel::floats4;
using ostrel::lanes_of;
using ostrel::load;
using ostrel::store;

// The voices handed over since the last flush.
struct Pending {
    TarnwickGeneratorOscillator* const* voices;
    float* const* outputs;
    uint32_t count, frames;
};

// The flush is written once over vectors of four lanes or eight (AVX2, taken where the core has
// it): each lane's every operation is the same single-precision one in either, and no fused
// multiply-add is enabled, so both give the same bits. What it calls is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename V>
[[gnu::always_inline]] inline void render_lanes(const Pending& l) {
    using I = decltype(V{} < V{});
    constexpr uint32_t width = TarnwickGeneratorLanes::width, n = lanes_of<V>, groups = width / n;
    // Unused lanes hold zeros: they read the one entry of a table of their own (a phase of 0
    // and a size of 0 wrap to 0) and write to a scratch buffer.
    static const float silent_table[1] = {0.0f};
    float scratch[max_block_frames];
    const float* tables[width];
    float* outs[width];
    // Frame-major: frame f's samples of all lanes side by side.
    alignas(32) float ys[max_block_frames][width];
    V phase[groups] = {}, increment[groups] = {}, size[groups] = {}, amplitude[groups] = {}, dc[groups] = {},
      shape[groups] = {}, gain[groups] = {}, a1[groups] = {}, a2[groups] = {}, a3[groups] = {}, ic1[groups] = {},
      ic2[groups] = {}, top[groups] = {}, x[groups] = {};
    for (uint32_t lane = 0; lane < width; ++lane) {
        tables[lane] = silent_table;
        outs[lane] = scratch;
    }
    for (uint32_t lane = 0; lane < l.count; ++lane) {
        const uint32_t k = lane / n, j = lane % n;
        TarnwickGeneratorOscillator& v = *l.voices[lane];
        const ostrel::Wavetable& table = *v.wavetable;
        tables[lane] = table.table;
        outs[lane] = l.outputs[lane];
        phase[k][j] = table.phase;
        increment[k][j] = table.phase_increment;
        size[k][j] = static_cast<float>(table.size);
        amplitude[k][j] = table.amplitude;
        dc[k][j] = table.dc_offset;
        x[k][j] = table.output;
        shape[k][j] = std::max(v.envelope.level, v.gate);
        gain[k][j] = v.gain;
        a1[k][j] = v.filter.a1;
        a2[k][j] = v.filter.a2;
        a3[k][j] = v.filter.a3;
        ic1[k][j] = v.filter.ic1eq;
        ic2[k][j] = v.filter.ic2eq;
        top[k][j] = v.peak.load(std::memory_order_relaxed);
    }
    // Only the groups that hold a voice.
    const uint32_t used = (l.count + n - 1) / n;
    for (uint32_t f = 0; f < l.frames; ++f) {
        for (uint32_t k = 0; k < used; ++k) {
            // The phase is in [0, size), so truncation is the scalar path's index.
            const I index = __builtin_convertvector(phase[k], I);
            V value;
            for (uint32_t j = 0; j < n; ++j) value[j] = tables[k * n + j][index[j]];
            // The wrap of the scalar path for a step below the size: one subtraction, and a sum
            // rounded up to twice the size wraps to 0 as its fmod would.
            V p = increment[k] + phase[k];
            p = p >= size[k] ? p - size[k] : p;
            phase[k] = p < size[k] ? p : V{};
            x[k] = value * amplitude[k] + dc[k];
            store(&ys[f][k * n], x[k] * shape[k]);
        }
    }
    // The filters apart from the table reads, so that their chains of dependent steps are all
    // that is left in the loop and the groups' chains overlap.
    for (uint32_t f = 0; f < l.frames; ++f) {
        for (uint32_t k = 0; k < used; ++k) {
            const V y =
                StateVariableFilter::step(load<V>(&ys[f][k * n]), ic1[k], ic2[k], a1[k], a2[k], a3[k]) * gain[k];
            const V magnitude = y < V{} ? -y : y;
            top[k] = magnitude > top[k] ? magnitude : top[k];
            store(&ys[f][k * n], y);
        }
    }
    // Frame-major to voice-major, four by four.
    for (uint32_t k = 0; k < (l.count + 3) / 4; ++k) {
        float* const o[4] = {outs[4 * k], outs[4 * k + 1], outs[4 * k + 2], outs[4 * k + 3]};
        uint32_t f = 0;
        for (; f + 4 <= l.frames; f += 4) {
            floats4 a = ostrel::load4(&ys[f][4 * k]), b = ostrel::load4(&ys[f + 1][4 * k]),
                    c = ostrel::load4(&ys[f + 2][4 * k]), d = ostrel::load4(&ys[f + 3][4 * k]);
            ostrel::transpose4(a, b, c, d);
            ostrel::store4(o[0] + f, a);
            ostrel::store4(o[1] + f, b);
            ostrel::store4(o[2] + f, c);
            ostrel::store4(o[3] + f, d);
        }
        for (; f < l.frames; ++f)
            for (uint32_t j = 0; j < 4; ++j) o[j][f] = ys[f][4 * k + j];
    }
    for (uint32_t lane = 0; lane < l.count; ++lane) {
        const uint32_t k = lane / n, j = lane % n;
        TarnwickGeneratorOscillator& v = *l.voices[lane];
        ostrel::Wavetable& table = *v.wavetable;
        table.phase = phase[k][j];
        table.output = x[k][j];
        v.filter.ic1eq = ic1[k][j];
        v.filter.ic2eq = ic2[k][j];
        if (top[k][j] > v.peak.load(std::memory_order_relaxed)) v.peak.store(top[k][j], std::memory_order_relaxed);
        v.output = l.outputs[lane][l.frames - 1];
    }
}

[[gnu::flatten]] void render_portable(const Pending& l) { render_lanes<floats4>(l); }

#if defined(__x86_64__)
[[gnu::flatten, gnu::target("avx2")]] void render_avx2(const Pending& l) {
    if (l.count <= 4)
        render_lanes<floats4>(l);
    else
        render_lanes<ostrel::floats8>(l);
}
#else
constexpr void (*render_avx2)(const Pending&) = nullptr;
#endif

// Chosen before main, so that the audio thread only reads it.
ostrel::FormCode<void(const Pending&)> render_form{render_portable, render_avx2};

}  // namespace

bool TarnwickGeneratorLanes::use_form(ostrel::VectorForm form) { return render_form.use(form); }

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
    render_form.code({voices, outputs, count, frames});
    count = 0;
}
