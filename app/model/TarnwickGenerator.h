#pragma once
// The base of every sound source: place and hearing radius, low-pass filter, volume, distance
// curve, mute, the two playback modes with their trigger latch, and the peak meter.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/BlockContext.h"
#include "app/model/FrameModulation.h"
#include "app/model/ModulatedParameter.h"
#include "app/model/StateVariableFilter.h"
#include "app/model/TarnwickEntity.h"
#include "audio/dsp_vectors.h"

class TarnwickRoom;
class TarnwickGeneratorLanes;

class TarnwickGenerator : public TarnwickEntity {
  public:
    using enum modulation::Target;
    enum PlaybackMode : int32_t { CONTINUOUS = 0, TRIGGERED = 1 };

    float sample_rate;
    float position[3] = {0.0f, 0.0f, 0.0f};
    ModulatedParameter radius{50.0f, 0.25f, 4.0f, false};
    ModulatedParameter cutoff{22000.0f, 1.0f / 1024.0f, 1024.0f, true};
    ModulatedParameter filter_q{0.707f, 1.0f / 64.0f, 64.0f, true};
    StateVariableFilter filter;
    bool mute = false;
    ModulatedParameter volume{1.0f, 0.0f, 4.0f, false};
    float gain = 1.0f;
    float curve = 0.0f;
    float curve_norm = 0.0f;
    int32_t playback = CONTINUOUS;
    // Raised by the audio thread, taken by the drawing with an exchange against 0.
    std::atomic<float> peak{0.0f};
    float drawn_radius = 0.0f;
    int32_t trigger_count = 0;
    int32_t latched_trigger_count = 0;
    int32_t release_hold = 0;
    uint64_t trigger_mask = 0;
    uint64_t latched_trigger_mask = 0;
    bool modulation_fault_reported = false;
    // Set while a modulated `render` runs: the room stepped the radius on each frame already.
    bool radius_stepped = false;
    // The room's mark, each block in a room whose manipulators read it, that a transporter carries this generator.
    bool carried = false;

    explicit TarnwickGenerator(float sample_rate);

    // Final, so that the room's per-frame loops read the field without a virtual call.
    float* get_position() final { return position; }
    void set_position(const float* p) override { copy_point(position, p); }
    float get_radius() override { return radius.effective(); }
    void set_radius(float r) override { radius.value = r; }
    int kind() override { return GENERATOR; }
    void update() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;
    void position_to_json(ostrel::JSONObject& json) override;
    void position_from_json(const ostrel::JSONObject& json) override;

