/*
 * Drives one sampler voice, with pitch as its signed playback speed and a fraction of the sample
 * as its bounds. Mode changes pass through switch_mode, which either acts at once or leaves
 * pending_mode for voice_sample to fade out and then apply. process defines what one frame is;
 * render takes block shortcuts only under conditions that keep the same frames, and otherwise
 * steps frame by frame. A new sample goes through adopt_sample, so that it gets the current
 * section and mode.
 */
#include "app/model/TarnwickGeneratorSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/model/SceneHost.h"
#include "documents/JSONObject.h"
#include "util/formatting.h"

TarnwickGeneratorSampler::TarnwickGeneratorSampler(ostrel::SamplerT<float>* s, float sample_rate, std::string name)
    : TarnwickGenerator(sample_rate), sample(s), sample_name(std::move(name)) {
    // The PITCH slot is also the bit that voice_reads_ahead tests in its mask of still targets.
    modulated[PITCH] = &pitch;
    if (!sample) return;
    if (sample_name.empty()) sample_name = sample->name;
    adopt_sample();
}

TarnwickGeneratorSampler::~TarnwickGeneratorSampler() = default;

// The section is applied before the mode, because set_loop_mode places the loop and the start
// position from the section's bounds. The switch is immediate, since a new voice has nothing to
// fade out.
void TarnwickGeneratorSampler::adopt_sample() {
    sample->listeners.push_back(this);
    sample->amplitude = 0.7f;
    sample->interpolation = 1;
    apply_section();
    switch_mode(playback_mode(), true);
}

void TarnwickGeneratorSampler::set_sampler(ostrel::SamplerT<float>* s) {
    // Handing back the current voice must not delete it under itself.
    if (s == nullptr || s == sample.get()) return;
    // This deletes the old sampler; s stays valid below because sample now owns it.
    sample.reset(s);
    sample_name = s->name;
    adopt_sample();
}

// speed keeps the sign so that process can compare it with the pitch, while step is the size
// alone: -0.5 gives forward false and step 0.5. A rate of 0 keeps the last direction.
void TarnwickGeneratorSampler::sync_speed() {
    const float rate = pitch.effective();
    sample->speed = rate;
    if (rate != 0.0f) sample->forward = rate > 0.0f;
    sample->step = std::fabs(rate);
}

void TarnwickGeneratorSampler::place_loop() {
    ostrel::SamplerT<float>& v = *sample;
    // The crossfade is at most a quarter of the section. A section from 0 to 44099 at 44100 Hz
    // with 0.1 s allows 11025 frames but takes 4410, so the loop runs from 4410 to 44099.
    int l = (v.end - v.start + 1) / 4;
    l = std::min(l, static_cast<int>(loop_crossfade * v.sample_rate));
    v.loop_start = std::clamp(v.start + l, -1, v.length - 1);
    v.loop_end = std::clamp(v.end, -1, v.length - 1);
    v.crossfade = std::max(0, l);
    v.equal_power = true;
    v.loop = true;
}

void TarnwickGeneratorSampler::apply_section() {
    if (!sample || sample->length < 2) return;
    ostrel::SamplerT<float>& v = *sample;
    const int m = v.length - 1;
    // Fractions are taken of the last frame index and truncated: for 1001 frames, 0.25 and 0.75
    // give 250 and 750.
    const int in_frame = static_cast<int>(section_in * static_cast<float>(m));
    const int out_frame = static_cast<int>(section_out * static_cast<float>(m));
    v.end = std::clamp(out_frame, 0, v.length - 1);
    // The start never lies past the end, even if both fractions land on the same frame.
    v.start = std::min(in_frame, v.end);
    // A section short of the whole sample fades in and out over 2 ms.
    const bool whole = in_frame == 0 && out_frame == m;
    v.edge_fade = whole ? 0 : std::max(0, static_cast<int>(v.sample_rate * 0.002f));
    // A looping voice has loop points derived from the old bounds, so they must be placed again.
    if (v.loop) place_loop();
}

void TarnwickGeneratorSampler::set_loop_mode(int32_t mode) {
    if (!sample) return;
    ostrel::SamplerT<float>& v = *sample;
    // Other values change nothing, including 0, which pending_mode uses for "no switch waiting".
    if (mode != LOOP_STOP && mode != LOOP_ONCE && mode != LOOP_CROSSFADED) return;
    const bool plays = mode != LOOP_STOP;
    if (plays) {
        // The direction must be current before the position is chosen: a backward voice starts at
        // the section's end.
        sync_speed();
        if (mode == LOOP_ONCE)
            v.loop = false;
        else
            place_loop();
        v.position = v.forward ? v.start : v.end;
    }
    v.playing = plays;
    voice_active = plays;
}

// A request made while the voice sounds only records the mode. A second request during the fade
// replaces the first without restarting the fade, as switch_fade is reset only when a mode is
// actually set.
void TarnwickGeneratorSampler::switch_mode(int32_t mode, bool at_once) {
    if (!at_once) {
        if (!sample) return;
        if (voice_active) {
            pending_mode = mode;
            return;
        }
    }
    pending_mode = 0;
    switch_fade = 1.0f;
    set_loop_mode(mode);
}

