/*
 * Holds a single undo step and swaps it with the present state, so repeating the command
 * alternates between undo and redo. push_undo fills the step with the state from before an edit.
 * undo_last_edit first looks for something unfinished to cancel, in a fixed order from an open
 * value entry to a pending creation, and swaps snapshots only when it finds nothing.
 */
#include "app/editor/undo.h"

#include <mutex>
#include <utility>

#include "app/editor/editor_state.h"
#include "app/editor/entity_removal.h"
#include "app/editor/group_moves.h"
#include "app/editor/status_messages.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project.h"
#include "app/shell/project_editor_state.h"

void push_undo(Snapshot snapshot, const std::string& label) {
    undo_snapshot = std::move(snapshot);
    undo_snapshot.label = label;
    undo_available = true;
    undo_is_redo = false;
    // Keeps the next tweak from merging into this step; apply_tweak sets its own key again after
    // the push.
    last_tweak_key.clear();
    show_status(label);
}

namespace {

void cancel_text_edit() {
    TarnwickTextEditable* text = nullptr;
    if (global_parameter_mode && project_name_edit.editing) {
        text = &project_name_edit;
    } else if (auto* editable = dynamic_cast<TarnwickTextEditable*>(edited_entity);
               editable != nullptr && editable->editing) {
        text = editable;
    }
    if (text == nullptr) return;
    // An entity created for this edit did not exist before it, so cancelling takes it out of the
    // room instead of restoring its text.
    if (edit_created) {
        text->editing = false;
        TarnwickEntity* created = edited_entity;
        remove_entity_from_list(current_room->comments, created);
        edited_entity = nullptr;
        edit_created = false;
        return;
    }
    text->text = edit_initial_text;
    // The restored text may be shorter than the cursor's position: going from "abcdef" back to
    // "abc" puts the cursor at 3.
    text->cursor = text->text.size();
    text->stop_editing();
    if (dynamic_cast<TarnwickCommentBox*>(edited_entity) != nullptr) edited_entity = nullptr;
}

}  // namespace

void undo_last_edit() {
    std::unique_lock<std::mutex> lock(scene_mutex);
    if (tweak_entry.editing) {
        tweak_entry.stop_editing();
        // An entry left open for another entity or page is closed silently, and the command goes
        // on to the next case.
        const bool belongs = tweak_entry.entity == edited_entity && tweak_entry.global == global_parameter_mode &&
                             (tweak_entry.entity != nullptr || tweak_entry.global);
        if (belongs) {
            show_status("CANCEL TWEAK " + tweak_entry.parameter);
            return;
        }
    }
    if (pending_kind == PENDING_MOVE) {
        // Moved into a local under the lock, since the restore below runs after the unlock.
        Snapshot pending = std::move(pending_snapshot);
        pending_snapshot = Snapshot();
        pending_kind = PENDING_NONE;
        path_in_creation = nullptr;
        lock.unlock();
        if (restore_snapshot(pending)) show_status("CANCEL " + pending.label);
        return;
    }
    if (pending_kind == PENDING_TEXT) {
        pending_kind = PENDING_NONE;
        cancel_text_edit();
        show_status("CANCEL " + pending_snapshot.label);
        return;
    }
    if (rect_select_active) {
        rect_select_active = false;
        show_status("CANCEL SELECT");
        return;
    }
    if (pending_create != nullptr) {
        show_status("CANCEL CREATE " + pending_create->name);
        pending_create = nullptr;
        return;
    }
    if (!undo_available) {
        show_status("NOTHING TO UNDO");
        return;
    }
    // The present has to be captured before the restore replaces it; it becomes the step that
    // leads back.
    Snapshot present;
    take_snapshot(present);
    lock.unlock();
    // A failed restore leaves the stored step and its direction unchanged.
    if (!restore_snapshot(undo_snapshot)) return;
    const std::string label = undo_snapshot.label;
    undo_snapshot = std::move(present);
    undo_snapshot.label = label;
    // The message needs the direction from before the flip: after a push the first call shows
    // UNDO, the second REDO, the third UNDO, all with one label.
    const bool was_redo = undo_is_redo;
    undo_is_redo = !undo_is_redo;
    show_status((was_redo ? "REDO " : "UNDO ") + label);
}
