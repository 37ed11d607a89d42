/*
 * Holds the one live set of project-wide settings, turns scale positions into frequencies, and
 * saves and loads the settings as JSON. Static initialisation hands the scene host a pointer to
 * the instance and a callback for pitch steps, so later changes to scale, root or tuning take
 * effect without another hookup. Pitches are worked out as note numbers and become frequencies
 * last. Scale, root and quantisation are indices in memory but names and beats in JSON, so loading
 * has to look them up again.
 */
#include "app/shell/TarnwickGlobalSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/model/BeatDivision.h"
#include "app/model/SceneHost.h"
#include "app/shell/scales.h"
#include "documents/JSONObject.h"
#include "runtime/logging.h"
#include "util/formatting.h"

// Built on the first call, which lets the static initialiser below use it whatever the order of
// initialisation.
TarnwickGlobalSettings& global_settings() {
    static TarnwickGlobalSettings settings;
    return settings;
}

namespace {

// The scene plays by the live settings and steps pitches along their scale.
[[maybe_unused]] const bool settings_hosted = [] {
    scene_host.settings = &global_settings();
    scene_host.scale_step = [](float frequency, int32_t steps) {
        return global_settings().step_frequency(frequency, steps);
    };
    // The value only gives the lambda a variable to initialise, so that it runs at static
    // initialisation.
    return true;
}();

// Equal temperament: note 69 sounds at `tune` and twelve notes double it, so with 440 note 81
// gives 880.
double frequency_of_note(double note, double tune) { return tune * std::exp2((note - 69.0) / 12.0); }

// C++ division truncates towards zero; this rounds down, so that degrees below zero fall into the
// octave beneath: -1 by 4 gives -1, not 0. `b` must not be zero.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// For a positive `b` the result lies in 0 to b - 1, fit to index the intervals: -1 by 4 gives 3.
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// The fields may hold any index; an invalid one behaves as a scale without intervals.
const std::vector<uint8_t>* intervals_of(int32_t scale) {
    const std::vector<TarnwickScale>& table = scale_table();
    if (scale < 0 || scale >= static_cast<int32_t>(table.size())) return nullptr;
    return &table[static_cast<size_t>(scale)].intervals;
}

float clamp_range(float v, float lo, float hi) {
    // NaN fails both comparisons and would pass through unchanged, so it is tested for and becomes
    // the lower bound.
    if (std::isnan(v) || v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

int32_t division_labelled_one() {
    const std::vector<BeatDivision>& divisions = sync_divisions();
    for (size_t i = 0; i < divisions.size(); ++i)
        if (divisions[i].label == "1") return static_cast<int32_t>(i);
    return 0;
}

}  // namespace

// Degrees past the intervals carry into other octaves: with intervals 0, 4, 7, 11, degree 5 adds
// 12 + 4 and degree -1 adds -12 + 11. Without intervals the degree is ignored. The sum is 64-bit
// so that a negative root cannot wrap the unsigned base note.
float TarnwickGlobalSettings::scale_degree_frequency(uint32_t base_note, int32_t degree) const {
    int64_t note = static_cast<int64_t>(base_note) + root;
    const std::vector<uint8_t>* intervals = intervals_of(scale);
    if (intervals != nullptr && !intervals->empty()) {
        int64_t size = static_cast<int64_t>(intervals->size());
        note += floor_div(degree, size) * 12 + (*intervals)[static_cast<size_t>(floor_mod(degree, size))];
    }
    return static_cast<float>(frequency_of_note(static_cast<double>(note), tune));
}

float TarnwickGlobalSettings::step_frequency(float frequency, int32_t steps) const {
    const std::vector<uint8_t>* intervals = intervals_of(scale);
    if (steps == 0 || intervals == nullptr || intervals->empty()) return frequency;
    // Without a finite frequency and a positive tuning there is no note to step from.
    if (!std::isfinite(frequency) || !(tune > 0.0f) || !std::isfinite(tune)) return frequency;
    const int64_t size = static_cast<int64_t>(intervals->size());
    // The frequency as a fractional note number. Zero and negative frequencies have no logarithm
    // and stand as a note far below hearing.
    double c = frequency > 0.0f ? 12.0 * std::log2(static_cast<double>(frequency) / tune) + 69.0 : -1000.0;
    int64_t octave = static_cast<int64_t>(std::floor((c - root) / 12.0));
    auto note_of = [&](int64_t k) {
        return static_cast<double>(root + floor_div(k, size) * 12 +
                                   (*intervals)[static_cast<size_t>(floor_mod(k, size))]);
    };
    double note = c;
    // The sign of `steps` picks the direction of the search. With intervals 0, 4, 7, 11, root 0
    // and c = 64, the octave is 5: upwards it tries 60, 64 and stops at 67; downwards it starts at
    // 72 and stops at 60.
    if (steps > 0) {
        for (int64_t k = size * octave;; ++k) {
            note = note_of(k);
            // The margin keeps rounding in the logarithm from returning the note being left, as
            // when 64 comes out as 63.99999.
            if (note > c + 0.001) break;
        }
    } else {
        for (int64_t k = size * (octave + 1);; --k) {
            note = note_of(k);
            if (note < c - 0.001) break;
        }
    }
    return static_cast<float>(frequency_of_note(note, tune));
}

int32_t TarnwickGlobalSettings::sample_index() const { return sample_index(host_sample_names()); }

int32_t TarnwickGlobalSettings::sample_index(const std::vector<std::string>& names) const {
    if (names.empty()) return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == sample) return static_cast<int32_t>(i);
    return 0;
}

void TarnwickGlobalSettings::to_json(ostrel::JSONObject& out) const { to_json(out, host_sample_names()); }

void TarnwickGlobalSettings::to_json(ostrel::JSONObject& out, const std::vector<std::string>& names) const {
    // A chosen name is written even when it is not among `names`, so saving does not lose it. With
    // neither a name nor samples the key is left out.
    if (!sample.empty()) {
        out.setString("sample", sample);
    } else if (!names.empty()) {
        out.setString("sample", names[static_cast<size_t>(sample_index(names))]);
    }
    const std::vector<TarnwickScale>& scales = scale_table();
    const std::vector<std::string>& roots = root_names();
    const std::vector<BeatDivision>& divisions = sync_divisions();
    // The invariants keep these indices valid; a broken one is written as the default.
    out.setString("scale", scales[static_cast<size_t>(intervals_of(scale) ? scale : DEFAULT_SCALE)].name);
    out.setString("root", roots[static_cast<size_t>(root >= 0 && root < 12 ? root : 0)]);
    out.setFloat("tune", tune);
    out.setBoolean("snap", snap);
    out.setFloat("grid", grid);
    out.setBoolean("explode_on_hover", explode_on_hover);
    out.setBoolean("retrigger", retrigger);
    out.setFloat("bpm", bpm);
    bool valid_quantize = quantize >= 0 && quantize < static_cast<int32_t>(divisions.size());
    // Written as a length in beats, not an index, which is what nearest_sync_division takes on
    // loading.
    out.setFloat(
        "quantize",
        static_cast<float>(divisions[static_cast<size_t>(valid_quantize ? quantize : division_labelled_one())].beats));
    out.setFloat("master", master);
    out.setFloat("reverb_wet", reverb_wet);
    out.setFloat("reverb_room", reverb_room);
    out.setFloat("reverb_damp", reverb_damp);
}

int32_t nearest_sync_division(float beats) {
    const std::vector<BeatDivision>& divisions = sync_divisions();
    double v = beats;
    int32_t best = -1;
    double best_cost = std::numeric_limits<double>::infinity();
    // Zero has no ratio to compare, so it takes the division closest to one beat.
    if (v == 0.0) {
        for (size_t i = 0; i < divisions.size(); ++i) {
            double cost = std::fabs(divisions[i].beats - 1.0);
            if (cost < best_cost) best_cost = cost, best = static_cast<int32_t>(i);
        }
        return best < 0 ? 0 : best;
    }
    for (size_t i = 0; i < divisions.size(); ++i) {
        double length = divisions[i].beats;
        // Negative lengths match only negative divisions, which keeps the ratio below from being
        // negative.
        bool same_sign = v < 0.0 ? length < 0.0 : length >= 0.0;
        if (!same_sign) continue;
        // Distance is measured in octaves of length: 3 beats is 0.585 from 2 but 0.415 from 4, so
        // 4 wins. A zero-length division costs infinity and is not chosen; on a tie the earlier
        // one stays.
        double cost = std::fabs(std::log2(length / v));
        if (cost < best_cost) best_cost = cost, best = static_cast<int32_t>(i);
    }
    return best < 0 ? 0 : best;
}

void TarnwickGlobalSettings::from_json(const ostrel::JSONObject& in) {
    *this = TarnwickGlobalSettings();
    // Loading starts from defaults, so a missing key resets its setting instead of keeping the
    // previous value.
    quantize = division_labelled_one();
    if (in.hasKey("sample")) sample = in.getString("sample");
    if (in.hasKey("scale")) {
        std::string name = in.getString("scale");
        int32_t index = scale_index(name);
        // An unknown name leaves the default in place and loading goes on.
        if (index < 0) {
            ostrel::warning("unknown scale '", ostrel::escape_control_bytes(name), "'. using default.");
        } else {
            scale = index;
        }
    }
    if (in.hasKey("root")) {
        std::string name = in.getString("root");
        int32_t index = root_index(name);
        if (index < 0) {
            ostrel::warning("unknown root '", ostrel::escape_control_bytes(name), "'. using default.");
        } else {
            root = index;
        }
    }
    // The lower bound keeps the tuning positive, which step_frequency needs to find a note.
    if (in.hasKey("tune")) tune = clamp_range(in.getFloat("tune"), 400.0f, 480.0f);
    if (in.hasKey("snap")) snap = in.getBoolean("snap");
    if (in.hasKey("explode_on_hover")) explode_on_hover = in.getBoolean("explode_on_hover");
    if (in.hasKey("retrigger")) retrigger = in.getBoolean("retrigger");
    if (in.hasKey("grid")) grid = clamp_range(in.getFloat("grid"), 1.0f, 1000.0f);
    if (in.hasKey("bpm")) bpm = clamp_range(in.getFloat("bpm"), 20.0f, 300.0f);
    if (in.hasKey("quantize")) quantize = nearest_sync_division(in.getFloat("quantize"));
    if (in.hasKey("master")) master = clamp_range(in.getFloat("master"), 0.0f, 4.0f);
    if (in.hasKey("reverb_wet")) reverb_wet = clamp_range(in.getFloat("reverb_wet"), 0.0f, 1.0f);
    if (in.hasKey("reverb_room")) reverb_room = clamp_range(in.getFloat("reverb_room"), 0.0f, 1.0f);
    if (in.hasKey("reverb_damp")) reverb_damp = clamp_range(in.getFloat("reverb_damp"), 0.0f, 1.0f);
}