// A silent voice starts at once; a sounding one fades out first and then restarts.
void TarnwickGeneratorSampler::note_on() { switch_mode(LOOP_ONCE, false); }

void TarnwickGeneratorSampler::reset() {
    TarnwickGenerator::reset();
    if (playback == TRIGGERED) switch_mode(LOOP_STOP, true);
}

void TarnwickGeneratorSampler::playback_changed(bool reset_gate) { switch_mode(playback_mode(), reset_gate); }

void TarnwickGeneratorSampler::process() {
    TarnwickGenerator::process();
    // The pitch moves before the voice is read, so a new speed already applies to this frame.
    pitch.modulate();
    if (sample && sample->speed != pitch.effective()) sync_speed();
    last_output = voice_sample();
}

void TarnwickGeneratorSampler::render(float* out, uint32_t frames, const FrameModulation* modulation,
                                      TarnwickGeneratorLanes&) {
    const uint32_t still = modulation == nullptr ? 0 : still_targets(frames, modulation);
    if (modulation != nullptr && voice_reads_ahead(frames, modulation, still)) {
        // Only the parameters move, which the voice does not read: its frames are read at once,
        // and each frame's parameter step then meets its own sample.
        sample->render(out, static_cast<int>(frames));
        output_stage_modulated(out, frames, modulation, 1.0f, still);
        last_output = out[frames - 1];
        return;
    }
    // Each run shares one modulation, so render_run can decide once for the whole run whether the
    // parameters are at rest.
    modulated_runs(frames, modulation, [&](uint32_t first, uint32_t end, const FrameModulation& m) {
        render_run(out + first, end - first, m);
    });
}

void TarnwickGeneratorSampler::render_run(float* out, uint32_t frames, const FrameModulation& m) {
    const bool settled = settled_under(m) && (!sample || sample->speed == pitch.effective());
    // Some parameter still moves, or the voice has not taken up the pitch yet, so each frame needs
    // the full process.
    if (!settled) {
        for (uint32_t f = 0; f < frames; ++f) {
            process();
            out[f] = last_output;
        }
        return;
    }
    // A trigger may start the voice on any frame, and a switch fades out first.
    if ((playback == TRIGGERED && !trigger_at_rest()) || pending_mode != 0 || mute || !sample) {
        for (uint32_t f = 0; f < frames; ++f) {
            // The trigger step precedes the voice, so that a note it starts is heard from this
            // very frame.
            if (playback == TRIGGERED) process_trigger();
            last_output = voice_sample();
            out[f] = last_output;
        }
        return;
    }
    // voice_sample's output stage, the switch fade at 1; the trigger latch's steps change nothing.
    // A voice stopped before the block gives +0 throughout, which output_stage passes as +0 where
    // the filter's state is zeros (of either sign, left +0) and the gain a number not below +0.
    const bool silent =
        !sample->playing && filter.ic1eq == 0.0f && filter.ic2eq == 0.0f && !std::signbit(gain) && std::isfinite(gain);
    // The silent flag is taken before this call because a single-shot voice can end inside the
    // block, and the frames before its end still need the output stage.
    sample->render(out, static_cast<int>(frames));
    if (silent)
        filter.ic1eq = filter.ic2eq = 0.0f;
    else
        output_stage_block(out, frames, 1.0f);
    // Leaves what process would have left for get_output; frames must be at least 1.
    last_output = out[frames - 1];
}

// A false answer sends render to the run-by-run path. In the pitch test the shift binds before the
// mask, so it reads the PITCH bit of still.
bool TarnwickGeneratorSampler::voice_reads_ahead(uint32_t frames, const FrameModulation* modulation, uint32_t still) {
    // What would make process do more than its parameter steps and the voice's plain frames: a
    // switch's fade, a pitch that moves the speed, a trigger that starts or ends a note.
    if (pending_mode != 0 || mute || !sample || sample->speed != pitch.effective() || (still >> PITCH & 1u) == 0)
        return false;
    // Only TRIGGERED playback enters this loop; with other settings the triggers have no effect on
    // the voice.
    for (uint32_t f = 0; f < frames && playback == TRIGGERED; ++f)
        if (!trigger_at_rest_under(modulation[f].trigger_count, modulation[f].trigger_mask)) return false;
    return true;
}

float TarnwickGeneratorSampler::voice_sample() {
    if (!sample) return 0.0f;
    if (pending_mode != 0) {
        // At 48000 Hz each frame takes off 1/240, so the fade lasts about 240 frames. On reaching
        // zero, switch_mode clears pending_mode, and the new mode plays at full level in the same
        // frame.
        switch_fade -= 1.0f / (sample_rate * 0.005f);
        if (switch_fade <= 0.0f) switch_mode(pending_mode, true);
    }
    // The mute check follows the fade count, so a waiting switch completes while muted, though the
    // voice itself does not advance.
    if (mute) return 0.0f;
    const float g = pending_mode != 0 ? switch_fade : 1.0f;
    return output_stage(sample->process() * g);
}

