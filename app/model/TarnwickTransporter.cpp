#include "app/model/TarnwickTransporter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/model/BeatDivision.h"
#include "app/model/SceneHost.h"
#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/scene_drawing.h"
#include "documents/JSONArray.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"
#include "util/formatting.h"

TarnwickTransporter* as_transporter(TarnwickEntity* entity) { return dynamic_cast<TarnwickTransporter*>(entity); }

int32_t nearest_beat_length_index(double m) {
    const std::vector<BeatDivision>& rows = beat_lengths();
    int32_t best = -1;
    double best_cost = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < rows.size(); ++i) {
        const double b = rows[i].beats;
        if (m != 0.0 && (b < 0.0) != (m < 0.0)) continue;
        const double cost = m == 0.0 ? std::fabs(b - 1.0) : std::fabs(std::log2(b / m));
        if (cost < best_cost) {
            best_cost = cost;
            best = static_cast<int32_t>(i);
        }
    }
    return best < 0 ? TarnwickTransporter::DEFAULT_BEAT_INDEX : best;
}

double quantized_start_beat(double b) {
    const std::vector<BeatDivision>& divisions = sync_divisions();
    int32_t index = host_settings().quantize;
    if (index < 0 || index >= static_cast<int32_t>(divisions.size())) index = SceneSettings::DEFAULT_QUANTIZE;
    const double q = divisions[static_cast<size_t>(index)].beats;
    const double d = std::round(b / q) * q;
    if (std::fabs(b - d) <= 1.0 / 24.0) return d;
    return q * std::ceil(b / q);
}

TarnwickTransporter::TarnwickTransporter(float sample_rate) : sample_rate(sample_rate) {}

void TarnwickTransporter::move_to(const float* p) {
    set_position(p);
    moved = true;
}

const BeatDivision& TarnwickTransporter::beat_row() const {
    const std::vector<BeatDivision>& rows = beat_lengths();
    return rows[static_cast<size_t>(std::clamp(beat_index, 0, static_cast<int32_t>(rows.size()) - 1))];
}

double TarnwickTransporter::cycle_beats() const { return beat_row().beats; }

bool TarnwickTransporter::carries(TarnwickEntity* entity) {
    for (TarnwickEntity* q : passengers) {
        if (q == nullptr) continue;
        if (q == entity || q->owner() == entity) return true;
        TarnwickTransporter* t = as_transporter(q);
        if (t == nullptr) t = as_transporter(q->owner());
        if (t != nullptr && t != this && t->carries(entity)) return true;
    }
    return false;
}

bool TarnwickTransporter::add_passenger(TarnwickEntity* entity) {
    if (entity == nullptr || entity == this || entity->owner() == this) return false;
    TarnwickTransporter* t = as_transporter(entity);
    if (t == nullptr) t = as_transporter(entity->owner());
    if (t != nullptr && t->carries(this)) return false;
    if (has_passenger(entity)) return false;
    passengers.push_back(entity);
    // The audio thread lists them and their positions there without growing either.
    run_points.reserve(passengers.size());
    listed.reserve(passengers.size());
    return true;
}

void TarnwickTransporter::remove_passenger(TarnwickEntity* entity) {
    if (entity == nullptr) return;
    passengers.erase(std::remove(passengers.begin(), passengers.end(), entity), passengers.end());
    // A new entity may take the place of one deleted.
    listed.clear();
}

bool TarnwickTransporter::has_passenger(TarnwickEntity* entity) {
    if (entity == nullptr) return false;
    return std::find(passengers.begin(), passengers.end(), entity) != passengers.end();
}

float TarnwickTransporter::outline_style(TarnwickCanvas* g) const {
    g->pushStyle();
    g->noFill();
    const float a = entity_alpha(muted);
    g->stroke(foreground_with_alpha(a));
    g->strokeWeight(1.0f);
    return a;
}

void TarnwickTransporter::carry_passengers() {
    const float* point = get_carry_point();
    // Moving a passenger never reaches this transporter's `moved`, so it is read once.
    const bool jump = moved;
    moved = false;
    for (TarnwickEntity* p : passengers)
        if (p != nullptr) jump ? p->move_to(point) : p->set_position(point);
}

