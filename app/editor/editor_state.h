#pragma once
// The scene editor's state for the whole run: selection, modes, held-key flags, typed entries,
// the create menus, path building, undo bookkeeping and the view. Touched only on the main
// thread, with scene_mutex held wherever it refers to entities. What projects and undo keep of
// it (view, entered rooms, selection, undo flags, status lines) the shell declares.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/model/TarnwickTextEditable.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/snapshots.h"

class TarnwickEntity;
class TarnwickGenerator;
class TarnwickTransporterPath;

// The typed numeric value of one parameter row. It belongs to what parameter mode shows only
// while its entity and global flag match the page; otherwise it is stale.
struct TweakEntry : TarnwickExpressionText {
    std::string parameter;
    std::string initial;
    TarnwickEntity* entity = nullptr;
    bool global = false;
};

struct CreateMenu {
    // The action id of the menu's create key; also the type argument of create_entity.
    int32_t binding = 0;
    std::string name;
    std::vector<std::string> options;
};

// Recomputed by the frame; new entities land on the snapped one.
extern float mouse_world[3];
extern float mouse_world_snapped[3];

extern bool keyboard_select;
extern bool hover_frozen;
extern float hover_frozen_at[2];

extern TarnwickEntity* edited_entity;
extern bool global_parameter_mode;
extern int32_t parameter_index;
extern std::string parameter_name;
extern TweakEntry tweak_entry;
// The editable project name (the global page's NAME row) is the shell's project_name_edit.

extern std::vector<CreateMenu> create_menus;
extern CreateMenu* pending_create;

extern bool rect_select_active;
extern bool rect_select_add;
extern bool rect_select_subtract;
extern float rect_select_start[3];

extern std::vector<TarnwickEntity*> exploded_stack;
extern bool explode_suppressed;

extern TarnwickTransporterPath* path_in_creation;
extern int32_t path_insert_index;
extern bool path_prepend;

extern TarnwickGenerator* auditioned_generator;
// "-" while no held action is shown.
extern std::string held_action_label;
extern TarnwickEntity* placing_copy;

extern std::string edit_initial_text;
// The edited comment was created by this edit, so committing keeps it even when empty.
extern bool edit_created;

extern bool osd_info;
extern bool osd_ops;
// The window size before fullscreen; a component of 0 falls back to the command line's size.
extern int32_t windowed_size[2];
