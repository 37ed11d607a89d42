#include "app/model/TarnwickListenerStereo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <typeinfo>

#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/scene_drawing.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "audio/dsp_vectors.h"
#include "documents/JSONObject.h"
#include "util/formatting.h"

namespace {

constexpr int pan_table_size = 1024;

// A point of the table and the rise to the next, kept side by side so that one read fetches
// both; the rise is the difference the interpolation would take, so the result is the same.
struct PanPoint {
    float value;
    float rise;
};

// cos over a quarter turn; sin follows from the mirrored index. Linear interpolation between
// 1025 points keeps the error below 3e-7.
const std::array<PanPoint, pan_table_size + 1>& quarter_cosine() {
    static const std::array<PanPoint, pan_table_size + 1> table = [] {
        std::array<float, pan_table_size + 2> t{};
        for (int i = 0; i <= pan_table_size; ++i)
            t[static_cast<size_t>(i)] =
                static_cast<float>(std::cos(std::numbers::pi / 2.0 * i / static_cast<double>(pan_table_size)));
        t[pan_table_size + 1] = t[pan_table_size];
        std::array<PanPoint, pan_table_size + 1> points{};
        for (size_t i = 0; i < points.size(); ++i) points[i] = {t[i], t[i + 1] - t[i]};
        return points;
    }();
    return table;
}

inline float cosine_at(const PanPoint* table, float position) {
    int i = static_cast<int>(position);
    float f = position - static_cast<float>(i);
    const PanPoint& p = table[static_cast<size_t>(i)];
    return p.value + p.rise * f;
}

inline void pan_gains(float q, float& left, float& right) {
    const PanPoint* table = quarter_cosine().data();
    if (!(q >= -1.0f)) q = -1.0f;  // also NaN
    if (q > 1.0f) q = 1.0f;
    float x = (q + 1.0f) * 0.5f * static_cast<float>(pan_table_size);
    left = cosine_at(table, x);
    right = cosine_at(table, static_cast<float>(pan_table_size) - x);
}

using ostrel::floats4;
using ostrel::ints4;

}  // namespace

void equal_power_pan(float q, float& left, float& right) { pan_gains(q, left, right); }

void TarnwickListenerStereo::move_to(const float* p) {
    set_position(p);
    anchor[0] = p[0];
    anchor[1] = p[1];
    anchor[2] = p[2];
    anchor_valid = true;
    step_count = 0;
}

void TarnwickListenerStereo::update() {
    TarnwickListener::update();
    for (int i = 0; i < 3; ++i) drawn_direction[i] = direction[i];
}

void TarnwickListenerStereo::carry_slots(const std::vector<int32_t>& from) {
    TarnwickListener::carry_slots(from);
    carry_table(pan, from);
    carry_table(target_pan, from);
    carry_table(pan_looked_up, from);
    carry_table(pan_left, from);
    carry_table(pan_right, from);
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i] < 0 || static_cast<size_t>(from[i]) >= pan_looked_up.size())
            pan_looked_up[i] = std::numeric_limits<float>::quiet_NaN();
    renewed_pan.assign(max_renews * from.size(), 0.0f);
}

float TarnwickListenerStereo::pan_position(TarnwickGenerator& generator, const float* facing) {
    const float* p = generator.get_position();
    float dx = p[0] - position[0];
    float dy = p[1] - position[1];
    float d2 = dx * dx + dy * dy;
    if (!(d2 > 0.0f)) return 0.0f;
    return (dy * facing[0] - dx * facing[1]) / std::sqrt(d2);
}

void TarnwickListenerStereo::update_orientation() {
    if (!anchor_valid) {
        anchor[0] = position[0];
        anchor[1] = position[1];
        anchor[2] = position[2];
        anchor_valid = true;
        return;
    }
    float sx = position[0] - anchor[0];
    float sy = position[1] - anchor[1];
    float dist = std::sqrt(sx * sx + sy * sy);
    if (!(dist >= min_step)) return;
    anchor[0] = position[0];
    anchor[1] = position[1];
    anchor[2] = position[2];
    steps[step_index][0] = sx;
    steps[step_index][1] = sy;
    steps[step_index][2] = 0.0f;
    const uint64_t newest = step_index;
    step_index = (step_index + 1) % 16;
    if (step_count < 16) ++step_count;
    float vx = sx, vy = sy, length = dist;
    for (uint64_t n = 1; n < step_count && length < trail_length; ++n) {
        const float* s = steps[(newest + 16 - n) % 16];
        vx += s[0];
        vy += s[1];
        length += std::sqrt(s[0] * s[0] + s[1] * s[1]);
    }
    float sum_length = std::sqrt(vx * vx + vy * vy);
    if (!(sum_length > 0.0001f)) return;
    direction[0] = vx / sum_length;
    direction[1] = vy / sum_length;
    direction[2] = 0.0f;
    const TarnwickGlobalSettings& settings = global_settings();
    if (settings.snap && dist >= settings.grid * 0.5f) {
        float a = std::round(std::atan2(direction[1], direction[0]) / 0.7853982f) * 0.7853982f;
        direction[0] = std::cos(a);
        direction[1] = std::sin(a);
        direction[2] = 0.0f;
    }
}