    virtual float get_output() = 0;
    // One frame, for a room that steps its generators in order.
    virtual void process() { process_parameters(); }
    // Whether `render` may run this generator's frames back to back, ahead of the rest of the
    // room: true only where no other entity sees or changes what it reads meanwhile. A room
    // holding a generator that does not steps all of its generators frame by frame, in order.
    virtual bool renders_blocks() { return false; }
    // The block render of a generator that renders blocks: `frames` frames into `out`. With
    // `modulation`, frame f takes the offsets and triggers of modulation[f] (the manipulators ran
    // before) while the room steps the radius on each frame itself; without, nothing modulates
    // the block. A generator may hand its frames to `lanes`, which writes them at its next flush.
    virtual void render(float* out, uint32_t frames, const FrameModulation* modulation,
                        TarnwickGeneratorLanes& lanes) = 0;
    // For `render`: run(first, end, m) for each run [first, end) of frames that the manipulators
    // left alike, their offsets and triggers `m` taken first, the radius the room's to step
    // meanwhile; without modulation, one run of no offsets.
    template <typename Run>
    void modulated_runs(uint32_t frames, const FrameModulation* modulation, Run run) {
        if (modulation == nullptr) {
            run(0, frames, FrameModulation{});
            return;
        }
        radius_stepped = true;
        for (uint32_t f = 0; f < frames;) {
            const FrameModulation& m = modulation[f];
            uint32_t end = f + 1;
            while (end < frames && same_bits(modulation[end], m)) ++end;
            take_modulation(m);
            run(f, end, m);
            f = end;
        }
        radius_stepped = false;
    }
    // Frames alike bit for bit step alike (as do frames of either zero, which this keeps apart).
    static bool same_bits(const FrameModulation& a, const FrameModulation& b) {
        static_assert(sizeof(FrameModulation) == 32, "no padding");
        return ostrel::same_32_bytes(&a, &b);
    }
    // The base's share of a sample, inline for subclasses' process; the targets in `still` not stepped.
    void process_parameters(uint32_t still = 0) {
        if (step_settings(still)) filter.compute_coefficients();
    }
    // The same but for the filter's coefficients: whether the cutoff or Q moved, the filter then
    // holding the new settings. The coefficients depend on them alone, so one computation serves both.
    bool step_settings(uint32_t still) {
        if (playback == TRIGGERED) process_trigger();
        if (!radius_stepped) radius.modulate();
        if ((still >> CUTOFF & 1u) == 0) cutoff.modulate();
        if ((still >> Q & 1u) == 0) filter_q.modulate();
        if ((still >> VOLUME & 1u) == 0) volume.modulate();
        gain = next_gain();
        const float c = effective_cutoff();
        const float q = effective_q();
        if (c == filter.cutoff_hz && q == filter.q) return false;
        filter.cutoff_hz = c;
        filter.q = q;
        return true;
    }
    // The targets (the radius aside) whose steps give their factor back on every frame of a
    // modulated block: one offset throughout, under which the parameter is settled.
    uint32_t still_targets(uint32_t frames, const FrameModulation* modulation);
    // The gain one sample later, a thousandth of the way to the volume's setting.
    float next_gain() const { return gain + (volume.effective() - gain) * 0.001f; }
    // Whether the filter holds the coefficients of the current settings and the gain has come
    // to the volume's fixed point.
    bool filter_and_gain_settled() const {
        return effective_cutoff() == filter.cutoff_hz && effective_q() == filter.q && next_gain() == gain;
    }
    // Inline and not virtual: manipulators and the room's reset ask for it on every frame.
    ModulatedParameter* get_modulation_target(int target) {
        return target >= 0 && target < TARGETS && modulated[target] != &no_pitch ? modulated[target] : nullptr;
    }
    // Main thread, under `scene_mutex`: the warning for the first time a modulation of this
    // generator gave no finite setting on the audio thread, or nothing.
    std::string take_modulation_fault();
    // The reset of triggers and offsets for a block that nothing modulates.
    void clear_modulation() {
        trigger_count = 0;
        trigger_mask = 0;
        for (ModulatedParameter* p : modulated) p->offset = 0.0f;
    }
    // The targets whose offsets a frame keeps: all but the radius, which the room steps.
    static constexpr int kept_targets[] = {PITCH, CUTOFF, VOLUME, Q};
    // This frame's offsets and triggers, the radius aside.
    FrameModulation pending_modulation() const {
        FrameModulation m{{}, trigger_count, trigger_mask};
        for (int t : kept_targets) m.offsets[t] = modulated[t]->offset;
        return m;
    }
    void take_modulation(const FrameModulation& m) {
        trigger_count = m.trigger_count;
        trigger_mask = m.trigger_mask;
        for (int t : kept_targets) modulated[t]->offset = m.offsets[t];
    }
    // Whether the parameter steps of a frame with these offsets would change nothing, the radius
    // aside: the settings and the gain then stay as they are.
    bool settled_under(const FrameModulation& m) {
        for (int t : kept_targets)
            if (!modulated[t]->settled_under(m.offsets[t])) return false;
        return filter_and_gain_settled();
    }
    // Whether the trigger latch's share of a sample would change nothing (a triggered generator's),
    // with the triggers it holds or with those a frame leaves it.
    bool trigger_at_rest() const { return trigger_at_rest_under(trigger_count, trigger_mask); }
    bool trigger_at_rest_under(int32_t count, uint64_t mask) const {
        return count == latched_trigger_count && (mask & ~latched_trigger_mask) == 0 && release_hold == 0;
    }
    // The transport of the frames that the next steps take: the block `render` takes, or the
    // frame that `process` takes.
    virtual void set_transport(const BlockContext& /*block*/) {}
    virtual void reset_block() {}
    virtual void prepare() {}
    virtual void reset();
    virtual void note_on() = 0;
    virtual void note_off() = 0;
    virtual void playback_changed(bool reset_gate) = 0;
    // The room a room generator plays; the room step reaches nested rooms through it.
    virtual TarnwickRoom* nested_room() { return nullptr; }

