#pragma once
// A note in a room: a box with a few lines of text, hard-wrapped at 40 characters. It makes
// no sound; it measures itself each time its text or place changes.

#include <string>
#include <vector>

#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickTextEditable.h"

namespace ostrel {
class PFont;
}

// The font every comment box draws with; the shell sets it at start-up.
extern ostrel::PFont* comment_font;

std::vector<std::string> split_comment_lines(const std::string& text);

class TarnwickCommentBox : public TarnwickEntity, public TarnwickTextEditable {
  public:
    float position[3] = {0.0f, 0.0f, 0.0f};
    float width = 0.0f;
    float height = 0.0f;

    void draw(TarnwickCanvas* g) override;
    float* get_position() override { return position; }
    void set_position(const float* p) override { copy_point(position, p); }
    float get_radius() override;
    void set_radius(float) override {}
    std::string_view type_name() override { return "comment_box"; }
    std::string display_name() override { return "Comment"; }
    int kind() override { return COMMENT; }
    void draw_ring(TarnwickCanvas* g, float margin) override;
    void to_json(ostrel::JSONObject& json) override;
    void from_json(const ostrel::JSONObject& json) override;
    TarnwickEntity* hit_test(const float* point, float& best_distance) override;

    // The frame number decides the cursor's blink; the drawing reads it from the main loop.
    void draw_at_frame(TarnwickCanvas* g, int64_t frame);

  private:
    // Measures the box and draws it and its text in the comment font.
    void draw_box(TarnwickCanvas* g, int64_t frame);
};
