#pragma once
// What the edit and tweak bookkeeping needs of the editor's undo step, which the undo commands
// define: the snapshot becomes the undo state under the label, the label a status line.

#include <string>

#include "app/shell/snapshots.h"

void push_undo(Snapshot snapshot, const std::string& label);