void TarnwickListenerStereo::mix(TarnwickRoom& room, float& left, float& right) {
    update_orientation();
    const bool renew = count_sample();
    const float facing[2] = {direction[0], direction[1]};
    const float f3[3] = {facing[0], facing[1], 0.0f};
    const float k = smoothing;
    float l = 0.0f, r = 0.0f;
    const size_t count = room.generators.size();
    TarnwickGenerator* const* generators = room.generators.data();
    // Raw pointers: the calls below would otherwise make the compiler reload every table.
    const size_t slots = std::min(std::min(slot_ids.size(), pan.size()), pan_looked_up.size());
    const uint32_t* ids = slot_ids.data();
    float* gain = gains.data();
    float* target = target_gains.data();
    float* position_pan = pan.data();
    float* target_position = target_pan.data();
    float* looked_up = pan_looked_up.data();
    float* slot_left = pan_left.data();
    float* slot_right = pan_right.data();
    for (size_t i = 0; i < count; ++i) {
        TarnwickGenerator* g = generators[i];
        if (g == nullptr) continue;
        if (i < slots && ids[i] == g->id) {
            if (renew) {
                target[i] = target_gain(*g);
                target_position[i] = pan_position(*g, f3);
            }
            gain[i] = (1.0f - k) * gain[i] + k * target[i];
            const float q = (1.0f - k) * position_pan[i] + k * target_position[i];
            position_pan[i] = q;
            const float s = g->get_output() * gain[i];
            if (s != 0.0f) {
                if (q != looked_up[i]) {
                    looked_up[i] = q;
                    pan_gains(q, slot_left[i], slot_right[i]);
                }
                l += slot_left[i] * s;
                r += slot_right[i] * s;
            }
        } else {
            const float s = g->get_output() * target_gain(*g);
            if (s != 0.0f) {
                float gl, gr;
                pan_gains(pan_position(*g, f3), gl, gr);
                l += gl * s;
                r += gr * s;
            }
        }
    }
    current_volume += ((muted ? 0.0f : volume) - current_volume) * k;
    l *= current_volume;
    r *= current_volume;
    level = std::max(level, std::max(std::fabs(l), std::fabs(r)));
    left = l;
    right = r;
}

bool TarnwickListenerStereo::can_mix_block(TarnwickRoom& room) {
    if (typeid(*this) != typeid(TarnwickListenerStereo)) return false;
    const size_t count = room.generators.size();
    if (pan.size() < count || target_pan.size() < count || pan_looked_up.size() < count || pan_left.size() < count ||
        pan_right.size() < count || renewed_pan.size() < max_renews * count)
        return false;
    return slots_fit(room);
}

void TarnwickListenerStereo::begin_block(TarnwickRoom&, uint32_t frames) {
    block_frames = frames;
    block_counter = static_cast<uint32_t>(sample_counter);
    block_renews = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        block_left[f] = 0.0f;
        block_right[f] = 0.0f;
    }
}

void TarnwickListenerStereo::control_frame(TarnwickRoom& room, uint32_t frame) {
    // Where `mix` turns the listener: before its look-ups, which face the new way.
    update_orientation();
    TarnwickListener::control_frame(room, frame);
}

void TarnwickListenerStereo::renew_targets(TarnwickRoom& room, uint32_t row) {
    const float f3[3] = {direction[0], direction[1], 0.0f};
    const size_t count = room.generators.size();
    float* renewed = renewed_gains.data() + row * count;
    float* renewed_position = renewed_pan.data() + row * count;
    for (size_t i = 0; i < count; ++i) {
        if (TarnwickGenerator* g = room.generators[i]) {
            renewed[i] = target_gain(*g);
            renewed_position[i] = pan_position(*g, f3);
        }
    }
}

