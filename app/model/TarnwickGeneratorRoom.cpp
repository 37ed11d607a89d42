#include "app/model/TarnwickGeneratorRoom.h"

#include <algorithm>

#include "app/model/SceneHost.h"
#include "app/model/TarnwickCanvas.h"
#include "app/model/scene_drawing.h"
#include "documents/JSONObject.h"
#include "runtime/logging.h"
#include "util/clock.h"
#include "util/colors.h"

ostrel::PFont* TarnwickGeneratorRoom::room_label_font = nullptr;
const uint32_t TarnwickGeneratorRoom::peak_warning_color = ostrel::color_pack_f(1.0f, 0.25f, 0.25f, 1.0f);

TarnwickGeneratorRoom::TarnwickGeneratorRoom(float sample_rate, SampleLookup sample_lookup)
    : TarnwickGenerator(sample_rate), sample_lookup(std::move(sample_lookup)) {
    // Until the room above places it, a new room generator stands in the top room.
    room.depth = 1;
}

std::string TarnwickGeneratorRoom::label() {
    if (!text.empty()) return text;
    std::string number = std::to_string(id);
    if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
    return "ROOM[" + number + "]";
}

void TarnwickGeneratorRoom::collect_nested(std::vector<TarnwickEntity*>& out) { room.collect_entities_recursive(out); }

bool TarnwickGeneratorRoom::step_gate(bool& held, bool& restarts) {
    TarnwickGenerator::process();
    const float step = 1.0f / (sample_rate * 0.005f);
    held = playback == CONTINUOUS || note_held;
    restarts = false;
    bool run = true;
    if (restart_pending) {
        gate = std::max(gate - step, 0.0f);
        if (gate <= 0.0f) {
            restarts = true;
            restart_pending = false;
        }
        if (!held) run = gate > 0.0f;
    } else if (held) {
        const float target = mute ? 0.0f : 1.0f;
        gate = gate < target ? std::min(gate + step, target) : std::max(gate - step, target);
    } else {
        gate = std::max(gate - step, 0.0f);
        run = gate > 0.0f;
    }
    // Rooms below the nesting limit are never stepped, so the recursion stays bounded however
    // the scene was built.
    if (room.depth > TarnwickRoom::max_depth) run = false;
    return run;
}

void TarnwickGeneratorRoom::process() {
    // One frame under whatever the manipulators left, so never the settled block.
    const FrameModulation left = pending_modulation();
    float out = 0.0f;
    render_frames(&out, 1, &left, transport);
}

void TarnwickGeneratorRoom::render(float* out, uint32_t frames, const FrameModulation* modulation,
                                   TarnwickGeneratorLanes&) {
    radius_stepped = modulation != nullptr;
    render_frames(out, frames, modulation, transport);
    radius_stepped = false;
}

void TarnwickGeneratorRoom::run_room(const BlockContext& block, uint32_t first, uint32_t end, int state, float* mono) {
    if (first == end) return;
    float left[max_block_frames], right[max_block_frames];
    if (state != RESTING) {
        room.process_block(block.from(first, state == PLAYING), end - first, left, right, mono + first, nullptr);
        return;
    }
    room.last_left = 0.0f;
    room.last_right = 0.0f;
    std::fill(mono + first, mono + end, 0.0f);
    // A room played alone below this one is not stepped either: it still gives what it last did.
    if (FrameTap* solo = block.solo; solo != nullptr && room.holds_room(solo->room))
        for (uint32_t f = first; f < end; ++f) solo->put(solo->room->last_left, solo->room->last_right);
}

void TarnwickGeneratorRoom::render_frames(float* out, uint32_t frames, const FrameModulation* modulation,
                                          const BlockContext& block) {
    float mono[max_block_frames];
    // Held throughout, never restarted, settled and with the gate where it heads, the steps
    // around the room's change nothing but the filter: the room's block and the output stage.
    if (modulation == nullptr && playback == CONTINUOUS && !restart_pending && room.depth <= TarnwickRoom::max_depth &&
        settled_under(FrameModulation{}) && gate == (mute ? 0.0f : 1.0f)) {
        run_room(block, 0, frames, block.playing ? PLAYING : PAUSED, mono);
        for (uint32_t f = 0; f < frames; ++f) out[f] = clamped(mono[f]);
        output_stage_block(out, frames, gate);
        last_output = out[frames - 1];
        return;
    }
    // Otherwise the gate's steps go first, frame by frame, as the room's step reads nothing of
    // this generator's: the room then takes the runs of frames it takes alike, split where it
    // restarts, and each frame's output stage the filter, gain and gate of its own frame.
    struct Stage {
        float a1, a2, a3, gain, gate;
    } stages[max_block_frames];
    uint32_t first = 0;
    int state = RESTING;
    for (uint32_t f = 0; f < frames; ++f) {
        if (modulation != nullptr) take_modulation(modulation[f]);
        bool held = false, restarts = false;
        const bool run = step_gate(held, restarts);
        stages[f] = {filter.a1, filter.a2, filter.a3, gain, gate};
        const int now = !run ? RESTING : held && block.playing ? PLAYING : PAUSED;
        if (restarts || now != state) {
            run_room(block, first, f, state, mono);
            first = f;
            state = now;
        }
        if (restarts) room.restart(block.beat_of(f));
    }
    run_room(block, first, frames, state, mono);
    for (uint32_t f = 0; f < frames; ++f) {
        filter.a1 = stages[f].a1;
        filter.a2 = stages[f].a2;
        filter.a3 = stages[f].a3;
        gain = stages[f].gain;
        gate = stages[f].gate;
        last_output = output_stage(clamped(mono[f]) * gate);
        out[f] = last_output;
    }
}

