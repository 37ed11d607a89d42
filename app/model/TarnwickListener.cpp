/*
 * Mixes a room's generators into two channels by distance and draws the result. Target gains are
 * looked up while the room moves through the block's frames and stored as rows; mix_range later
 * replays those rows for one generator at a time, fading each gain as it sums. The gain tables go
 * by slot, so resize_gains must run after the generator list changes. Drawing uses the copies that
 * update makes of the level and links.
 */
#include "app/model/TarnwickListener.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/scene_drawing.h"
#include "documents/JSONObject.h"

// For example, table {0.2, 0.5} with from {1, -1} and fresh 0 becomes {0.5, 0}. An index past the
// old table also gives fresh.
void carry_table(std::vector<float>& table, const std::vector<int32_t>& from, float fresh) {
    std::vector<float> next(from.size(), fresh);
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i] >= 0 && static_cast<size_t>(from[i]) < table.size()) next[i] = table[static_cast<size_t>(from[i])];
    table.swap(next);
}

void TarnwickListener::set_position(const float* p) { copy_point(position, p); }

void TarnwickListener::update() {
    TarnwickEntity::update();
    drawn_level = level;
    drawn_links = links;
}

void TarnwickListener::resize_gains(const std::vector<TarnwickGenerator*>& generators) {
    std::unordered_map<uint32_t, int32_t> previous;
    for (size_t i = 0; i < slot_ids.size(); ++i) previous.emplace(slot_ids[i], static_cast<int32_t>(i));
    // A null generator keeps id 0 and no previous slot, so its gains start at 0.
    std::vector<uint32_t> ids(generators.size(), 0);
    std::vector<int32_t> from(generators.size(), -1);
    for (size_t i = 0; i < generators.size(); ++i) {
        TarnwickGenerator* g = generators[i];
        if (g == nullptr) continue;
        ids[i] = g->id;
        auto it = previous.find(g->id);
        if (it != previous.end()) from[i] = it->second;
    }
    carry_slots(from);
    slot_ids.swap(ids);
    // Renewed targets live only within a block, so they are cleared instead of carried over.
    renewed_gains.assign(max_renews * generators.size(), 0.0f);
    // Room for one link per generator is reserved here, so that target_gain never has to grow the
    // list while mixing.
    if (links.capacity() <= generators.size()) links.reserve(generators.size() + 1);
}

void TarnwickListener::carry_slots(const std::vector<int32_t>& from) {
    carry_table(gains, from);
    carry_table(target_gains, from);
}

float TarnwickListener::target_gain(TarnwickGenerator& generator) {
    const float* p = generator.get_position();
    float dx = position[0] - p[0];
    float dy = position[1] - p[1];
    float r = generator.get_radius();
    // Written as a negation so that a NaN radius also gives 0.
    if (!(r > 0.0f)) return 0.0f;
    float d2 = dx * dx + dy * dy;
    // Only x and y count, and the edge itself is silent: at offset (60, 80) with radius 100, 10000
    // is not below 10000.
    if (!(d2 < r * r)) return 0.0f;
    const float w = curved_weight(d2, r, generator.curve, generator.curve_norm, [](float x) { return std::expm1(x); });
    if (w < 0.0f) return 0.0f;
    if (w > 0.0f && links.size() < links.capacity()) links.push_back({p[0], p[1], p[2], w});
    return w;
}

bool TarnwickListener::can_mix_block(const std::vector<TarnwickGenerator*>& generators) {
    const size_t count = generators.size();
    // Larger tables pass; what matters is that every non-null generator still sits in the slot
    // bearing its id.
    if (gains.size() < count || target_gains.size() < count || renewed_gains.size() < max_renews * count) return false;
    for (size_t i = 0; i < count; ++i) {
        TarnwickGenerator* g = generators[i];
        if (g != nullptr && !slot_matches(i, g->id)) return false;
    }
    return true;
}

void TarnwickListener::begin_block(const std::vector<TarnwickGenerator*>& generators, uint32_t frames) {
    // Only the pointer is kept, so the list must stay unchanged until the block ends. frames may
    // not exceed max_block_frames, the size of the sum buffers.
    block_generators = &generators;
    block_frames = frames;
    // Saved before control_frame advances the counter, because renewing_frames counts from the
    // block's start. A counter of 30 gives a shift of 2, so frames 2 and 34 renew.
    block_counter = static_cast<uint32_t>(sample_counter);
    block_renews = 0;
    std::fill_n(block_left, frames, 0.0f);
    std::fill_n(block_right, frames, 0.0f);
}

void TarnwickListener::renew(uint32_t frame) {
    links.clear();
    // Guards the fixed row and frame arrays; the links have been cleared even so.
    if (block_renews >= max_renews) return;
    block_renew_frames[block_renews] = frame;
    renew_targets(block_renews);
    ++block_renews;
}

void TarnwickListener::renew_targets(uint32_t row) {
    const size_t count = block_generators->size();
    float* renewed = renewed_gains.data() + row * count;
    for (size_t i = 0; i < count; ++i)
        if (TarnwickGenerator* g = (*block_generators)[i]) renewed[i] = target_gain(*g);
}

