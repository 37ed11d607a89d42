#pragma once
// The mouse: clicks add path points, follow parameter mode with CTRL and build the selection
// with SHIFT and ALT; held keys move, copy, attach and pan with the mouse every frame and are
// finished in the first frame without a key.

#include <vector>

class TarnwickEntity;
class TarnwickTransporter;

void editor_mouse_pressed();
void editor_mouse_moved();
void editor_mouse_wheel(float horizontal, float vertical);

// Frame steps, with scene_mutex held. The completions return true when they removed an
// aborted path, so the frame collects its draw list again.
bool finish_released_operations();
void run_held_operations();
void update_previews();

TarnwickTransporter* nearest_attach_target(TarnwickEntity* entity);
void collect_rect_selection(std::vector<TarnwickEntity*>& out);
