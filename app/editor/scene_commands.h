#pragma once
// The one-key commands on the selection and the shown room, and the reset of the editor's
// transient modes. All run on the main thread with scene_mutex held by the caller.

#include <cstdint>

// The commands name what they act on by entity_label, and so do their callers.
#include "app/editor/entity_labels.h"

void toggle_keyboard_select();
void keyboard_select_step(int32_t step);
void toggle_mute();
void toggle_solo();
void enter_room();
void leave_room();
void delete_selected();
void delete_multi_selection();
void delete_all_entities();
void detach_selected();
void audition_selected();
// ALIGN: the top room rewinds at the next tick of the audio render, a nested room at once.
void align_transporters();
void reset_view();
void unstack();
void start_rect_select(bool subtract, bool add);
// Releases the auditioned generator when it is still in current_room and TRIGGERED.
void release_auditioned_generator();
// Ends an open path: kept with at least two points, removed otherwise.
void end_path_in_creation();
// Ends every transient mode when the shown room or the whole state changes.
void reset_editor_state();
