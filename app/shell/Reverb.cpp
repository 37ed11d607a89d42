#include "app/shell/Reverb.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

Reverb* reverb = nullptr;

namespace {

void advance(ParameterRamp& ramp) {
    if (ramp.current == ramp.target) return;
    if (ramp.target > ramp.current)
        ramp.current = std::min(ramp.current + ramp.step, ramp.target);
    else
        ramp.current = std::max(ramp.current - ramp.step, ramp.target);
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
            Comb* c = &combs[ch][i];
            float* writes[4];
            const float* reads[4];
            float s[4];
            float r[4];
            for (int k = 0; k < 4; ++k) {
                std::tie(writes[k], reads[k]) = line(c[k].buffer, comb_size, comb_distances[ch][i + k]);
                s[k] = c[k].filter_state;
                r[k] = c[k].last_read;
            }
            for (uint32_t t = 0; t < frames; ++t) {
                for (int k = 0; k < 4; ++k) {
                    // The damping filter works on the previous frame's read, so the loop is N + 1 long.
                    s[k] = g * r[k] + d * s[k];
                    writes[k][t] = x[t] + fb * s[k];
                    r[k] = reads[k][t];
                }
                u[t] = u[t] + r[0] + r[1] + r[2] + r[3];
            }
            for (int k = 0; k < 4; ++k) {
                c[k].filter_state = s[k];
                c[k].last_read = r[k];
            }
        }
        for (int i = 0; i < allpass_count; ++i) {
            Allpass& ap = allpasses[ch][i];
            const auto [write, read] = line(ap.buffer, allpass_sizes[i], allpass_distances[ch][i]);
            float p = ap.last_read;
            for (uint32_t t = 0; t < frames; ++t) {
                write[t] = u[t] + 0.5f * p;
                const float next = read[t];
                u[t] = p - u[t];
                p = next;
            }
            ap.last_read = p;
        }
        float* io = ch == 0 ? left : right;
        for (uint32_t t = 0; t < frames; ++t) io[t] = io[t] * (1.0f - w) + u[t] * w;
    }
    counter += frames;
}
