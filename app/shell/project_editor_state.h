#pragma once
// What opening, saving and undo use of the scene editor beyond its state: resetting its
// transient modes, mute flags, status lines and the project's display name.

#include <string>

#include "app/editor/editor_state.h"
#include "app/editor/scene_commands.h"
#include "app/editor/status_messages.h"

class TarnwickOSC;

// The OSC input, once start-up has made it.
extern TarnwickOSC* osc_input;

// The folder's last component without ".tarnwick", kept whole when it is no longer than that.
std::string project_name_from_path(const std::string& folder);
