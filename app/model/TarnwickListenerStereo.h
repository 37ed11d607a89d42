#pragma once
// A listener that also pans each generator by its direction relative to the way the listener
// faces, and turns to face the direction in which it is carried.

#include "app/model/TarnwickListener.h"
#include "audio/dsp_vectors.h"

class TarnwickListenerStereo final : public TarnwickListener {
  public:
    float steps[16][3] = {};
    uint64_t step_index = 0;
    float direction[3] = {0.0f, -1.0f, 0.0f};
    float drawn_direction[3] = {0.0f, -1.0f, 0.0f};
    float anchor[3] = {0.0f, 0.0f, 0.0f};
    bool anchor_valid = false;
    uint64_t step_count = 0;
    float min_step = 1.0f;
    float trail_length = 16.0f;
    std::vector<float> pan;
    std::vector<float> target_pan;
    // Each slot's channel gains and the pan they were looked up for: a frame on which the
    // generator is heard looks them up again only for a pan that differs, so a pan that has
    // settled needs no new lookup. NaN marks a slot whose gains were never looked up.
    std::vector<float> pan_looked_up;
    std::vector<float> pan_left;
    std::vector<float> pan_right;

    void draw(TarnwickCanvas* g) override;
    void move_to(const float* p) override;
    std::string_view type_name() override { return "listener_stereo"; }
    std::string display_name() override { return "Listener (Stereo)"; }
    void update() override;
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;
    bool is_stereo() override { return true; }
    void control_frame(uint32_t frame) override;
    void mix_range(size_t first, size_t last, const float* outputs, uint32_t stride) override;

    // Where the generator lies across the way the listener faces, -1 to 1.
    float pan_position(TarnwickGenerator& generator);
    void update_orientation();
    // Degrees, 0 up, growing clockwise on the screen.
    float orientation() const;
    void set_orientation(float degrees);

  protected:
    // The pan targets renewed within the block, beside the gains' (max_renews rows).
    std::vector<float> renewed_pan;

    void carry_slots(const std::vector<int32_t>& from) override;
    void renew_targets(uint32_t row) override;
    // mix_range's share for n (at most sixteen) generators whose fades or pan move within the
    // block: their slots, and their outputs for the block.
    void mix_moving(size_t count, const size_t* slots, const float* const* outputs, uint32_t n);
};

// The equal-power pan law for a pan position q in -1..1: left = cos((q + 1) pi/4),
// right = sin((q + 1) pi/4), from a table (within 1e-6 of the formula).
void equal_power_pan(float q, float& left, float& right);

// Takes `form` for the moving mixes that follow where the core has it, and says whether it
// does; never while audio runs.
bool use_moving_mix_form(ostrel::VectorForm form);
