#pragma once
// A draggable point owned by an AB or path transporter. Never listed in a room: the editor
// reaches it through its owner's children.

#include "app/model/TarnwickEntity.h"

class TarnwickTransporter;

class TarnwickHandle : public TarnwickEntity {
  public:
    float position[3] = {0.0f, 0.0f, 0.0f};
    float radius = 20.0f;
    TarnwickTransporter* owner_transporter = nullptr;
    float alpha = 1.0f;

    explicit TarnwickHandle(TarnwickTransporter* owner = nullptr, float radius = 20.0f);
    ~TarnwickHandle() override;

    void draw(TarnwickCanvas* g) override;
    float* get_position() override { return position; }
    void set_position(const float* p) override { copy_point(position, p); }
    float get_radius() override { return radius; }
    void set_radius(float r) override { radius = r; }
    std::string_view type_name() override { return "handle"; }
    std::string display_name() override;
    TarnwickEntity* owner() override;
    int kind() override;
};
