/*
 * Defines the values that a frame prepares and then draws, with the state they have before the
 * first frame; editor_draw and its helpers fill them.
 */
#include "app/editor/frame_state.h"

bool drag_active = false;
bool attach_active = false;
bool view_active = false;
float drag_anchor[3] = {0, 0, 0};
std::vector<TarnwickEntity*> selection_preview;
bool attach_preview = false;
float attach_preview_from[3] = {0, 0, 0};
float attach_preview_to[3] = {0, 0, 0};

std::string hud_selection_text;
std::string hud_edited_text;
std::vector<std::string> hud_parameter_lines;
bool hud_typing = false;
int32_t hud_parameter_index = 0;
// Stays at -1 while no parameter line has a caret.
int32_t hud_caret_column = -1;
std::string hud_stack_text;
std::vector<float> scope_levels;
int32_t room_entity_count = 0;
bool hud_boxed = false;
// Zero has passed by the first frame, so the OSC line starts idle.
int64_t osc_activity_until = 0;

int32_t crowded_stack_size = 0;
std::vector<StackMarker> stack_markers;
std::vector<std::array<float, 3>> explode_spokes;

ostrel::PGraphics* scene_buffer = nullptr;
