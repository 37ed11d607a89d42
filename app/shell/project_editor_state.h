#pragma once
// What opening, saving and undo use of the scene editor beyond its state: resetting its
// transient modes, mute flags, status lines and the project's display name.

#include <string>

#include "app/editor/editor_state.h"
#include "app/editor/scene_commands.h"

class TarnwickOSC;

// The OSC input, once start-up has made it.
extern TarnwickOSC* osc_input;

// Logs the text on the console and keeps it among the last five status lines.
void show_status(const std::string& text);
// The folder's last component without ".tarnwick", kept whole when it is no longer than that.
std::string project_name_from_path(const std::string& folder);
