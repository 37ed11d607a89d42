/*
 * Renders text to sample frames and installs them as the voice that the sampler base class plays.
 * Voice changes that need new sound end in render_speech, which builds a complete new sampler and
 * passes it to set_sampler; nothing edits the old frames in place. Playback, section and loop
 * handling stay in the base.
 */
#include "app/model/TarnwickGeneratorSAM.h"

#include <algorithm>
#include <cmath>

#include "app/model/speech/synthesize_speech.h"
#include "documents/JSONObject.h"

TarnwickGeneratorSAM::TarnwickGeneratorSAM(float sample_rate, bool loading)
    : TarnwickGeneratorSampler(nullptr, sample_rate, "SAM") {
    // The text must be set before rendering, because render_speech reads it. While loading, the
    // sample stays null until from_json renders.
    text = "tarnwick";
    if (!loading) render_speech();
}

void TarnwickGeneratorSAM::render_speech() {
    const SpeechVoice voice{.text = text,
                            .phonemes = phonemes,
                            .speed = voice_speed,
                            .pitch = voice_pitch,
                            .mouth = mouth,
                            .throat = throat,
                            .sing = sing};
    std::vector<float> frames;
    if (!text.empty()) frames = synthesize_speech(voice, sample_rate);

    ostrel::SamplerT<float>* s = nullptr;
    // Fewer than two frames, including the none of an empty text, become two zeroed frames, since
    // apply_section ignores anything shorter.
    if (frames.size() >= 2) {
        float* buffer = new float[frames.size()];
        std::copy(frames.begin(), frames.end(), buffer);
        s = new ostrel::SamplerT<float>(buffer, static_cast<int>(frames.size()), sample_rate);
    } else {
        s = new ostrel::SamplerT<float>(new float[2](), 2, std::trunc(sample_rate));
    }
    // The buffer was allocated for this sampler alone, so the sampler takes it over.
    s->owns_buffer = true;
    s->name = "SAM";
    set_sampler(s);
}

// The lambdas hold value by reference, so the parameter must not outlive this generator.
TweakParameter TarnwickGeneratorSAM::voice_tweak_parameter(const std::string& name, int& value, int min) {
    return TweakParameter(
        name, [&value] { return static_cast<float>(value); },
        [this, &value, min](float v) {
            // NaN must go before the cast below, as converting it to int is undefined.
            if (std::isnan(v)) return;
            // With min 1, an input of 0.4 rounds to 0 and is raised to 1; 300 comes down to 255.
            const int next =
                static_cast<int>(std::clamp(std::max(std::round(v), static_cast<float>(min)), 0.0f, 255.0f));
            // Moves that round to the same integer, such as 72 to 72.3, skip the costly render.
            if (next == value) return;
            value = next;
            render_speech();
        },
        1.0f, 10.0f, static_cast<float>(min), 255.0f, [&value] { return std::to_string(value); });
}

std::vector<TweakParameter> TarnwickGeneratorSAM::get_tweak_parameters() {
    std::vector<TweakParameter> page;
    TweakParameter shown_text;
    shown_text.name = "TEXT";
    shown_text.kind = TweakParameter::TEXT;
    shown_text.format = [this] { return text.empty() && !editing ? std::string("-") : text; };
    page.push_back(std::move(shown_text));
    page.push_back(playback_tweak_parameter());
    page.push_back(voice_tweak_parameter("SPEED", voice_speed, 1));
    page.push_back(voice_tweak_parameter("PITCH", voice_pitch, 0));
    page.push_back(voice_tweak_parameter("MOUTH", mouth, 0));
    page.push_back(voice_tweak_parameter("THROAT", throat, 0));
    // Both render again even when the value is unchanged.
    auto voice_switch = [this](const char* name, bool& on) {
        return TweakParameter::make_bool(
            name, [&on] { return on; },
            [this, &on](bool v) {
                on = v;
                render_speech();
            });
    };
    page.push_back(voice_switch("SING", sing));
    page.push_back(voice_switch("PHONEMES", phonemes));
    for (TweakParameter& p : section_tweak_parameters()) page.push_back(std::move(p));
    for (TweakParameter& p : generator_tweak_parameters()) page.push_back(std::move(p));
    return page;
}

void TarnwickGeneratorSAM::to_json(ostrel::JSONObject& json) {
    TarnwickGeneratorSampler::to_json(json);
    json.setString("text", text);
    json.setInt("voice_speed", voice_speed);
    json.setInt("voice_pitch", voice_pitch);
    json.setInt("mouth", mouth);
    json.setInt("throat", throat);
    json.setBoolean("sing", sing);
    json.setBoolean("phonemes", phonemes);
}

void TarnwickGeneratorSAM::from_json(const ostrel::JSONObject& json) {
    // Absent keys keep their current values, and numbers are clamped to the ranges the tweak page
    // allows.
    if (json.hasKey("text")) text = json.getString("text");
    if (json.hasKey("voice_speed")) voice_speed = std::clamp(json.getInt("voice_speed"), 1, 255);
    if (json.hasKey("voice_pitch")) voice_pitch = std::clamp(json.getInt("voice_pitch"), 0, 255);
    if (json.hasKey("mouth")) mouth = std::clamp(json.getInt("mouth"), 0, 255);
    if (json.hasKey("throat")) throat = std::clamp(json.getInt("throat"), 0, 255);
    if (json.hasKey("sing")) sing = json.getBoolean("sing");
    if (json.hasKey("phonemes")) phonemes = json.getBoolean("phonemes");
    // Rendering comes before the base loads, so a saved sample_name replaces the "SAM" that
    // set_sampler assigns, and the loaded section and crossfade act on the fresh sample.
    render_speech();
    TarnwickGeneratorSampler::from_json(json);
}
