#pragma once
// A table-lookup oscillator of nine waveforms, shaped by a short gate (CONTINUOUS) or by an
// envelope (TRIGGERED), sent through the generator's filter, gain and peak meter.

#include <algorithm>
#include <memory>

#include "app/model/TarnwickGenerator.h"
#include "audio/ADSR.h"
#include "audio/Wavetable.h"

// A subclass may listen to notes; how a frame is made is this class's alone, so that its block
// render gives the same frames in blocks of any length.
class TarnwickGeneratorOscillator : public TarnwickGenerator {
  public:
    static constexpr int32_t DEFAULT_WAVEFORM = 6;  // "SAWTOOTH_HARMONICS"
    static constexpr uint32_t TABLE_SIZE = 1024;

    // Declared before the wavetable, so that it outlives the wavetable's reads of it.
    std::unique_ptr<float[]> noise_table;
    std::unique_ptr<ostrel::Wavetable> wavetable;
    int32_t waveform = DEFAULT_WAVEFORM;
    ModulatedParameter pitch{110.0f, 0.25f, 4.0f, false};
    float output = 0.0f;
    ostrel::ADSR envelope;
    float gate = 1.0f;
    // The gate's rise per sample, kept for the rate it was computed for.
    float gate_step = 0.0f;
    float gate_step_rate = 0.0f;

    explicit TarnwickGeneratorOscillator(float sample_rate);

    void draw(TarnwickCanvas* g) override { draw_generator(g); }
    std::string_view type_name() override { return "generator_oscillator"; }
    std::string display_name() override { return "Generator Oscillator"; }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;
    float get_output() final { return output; }
    void process() final;
    // A jittering wavetable reads the noise state that other oscillators step, so its samples
    // depend on the order of the whole room's steps.
    bool renders_blocks() final { return wavetable->jitter == 0.0f; }
    // Runs of frames of equal modulation whose parameter steps change nothing run as a block at
    // rest does.
    void render(float* out, uint32_t frames, const FrameModulation* modulation, TarnwickGeneratorLanes& lanes) final;
    // Whether a sample's steps would change nothing but the signal path: the block then runs it
    // alone.
    bool at_rest() const;
    // Whether a sample's parameter steps alone would change nothing (envelope and gate aside).
    bool parameters_at_rest() const;
    void reset() override;
    void note_on() override { envelope.note_on(); }
    void note_off() override { envelope.note_off(); }
    void playback_changed(bool reset_gate) override;

    std::vector<TweakParameter> envelope_tweak_parameters();
    // Refills the table; false (and nothing changed) for an index outside the list.
    bool set_waveform(int32_t index);

  private:
    // Whether envelope, gate and trigger latch would stay as they are, so that the voice's shape
    // holds: a continuous voice whose gate is up, or a triggered one between notes or sustaining.
    bool shape_at_rest() const {
        // Sustaining, the envelope's step leaves its level.
        if (envelope.state != ostrel::ADSR::IDLE && envelope.state != ostrel::ADSR::SUSTAIN) return false;
        // The gate's rise would leave it where it is.
        if (playback == CONTINUOUS) return gate_step_rate == sample_rate && std::min(1.0f, gate + gate_step) == gate;
        return !(gate > 0.0f) && trigger_at_rest();
    }
    // The frames of a voice at rest, its signal path alone; with `may_defer` the lanes may take
    // them until their flush. Inline in the one block path, which every resting voice takes.
    [[gnu::always_inline]] inline void render_resting(float* out, uint32_t frames, TarnwickGeneratorLanes& lanes,
                                                      bool may_defer);
    // A run of frames of one modulation, `settled` when its parameter steps would change
    // nothing: the signal path alone while the shape holds too, the voice alone while it moves,
    // else the whole step. The block render and `process` take their frames through it.
    void render_run(float* out, uint32_t frames, bool settled, bool may_defer, TarnwickGeneratorLanes& lanes);
    // As settled as `parameters_at_rest`, under the offsets `m`, the radius aside.
    bool settled_now(const FrameModulation& m) { return settled_under(m) && wavetable->frequency == pitch.effective(); }
    // A modulated block of a continuous voice at rest whose pitch holds: its table read at once,
    // then each frame's parameter steps meet its own sample. False, nothing done, for any other.
    bool render_read_ahead(float* out, uint32_t frames, const FrameModulation* modulation,
                           TarnwickGeneratorLanes& lanes);
    // One frame's whole step, and the voice's share after the parameter steps: envelope, gate,
    // table read and output stage. A plain read's noise step is counted in `lanes`.
    void step(TarnwickGeneratorLanes& lanes);
    [[gnu::always_inline]] inline void voice(TarnwickGeneratorLanes& lanes);
    // `frames` samples of the table; a plain read's noise steps are counted in `lanes`.
    [[gnu::always_inline]] inline void read_table(float* out, uint32_t frames, TarnwickGeneratorLanes& lanes);
};

const std::vector<std::string>& waveform_labels();