void TarnwickTransporter::take_trigger(double beat) {
    const int32_t n = trigger_count;
    const int32_t p = last_trigger_count;
    if (n > 0 && p == 0 && finished && !loop) restart(beat);
    trigger_count = 0;
    // A count that drops for less than 5 ms keeps the one before.
    if (n < p && ++trigger_hold < static_cast<int32_t>(sample_rate * 0.005f)) return;
    last_trigger_count = n;
    trigger_hold = 0;
}

void TarnwickTransporter::restart(double beat) {
    phase = start;
    travelled = 0.0;
    moved = true;
    finished = false;
    if (sync) {
        sync_origin = quantized_start_beat(beat);
        last_wrap = std::floor(static_cast<double>(start));
    }
}

namespace {

double clamp_unit(float v) { return limited(v, 0.0f, 1.0f, 0.0f); }

// Takes the whole cycles off a phase; gives whether there were any. Inside (0, 1) the floor is
// +0, and the phase stays as subtracting it would leave it.
bool take_whole(double& p) {
    const double whole = p > 0.0 && p < 1.0 ? 0.0 : std::floor(p);
    p -= whole;
    return whole != 0.0;
}

}  // namespace

void TarnwickTransporter::step_run(const BlockContext& block, uint32_t frames, uint64_t placed) {
    const bool route = has_route(), wrap = wraps(), playing = block.playing;
    // The beat row, the speed and the rate stay for the block.
    const double length = cycle_beats(), step = static_cast<double>(speed) / sample_rate;
    uint64_t jumps = moved ? 1u : 0u;
    if (route && !sync && loop && playing && !muted) {
        // A playing loop, the phase kept in a register: it moves by `step` and wraps. Inside
        // (0, 1) there is nothing to take off, and the phase is finite.
        double p = phase;
        for (uint32_t f = 0; f < frames; ++f) {
            p += step;
            if (!(p > 0.0 && p < 1.0)) {
                if (take_whole(p) && !wrap) jumps |= uint64_t{1} << f;
                if (!std::isfinite(p)) p = start;
            }
            run_phase[f] = p;
        }
        phase = p;
        if (frames > 0) finished = false;
    } else {
        const bool synced = route && sync, free = route && !sync;
        for (uint32_t f = 0; f < frames; ++f) {
            if (synced) phase_from_clock(wrap, playing, block.beat_of(f), length);
            if (free) step_free_phase(wrap, playing, step);
            run_phase[f] = phase;
            // Only a shape that does not close jumps as it steps; carrying the frame's passengers
            // takes the jump.
            if (!wrap && std::exchange(moved, false)) jumps |= uint64_t{1} << f;
        }
    }
    moved = false;
    run_jumps = jumps;
    run_placed = placed;
    // Each shape places its carry point from the phase alone.
    const double last = phase;
    run_point = get_carry_point();
    for (uint64_t bits = frames < 64 ? placed & ((uint64_t{1} << frames) - 1) : placed; bits != 0; bits &= bits - 1) {
        const int f = __builtin_ctzll(bits);
        phase = run_phase[f];
        place_carry_point();
        shape_unchanged = true;
        run_x[f] = run_point[0];
        run_y[f] = run_point[1];
    }
    phase = last;
    shape_unchanged = false;
}

