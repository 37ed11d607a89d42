#pragma once
// A sampler generator that speaks its own text: the sample is rendered by the speech
// synthesiser (on the main thread) whenever the text or a voice setting changes, and then
// played like any library sample.

#include <string>
#include <vector>

#include "app/model/TarnwickGeneratorSampler.h"
#include "app/model/TarnwickTextEditable.h"

class TarnwickGeneratorSAM : public TarnwickGeneratorSampler, public TarnwickTextEditable {
  public:
    // Named after their JSON keys, since the sampler already has a playback `pitch`.
    int voice_speed = 72;  // 1 .. 255, larger speaks slower
    int voice_pitch = 64;  // 0 .. 255, larger is lower
    int mouth = 128;
    int throat = 128;
    bool sing = false;
    bool phonemes = false;  // the text is phoneme codes, not English

    // Speaks the default text unless `loading`: then from_json renders the text it reads.
    explicit TarnwickGeneratorSAM(float sample_rate, bool loading = false);

    std::string_view type_name() override { return "generator_sam"; }
    std::string display_name() override { return "Generator SAM"; }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;

    void text_changed() override { render_speech(); }

    // Renders the text afresh and installs it as the sample (silent when nothing renders).
    virtual void render_speech();
    TweakParameter voice_tweak_parameter(const std::string& name, int& value, int min);
};
