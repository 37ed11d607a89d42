#pragma once
// One undo step that toggles between undo and redo, plus the pending operation that spans
// several events (placing a copy, building a path, typing a text) and becomes one step.

#include <string>

#include "app/shell/snapshots.h"

// The snapshot, taken before an edit, becomes the undo step under the label.
void push_undo(Snapshot snapshot, const std::string& label);
// Commits any pending operation, then opens a new one of the kind from a snapshot of now.
void begin_pending_undo(int32_t kind, const std::string& label);
// CTRL+"z": cancels what is pending, else undoes or redoes the last step. Takes scene_mutex
// itself and releases it before a restore, which locks on its own.
void undo_last_edit();
