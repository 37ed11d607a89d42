#pragma once
// What opening, saving and undo use of the scene editor beyond its state: resetting its
// transient modes, mute flags, status lines and the project's display name.

#include <string>

#include "app/editor/editor_state.h"

class TarnwickEntity;
class TarnwickGenerator;
class TarnwickOSC;

// The OSC input, once start-up has made it.
extern TarnwickOSC* osc_input;

// Ends the editor's transient modes: selection, multi-selection, pending mouse work.
void reset_editor_state();
// Logs the text on the console and keeps it among the last five status lines.
void show_status(const std::string& text);
// Generators, manipulators, listeners and transporters; other entities are left alone.
void set_entity_muted(TarnwickEntity* entity, bool muted);
bool entity_muted(TarnwickEntity* entity);
// The folder's last component without ".tarnwick", kept whole when it is no longer than that.
std::string project_name_from_path(const std::string& folder);