void TarnwickListenerStereo::mix_range(TarnwickRoom& room, size_t first, size_t last, const float* outputs,
                                       uint32_t stride) {
    const uint32_t frames = block_frames;
    const size_t count = room.generators.size();
    const float k = smoothing;
    float* __restrict l = block_left;
    float* __restrict r = block_right;
    const float* gain = gains.data();
    const float* target = target_gains.data();
    const float* position_pan = pan.data();
    const float* target_position = target_pan.data();
    const float* looked_up = pan_looked_up.data();
    const float* slot_left = pan_left.data();
    const float* slot_right = pan_right.data();
    const float* renewed = renewed_gains.data();
    const float* renewed_position = renewed_pan.data();
    // Generators whose fades or pan still move go four at a time; those before a settled one
    // are added first, so every frame's sum keeps the order of the list.
    size_t moving[4];
    const float* moving_outputs[4];
    uint32_t pending = 0;
    for (size_t i = first; i < last; ++i) {
        TarnwickGenerator* g = room.generators[i];
        if (g == nullptr) continue;
        const float* out = outputs + (i - first) * stride;
        const float t = target[i];
        const float tp = target_position[i];
        const float gi = gain[i];
        const float q = position_pan[i];
        // Settled fades and a pan already looked up stay as they are for the whole block.
        bool settled = (1.0f - k) * gi + k * t == gi && (1.0f - k) * q + k * tp == q && q == looked_up[i];
        for (uint32_t n = 0; n < block_renews; ++n)
            settled = settled && renewed[n * count + i] == t && renewed_position[n * count + i] == tp;
        if (!settled) {
            moving[pending] = i;
            moving_outputs[pending] = out;
            if (++pending == 4) {
                mix_moving(count, moving, moving_outputs, pending);
                pending = 0;
            }
            continue;
        }
        if (pending > 0) {
            mix_moving(count, moving, moving_outputs, pending);
            pending = 0;
        }
        const float gl = slot_left[i];
        const float gr = slot_right[i];
        // Skipped, not added as 0, so that a -0 sum keeps its sign.
        uint32_t f = 0;
        const floats4 g4 = ostrel::splat4(gi), gl4 = ostrel::splat4(gl), gr4 = ostrel::splat4(gr);
        const floats4 zero = ostrel::splat4(0.0f);
        for (; f + 4 <= frames; f += 4) {
            const floats4 sf = ostrel::load4(out + f) * g4;
            const ints4 heard = sf != zero;
            const floats4 lf = ostrel::load4(l + f), rf = ostrel::load4(r + f);
            ostrel::store4(l + f, ostrel::select4(heard, lf + gl4 * sf, lf));
            ostrel::store4(r + f, ostrel::select4(heard, rf + gr4 * sf, rf));
        }
        for (; f < frames; ++f) {
            const float sf = out[f] * gi;
            l[f] = sf != 0.0f ? l[f] + gl * sf : l[f];
            r[f] = sf != 0.0f ? r[f] + gr * sf : r[f];
        }
    }
    if (pending > 0) mix_moving(count, moving, moving_outputs, pending);
}

namespace {

// Four generators of a stereo listener whose fades or pan move, a lane each, stepped a frame
// at a time as `mix` steps each of them.
struct MovingLanes {
    floats4 t, tp, gi, q, seen, gl, gr;
    // The table points of the last look-up of either channel. The pan moves slowly, so the next
    // look-up mostly falls between the same two points, which are then not read again.
    ints4 left_index, right_index;
    floats4 left_value, left_rise, right_value, right_rise;

    // Both channels' gains of pan_gains for the positions in q.
    [[gnu::always_inline]] inline void look_up(const PanPoint* table, floats4& left, floats4& right) {
        const floats4 minus_one = ostrel::splat4(-1.0f), one = ostrel::splat4(1.0f);
        // pan_gains' limits: -1 for NaN and below (at -1 itself either gives -1), 1 above.
        const floats4 position = ostrel::lesser4(one, ostrel::greater4(q, minus_one));
        const floats4 size = ostrel::splat4(static_cast<float>(pan_table_size));
        const floats4 x = (position + one) * ostrel::splat4(0.5f) * size;
        const floats4 mirrored = size - x;
        const ints4 i = __builtin_convertvector(x, ints4);
        const ints4 m = __builtin_convertvector(mirrored, ints4);
        if (ostrel::lanes_set((i != left_index) | (m != right_index)) != 0) {
            left_index = i;
            right_index = m;
            for (uint32_t j = 0; j < 4; ++j) {
                left_value[j] = table[i[j]].value;
                left_rise[j] = table[i[j]].rise;
                right_value[j] = table[m[j]].value;
                right_rise[j] = table[m[j]].rise;
            }
        }
        left = left_value + left_rise * (x - __builtin_convertvector(i, floats4));
        right = right_value + right_rise * (mirrored - __builtin_convertvector(m, floats4));
    }

