#include "app/model/TarnwickManipulator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "app/model/GatheredPositions.h"
#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/scene_drawing.h"
#include "documents/JSONObject.h"
#include "util/formatting.h"

void TarnwickManipulator::set_curve(float c) {
    curve = limited(c, -10.0f, 10.0f, 0.0f);
    curve_norm = std::expm1(-curve);
}

inline void TarnwickManipulator::act(const GatheredPositions& frame, size_t slot, int target, float w, bool adds) {
    if (adds && !mute) frame.leave(slot).offsets[target] += max_offset * w;
    if (frame.draws_links && links.size() < links.capacity()) {
        const float* p = frame.generators[slot]->position;
        links.push_back({p[0], p[1], p[2], w});
    }
}

void TarnwickManipulator::apply(const GatheredPositions& frame) {
    if (frame.draws_links) links.clear();
    const float r = radius;
    kept_in_entries = false;
    if (!(r > 0.0f)) return;
    const int target = modulation_target;
    const uint32_t settings[3] = {std::bit_cast<uint32_t>(r), std::bit_cast<uint32_t>(curve),
                                  std::bit_cast<uint32_t>(curve_norm)};
    if (!std::equal(settings, settings + 3, kept_for)) {
        std::fill(kept_weights.begin(), kept_weights.end(), KeptWeight{});
        std::copy_n(settings, 3, kept_for);
    }
    // One that stays put over the whole block leaves what it gives the generators at rest where
    // the room starts each later frame's entries.
    kept_in_entries = frame.constant != nullptr && !carried;
    visit_reach(frame, r * r, [&](size_t i, float d2) {
        float w = 0.0f;
        if (!weigh(i, frame.generators[i], target, d2, w)) return;
        if (kept_in_entries && !mute && !frame.generators[i]->carried)
            frame.constant[i].offsets[target] += max_offset * w;
        act(frame, i, target, w);
    });
}

void TarnwickManipulator::apply_settled(const GatheredPositions& frame) {
    const int target = modulation_target;
    const float reach2 = radius * radius;
    auto take = [&](size_t i, float d2) {
        float w = 0.0f;
        if (weigh(i, frame.generators[i], target, d2, w)) act(frame, i, target, w, frame.generators[i]->carried);
    };
    if (!frame.draws_links) {
        for (size_t k = 0; k < frame.carried_count; ++k) {
            const float d2 = frame.distance2(position[0], position[1], frame.carried[k]);
            if (d2 < reach2) take(frame.carried[k], d2);
        }
        return;
    }
    // What the generators at rest take is in the room's entries already.
    links.clear();
    visit_reach(frame, reach2, take);
}

float TarnwickManipulator::clearance(const GatheredPositions& frame, size_t slot) const {
    // A muted one leaves nothing but links.
    if (mute) return std::numeric_limits<float>::infinity();
    // Exact enough in doubles; the float test rounds by 2^-22 at most, far within the 10^-5 aside.
    const double d =
        std::hypot(static_cast<double>(position[0]) - frame.x[slot], static_cast<double>(position[1]) - frame.y[slot]);
    const double allowed = (d - static_cast<double>(radius) * (1.0 + 1e-5)) * (1.0 - 1e-5);
    return allowed > 0.0 ? static_cast<float>(allowed) : 0.0f;
}

void TarnwickManipulator::find_near(const GatheredPositions& frame) {
    near.clear();
    near_drift2 = -1.0f;
    const float r = radius;
    // Each float step rounds by a relative 2^-24 at most, so a generator at rest that was 17/16
    // of the radius away stays out of reach (tested by the same steps) while this moves less
    // than a 32nd of the radius. Too small or large a radius would round beyond the normal
    // floats; one settled over the block never asks.
    const float bound = 1.0625f * r;
    if (!frame.keeps_reach || kept_in_entries || near.capacity() < frame.count || !(r >= 1e-6f && r <= 1e18f)) return;
    for (size_t i = 0; i < frame.count; ++i) {
        const TarnwickGenerator* g = frame.generators[i];
        if (g != nullptr && (g->carried || frame.distance2(position[0], position[1], i) < bound * bound))
            near.push_back(static_cast<uint32_t>(i));
    }
    std::copy_n(position, 2, near_at);
    near_drift2 = (0.03125f * r) * (0.03125f * r);
}

