#pragma once
// Which text receives typed keys, and the pending edit: a text edit (or a mouse operation
// spanning several frames) becomes one undo step, made when it ends or when the next undoable
// command begins. Undoing cancels a pending edit (undo.h) and never commits one.

#include <cstdint>
#include <string>

class TarnwickTextEditable;

// The open value entry while it still belongs to what parameter mode shows (a stale one is
// closed on the way), else the project name being edited on the global page, else the edited
// entity's own text while it is edited; null when nothing is typed into.
TarnwickTextEditable* current_text_target();
// Makes the pending edit the undo state: always for an operation or a just created entity, for
// a text edit only when its text changed. Nothing when no edit is pending.
void commit_pending_edit();
// Commits any pending operation, then opens a new one of the kind from a snapshot of now.
void begin_pending_undo(int32_t kind, const std::string& label);
// The cursor keys of a text: -1 left, +1 right, never past either end.
void move_cursor(TarnwickTextEditable& text, int direction);
void erase_before_cursor(TarnwickTextEditable& text);