    // One frame: the fades, the output x through them, a new pan look-up where it is heard and
    // has moved; gives each lane's share of the channels and whether it is heard.
    [[gnu::always_inline]] inline void step(floats4 x, floats4 keep, floats4 k, const PanPoint* table, floats4& lf,
                                            floats4& rf, floats4& sf) {
        const floats4 zero = ostrel::splat4(0.0f);
        gi = keep * gi + k * t;
        q = keep * q + k * tp;
        sf = x * gi;
        const int look = ostrel::lanes_set((sf != zero) & (q != seen));
        if (look == 0xf) {
            look_up(table, gl, gr);
            seen = q;
        } else if (look != 0) {
            const ints4 lanes = (sf != zero) & (q != seen);
            floats4 left, right;
            look_up(table, left, right);
            seen = ostrel::select4(lanes, q, seen);
            gl = ostrel::select4(lanes, left, gl);
            gr = ostrel::select4(lanes, right, gr);
        }
        lf = gl * sf;
        rf = gr * sf;
    }
};

}  // namespace

void TarnwickListenerStereo::mix_moving(size_t count, const size_t* slots, const float* const* outputs, uint32_t n) {
    static const float silent[TarnwickRoom::max_block_frames] = {};
    const PanPoint* table = quarter_cosine().data();
    const uint32_t frames = block_frames;
    const uint32_t renews = block_renews;
    const floats4 k = ostrel::splat4(smoothing);
    const floats4 keep = ostrel::splat4(1.0f - smoothing);
    const floats4 zero = ostrel::splat4(0.0f);
    // Lanes beyond n fade nothing and are never heard.
    MovingLanes v;
    v.t = v.tp = v.gi = v.q = v.seen = v.gl = v.gr = zero;
    v.left_index = v.right_index = ints4{-1, -1, -1, -1};
    v.left_value = v.left_rise = v.right_value = v.right_rise = zero;
    const float* out[4] = {silent, silent, silent, silent};
    for (uint32_t j = 0; j < n; ++j) {
        const size_t i = slots[j];
        out[j] = outputs[j];
        v.t[j] = target_gains[i];
        v.tp[j] = target_pan[i];
        v.gi[j] = gains[i];
        v.q[j] = pan[i];
        v.seen[j] = pan_looked_up[i];
        v.gl[j] = pan_left[i];
        v.gr[j] = pan_right[i];
    }
    uint32_t next = renews > 0 ? block_renew_frames[0] : frames;
    uint32_t renew = 0;
    auto renew_on = [&](uint32_t f) {
        if (f != next) return;
        const float* row = renewed_gains.data() + renew * count;
        const float* row_position = renewed_pan.data() + renew * count;
        for (uint32_t j = 0; j < n; ++j) {
            v.t[j] = row[slots[j]];
            v.tp[j] = row_position[slots[j]];
        }
        ++renew;
        next = renew < renews ? block_renew_frames[renew] : frames;
    };
    float* __restrict l = block_left;
    float* __restrict r = block_right;
    uint32_t f = 0;
    // Four frames at a time, turned between generator-major (the outputs and the sums, which
    // add the generators in turn) and frame-major (the steps).
    for (; f + 4 <= frames; f += 4) {
        floats4 x0 = ostrel::load4(out[0] + f), x1 = ostrel::load4(out[1] + f), x2 = ostrel::load4(out[2] + f),
                x3 = ostrel::load4(out[3] + f);
        ostrel::transpose4(x0, x1, x2, x3);
        floats4 l0, l1, l2, l3, r0, r1, r2, r3, s0, s1, s2, s3;
        renew_on(f);
        v.step(x0, keep, k, table, l0, r0, s0);
        renew_on(f + 1);
        v.step(x1, keep, k, table, l1, r1, s1);
        renew_on(f + 2);
        v.step(x2, keep, k, table, l2, r2, s2);
        renew_on(f + 3);
        v.step(x3, keep, k, table, l3, r3, s3);
        ostrel::transpose4(l0, l1, l2, l3);
        ostrel::transpose4(r0, r1, r2, r3);
        const floats4 lanes_left[4] = {l0, l1, l2, l3}, lanes_right[4] = {r0, r1, r2, r3};
        floats4 sum_left = ostrel::load4(l + f), sum_right = ostrel::load4(r + f);
        // Mostly every lane of all four frames is heard, and every share is added.
        const int all = (1 << n) - 1;
        if ((ostrel::lanes_set(s0 != zero) & ostrel::lanes_set(s1 != zero) & ostrel::lanes_set(s2 != zero) &
             ostrel::lanes_set(s3 != zero) & all) == all) {
            for (uint32_t j = 0; j < n; ++j) {
                sum_left = sum_left + lanes_left[j];
                sum_right = sum_right + lanes_right[j];
            }
        } else {
            ostrel::transpose4(s0, s1, s2, s3);
            const floats4 heard[4] = {s0, s1, s2, s3};
            for (uint32_t j = 0; j < n; ++j) {
                const ints4 audible = heard[j] != zero;
                sum_left = ostrel::select4(audible, sum_left + lanes_left[j], sum_left);
                sum_right = ostrel::select4(audible, sum_right + lanes_right[j], sum_right);
            }
        }
        ostrel::store4(l + f, sum_left);
        ostrel::store4(r + f, sum_right);
    }
    for (; f < frames; ++f) {
        floats4 lf, rf, sf;
        renew_on(f);
        v.step(floats4{out[0][f], out[1][f], out[2][f], out[3][f]}, keep, k, table, lf, rf, sf);
        for (uint32_t j = 0; j < n; ++j) {
            if (sf[j] != 0.0f) {
                l[f] += lf[j];
                r[f] += rf[j];
            }
        }
    }
    for (uint32_t j = 0; j < n; ++j) {
        const size_t i = slots[j];
        target_gains[i] = v.t[j];
        target_pan[i] = v.tp[j];
        gains[i] = v.gi[j];
        pan[i] = v.q[j];
        pan_looked_up[i] = v.seen[j];
        pan_left[i] = v.gl[j];
        pan_right[i] = v.gr[j];
    }
}

