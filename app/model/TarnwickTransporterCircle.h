#pragma once
// A transporter whose carry point turns around its centre: clockwise on the screen for a
// positive speed, starting at the top turned by `rotation`.

#include "app/model/TarnwickTransporter.h"

class TarnwickTransporterCircle : public TarnwickTransporter {
  public:
    float carry_point[3] = {0.0f, 0.0f, 0.0f};
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float radius = 100.0f;
    float rotation = 0.0f;

    using TarnwickTransporter::TarnwickTransporter;

    void draw(TarnwickCanvas* g) override;
    float* get_position() override { return centre; }
    void set_position(const float* p) override { copy_point(centre, p); }
    float get_radius() override { return radius; }
    void set_radius(float r) override { radius = r; }
    std::string type_name() override { return "transporter_circle"; }
    std::string display_name() override { return "TransporterCircle"; }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;
    float* get_carry_point() override { return carry_point; }
    bool wraps() const override { return true; }
    void place_carry_point() override;

    TweakParameter rotation_tweak_parameter();
    void set_rotation(float degrees);
};
