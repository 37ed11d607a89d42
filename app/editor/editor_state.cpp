/*
 * Defines the editor's shared variables with their start values: nothing edited, no path in
 * progress and both osd flags on.
 */
#include "app/editor/editor_state.h"

float mouse_world[3] = {0.0f, 0.0f, 0.0f};
float mouse_world_snapped[3] = {0.0f, 0.0f, 0.0f};

bool keyboard_select = false;
bool hover_frozen = false;
float hover_frozen_at[2] = {0.0f, 0.0f};

// Not owned; release_entity clears it before the entity is destroyed.
TarnwickEntity* edited_entity = nullptr;
bool global_parameter_mode = false;
int32_t parameter_index = 0;
std::string parameter_name;
TweakEntry tweak_entry;

std::vector<CreateMenu> create_menus;
// fill_create_menus nulls this after replacing create_menus, since a pointer to an old element
// would dangle.
CreateMenu* pending_create = nullptr;

bool rect_select_active = false;
bool rect_select_add = false;
bool rect_select_subtract = false;
float rect_select_start[3] = {0.0f, 0.0f, 0.0f};

std::vector<TarnwickEntity*> exploded_stack;
bool explode_suppressed = false;

TarnwickTransporterPath* path_in_creation = nullptr;
int32_t path_insert_index = 0;
bool path_prepend = false;

TarnwickGenerator* auditioned_generator = nullptr;
std::string held_action_label = "-";
TarnwickEntity* placing_copy = nullptr;

std::string edit_initial_text;
bool edit_created = false;

bool osd_info = true;
bool osd_ops = true;
int32_t windowed_size[2] = {0, 0};
