#pragma once
// A transporter whose carry point moves on the straight line from handle A to handle B.

#include "app/model/TarnwickHandle.h"
#include "app/model/TarnwickTransporter.h"

class TarnwickTransporterAB final : public TarnwickTransporter {
  public:
    // Declared A before B: members are destroyed in reverse, so B goes first.
    TarnwickHandle handle_a;
    TarnwickHandle handle_b;
    float handle_radius = 20.0f;

    explicit TarnwickTransporterAB(float sample_rate);

    void draw(TarnwickCanvas* g) override;
    float* get_position() override { return handle_b.position; }
    void set_position(const float* p) override { handle_b.set_position(p); }
    float get_radius() override { return handle_radius; }
    void set_radius(float r) override;
    std::string_view type_name() override { return "transporter_ab"; }
    std::string display_name() override { return "TransporterAB"; }
    void draw_ring(TarnwickCanvas* g, float margin) override;
    void collect_children(std::vector<TarnwickEntity*>& out) override;
    TarnwickEntity* hit_test(const float* point, float& best_distance) override;
    void position_to_json(ostrel::JSONObject& json) override;
    void position_from_json(const ostrel::JSONObject& json) override;
    bool wraps() const override { return false; }
    void place_carry_point() override;
    bool is_near(const float* point, float distance) override;
    void get_attach_point(const float* point, float* out) override;
};
