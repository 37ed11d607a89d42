#pragma once
// One undo step that toggles between undo and redo. The pending operation that spans several
// events (placing a copy, building a path, typing a text) is opened and committed as one step by
// text_editing.h; undoing cancels it.

#include <string>

#include "app/shell/snapshots.h"

// The snapshot, taken before an edit, becomes the undo step under the label.
void push_undo(Snapshot snapshot, const std::string& label);
// CTRL+"z": cancels what is pending, else undoes or redoes the last step. Takes scene_mutex
// itself and releases it before a restore, which locks on its own.
void undo_last_edit();
