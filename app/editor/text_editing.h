#pragma once
// Which text receives typed keys, and committing a pending edit: a text edit (or a mouse
// operation spanning several frames) becomes one undo step, made when it ends or when the next
// undoable command begins.

class TarnwickTextEditable;

// The open value entry while it still belongs to what parameter mode shows (a stale one is
// closed on the way), else the project name being edited on the global page, else the edited
// entity's own text while it is edited; null when nothing is typed into.
TarnwickTextEditable* current_text_target();
// Makes the pending edit the undo state: always for an operation or a just created entity, for
// a text edit only when its text changed. Nothing when no edit is pending.
void commit_pending_edit();
// The cursor keys of a text: -1 left, +1 right, never past either end.
void move_cursor(TarnwickTextEditable& text, int direction);
void erase_before_cursor(TarnwickTextEditable& text);
