#include "app/model/TarnwickGeneratorLanes.h"

#include <algorithm>
#include <atomic>

#include "app/model/TarnwickGeneratorOscillator.h"
#include "audio/dsp_vectors.h"
#include "audio/waveforms.h"

namespace {

using ostrel::floats4;
using ostrel::ints4;

constexpr uint32_t groups = TarnwickGeneratorLanes::width / 4;
static_assert(TarnwickGeneratorLanes::width % 4 == 0);

}  // namespace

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
    const float* tables[width];
    float* outs[width];
    floats4 ys[max_frames][groups];
    floats4 phase[groups] = {}, increment[groups] = {}, size[groups] = {}, amplitude[groups] = {}, dc[groups] = {},
            shape[groups] = {}, gain[groups] = {}, a1[groups] = {}, a2[groups] = {}, a3[groups] = {}, ic1[groups] = {},
            ic2[groups] = {}, top[groups] = {}, x[groups] = {};
    for (uint32_t lane = 0; lane < width; ++lane) {
        tables[lane] = silent_table;
        outs[lane] = scratch;
    }
    for (uint32_t lane = 0; lane < count; ++lane) {
        const uint32_t k = lane / 4, j = lane % 4;
        TarnwickGeneratorOscillator& v = *voices[lane];
        const ostrel::Wavetable& table = *v.wavetable;
        tables[lane] = table.table;
        outs[lane] = outputs[lane];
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
    const floats4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    // Only the groups that hold a voice.
    const uint32_t used = (count + 3) / 4;
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t k = 0; k < used; ++k) {
            // The phase is in [0, size), so truncation is the scalar path's index.
            const ints4 index = __builtin_convertvector(phase[k], ints4);
            const floats4 value = {tables[4 * k][index[0]], tables[4 * k + 1][index[1]], tables[4 * k + 2][index[2]],
                                   tables[4 * k + 3][index[3]]};
            // The wrap of the scalar path for a step below the size: one subtraction, and a sum
            // rounded up to twice the size wraps to 0 as its fmod would.
            floats4 p = increment[k] + phase[k];
            p = ostrel::select4(p >= size[k], p - size[k], p);
            phase[k] = ostrel::select4(p < size[k], p, zero);
            x[k] = value * amplitude[k] + dc[k];
            ys[f][k] = x[k] * shape[k];
        }
    }
    // The filters apart from the table reads, so that their chains of dependent steps are all
    // that is left in the loop and the groups' chains overlap.
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t k = 0; k < used; ++k) {
            const floats4 y = StateVariableFilter::step(ys[f][k], ic1[k], ic2[k], a1[k], a2[k], a3[k]) * gain[k];
            const floats4 magnitude = ostrel::select4(y < zero, -y, y);
            top[k] = ostrel::select4(magnitude > top[k], magnitude, top[k]);
            ys[f][k] = y;
        }
    }
    // Frame-major to voice-major, four by four.
    for (uint32_t k = 0; k < used; ++k) {
        float* const o[4] = {outs[4 * k], outs[4 * k + 1], outs[4 * k + 2], outs[4 * k + 3]};
        uint32_t f = 0;
        for (; f + 4 <= frames; f += 4) {
            floats4 a = ys[f][k], b = ys[f + 1][k], c = ys[f + 2][k], d = ys[f + 3][k];
            ostrel::transpose4(a, b, c, d);
            ostrel::store4(o[0] + f, a);
            ostrel::store4(o[1] + f, b);
            ostrel::store4(o[2] + f, c);
            ostrel::store4(o[3] + f, d);
        }
        for (; f < frames; ++f)
            for (uint32_t j = 0; j < 4; ++j) o[j][f] = ys[f][k][j];
    }
    for (uint32_t lane = 0; lane < count; ++lane) {
        const uint32_t k = lane / 4, j = lane % 4;
        TarnwickGeneratorOscillator& v = *voices[lane];
        ostrel::Wavetable& table = *v.wavetable;
        table.phase = phase[k][j];
        table.output = x[k][j];
        v.filter.ic1eq = ic1[k][j];
        v.filter.ic2eq = ic2[k][j];
        if (top[k][j] > v.peak.load(std::memory_order_relaxed)) v.peak.store(top[k][j], std::memory_order_relaxed);
        v.output = outputs[lane][frames - 1];
    }
    count = 0;
}
