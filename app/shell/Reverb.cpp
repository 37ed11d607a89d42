#include "app/shell/Reverb.h"

#include <cstring>

Reverb* reverb = nullptr;

namespace {

void advance(ParameterRamp& ramp) {
    if (ramp.current == ramp.target) {
        return;
    }
    if (ramp.target > ramp.current) {
        ramp.current += ramp.step;
        if (ramp.current > ramp.target) {
            ramp.current = ramp.target;
        }
    } else {
        ramp.current -= ramp.step;
        if (ramp.current < ramp.target) {
            ramp.current = ramp.target;
        }
    }
}

}  // namespace

Reverb::Reverb() {
    std::memset(combs, 0, sizeof combs);
    std::memset(allpasses, 0, sizeof allpasses);
}

void Reverb::process(float* frame) {
    advance(damp);
    advance(room);
    advance(wet);
    const float d = 0.4f * damp.current;
    const float g = 1.0f - d;
    const float fb = 0.28f * room.current + 0.7f;
    const float x = (frame[0] + frame[1]) * 0.015f;
    const float w = wet.current;

    for (int ch = 0; ch < 2; ++ch) {
        float c = 0.0f;
        for (int i = 0; i < comb_count; ++i) {
            Comb& comb = combs[ch][i];
            // The damping filter works on the previous frame's read, so the loop is N + 1 long.
            const float s = g * comb.last_read + d * comb.filter_state;
            comb.buffer[counter & (comb_size - 1)] = x + fb * s;
            const float r = comb.buffer[(counter - comb_distances[ch][i]) & (comb_size - 1)];
            comb.filter_state = s;
            comb.last_read = r;
            c += r;
        }
        float u = c;
        for (int i = 0; i < allpass_count; ++i) {
            Allpass& ap = allpasses[ch][i];
            const uint32_t mask = allpass_sizes[i] - 1;
            const float p = ap.last_read;
            ap.buffer[counter & mask] = u + 0.5f * p;
            ap.last_read = ap.buffer[(counter - allpass_distances[ch][i]) & mask];
            u = p - u;
        }
        frame[ch] = frame[ch] * (1.0f - w) + u * w;
    }
    ++counter;
}
