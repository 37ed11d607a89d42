/*
 * Holds the editor state shared as globals, and reaches the editor itself through editor_hooks.
 * Without hooks, status text goes to the console and ending the modes does nothing.
 */
#include "app/shell/project_editor_state.h"

#include <filesystem>

#include "runtime/logging.h"

TarnwickOSC* osc_input = nullptr;

float view_pan[3] = {0.0f, 0.0f, 0.0f};
float view_zoom = 1.0f;
std::vector<TarnwickGenerator*> room_stack;

TarnwickEntity* selected_entity = nullptr;
std::vector<TarnwickEntity*> multi_selection;

bool mouse_press_pending = false;
bool mouse_drag_pending = false;

bool undo_available = false;
bool undo_is_redo = false;
int32_t pending_kind = PENDING_NONE;
std::string last_tweak_key;

std::deque<std::string> status_history;

// Initialised at compile time, so start-up code in another file can set hooks without a later
// initialiser wiping them.
constinit EditorHooks editor_hooks;

void report_status(const std::string& text) {
    if (editor_hooks.status_line != nullptr) {
        editor_hooks.status_line(text);
    } else {
        ostrel::console(text);
    }
}

void reset_editor_modes() {
    if (editor_hooks.end_modes != nullptr) editor_hooks.end_modes();
}

std::string project_name_from_path(const std::string& folder) {
    if (folder.empty()) return "";
    std::string name = std::filesystem::path(folder).lexically_normal().filename().string();
    // With a trailing slash the last component is empty, so the name comes from the parent.
    if (name.empty()) name = std::filesystem::path(folder).lexically_normal().parent_path().filename().string();
    const std::string suffix = ".tarnwick";
    // A folder named just ".tarnwick" keeps its name rather than becoming empty.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}