bool TarnwickTransporter::list_passengers(bool marks) {
    // While the list stays as it was, so does all the walk found (an entity's kind never changes);
    // only the marks, cleared for each block, need it again.
    if (!marks && !passengers.empty() && passengers == listed) return listed_carries;
    // Only carries of generators alone may wait: a listener reads its own position on every frame.
    // Kept in locals, which the calls of `kind` cannot reach.
    bool deferred = true, flat = passengers.size() <= run_points.capacity(), carries_transporter = false;
    run_points.clear();
    for (TarnwickEntity* p : passengers) {
        if (p == nullptr) continue;
        const int kind = p->kind();
        // Generators and manipulators are placed by a copy of the point.
        if (kind == GENERATOR) {
            auto* g = static_cast<TarnwickGenerator*>(p);
            if (marks) g->carried = true;
            if (flat) run_points.push_back(g->get_position());
            continue;
        }
        deferred = false;
        // A carried transporter (a handle says its owner's kind) moves its own passengers.
        carries_transporter = carries_transporter || kind == TRANSPORTER;
        const bool manipulator = kind == MANIPULATOR || kind == TRIGGER;
        if (marks && manipulator) static_cast<TarnwickManipulator*>(p)->carried = true;
        flat = flat && manipulator;
        if (flat) run_points.push_back(p->get_position());
    }
    carry_deferred = deferred;
    run_flat = flat;
    listed_carries = carries_transporter;
    // Kept for the blocks without marks, where it fits without growing.
    listed.clear();
    if (!marks && passengers.size() <= listed.capacity()) listed.assign(passengers.begin(), passengers.end());
    return carries_transporter;
}

uint64_t TarnwickTransporter::step_ahead(const TarnwickRoom& room, const BlockContext& block, uint32_t frames,
                                         uint64_t read, bool carried) {
    bool triggers = false;
    for (TarnwickManipulator* m : room.manipulators) triggers = triggers || (m != nullptr && m->acts_on_transporters);
    // Manipulators read every position on every frame.
    const uint64_t waits_for = room.manipulators.empty() ? read : ~uint64_t{0};
    uint64_t visited = 0;
    for (TarnwickTransporter* t : room.transporters) {
        if (t == nullptr) continue;
        t->runs_ahead = !carried && (t->loop || (!triggers && t->trigger_count == 0));
        const uint64_t placed = t->carry_deferred && t->runs_ahead ? waits_for : ~uint64_t{0};
        visited |= placed;
        if (!t->runs_ahead) continue;
        t->step_run(block, frames, placed);
        // Nothing adds to the count within the block, and none restarts: a loop never does, and
        // a one-shot stepped ahead has no count.
        for (uint32_t f = 0; f < frames && (t->trigger_count != 0 || t->last_trigger_count != 0); ++f)
            t->take_trigger(block.beat_of(f));
    }
    return visited;
}

void TarnwickTransporter::step_free_phase(bool wrap, bool playing, double step) {
    if (playing && !muted && !(wrap && travelled >= 1.0)) {
        phase += step;
        if (wrap) {
            travelled += std::fabs(step);
            if (travelled >= 1.0) phase = start;
        }
    }
    if (wrap || loop) {
        if (take_whole(phase) && !wrap) moved = true;
        finished = !loop && travelled >= 1.0;
    } else {
        phase = std::clamp(phase, 0.0, 1.0);
        finished = speed < 0.0f ? phase <= 0.0 : phase >= 1.0;
    }
    // A non-finite speed from a file would poison the phase for good.
    if (!std::isfinite(phase)) phase = start;
}

// In line in the block's loop over frames.
[[gnu::always_inline]] inline void TarnwickTransporter::phase_from_clock(bool wrap, bool playing, double b,
                                                                         double length) {
    if (!playing || muted) return;
    if (b < sync_origin) {
        phase = start;
        finished = false;
        return;
    }
    const double c = (b - sync_origin) / length;
    const double g = c + start;
    if (wrap || loop) {
        // Inside the cycle of the frame before, the floor is the one kept (but for the sign of a
        // zero, which the phase, then g itself, does not show).
        const double w = g > last_wrap && g < last_wrap + 1.0 ? last_wrap : std::floor(g);
        if (!wrap && w != last_wrap) moved = true;
        last_wrap = w;
        // A one-shot past its cycle rests at the start.
        finished = !loop && std::fabs(c) >= 1.0;
        phase = finished ? start : g - w;
        return;
    }
    phase = std::clamp(g, 0.0, 1.0);
    finished = length < 0.0 ? phase <= 0.0 : phase >= 1.0;
}

