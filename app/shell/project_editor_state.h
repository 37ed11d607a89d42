#pragma once
// What opening, saving, undo and recording share with the scene editor: where the performer
// stands (the shown room's view, the entered rooms, the selection), the session's undo flags and
// status lines, and the two things the shell asks of the editor itself. The editor declares the
// rest of its state beside this and fills `editor_hooks` as its files initialise.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class TarnwickEntity;
class TarnwickGenerator;
class TarnwickOSC;

// The OSC input, once start-up has made it.
extern TarnwickOSC* osc_input;

// The folder's last component without ".tarnwick", kept whole when it is no longer than that.
std::string project_name_from_path(const std::string& folder);

// View of the shown room: x and y of the pan plus a third value carried along.
extern float view_pan[3];
extern float view_zoom;
// The entered room generators, outermost first; empty at the top room.
extern std::vector<TarnwickGenerator*> room_stack;

extern TarnwickEntity* selected_entity;
extern std::vector<TarnwickEntity*> multi_selection;

// The two flags of the draw's pending mouse operation; clearing both drops it.
extern bool mouse_press_pending;
extern bool mouse_drag_pending;

// The undo slot and the pending undo are the shell's undo_snapshot and pending_snapshot; each
// Snapshot carries its label.
extern bool undo_available;
// The slot holds the state an undo replaced, so the next undo is a redo.
extern bool undo_is_redo;
enum PendingKind : int32_t { PENDING_NONE = 0, PENDING_MOVE = 1, PENDING_TEXT = 2 };
extern int32_t pending_kind;
// Entity id, ":" and parameter name of the change that opened the current undo step.
extern std::string last_tweak_key;

// The five newest status lines, for the head-up display.
extern std::deque<std::string> status_history;

struct EditorHooks {
    // Prints a confirmation and keeps it in status_history.
    void (*status_line)(const std::string& text) = nullptr;
    // Ends the transient editing modes before a project or an undo step replaces the scene.
    void (*end_modes)() = nullptr;
};

extern constinit EditorHooks editor_hooks;

// Through the hooks; without an editor a status is only printed and there is no mode to end.
void report_status(const std::string& text);
void reset_editor_modes();
