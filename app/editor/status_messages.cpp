#include "app/editor/status_messages.h"

#include "app/shell/project_editor_state.h"
#include "runtime/logging.h"

void show_status(const std::string& text) {
    ostrel::console(text);
    status_history.push_back(text);
    while (status_history.size() > 5) status_history.pop_front();
}

namespace {

// The shell's confirmations (opened, saved, recording off) land in the same lines.
[[maybe_unused]] const bool status_hooked = [] {
    editor_hooks.status_line = show_status;
    return true;
}();

}  // namespace