bool TarnwickManipulator::weigh(size_t i, TarnwickGenerator* g, int target, float d2, float& w) {
    if (g->get_modulation_target(target) == nullptr) return false;
    // Within reach the distance is a number, never the NaN of an empty entry.
    if (i < kept_weights.size() && kept_weights[i].distance == std::bit_cast<uint32_t>(d2)) {
        w = kept_weights[i].weight;
    } else {
        w = curved_weight(d2, radius, curve, curve_norm, [](float x) { return std::expm1(x); });
        if (i < kept_weights.size()) kept_weights[i] = {std::bit_cast<uint32_t>(d2), w};
    }
    return w > 0.0f;
}

void TarnwickManipulator::prepare(size_t generators) {
    if (links.capacity() < generators) links.reserve(generators);
    if (kept_weights.size() < generators) kept_weights.resize(generators);
    if (near.capacity() < generators) near.reserve(generators);
    // The room's slots may have changed.
    near_drift2 = -1.0f;
}

std::string TarnwickManipulator::amount_text() {
    if (modulating != nullptr && modulating->octaves)
        return std::string(max_offset > 0.0f ? "+" : "") + ostrel::formatNumber(max_offset, 1, 1) + "oct";
    const double scaled = static_cast<double>(max_offset) * 100.0;
    // Clamped first: the conversion of a huge value to an integer is undefined.
    const long long n = std::isfinite(scaled) ? std::llround(std::clamp(scaled, -1e15, 1e15)) : 0;
    return std::string(n > 0 ? "+" : "") + std::to_string(n) + "%";
}

std::vector<TweakParameter> TarnwickManipulator::get_tweak_parameters() {
    std::vector<TweakParameter> page;
    // A kind without an amount (the trigger) has neither amount nor curve.
    if (modulating != nullptr) {
        TweakParameter amount(
            "MAX_OFFSET", [this] { return max_offset; }, [this](float v) { max_offset = v; }, modulating->step,
            10.0f * modulating->step, modulating->min, modulating->max, [this] { return amount_text(); });
        amount.display_scale = modulating->octaves ? 1.0f : 100.0f;
        page.push_back(std::move(amount));
    }
    page.push_back(radius_tweak_parameter());
    if (modulating != nullptr)
        page.push_back(tarnwick_curve_tweak_parameter([this] { return curve; }, [this](float c) { set_curve(c); }));
    page.push_back(TweakParameter::make_bool(
        "MUTE", [this] { return mute; }, [this](bool m) { mute = m; }));
    return page;
}

void TarnwickManipulator::to_json(ostrel::JSONObject& json) {
    TarnwickEntity::to_json(json);
    json.setFloat("max_offset", max_offset);
    json.setBoolean("mute", mute);
    if (modulating != nullptr) json.setFloat("curve", curve);
}

void TarnwickManipulator::from_json(const ostrel::JSONObject& json) {
    TarnwickEntity::from_json(json);
    if (json.hasKey("max_offset")) max_offset = json.getFloat("max_offset");
    if (json.hasKey("mute")) mute = json.getBoolean("mute");
    if (modulating != nullptr) set_curve(json.hasKey("curve") ? json.getFloat("curve") : 0.0f);
}

void TarnwickManipulator::draw_links(TarnwickCanvas* g, float alpha) {
    g->strokeWeight(1.0f);
    for (const EntityLink& link : drawn_links) {
        g->stroke(foreground_with_alpha(link.weight * alpha));
        g->line(drawn_position[0], drawn_position[1], link.x, link.y);
    }
}

void TarnwickManipulator::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    g->pushStyle();
    const float a = entity_alpha(mute);
    draw_links(g, a);
    draw_inside(g);
    g->noFill();
    g->stroke(foreground_with_alpha(a));
    g->strokeWeight(1.0f);
    g->circle(drawn_position[0], drawn_position[1], 2.0f * radius);
    if (modulating != nullptr) draw_dashed_ring(g, drawn_position, radius * (1.0f - half_weight_distance(curve)));
    g->popStyle();
    draw_entity_icon(g, *this, icon_position, a, 48.0f);
}
