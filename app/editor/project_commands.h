#pragma once
// The CTRL commands on the project and the display, and the PLAY toggle. The project commands
// load files outside scene_mutex and lock it themselves where they change the scene.

#include <string>

void new_project();
void save_project_command();
void save_project_as_new();
void open_project_command();
void reload_samples();
void toggle_recording();
void toggle_fullscreen();
void toggle_osd_info();
void toggle_osd_ops();
// SHIFT+space, from the plain dispatch with scene_mutex held.
void toggle_play();
void quit_command();
