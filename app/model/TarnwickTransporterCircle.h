#pragma once
// A transporter whose carry point turns around its centre: clockwise on the screen for a
// positive speed, starting at the top turned by `rotation`.

#include <cstdint>

#include "app/model/TarnwickTransporter.h"

class TarnwickTransporterCircle final : public TarnwickTransporter {
  public:
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float radius = 100.0f;
    float rotation = 0.0f;

    using TarnwickTransporter::TarnwickTransporter;

    void draw(TarnwickCanvas* g) override;
    float* get_position() override { return centre; }
    void set_position(const float* p) override { copy_point(centre, p); }
    float get_radius() override { return radius; }
    void set_radius(float r) override { radius = r; }
    std::string_view type_name() override { return "transporter_circle"; }
    std::string display_name() override { return "TransporterCircle"; }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;
    bool wraps() const override { return true; }
    void place_carry_point() override;

    TweakParameter rotation_tweak_parameter();
    void set_rotation(float degrees);

  private:
    // The cosine and sine of the carry point's angle, and the phase and rotation they were taken
    // at (by bits): a phase that stays, paused or muted, keeps them. No rotation is NaN, so the
    // first placing turns. `turn_origin` is the angle of phase 0 at that rotation.
    double turn_cos = 0.0, turn_sin = 0.0;
    uint64_t turned_phase = 0;
    uint32_t turned_rotation = ~0u;
    float turn_origin = 0.0f;
    void turn();
};