void TarnwickTransporter::set_sync(bool on) {
    if (sync == on) return;
    const double beat = host_beat();
    if (on) {
        const double g = speed == 0.0f ? 1.0 : host_settings().bpm / (static_cast<double>(speed) * 60.0);
        beat_index = nearest_beat_length_index(g);
        sync = true;
        if (loop || !finished) {
            restart(beat);
        } else {
            sync_origin = beat - std::fabs(cycle_beats());
        }
        return;
    }
    sync = false;
    travelled = loop ? 0.0 : std::clamp((beat - sync_origin) / std::fabs(cycle_beats()), 0.0, 1.0);
}

void TarnwickTransporter::set_beat_index(int32_t index) {
    index = std::clamp(index, 0, static_cast<int32_t>(beat_lengths().size()) - 1);
    if (index == beat_index) return;
    beat_index = index;
    if (sync) moved = true;
}

void TarnwickTransporter::set_loop(bool on) {
    if (on == loop) return;
    loop = on;
    const double run = speed < 0.0f ? start - phase : phase - start;
    travelled = loop ? 0.0 : run - std::floor(run);
}

void TarnwickTransporter::set_muted(bool on) {
    if (sync && muted && !on) moved = true;
    muted = on;
}

TweakParameter TarnwickTransporter::speed_tweak_parameter() {
    if (!sync) {
        return TweakParameter(
            "SPEED", [this] { return get_speed(); }, [this](float s) { set_speed(s); }, 0.01f, 0.1f,
            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
            [this] { return ostrel::formatNumber(get_speed(), 2); });
    }
    TweakParameter beat(
        "BEAT", [this] { return static_cast<float>(beat_index); },
        [this](float v) {
            // Rounded here so a huge or NaN value cannot reach the int conversion.
            float r = limited(std::round(v), 0.0f, 33.0f, 0.0f);
            set_beat_index(static_cast<int32_t>(r));
        },
        1.0f, 3.0f, 0.0f, static_cast<float>(beat_lengths().size() - 1), [this] { return beat_row().label; });
    beat.allow_text_entry = false;
    return beat;
}

std::vector<TweakParameter> TarnwickTransporter::get_tweak_parameters() {
    return {speed_tweak_parameter(),
            TweakParameter::make_bool(
                "SYNC", [this] { return sync; }, [this](bool on) { set_sync(on); }),
            TweakParameter::make_bool(
                "LOOP", [this] { return loop; }, [this](bool on) { set_loop(on); }),
            TweakParameter(
                "START", [this] { return start; }, [this](float v) { start = std::clamp(v, 0.0f, 1.0f); }, 0.01f, 0.1f,
                0.0f, 1.0f, [this] { return ostrel::formatNumber(start, 2); }),
            TweakParameter::make_bool(
                "MUTE", [this] { return muted; }, [this](bool on) { set_muted(on); })};
}

void TarnwickTransporter::to_json(ostrel::JSONObject& json) {
    TarnwickEntity::to_json(json);
    json.setFloat("speed", speed);
    json.setBoolean("mute", muted);
    json.setFloat("phase", static_cast<float>(phase));
    json.setFloat("start", start);
    json.setBoolean("loop", loop);
    json.setBoolean("sync", sync);
    json.setFloat("beats", static_cast<float>(cycle_beats()));
    ostrel::JSONArray ids;
    for (TarnwickEntity* p : passengers)
        if (p != nullptr) ids.append_value(ostrel::JSONValue::make_int(static_cast<int64_t>(p->id)));
    json.setJSONArray("passengers", ids);
}

void TarnwickTransporter::from_json(const ostrel::JSONObject& json) {
    TarnwickEntity::from_json(json);
    if (json.hasKey("speed")) set_speed(json.getFloat("speed"));
    if (json.hasKey("mute")) muted = json.getBoolean("mute");
    if (json.hasKey("phase")) phase = clamp_unit(json.getFloat("phase"));
    if (json.hasKey("start")) start = static_cast<float>(clamp_unit(json.getFloat("start")));
    if (json.hasKey("loop")) set_loop(json.getBoolean("loop"));
    if (json.hasKey("sync")) sync = json.getBoolean("sync");
    if (json.hasKey("beats")) beat_index = nearest_beat_length_index(json.getFloat("beats"));
}
