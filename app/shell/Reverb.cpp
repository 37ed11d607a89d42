#include "app/shell/Reverb.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "audio/dsp_vectors.h"

Reverb* reverb = nullptr;

namespace {

using ostrel::floats4;

void advance(ParameterRamp& ramp) {
    if (ramp.current == ramp.target) return;
    if (ramp.target > ramp.current)
        ramp.current = std::min(ramp.current + ramp.step, ramp.target);
    else
        ramp.current = std::max(ramp.current - ramp.step, ramp.target);
}

// The steps are written once for a frame of four lanes and for one lane, so that four frames
// (or four combs) at a time give the samples of one at a time.

// A damped comb's frame: the filter on the previous frame's read, and what goes into its line.
template <typename T>
T comb_step(T& state, T previous_read, float g, float d, T x, float fb) {
    state = g * previous_read + d * state;
    return x + fb * state;
}

// A frame's sum of the four combs' reads, in their order.
template <typename T>
T with_reads(T sum, T a, T b, T c, T d) {
    return sum + a + b + c + d;
}

// An allpass's frame: what goes into its line; `u` becomes its output.
template <typename T>
T allpass_step(T& u, T previous_read) {
    const T write = u + 0.5f * previous_read;
    u = previous_read - u;
    return write;
}

}  // namespace

Reverb::Reverb() {
    std::memset(combs, 0, sizeof combs);
    std::memset(allpasses, 0, sizeof allpasses);
}

void Reverb::process(float* frame) { process_block(&frame[0], &frame[1], 1); }

void Reverb::process_block(float* left, float* right, uint32_t frames) {
    // The ramps move only until they reach the targets the block started with: frames that
    // move them go one at a time, the rest share one set of coefficients.
    for (uint32_t f = 0; f < frames;) {
        advance(damp);
        advance(room);
        advance(wet);
        const bool settled = damp.current == damp.target && room.current == room.target && wet.current == wet.target;
        const uint32_t n = settled ? std::min({frames - f, run_frames, frames_before_wrap()}) : 1;
        run(left + f, right + f, n);
        f += n;
    }
}

uint32_t Reverb::frames_before_wrap() const {
    uint32_t n = comb_size - (counter & (comb_size - 1));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < comb_count; ++i)
            n = std::min(n, comb_size - ((counter - comb_distances[ch][i]) & (comb_size - 1)));
    for (int i = 0; i < allpass_count; ++i) {
        const uint32_t size = allpass_sizes[i];
        n = std::min(n, size - (counter & (size - 1)));
        for (int ch = 0; ch < 2; ++ch) n = std::min(n, size - ((counter - allpass_distances[ch][i]) & (size - 1)));
    }
    return n;
}

void Reverb::run(float* left, float* right, uint32_t frames) {
    const float d = 0.4f * damp.current;
    const float g = 1.0f - d;
    const float fb = 0.28f * room.current + 0.7f;
    const float w = wet.current;
    float x[run_frames];
    for (uint32_t t = 0; t < frames; ++t) x[t] = (left[t] + right[t]) * 0.015f;
    // No line wraps within the run, so each one writes and reads straight runs of its buffer.
    auto line = [this](float* buffer, uint32_t size, uint32_t distance) {
        return std::pair{buffer + (counter & (size - 1)), buffer + ((counter - distance) & (size - 1))};
    };
    for (int ch = 0; ch < 2; ++ch) {
        // Each line over the whole run in turn: a frame's sum still adds the combs in order.
        float u[run_frames] = {};
        for (int i = 0; i < comb_count; i += 4) {
            // Four combs side by side, a lane each; the reads of a run lie ahead of its writes.
            Comb* c = &combs[ch][i];
            float* writes[4];
            const float* reads[4];
            floats4 s, r;
            for (int k = 0; k < 4; ++k) {
                std::tie(writes[k], reads[k]) = line(c[k].buffer, comb_size, comb_distances[ch][i + k]);
                s[k] = c[k].filter_state;
                r[k] = c[k].last_read;
            }
            uint32_t t = 0;
            for (; t + 4 <= frames; t += 4) {
                floats4 a = ostrel::load4(reads[0] + t), b = ostrel::load4(reads[1] + t),
                        e = ostrel::load4(reads[2] + t), h = ostrel::load4(reads[3] + t);
                ostrel::store4(u + t, with_reads(ostrel::load4(u + t), a, b, e, h));
                // Comb by comb to frame by frame, and back for the writes.
                ostrel::transpose4(a, b, e, h);
                floats4 out[4];
                const floats4 read[4] = {a, b, e, h};
                for (int j = 0; j < 4; ++j) {
                    out[j] = comb_step(s, r, g, d, ostrel::splat4(x[t + j]), fb);
                    r = read[j];
                }
                ostrel::transpose4(out[0], out[1], out[2], out[3]);
                for (int k = 0; k < 4; ++k) ostrel::store4(writes[k] + t, out[k]);
            }
            for (; t < frames; ++t) {
                const floats4 out = comb_step(s, r, g, d, ostrel::splat4(x[t]), fb);
                for (int k = 0; k < 4; ++k) {
                    writes[k][t] = out[k];
                    r[k] = reads[k][t];
                }
                u[t] = with_reads(u[t], r[0], r[1], r[2], r[3]);
            }
            for (int k = 0; k < 4; ++k) {
                c[k].filter_state = s[k];
                c[k].last_read = r[k];
            }
        }
        for (int i = 0; i < allpass_count; ++i) {
            // The shortest line is longer than four frames, so four reads lie ahead of their writes.
            Allpass& ap = allpasses[ch][i];
            const auto [write, read] = line(ap.buffer, allpass_sizes[i], allpass_distances[ch][i]);
            float p = ap.last_read;
            uint32_t t = 0;
            for (; t + 4 <= frames; t += 4) {
                const floats4 next = ostrel::load4(read + t);
                floats4 v = ostrel::load4(u + t);
                ostrel::store4(write + t,
                               allpass_step(v, __builtin_shufflevector(ostrel::splat4(p), next, 0, 4, 5, 6)));
                ostrel::store4(u + t, v);
                p = next[3];
            }
            for (; t < frames; ++t) {
                write[t] = allpass_step(u[t], p);
                p = read[t];
            }
            ap.last_read = p;
        }
        float* io = ch == 0 ? left : right;
        for (uint32_t t = 0; t < frames; ++t) io[t] = io[t] * (1.0f - w) + u[t] * w;
    }
    counter += frames;
}