void TarnwickGeneratorSampler::set_section_in(float v) {
    // The two setters keep the start at least 0.001 below the end: with section_out at 0.5, the
    // start stops at 0.499.
    section_in = limited(v, 0.0f, section_out - 0.001f, 0.0f);
    apply_section();
}

void TarnwickGeneratorSampler::set_section_out(float v) {
    section_out = limited(v, section_in + 0.001f, 1.0f, 1.0f);
    apply_section();
}

void TarnwickGeneratorSampler::set_loop_crossfade(float seconds) {
    // Below 5 ms (or NaN) the crossfade is off.
    loop_crossfade = std::isnan(seconds) || seconds < 0.005f ? 0.0f : std::min(seconds, 2.0f);
    // A voice that is not looping needs nothing now; set_loop_mode reads the new length when
    // looping begins.
    if (sample && sample->loop) place_loop();
}

std::string TarnwickGeneratorSampler::section_text(float fraction) const {
    std::string text = ostrel::formatNumber(fraction, 3);
    // Seconds are shown only with a positive rate to divide by: fraction 0.5 of 88200 frames at
    // 44100 Hz is 1 second.
    if (sample && sample->sample_rate > 0.0f) {
        text += " ( " + ostrel::formatNumber(static_cast<float>(sample->length) * fraction / sample->sample_rate, 2) +
                "s )";
    }
    return text;
}

std::vector<TweakParameter> TarnwickGeneratorSampler::section_tweak_parameters() {
    std::vector<TweakParameter> page;
    page.emplace_back(
        "IN", [this] { return section_in; }, [this](float v) { set_section_in(v); }, 0.001f, 0.01f, 0.0f, 1.0f,
        [this] { return section_text(section_in); });
    page.emplace_back(
        "OUT", [this] { return section_out; }, [this](float v) { set_section_out(v); }, 0.001f, 0.01f, 0.0f, 1.0f,
        [this] { return section_text(section_out); });
    page.emplace_back(
        "CROSSFADE", [this] { return loop_crossfade; }, [this](float v) { set_loop_crossfade(v); }, 0.01f, 0.1f, 0.0f,
        2.0f,
        [this] { return loop_crossfade == 0.0f ? std::string("OFF") : ostrel::formatNumber(loop_crossfade, 2) + "s"; });
    return page;
}

std::vector<TweakParameter> TarnwickGeneratorSampler::get_tweak_parameters() {
    std::vector<TweakParameter> page;
    // Speed has no limits here; a negative one plays backwards.
    page.emplace_back(
        "SPEED", [this] { return pitch.value; }, [this](float v) { pitch.value = v; }, 0.01f, 0.1f,
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
        [this] { return modulated_text(pitch, 2, "x"); });
    TweakParameter choice = TweakParameter::make_enum(
        "SAMPLE", host_sample_names(),
        [this]() -> int32_t {
            // -1 stands for no selection: the sample is missing or its name is not in the host's
            // list.
            if (!sample) return -1;
            const std::vector<std::string> names = host_sample_names();
            auto it = std::find(names.begin(), names.end(), sample_name);
            return it == names.end() ? -1 : static_cast<int32_t>(it - names.begin());
        },
        [this](int32_t index) {
            // The list is fetched again and the index checked against it, as it may differ from
            // the one the page was built with.
            const std::vector<std::string> names = host_sample_names();
            if (index < 0 || index >= static_cast<int32_t>(names.size())) return;
            set_sampler(host_sampler_for_sample(names[static_cast<size_t>(index)]));
        });
    choice.format = [this] { return sample ? sample_name : "( " + sample_name + " missing )"; };
    page.push_back(std::move(choice));
    page.push_back(playback_tweak_parameter());
    for (TweakParameter& p : section_tweak_parameters()) page.push_back(std::move(p));
    for (TweakParameter& p : generator_tweak_parameters()) page.push_back(std::move(p));
    return page;
}

void TarnwickGeneratorSampler::to_json(ostrel::JSONObject& json) {
    TarnwickGenerator::to_json(json);
    json.setString("sample_name", sample_name);
    json.setFloat("loop_crossfade", loop_crossfade);
    json.setFloat("in", section_in);
    json.setFloat("out", section_out);
    modulated_parameter_to_json(json, "speed", "pitch", pitch);
}

void TarnwickGeneratorSampler::from_json(const ostrel::JSONObject& json) {
    TarnwickGenerator::from_json(json);
    modulated_parameter_from_json(json, "speed", "pitch", pitch);
    if (json.hasKey("loop_crossfade")) set_loop_crossfade(json.getFloat("loop_crossfade"));
    // Each end is limited against the other as it stands. From the defaults, a saved section of
    // 0.2 to 0.3 sets the end to 0.3 and then the start to 0.2, under a ceiling of 0.299.
    if (json.hasKey("out")) set_section_out(json.getFloat("out"));
    if (json.hasKey("in")) set_section_in(json.getFloat("in"));
    // Only the name is restored; no sampler is fetched here.
    if (json.hasKey("sample_name")) sample_name = json.getString("sample_name");
}
