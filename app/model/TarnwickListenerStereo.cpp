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

// cos over a quarter turn; sin follows from the mirrored index. Linear interpolation between
// 1025 points keeps the error below 3e-7.
const std::array<float, pan_table_size + 2>& quarter_cosine() {
    static const std::array<float, pan_table_size + 2> table = [] {
        std::array<float, pan_table_size + 2> t{};
        for (int i = 0; i <= pan_table_size; ++i)
            t[static_cast<size_t>(i)] =
                static_cast<float>(std::cos(std::numbers::pi / 2.0 * i / static_cast<double>(pan_table_size)));
        t[pan_table_size + 1] = t[pan_table_size];
        return t;
    }();
    return table;
}

inline float cosine_at(float position) {
    const auto& t = quarter_cosine();
    int i = static_cast<int>(position);
    float f = position - static_cast<float>(i);
    return t[static_cast<size_t>(i)] + (t[static_cast<size_t>(i) + 1] - t[static_cast<size_t>(i)]) * f;
}

}  // namespace

namespace {

inline void pan_gains(float q, float& left, float& right) {
    if (!(q >= -1.0f)) q = -1.0f;  // also NaN
    if (q > 1.0f) q = 1.0f;
    float x = (q + 1.0f) * 0.5f * static_cast<float>(pan_table_size);
    left = cosine_at(x);
    right = cosine_at(static_cast<float>(pan_table_size) - x);
}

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
    const uint32_t renews = block_renews;
    const size_t count = room.generators.size();
    const float k = smoothing;
    float* __restrict l = block_left;
    float* __restrict r = block_right;
    float* gain = gains.data();
    float* target = target_gains.data();
    float* position_pan = pan.data();
    float* target_position = target_pan.data();
    float* looked_up = pan_looked_up.data();
    float* slot_left = pan_left.data();
    float* slot_right = pan_right.data();
    const float* renewed = renewed_gains.data();
    const float* renewed_position = renewed_pan.data();
    for (size_t i = first; i < last; ++i) {
        TarnwickGenerator* g = room.generators[i];
        if (g == nullptr) continue;
        const float* out = outputs + (i - first) * stride;
        float t = target[i];
        float tp = target_position[i];
        float gi = gain[i];
        float q = position_pan[i];
        float seen = looked_up[i];
        float gl = slot_left[i];
        float gr = slot_right[i];
        // Settled fades and a pan already looked up stay as they are for the whole block.
        bool settled = (1.0f - k) * gi + k * t == gi && (1.0f - k) * q + k * tp == q && q == seen;
        for (uint32_t n = 0; n < renews; ++n)
            settled = settled && renewed[n * count + i] == t && renewed_position[n * count + i] == tp;
        if (settled) {
            // Skipped, not added as 0, so that a -0 sum keeps its sign.
            uint32_t f = 0;
            const ostrel::floats4 g4 = ostrel::splat4(gi), gl4 = ostrel::splat4(gl), gr4 = ostrel::splat4(gr);
            const ostrel::floats4 zero = ostrel::splat4(0.0f);
            for (; f + 4 <= frames; f += 4) {
                const ostrel::floats4 s = ostrel::load4(out + f) * g4;
                const ostrel::ints4 heard = s != zero;
                const ostrel::floats4 lf = ostrel::load4(l + f), rf = ostrel::load4(r + f);
                ostrel::store4(l + f, ostrel::select4(heard, lf + gl4 * s, lf));
                ostrel::store4(r + f, ostrel::select4(heard, rf + gr4 * s, rf));
            }
            for (; f < frames; ++f) {
                const float s = out[f] * gi;
                l[f] = s != 0.0f ? l[f] + gl * s : l[f];
                r[f] = s != 0.0f ? r[f] + gr * s : r[f];
            }
            continue;
        }
        uint32_t n = 0;
        uint32_t next = renews > 0 ? block_renew_frames[0] : frames;
        for (uint32_t f = 0; f < frames; ++f) {
            if (f == next) {
                t = renewed[n * count + i];
                tp = renewed_position[n * count + i];
                ++n;
                next = n < renews ? block_renew_frames[n] : frames;
            }
            gi = (1.0f - k) * gi + k * t;
            q = (1.0f - k) * q + k * tp;
            const float s = out[f] * gi;
            if (s != 0.0f) {
                if (q != seen) {
                    seen = q;
                    pan_gains(q, gl, gr);
                }
                l[f] += gl * s;
                r[f] += gr * s;
            }
        }
        gain[i] = gi;
        target[i] = t;
        position_pan[i] = q;
        target_position[i] = tp;
        looked_up[i] = seen;
        slot_left[i] = gl;
        slot_right[i] = gr;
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
