#pragma once
// The CTRL commands on the project and the display, and the PLAY toggle. The project commands
// load files outside scene_mutex and lock it themselves where they change the scene.

#include <string>

void new_project();
void save_project_command();
void save_project_as_new();
void open_project_command();
// The folder dialog answers on a thread of its own; the chosen folder waits here until the main
// thread opens it. True when a choice (or a cancel) was delivered.
bool deliver_open_project_choice();
void reload_samples();
void toggle_recording();
void toggle_fullscreen();
void toggle_osd_info();
void toggle_osd_ops();
// SHIFT+space, from the plain dispatch with scene_mutex held.
void toggle_play();
void quit_command();
