/*
 * Provides what sound generators share: trigger latching, modulated settings, the filter and gain
 * stage, the tweak page, storage and drawing. Samples are processed in place, scaled, filtered and
 * multiplied by the gain, while their highest level is gathered in an atomic peak that
 * draw_generator takes and clears. output_stage_block runs with fixed settings;
 * output_stage_modulated steps the parameters for each frame unless they have all settled.
 * process_trigger compares the wanted trigger state with the latched one and starts or ends notes
 * through note_on and note_off.
 */
#include "app/model/TarnwickGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/model/SceneHost.h"
#include "app/model/TarnwickCanvas.h"
#include "app/model/scene_drawing.h"
#include "documents/JSONObject.h"
#include "runtime/logging.h"
#include "util/colors.h"
#include "util/formatting.h"

namespace {

// NaN becomes the lower limit: a NaN filter setting would silence the generator for good.
float clamp_float(float v, float lo, float hi) { return limited(v, lo, hi, lo); }

// A setting shown in whole units; a loaded value beyond what an int holds (or NaN) must not
// reach the conversion, whose result would be undefined.
int32_t whole_units(float v) {
    // clamp's comparisons are all false for NaN and would hand it on to the cast.
    if (std::isnan(v)) return 0;
    // 2147483520 is the largest float below 2^31; the int maximum itself would round up to 2^31
    // and no longer fit.
    return static_cast<int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

}  // namespace

const std::vector<std::string>& playback_labels() {
    static const std::vector<std::string> labels = {"CONTINUOUS", "TRIGGERED"};
    return labels;
}

// Gives the index of the stored label. A missing key falls back silently, while an unknown label
// is reported first.
int32_t label_from_json(const ostrel::JSONObject& json, const std::string& key, const std::vector<std::string>& labels,
                        int32_t fallback, const std::string& fallback_name) {
    if (!json.hasKey(key)) return fallback;
    const std::string text = json.getString(key);
    auto it = std::find(labels.begin(), labels.end(), text);
    if (it != labels.end()) return static_cast<int32_t>(it - labels.begin());
    ostrel::warning("unknown ", key, " '", ostrel::escape_control_bytes(text), "'. using ", fallback_name, ".");
    return fallback;
}

std::string setting_text(const std::string& setting, const std::string& effective, const std::string& unit) {
    // The formatted texts are compared, not the numbers, so modulation too small to show leaves a
    // single figure. "0.50" and "0.75" give "0.50->0.75" and the unit.
    if (setting == effective) return setting + unit;
    return setting + "->" + effective + unit;
}

std::string modulated_text(const ModulatedParameter& p, int decimals, const std::string& unit) {
    return setting_text(ostrel::formatNumber(p.value, decimals), ostrel::formatNumber(p.effective(), decimals), unit);
}

std::string volume_text(float setting, float effective) {
    // Zero has no logarithm, hence the fixed text; an effective volume of 0.5 gives -6.0.
    const std::string db = effective > 0.0f ? ostrel::formatNumber(20.0f * std::log10(effective), 1) : "-INF";
    return setting_text(ostrel::formatNumber(setting, 2), ostrel::formatNumber(effective, 2), " ( " + db + "dB )");
}

TarnwickGenerator::TarnwickGenerator(float sample_rate) : sample_rate(sample_rate) {
    filter.sample_rate = sample_rate;
    filter.q = 0.707f;
    // Stays below half the sample rate, where the tangent in the prewarp runs off to infinity:
    // 44100 gives 21609, while 48000 gives 22000.
    filter.cutoff_hz = std::min(0.49f * sample_rate, 22000.0f);
    // The coefficients start at zero, and with those the filter puts out silence.
    filter.compute_coefficients();
}

void TarnwickGenerator::update() {
    TarnwickEntity::update();
    drawn_radius = radius.effective();
}

// A rise acts at once, but a fall must last for sample_rate * 0.005 calls in a row, 240 at 48000.
// A count that dips from 1 to 0 and is back within that time therefore neither ends the note nor
// starts a new one.
void TarnwickGenerator::process_trigger() {
    // A bit not yet latched counts as a new trigger even when the count is unchanged, as when one
    // source lets go just as another arrives.
    const bool new_bits = (trigger_mask & ~latched_trigger_mask) != 0;
    if (trigger_count > latched_trigger_count || new_bits) {
        int32_t previous = latched_trigger_count;
        latched_trigger_count = trigger_count;
        latched_trigger_mask = trigger_mask;
        release_hold = 0;
        // With nothing latched the note starts in any case; the retrigger setting matters only
        // while an earlier trigger is still held.
        if (previous <= 0 || host_settings().retrigger) note_on();
    } else if (trigger_count < latched_trigger_count) {
        ++release_hold;
        if (release_hold >= static_cast<int32_t>(sample_rate * 0.005f)) {
            latched_trigger_count = trigger_count;
            latched_trigger_mask = trigger_mask;
            release_hold = 0;
            // Falling from 2 to 1 only updates the latch; the note ends when no trigger is left.
            if (trigger_count == 0) note_off();
        }
    } else {
        release_hold = 0;
    }
}

// Gives a message at most once per generator and an empty string otherwise. The parameters' own
// flags stay raised, so modulation_fault_reported is what stops repeats.
std::string TarnwickGenerator::take_modulation_fault() {
    if (modulation_fault_reported) return {};
    bool faulty = false;
    for (const ModulatedParameter* p : modulated) faulty = faulty || p->gave_nonfinite;
    if (!faulty) return {};
    modulation_fault_reported = true;
    return "modulation of " + std::string(type_name()) + " " + std::to_string(id) +
           " went beyond the range of numbers. the offsets of such samples are dropped.";
}

// Returns a bit for each kept target whose offset is the same in the whole block and whose factor
// would not move under it. Needs at least one frame, as the first frame's offsets are read after
// the loop too.
uint32_t TarnwickGenerator::still_targets(uint32_t frames, const FrameModulation* modulation) {
    // A bit per target whose offset differs somewhere from the first frame's (NaN's always
    // does), the first four side by side.
    static_assert(TARGETS == 5 && Q == 4);
    ostrel::ints4 differs = {};
    bool q_differs = false;
    for (uint32_t f = 0; f < frames; ++f) {
        differs |= ostrel::load4(modulation[f].offsets) != ostrel::load4(modulation[0].offsets);
        q_differs |= !(modulation[f].offsets[Q] == modulation[0].offsets[Q]);
    }
    // The four lanes fill bits 0 to 3 and Q takes bit 4, so a block in which only Q's offset
    // varies gives 16.
    const uint32_t moved = static_cast<uint32_t>(ostrel::lanes_set(differs)) | static_cast<uint32_t>(q_differs) << Q;
    uint32_t still = 0;
    for (int t : kept_targets)
        if ((moved >> t & 1u) == 0 && modulated[t]->settled_under(modulation[0].offsets[t])) still |= 1u << t;
    return still;
}

// still is a mask as still_targets returns it for this same block; a bit set wrongly could freeze
// a parameter that should move.
void TarnwickGenerator::output_stage_modulated(float* __restrict samples, uint32_t frames,
                                               const FrameModulation* modulation, float scale, uint32_t still) {
    uint32_t kept = 0;
    for (int t : kept_targets) kept |= 1u << t;
    // The level is gathered in a local, so the atomic is written at most once per call.
    float top = peak.load(std::memory_order_relaxed);
    if ((still & kept) == kept && filter_and_gain_settled()) {
        // Every parameter step would give its value back on every frame: the signal path alone,
        // and the last frame's offsets and triggers left as its steps leave them.
        for (uint32_t f = 0; f < frames; ++f) samples[f] = output_stage(samples[f] * scale, top);
        // Needs at least one frame, since the index counts back from frames.
        take_modulation(modulation[frames - 1]);
    } else {
        // The parameters' steps first, frame by frame, each leaving its prewarped gain and Q; then
        // the coefficients from the first frame that moved the filter on, four frames at a time by
        // the same divisions (the frames before keep the filter's); then the signal path.
        constexpr uint32_t most = max_block_frames;
        alignas(16) float g[most] = {}, q[most] = {}, a[3][most], gains[most];
        // A block longer than the arrays is worked through in pieces, each with its own settings
        // pass and signal pass.
        for (uint32_t first = 0; first < frames; first += most) {
            const uint32_t n = std::min(frames - first, most);
            // n stands for "no frame moved the filter"; the signal loop then keeps the filter's
            // present coefficients throughout.
            uint32_t moved = n;
            radius_stepped = true;
            for (uint32_t f = 0; f < n; ++f) {
                take_modulation(modulation[first + f]);
                if (step_settings(still)) {
                    filter.prewarp();
                    moved = std::min(moved, f);
                }
                g[f] = filter.g;
                q[f] = filter.q;
                gains[f] = gain;
            }
            radius_stepped = false;
            // Rounds down to a group of four: if frame 6 is the first that moved, the work starts
            // at 4. Lanes before moved or from n on are computed too, but the signal loop does not
            // read them.
            for (uint32_t f = moved / 4 * 4; f < n; f += 4) {
                ostrel::floats4 c[3];
                StateVariableFilter::coefficients(ostrel::load4(g + f), ostrel::load4(q + f), c[0], c[1], c[2]);
                for (int k = 0; k < 3; ++k) ostrel::store4(a[k] + f, c[k]);
            }
            for (uint32_t f = 0; f < n; ++f) {
                // The last frame's coefficients stay in the filter, so the next piece or block
                // starts from them.
                if (f >= moved) {
                    filter.a1 = a[0][f];
                    filter.a2 = a[1][f];
                    filter.a3 = a[2][f];
                }
                // The settings pass has already run the gain on to the piece's last frame, so each
                // frame's own value is put back before its sample is made.
                gain = gains[f];
                samples[first + f] = output_stage(samples[first + f] * scale, top);
            }
        }
    }
    if (top > peak.load(std::memory_order_relaxed)) peak.store(top, std::memory_order_relaxed);
}

void TarnwickGenerator::output_stage_block(float* samples, uint32_t frames, float scale) {
    // The loop runs on a copy of the filter, which has to be written back at the end or the next
    // block would start from stale state.
    StateVariableFilter lowpass = filter;
    const float g = gain;
    float top = peak.load(std::memory_order_relaxed);
    for (uint32_t f = 0; f < frames; ++f) {
        const float y = lowpass.process(samples[f] * scale) * g;
        const float level = y < 0.0f ? -y : y;
        // A NaN level fails this comparison, so top can become infinite here but not NaN.
        if (level > top) top = level;
        samples[f] = y;
    }
    // A sample that is no number leaves the filter's state so for good (and an overflow leaves
    // it infinite or no number), so the state after the block tells whether any went through.
    if (!std::isfinite(lowpass.ic1eq) || !std::isfinite(lowpass.ic2eq) || !std::isfinite(top)) [[unlikely]] {
        // The filter feeds its state back into every later sample, so it has to be cleared, not
        // just the samples.
        lowpass.ic1eq = lowpass.ic2eq = 0.0f;
        // top may hold an infinite level, so it is gathered again from the samples as they are
        // replaced.
        top = peak.load(std::memory_order_relaxed);
        for (uint32_t f = 0; f < frames; ++f) {
            if (!std::isfinite(samples[f])) samples[f] = 0.0f;
            top = std::max(top, std::fabs(samples[f]));
        }
    }
    filter = lowpass;
    if (top > peak.load(std::memory_order_relaxed)) peak.store(top, std::memory_order_relaxed);
}

// Forgets the latched triggers without a note_off. A trigger that is still held then looks new to
// process_trigger and starts a note whatever the retrigger setting.
void TarnwickGenerator::reset() {
    latched_trigger_count = 0;
    release_hold = 0;
    latched_trigger_mask = 0;
}

// curve and curve_norm belong together, so the curve should be changed through here. The norm is
// e^-curve - 1: 0 for a curve of 0, about -0.632 for 1. A NaN curve becomes -10.
void TarnwickGenerator::set_curve(float c) {
    curve = clamp_float(c, -10.0f, 10.0f);
    curve_norm = std::expm1(-curve);
}

// The mode is stored before playback_changed runs, so that hook sees the new one. The tweak page
// passes false for reset_gate, loading passes true.
void TarnwickGenerator::set_playback(int32_t mode, bool reset_gate) {
    playback = mode;
    // The base's reset alone: the trigger latch starts afresh, the voice goes on.
    TarnwickGenerator::reset();
    playback_changed(reset_gate);
}

TweakParameter TarnwickGenerator::playback_tweak_parameter() {
    return TweakParameter::make_enum(
        "PLAYBACK", playback_labels(), [this] { return playback; },
        [this](int32_t index) {
            int32_t mode = index > 0 ? TRIGGERED : CONTINUOUS;
            // Choosing the present mode again must not clear the latch, or a held trigger would
            // start another note.
            if (mode != playback) set_playback(mode, false);
        });
}

// The callbacks hold this, so the page must not outlive the generator. The texts show the setting
// and, where modulation moves it visibly, the effective value.
std::vector<TweakParameter> TarnwickGenerator::generator_tweak_parameters() {
    std::vector<TweakParameter> page;
    page.emplace_back(
        "VOLUME", [this] { return volume.value; }, [this](float v) { volume.value = clamp_float(v, 0.0f, 4.0f); },
        0.01f, 0.1f, 0.0f, 4.0f, [this] { return volume_text(volume.value, volume.effective()); });
    TweakParameter cutoff_parameter(
        "CUTOFF", [this] { return cutoff.value; }, [this](float v) { cutoff.value = v; }, 1.0f / 12.0f, 1.0f, 10.0f,
        22000.0f,
        [this] {
            return setting_text(std::to_string(whole_units(cutoff.value)),
                                std::to_string(whole_units(effective_cutoff())), "Hz");
        });
    cutoff_parameter.exponential = true;
    page.push_back(std::move(cutoff_parameter));
    page.emplace_back(
        "Q", [this] { return filter_q.value; }, [this](float v) { filter_q.value = clamp_float(v, 0.5f, 20.0f); }, 0.1f,
        1.0f, 0.5f, 20.0f,
        [this] {
            return setting_text(ostrel::formatNumber(filter_q.value, 2), ostrel::formatNumber(effective_q(), 2), "");
        });
    page.emplace_back(
        "RADIUS", [this] { return radius.value; }, [this](float v) { set_radius(v); }, 1.0f, 10.0f, 1.0f,
        std::numeric_limits<float>::infinity(), [this] { return modulated_text(radius, 0, ""); });
    page.push_back(tarnwick_curve_tweak_parameter([this] { return curve; }, [this](float v) { set_curve(v); }));
    page.push_back(TweakParameter::make_bool(
        "MUTE", [this] { return mute; }, [this](bool m) { mute = m; }));
    return page;
}

// TarnwickEntity::to_json reaches this through the virtual call, so the radius is stored with its
// limits as radius, radius_min and radius_max instead of as one number.
void TarnwickGenerator::position_to_json(ostrel::JSONObject& json) {
    vec2_to_json(json, "position", position);
    modulated_parameter_to_json(json, "radius", "radius", radius);
}

void TarnwickGenerator::position_from_json(const ostrel::JSONObject& json) {
    float p[3];
    if (point_from_json(json, "position", p)) set_position(p);
    modulated_parameter_from_json(json, "radius", "radius", radius);
}

void TarnwickGenerator::to_json(ostrel::JSONObject& json) {
    TarnwickEntity::to_json(json);
    json.setBoolean("mute", mute);
    modulated_parameter_to_json(json, "volume", "volume", volume);
    modulated_parameter_to_json(json, "cutoff", "cutoff", cutoff);
    modulated_parameter_to_json(json, "filter_q", "filter_q", filter_q);
    json.setFloat("curve", curve);
    // Stored as a label, so files do not depend on the modes' numbers.
    json.setString("playback", playback_labels()[playback == TRIGGERED ? 1 : 0]);
}

// A missing key leaves its setting alone, except for the curve, which goes to 0, and the playback,
// which goes to CONTINUOUS.
void TarnwickGenerator::from_json(const ostrel::JSONObject& json) {
    TarnwickEntity::from_json(json);
    if (json.hasKey("mute")) mute = json.getBoolean("mute");
    modulated_parameter_from_json(json, "volume", "volume", volume);
    // A file can hold any number, so the tweak page's limits are applied again; NaN becomes 0.
    volume.value = clamp_float(volume.value, 0.0f, 4.0f);
    // output_stage_block multiplies by gain and does not look at the volume, so the loaded value
    // has to be carried over.
    gain = volume.effective();
    modulated_parameter_from_json(json, "cutoff", "cutoff", cutoff);
    modulated_parameter_from_json(json, "filter_q", "filter_q", filter_q);
    filter_q.value = clamp_float(filter_q.value, 0.5f, 20.0f);
    set_curve(json.hasKey("curve") ? json.getFloat("curve") : 0.0f);
    const int32_t mode = label_from_json(json, "playback", playback_labels(), CONTINUOUS, "CONTINUOUS");
    if (mode != playback) set_playback(mode, true);
}

void TarnwickGenerator::draw_radius_rings(TarnwickCanvas* g) {
    g->strokeWeight(1.0f);
    g->noFill();
    g->stroke(foreground_with_alpha(1.0f));
    g->circle(drawn_position[0], drawn_position[1], 2.0f * drawn_radius);
    // While modulation moves the radius, the set radius stays visible as a faint ring.
    if (std::fabs(drawn_radius - radius.value) >= 0.5f) {
        // Without the saved style the dashed ring below would come out in the faint colour.
        g->pushStyle();
        g->noFill();
        g->strokeWeight(1.0f);
        g->stroke(foreground_with_alpha(0.3f));
        g->circle(drawn_position[0], drawn_position[1], 2.0f * radius.value);
        g->popStyle();
    }
    // The half-weight ring, dashed, in the drawn radius's style.
    draw_dashed_ring(g, drawn_position, drawn_radius * (1.0f - half_weight_distance(curve)));
}

void TarnwickGenerator::draw_generator(TarnwickCanvas* g) {
    if (g == nullptr) return;
    draw_radius_rings(g);
    // Reads and clears in one atomic step, so a level stored by the audio side in between is not
    // lost. Each drawing shows the highest level since the one before.
    float p = peak.exchange(0.0f);
    draw_level_ring(g, p, foreground_with_alpha(1.0f));
    draw_entity_icon(g, *this, icon_position, entity_alpha(mute), 48.0f);
}

void TarnwickGenerator::draw_level_ring(TarnwickCanvas* g, float peak_level, uint32_t color) {
    // The negated test turns away NaN as well as silence.
    if (g == nullptr || !(peak_level > 0.0f)) return;
    g->pushStyle();
    g->noFill();
    g->strokeWeight(1.0f);
    float r, gr, b, a;
    ostrel::color_unpack_f(color, r, gr, b, a);
    g->stroke(ostrel::color_pack_f(r, gr, b, a * 0.5f));
    // Levels above 1 count as 1. With a drawn radius of 100, a peak of 0.5 and a random 16, the
    // diameter is 2 * (100 + 8) = 216.
    float diameter = 2.0f * (drawn_radius + std::min(1.0f, peak_level) * scene_random(10.0f, 20.0f));
    g->circle(drawn_position[0], drawn_position[1], diameter);
    g->popStyle();
}