    TweakParameter playback_tweak_parameter();
    std::vector<TweakParameter> generator_tweak_parameters();

    // output_stage of `samples[f] * scale` for each frame in place, the peak taken at the end.
    void output_stage_block(float* samples, uint32_t frames, float scale);
    // For a voice read ahead into `samples`, which its parameters do not change, with the trigger
    // latch at rest on every frame: each frame's offsets and parameter steps (but of `still`),
    // then output_stage of `samples[f] * scale`.
    void output_stage_modulated(float* samples, uint32_t frames, const FrameModulation* modulation, float scale,
                                uint32_t still);
    // A voice's sample that is no number, or one that overflows the filter, would stay in the
    // filter for good and reach every listener's sum, even at gain 0: it is dropped as 0 and the
    // filter starts afresh, so that only this generator misses it.
    float output_stage(float x) {
        float top = peak.load(std::memory_order_relaxed);
        const float y = output_stage(x, top);
        if (top > peak.load(std::memory_order_relaxed)) peak.store(top, std::memory_order_relaxed);
        return y;
    }
    // The same, the peak raised in `top`, which a block keeps until its end.
    float output_stage(float x, float& top) {
        float y = filter.process(x) * gain;
        if (!std::isfinite(y)) [[unlikely]] {
            filter.ic1eq = filter.ic2eq = 0.0f;
            return 0.0f;
        }
        float level = y < 0.0f ? -y : y;
        if (level > top) top = level;
        return y;
    }

    // The cutoff the filter uses for the current factor: at least 10 Hz, at most 0.49 of the rate.
    float effective_cutoff() const {
        float c = cutoff.effective();
        if (!(c >= 10.0f)) return 10.0f;
        return std::min(c, 0.49f * filter.sample_rate);
    }
    // NaN becomes 0.5, like any setting below the range.
    float effective_q() const { return limited(filter_q.effective(), 0.5f, 20.0f, 0.5f); }
    void set_curve(float c);
    void set_playback(int32_t mode, bool reset_gate);

    void draw_generator(TarnwickCanvas* g);
    // The drawn radius, the set radius while they differ, and the half-weight ring.
    void draw_radius_rings(TarnwickCanvas* g);
    void draw_level_ring(TarnwickCanvas* g, float peak_level, uint32_t color);

  protected:
    // The parameters by modulation target; a subclass with a pitch of its own sets PITCH. Without
    // one, PITCH is `no_pitch`, which nothing modulates, so that the frame's loops take no test.
    ModulatedParameter* modulated[TARGETS] = {&no_pitch, &radius, &cutoff, &volume, &filter_q};
    ModulatedParameter no_pitch{0.0f, 1.0f, 1.0f, false};
    // The trigger latch's share of a sample: starts and ends notes.
    void process_trigger();
};

const std::vector<std::string>& playback_labels();
// The place in `labels` of the label under `key`, `fallback` where there is none; an unknown
// label is warned of and gives `fallback` (shown as `fallback_name`).
int32_t label_from_json(const ostrel::JSONObject& json, const std::string& key, const std::vector<std::string>& labels,
                        int32_t fallback, const std::string& fallback_name);

// The weight at squared distance d2 inside radius r, for the listeners' hearing and the
// manipulators' reach alike: 1 at the centre falling to 0 at the rim, shaped by
// expm1(-curve w) / curve_norm unless the curve is about 0; -1 where the shape falls below 0.
template <typename Expm1>
float curved_weight(float d2, float r, float curve, float curve_norm, Expm1&& expm1) {
    float w = std::clamp(1.0f - std::sqrt(d2) / r, 0.0f, 1.0f);
    if (std::fabs(curve) >= 0.0001f) {
        const float h = expm1(-curve * w) / curve_norm;
        if (h < 0.0f) return -1.0f;
        w = std::min(1.0f, h);
    }
    return w;
}

std::string volume_text(float setting, float effective);
std::string setting_text(const std::string& setting, const std::string& effective, const std::string& unit);
// setting_text of a modulated parameter's setting and its modulated value.
std::string modulated_text(const ModulatedParameter& p, int decimals, const std::string& unit);
