#pragma once
// What the frame prepares for drawing while it holds scene_mutex, and what its held-key
// operations and stacks keep between frames. Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {
class PGraphics;
}
class TarnwickEntity;

// Held-key operations of this frame; cleared and set again by every frame.
extern bool drag_active;
extern bool attach_active;
extern bool view_active;
extern float drag_anchor[3];
extern std::vector<TarnwickEntity*> selection_preview;
extern bool attach_preview;
extern float attach_preview_from[3];
extern float attach_preview_to[3];

// Head-up display texts, made under the lock and read after it.
extern std::string hud_selection_text;
extern std::string hud_edited_text;
extern std::vector<std::string> hud_parameter_lines;
extern bool hud_typing;
extern int32_t hud_parameter_index;
extern int32_t hud_caret_column;
extern std::string hud_stack_text;
extern std::vector<float> scope_levels;
extern int32_t room_entity_count;
// Set during the first of the two head-up display passes, which lays the boxes only.
extern bool hud_boxed;
// elapsedMillis until which the OSC line shows activity.
extern int64_t osc_activity_until;

// Stacks of overlapping entities.
struct StackMarker {
    float x;
    float y;
    float radius;
};
extern int32_t crowded_stack_size;
extern std::vector<StackMarker> stack_markers;
// Pairs: ring position, true position.
extern std::vector<std::array<float, 3>> explode_spokes;

// The offscreen canvas the scene is drawn into; null until the first frame or when it could not
// be made.
extern ostrel::PGraphics* scene_buffer;