void TarnwickListener::mix_range(size_t first, size_t last, const float* outputs, uint32_t stride) {
    const uint32_t frames = block_frames;
    const uint32_t renews = block_renews;
    const size_t count = block_generators->size();
    const float k = smoothing;
    float* __restrict sum = block_left;
    for (size_t i = first; i < last; ++i) {
        TarnwickGenerator* g = (*block_generators)[i];
        if (g == nullptr) continue;
        const float* out = outputs + (i - first) * stride;
        float t = target_gains[i];
        float gi = gains[i];
        // The test asks whether a fade step changes the gain, not whether it equals the target,
        // since rounding can stop it just short. If no renewal changes the target either, a
        // constant gain gives the same sums.
        bool settled = fade(gi, t, k) == gi;
        for (uint32_t r = 0; r < renews; ++r) settled = settled && renewed_gains[r * count + i] == t;
        if (settled) {
            for (uint32_t f = 0; f < frames; ++f) sum[f] += out[f] * gi;
            continue;
        }
        uint32_t r = 0;
        // With no renewal left, next is frames, which f never reaches. For renewals on frames 2
        // and 34 of 64, the old target serves frames 0 to 1, row 0 serves 2 to 33 and row 1 the
        // rest.
        uint32_t next = renews > 0 ? block_renew_frames[0] : frames;
        for (uint32_t f = 0; f < frames; ++f) {
            if (f == next) {
                t = renewed_gains[r * count + i];
                ++r;
                next = r < renews ? block_renew_frames[r] : frames;
            }
            gi = fade(gi, t, k);
            sum[f] += out[f] * gi;
        }
        // Stored so that the next block's fade continues from here; the settled path has nothing
        // to store.
        gains[i] = gi;
        target_gains[i] = t;
    }
}

void TarnwickListener::end_block(float* left, float* right) {
    // A mono listener's one sum goes to both channels.
    const float* right_sums = is_stereo() ? block_right : block_left;
    for (uint32_t f = 0; f < block_frames; ++f) {
        step_volume();
        const float lf = block_left[f] * current_volume;
        const float rf = right_sums[f] * current_volume;
        // The peak is measured after the volume and only rises here.
        level = std::max(level, std::max(std::fabs(lf), std::fabs(rf)));
        left[f] = lf;
        right[f] = rf;
    }
}

TweakParameter TarnwickListener::volume_tweak_parameter() {
    return TweakParameter(
        "VOLUME", [this] { return volume; }, [this](float v) { volume = std::clamp(v, 0.0f, 4.0f); }, 0.01f, 0.1f, 0.0f,
        4.0f, [this] { return volume_text(volume, volume); });
}

TweakParameter TarnwickListener::mute_tweak_parameter() {
    return TweakParameter::make_bool(
        "MUTE", [this] { return muted; }, [this](bool m) { muted = m; });
}

std::vector<TweakParameter> TarnwickListener::get_tweak_parameters() {
    return {volume_tweak_parameter(), mute_tweak_parameter()};
}

void TarnwickListener::position_to_json(ostrel::JSONObject& json) { vec2_to_json(json, "position", position); }

void TarnwickListener::position_from_json(const ostrel::JSONObject& json) {
    float p[3];
    // p is filled only on success, so a missing position leaves the present one alone.
    if (point_from_json(json, "position", p)) set_position(p);
}

void TarnwickListener::to_json(ostrel::JSONObject& json) {
    TarnwickEntity::to_json(json);
    json.setFloat("volume", volume);
    json.setBoolean("mute", muted);
}

void TarnwickListener::from_json(const ostrel::JSONObject& json) {
    TarnwickEntity::from_json(json);
    if (json.hasKey("volume")) {
        float v = json.getFloat("volume");
        // std::clamp lets NaN through, and a NaN volume would stay in current_volume for good, so
        // it is read as silence.
        volume = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 4.0f);
    }
    if (json.hasKey("mute")) muted = json.getBoolean("mute");
    // A loaded listener starts where its fade would have settled: silent when saved muted.
    current_volume = muted ? 0.0f : volume;
}

void TarnwickListener::draw_listener(TarnwickCanvas* g, float alpha) {
    g->pushStyle();
    float j = scene_random(10.0f, 20.0f);
    g->strokeWeight(1.0f);
    g->noFill();
    // The links as one shape of two-point lines, each in its own colour: the same lines.
    g->beginShape(TarnwickCanvas::LINES);
    for (const EntityLink& link : drawn_links) {
        // Weights above 1 are drawn at the full alpha.
        g->stroke(foreground_with_alpha(std::min(link.weight, 1.0f) * alpha));
        g->vertex(drawn_position[0], drawn_position[1], 0.0f);
        g->vertex(link.x, link.y, 0.0f);
    }
    g->endShape(false);
    g->stroke(foreground_with_alpha(alpha));
    // The random j makes the circle tremble from draw to draw; at level 1 its size lies between 68
    // and 88. A level of 0 draws no circle.
    if (drawn_level > 0.0f)
        g->circle(drawn_position[0], drawn_position[1], 2.0f * (24.0f + j * std::clamp(drawn_level, -1.0f, 1.0f)));
    g->popStyle();
    draw_entity_icon(g, *this, icon_position, alpha, 48.0f);
}

void TarnwickListener::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    draw_listener(g, entity_alpha(muted));
}
