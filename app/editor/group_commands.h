#pragma once
// Commands that change the scene's structure: COPY duplicates the selected entity (the copy
// then follows the mouse), GROUP moves the multi-selection into a new room generator, UNGROUP
// moves a room generator's content back out. Each records one undo step.

// COPY: runs with scene_mutex held by the dispatcher.
void duplicate_selected();
// CTRL+"g" and CTRL+"G": take scene_mutex themselves.
void group_selection();
void ungroup_selection();
