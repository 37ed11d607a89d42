#include "app/editor/undo_seam.h"

#include <utility>

#include "app/editor/editor_state.h"
#include "app/editor/status_messages.h"

// A weak fallback, so the editor links before the undo commands exist; their definition
// replaces this one wherever both are linked.
[[gnu::weak]] void push_undo(Snapshot snapshot, const std::string& label) {
    undo_snapshot = std::move(snapshot);
    undo_snapshot.label = label;
    undo_available = true;
    undo_is_redo = false;
    last_tweak_key.clear();
    show_status(label);
}
