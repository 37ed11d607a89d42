#pragma once
// A transporter whose carry point moves at an even speed along a polyline through its points,
// open or closed.

#include "app/model/TarnwickHandle.h"
#include "app/model/TarnwickTransporter.h"

class TarnwickTransporterPath final : public TarnwickTransporter {
  public:
    std::vector<TarnwickHandle*> points;
    float handle_radius = 20.0f;
    bool closed = true;

    using TarnwickTransporter::TarnwickTransporter;
    ~TarnwickTransporterPath() override;

    void draw(TarnwickCanvas* g) override;
    float* get_position() override { return points.empty() ? carry_point : points.back()->position; }
    void set_position(const float* p) override {
        if (!points.empty()) points.back()->set_position(p);
    }
    float get_radius() override { return handle_radius; }
    void set_radius(float r) override;
    std::string_view type_name() override { return "transporter_path"; }
    std::string display_name() override { return "TransporterPath"; }
    void draw_ring(TarnwickCanvas* g, float margin) override;
    void collect_children(std::vector<TarnwickEntity*>& out) override;
    std::vector<TweakParameter> get_tweak_parameters() override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;
    TarnwickEntity* hit_test(const float* point, float& best_distance) override;
    void position_to_json(ostrel::JSONObject& json) override;
    void position_from_json(const ostrel::JSONObject& json) override;
    bool wraps() const override { return closed; }
    // A path of fewer than two points has nowhere to go, so its phase stays.
    bool has_route() const override { return points.size() >= 2; }
    void place_carry_point() override;
    bool is_near(const float* point, float distance) override;
    void get_attach_point(const float* point, float* out) override;

    // Inserts a new point at the index (clamped to the end) and returns it.
    TarnwickHandle* add_point(size_t index, float x, float y);

  private:
    // The segments' lengths and their sum, kept while the points stay where they are (equal
    // points give equal lengths), for paths of up to `kept_points` points.
    static constexpr size_t kept_points = 16;
    float kept_corners[kept_points][3] = {};
    float kept_lengths[kept_points] = {};
    double kept_total = 0.0;
    size_t kept_count = 0;
    bool kept_closed = false;
    // Whether the kept lengths are those of the points as they are now.
    bool lengths_kept() const;
};
