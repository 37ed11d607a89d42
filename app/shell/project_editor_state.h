#pragma once
// The scene editor's state that opening, saving and undo read, reset and restore: the view of
// the shown room, the entered rooms, the selection, the undo flags and the status lines.

#include <deque>
#include <string>
#include <vector>

class TarnwickEntity;
class TarnwickGenerator;
class TarnwickOSC;

// x and y of the pan, plus a third value carried along.
extern float view_pan[3];
extern float view_zoom;
// The entered room generators, outermost first; empty at the top room.
extern std::vector<TarnwickGenerator*> room_stack;
extern TarnwickEntity* selected_entity;
extern std::vector<TarnwickEntity*> multi_selection;
extern std::deque<std::string> status_history;
extern bool undo_available;
extern bool undo_holds_redo;
extern bool edit_pending;
extern std::string last_tweak_key;
// The two flags of the draw's pending mouse operation; clearing both drops it.
extern bool mouse_press_pending;
extern bool mouse_drag_pending;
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
