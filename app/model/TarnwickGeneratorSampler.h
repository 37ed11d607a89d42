#pragma once
// Plays a section of a library sample: looped with a crossfaded seam (CONTINUOUS) or once per
// note (TRIGGERED). Mode changes and restarts while the voice sounds fade out over 5 ms first.

#include <memory>
#include <string>
#include <vector>

#include "app/model/TarnwickGenerator.h"
#include "audio/SamplerT.h"

class TarnwickGeneratorSampler : public TarnwickGenerator, public ostrel::SamplerListener {
  public:
    enum LoopMode : int32_t { LOOP_STOP = 1, LOOP_ONCE = 2, LOOP_CROSSFADED = 3 };

    // Null means silent (the library sample is missing).
    std::unique_ptr<ostrel::SamplerT<float>> sample;
    // Kept when the sample is missing, so that the project saves it again.
    std::string sample_name;
    ModulatedParameter pitch{1.0f, 0.25f, 4.0f, false};
    float last_output = 0.0f;
    bool voice_active = false;
    int32_t pending_mode = 0;
    float switch_fade = 1.0f;
    float loop_crossfade = 0.1f;  // seconds; 0 = off, else 0.005 .. 2
    float section_in = 0.0f;
    float section_out = 1.0f;

    // Takes ownership of sample; an empty name takes the sample's own.
    TarnwickGeneratorSampler(ostrel::SamplerT<float>* sample, float sample_rate, std::string sample_name);
    ~TarnwickGeneratorSampler() override;

    void draw(TarnwickCanvas* g) override { draw_generator(g); }
    std::string_view type_name() override { return "generator_sampler"; }
    std::string display_name() override { return "Generator Sampler"; }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;

    // How a frame is made is this class's alone (the speech generator plays its rendered text
    // the same way), so that its block render gives the same frames in blocks of any length.
    float get_output() final { return last_output; }
    void process() final;
    // It reads its own sample alone.
    bool renders_blocks() final { return true; }
    void render(float* out, uint32_t frames, const FrameModulation* modulation, TarnwickGeneratorLanes& lanes) final;
    void reset() override;
    void note_on() override;
    void note_off() override {}
    void playback_changed(bool reset_gate) override;

    void playback_finished() override { voice_active = false; }

    // Replaces (and deletes) the voice; null changes nothing.
    void set_sampler(ostrel::SamplerT<float>* s);
    void apply_section();
    void set_loop_mode(int32_t mode);
    // The loop mode of the playback setting: stopped until a note (TRIGGERED), else looping.
    int32_t playback_mode() const { return playback == TRIGGERED ? LOOP_STOP : LOOP_CROSSFADED; }
    // "IN", "OUT" and "CROSSFADE".
    std::vector<TweakParameter> section_tweak_parameters();
    std::string section_text(float fraction) const;

  protected:
    // Frames that all take the offsets and triggers `m`: with every parameter step giving its
    // value back, only the voice runs.
    void render_run(float* out, uint32_t frames, const FrameModulation& m);
    // Whether every frame of a modulated block with parameters `still` leaves the voice to play its
    // plain frames, so that process would be its parameter steps and the voice's next sample.
    bool voice_reads_ahead(uint32_t frames, const FrameModulation* modulation, uint32_t still);
    // Sets `mode` at once, or while the voice sounds after the switch's fade (a missing sample
    // changes nothing then).
    void switch_mode(int32_t mode, bool at_once);
    void adopt_sample();
    void sync_speed();
    void place_loop();
    float voice_sample();
    void set_section_in(float v);
    void set_section_out(float v);
    void set_loop_crossfade(float seconds);
};
