#pragma once
// New entities from the keyboard: the create menus and their creators, comments that start in
// typing mode, and path transporters built point by point. All with scene_mutex held.

#include <cstdint>

struct CreateMenu;

// Start-up builds the four menus: LISTENER, GENERATOR, MANIPULATOR, TRANSPORTER.
void fill_create_menus();
// type: a menu's binding 0 to 3; option: the zero-based option index. Other types do nothing.
void create_entity(int32_t type, int32_t option);
// A digit picked an option of the open menu: the creation with its undo step.
void create_from_menu(const CreateMenu& menu, int32_t option);

void create_listener();
void create_stereo_listener();
void create_oscillator_generator();
void create_sampler_generator();
// Whether a new room generator may stand in the current room; warns when the room lies at the
// nesting limit.
bool current_room_takes_a_room();
void create_room_generator();
void create_sam_generator();
void create_pitch_manipulator();
void create_radius_manipulator();
void create_cutoff_manipulator();
void create_volume_manipulator();
void create_trigger_manipulator();
void create_q_manipulator();
void create_circle_transporter();
void create_ab_transporter();

void create_comment();
// The CREATE(PATH) key press: continue the path of a selected path handle.
void extend_path();
// One click while CREATE(PATH) is held.
void add_path_point();