void TarnwickListenerStereo::end_block(float* left, float* right) {
    const float k = smoothing;
    for (uint32_t f = 0; f < block_frames; ++f) {
        current_volume += ((muted ? 0.0f : volume) - current_volume) * k;
        const float lf = block_left[f] * current_volume;
        const float rf = block_right[f] * current_volume;
        level = std::max(level, std::max(std::fabs(lf), std::fabs(rf)));
        left[f] = lf;
        right[f] = rf;
    }
}

float TarnwickListenerStereo::orientation() const {
    float a = std::atan2(direction[0], -direction[1]) * 57.29578f;
    if (a < 0.0f) a += 360.0f;
    return a;
}

void TarnwickListenerStereo::set_orientation(float degrees) {
    // A non-finite angle would leave no direction to face; the listener keeps its own.
    if (!std::isfinite(degrees)) return;
    float a = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f) * 0.01745329f;
    direction[0] = std::sin(a);
    direction[1] = -std::cos(a);
    direction[2] = 0.0f;
}

std::vector<TweakParameter> TarnwickListenerStereo::get_tweak_parameters() {
    std::vector<TweakParameter> page;
    page.emplace_back(
        "ORIENTATION", [this] { return orientation(); }, [this](float a) { set_orientation(a); }, 1.0f, 45.0f,
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
        [this] { return ostrel::formatNumber(orientation(), 0) + "deg"; });
    page.push_back(volume_tweak_parameter());
    page.push_back(mute_tweak_parameter());
    return page;
}

void TarnwickListenerStereo::to_json(ostrel::JSONObject& json) {
    TarnwickListener::to_json(json);
    json.setFloat("orientation", orientation());
}

void TarnwickListenerStereo::from_json(const ostrel::JSONObject& json) {
    TarnwickListener::from_json(json);
    if (json.hasKey("orientation")) set_orientation(json.getFloat("orientation"));
}

void TarnwickListenerStereo::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    float alpha = entity_alpha(muted);
    draw_listener(g, alpha);
    g->pushStyle();
    g->stroke(foreground_with_alpha(alpha));
    g->strokeWeight(4.0f);
    const float* p = drawn_position;
    const float* d = drawn_direction;
    g->line(p[0] + 28.0f * d[0], p[1] + 28.0f * d[1], p[0] + 48.0f * d[0], p[1] + 48.0f * d[1]);
    g->line(p[0] - 28.0f * d[0], p[1] - 28.0f * d[1], p[0] - 34.666668f * d[0], p[1] - 34.666668f * d[1]);
    g->popStyle();
}
