/*
 * Resolves which text receives typing and turns an edit spanning several events into one undo
 * step. begin_pending_undo keeps a snapshot from before the edit, and commit_pending_edit later
 * hands it to push_undo or leaves it unused. Both work on the shared pending_kind and
 * pending_snapshot.
 */
#include "app/editor/text_editing.h"

#include <string>
#include <utility>

#include "app/editor/editor_state.h"
#include "app/editor/undo.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickTextEditable.h"
#include "app/shell/project.h"
#include "app/shell/snapshots.h"

TarnwickTextEditable* current_text_target() {
    if (tweak_entry.editing) {
        const bool belongs = (edited_entity != nullptr || global_parameter_mode) &&
                             tweak_entry.entity == edited_entity && tweak_entry.global == global_parameter_mode;
        if (belongs) return &tweak_entry;
        tweak_entry.stop_editing();
    }
    if (global_parameter_mode && project_name_edit.editing) return &project_name_edit;
    if (auto* text = dynamic_cast<TarnwickTextEditable*>(edited_entity); text != nullptr && text->editing) return text;
    return nullptr;
}

void commit_pending_edit() {
    if (pending_kind == PENDING_NONE) return;
    const TarnwickTextEditable* target = current_text_target();
    const bool always = pending_kind == PENDING_MOVE || edit_created;
    // A text changed from "ab" to "abc" and back to "ab" equals edit_initial_text, so it makes no
    // step and the earlier undo step survives.
    if (!always && (target == nullptr || target->text == edit_initial_text)) {
        pending_kind = PENDING_NONE;
        return;
    }
    pending_kind = PENDING_NONE;
    const std::string label = pending_snapshot.label;
    Snapshot snapshot = std::move(pending_snapshot);
    pending_snapshot = Snapshot();
    push_undo(std::move(snapshot), label);
}

void begin_pending_undo(int32_t kind, const std::string& label) {
    // Must come before the new snapshot, which would otherwise overwrite the one the older
    // operation still needs for its undo step.
    commit_pending_edit();
    take_snapshot(pending_snapshot);
    pending_snapshot.label = label;
    pending_kind = kind;
}

void move_cursor(TarnwickTextEditable& text, int direction) {
    if (direction < 0)
        text.cursor_left();
    else if (direction > 0)
        text.cursor_right();
}

void erase_before_cursor(TarnwickTextEditable& text) { text.delete_before_cursor(); }