void TarnwickGeneratorRoom::prepare() {
    if (room.depth <= TarnwickRoom::max_depth) room.prepare();
}

void TarnwickGeneratorRoom::reset() {
    // The room restarts its nested room after this.
    TarnwickGenerator::reset();
    note_held = false;
    restart_pending = false;
    if (playback == TRIGGERED) gate = 0.0f;
}

void TarnwickGeneratorRoom::note_on() {
    note_held = true;
    restart_pending = true;
}

void TarnwickGeneratorRoom::playback_changed(bool reset_gate) {
    note_held = false;
    restart_pending = false;
    if (reset_gate) gate = playback == TRIGGERED || mute ? 0.0f : 1.0f;
}

std::vector<TweakParameter> TarnwickGeneratorRoom::get_tweak_parameters() {
    std::vector<TweakParameter> page;
    TweakParameter name;
    name.name = "NAME";
    name.kind = TweakParameter::TEXT;
    name.format = [this] { return editing || !text.empty() ? text : std::string("-"); };
    page.push_back(std::move(name));
    page.push_back(playback_tweak_parameter());
    page.push_back(TweakParameter::make_bool(
        "CLAMP", [this] { return clamp; }, [this](bool on) { clamp = on; }));
    for (TweakParameter& p : generator_tweak_parameters()) page.push_back(std::move(p));
    return page;
}

void TarnwickGeneratorRoom::to_json(ostrel::JSONObject& json) {
    TarnwickGenerator::to_json(json);
    json.setString("name", text);
    json.setBoolean("clamp", clamp);
    ostrel::JSONObject nested;
    room.to_json(nested);
    ostrel::JSONObject view;
    room.view.to_json(view, false);
    nested.setJSONObject("view", view);
    json.setJSONObject("room", nested);
}

void TarnwickGeneratorRoom::from_json(const ostrel::JSONObject& json) {
    TarnwickGenerator::from_json(json);
    if (json.hasKey("name")) text = json.getString("name");
    if (json.hasKey("clamp")) clamp = json.getBoolean("clamp");
    ostrel::JSONObject* nested = json.hasKey("room") ? json.getJSONObject("room") : nullptr;
    if (nested == nullptr) return;
    // The loader's lookup serves this one load only; later loads use the project's samples.
    EntityLoadContext context{sample_rate,
                              sample_lookup ? std::move(sample_lookup) : SampleLookup(host_sampler_for_sample)};
    sample_lookup = nullptr;
    if (room.depth > TarnwickRoom::max_depth) {
        // The rooms around it fail with it, so the whole load stops: say why, not that one room is missing.
        ostrel::warning("rooms nest at most ", TarnwickRoom::max_depth, " deep, and room ", id,
                        " lies deeper: the rooms holding it cannot load.");
        nested_room_loaded = false;
        return;
    }
    TarnwickRoom fresh;
    fresh.depth = room.depth;
    nested_room_loaded = fresh.from_json(*nested, context);
    if (!nested_room_loaded) return;
    if (nested->hasKey("view"))
        if (ostrel::JSONObject* view = nested->getJSONObject("view")) fresh.view.from_json(*view);
    // A nested room plays with the transport of the room it stands in.
    fresh.view.play = true;
    room.swap(fresh);
}

void TarnwickGeneratorRoom::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    const float a = entity_alpha(mute);
    g->pushStyle();
    draw_radius_rings(g);
    const float p = peak.exchange(0.0f);
    const int64_t now = ostrel::elapsedMillis();
    if (clamp) {
        peak_flash_until = 0;
    } else if (p > 1.0f) {
        peak_flash_until = now + 1000;
    }
    const bool flashing = now < peak_flash_until;
    // The warning's red, as faint as the rest of the entity.
    uint32_t warning_color = peak_warning_color;
    if (a < 1.0f) {
        float r, gr, b, al;
        ostrel::color_unpack_f(warning_color, r, gr, b, al);
        warning_color = ostrel::color_pack_f(r, gr, b, al * a);
    }
    draw_level_ring(g, p, flashing ? warning_color : foreground_with_alpha(a));
    g->popStyle();
    draw_entity_icon(g, *this, icon_position, a, 48.0f);

    g->pushStyle();
    g->textFont(room_label_font);
    g->noStroke();
    const float ascent = g->textAscent();
    const float descent = g->textDescent();
    g->fill(foreground_with_alpha(a));
    const float x = drawn_position[0];
    float y = drawn_position[1] + 24.0f + 4.0f + ascent;
    auto centred = [&](const std::string& line, float at) { g->text(line, x - g->textWidth(line) / 2.0f, at, 0.0f); };
    centred(label(), y);
    if (room.listeners.empty()) {
        y += ascent + descent;
        centred("NO LISTENER", y);
    }
    if (flashing) {
        g->fill(warning_color);
        centred("PEAK >0dB", y + ascent + descent);
    }
    g->textFont(nullptr);
    g->popStyle();
}
