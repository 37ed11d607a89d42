/*
 * Runs the mode that shows one page of tweak parameters and changes them by key or by typing.
 * edited_entity selects an entity's page and global_parameter_mode the global one; opening either
 * clears the other, and with both unset the mode is off. Rows are built afresh on each request, so
 * between key presses the current row is remembered by parameter_index and parameter_name, and a
 * typed entry finds its row again by name. Typing starts with start_text and ends through
 * finish_text or apply_tweak_entry.
 */
#include "app/editor/parameter_mode.h"

#include <algorithm>

#include "app/editor/editor_state.h"
#include "app/editor/entity_labels.h"
#include "app/editor/status_messages.h"
#include "app/editor/text_editing.h"
#include "app/editor/tweak_entry.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickEntity.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/key_bindings.h"
#include "app/shell/project.h"
#include "app/shell/project_editor_state.h"
#include "runtime/logging.h"

namespace {

TweakParameter name_row() {
    TweakParameter row;
    row.name = "NAME";
    row.kind = TweakParameter::TEXT;
    // The text is read when the row is formatted, not when it is built, so the row follows the
    // name while it is being typed.
    row.format = [] { return project_name_edit.text.empty() ? std::string("-") : project_name_edit.text; };
    return row;
}

bool finish_key_pressed() {
    return key_binding_pressed(ACTION_COMMENT_FINISH) || key_binding_pressed(ACTION_COMMENT_FINISH_KEYPAD);
}

}  // namespace

void start_text(TarnwickTextEditable* text) {
    text->editing = true;
    text->cursor = text->text.size();
}

void finish_text(TarnwickTextEditable* text) {
    if (pending_kind == PENDING_TEXT) commit_pending_edit();
    // A typed value is applied or discarded by its own command, never kept as a text.
    if (text == &tweak_entry)
        text->stop_editing();
    else
        text->finish_editing();
}

std::vector<TweakParameter> get_tweak_parameters() {
    if (global_parameter_mode) {
        std::vector<TweakParameter> rows;
        rows.push_back(name_row());
        for (TweakParameter& row : global_settings().get_tweak_parameters()) rows.push_back(std::move(row));
        return rows;
    }
    if (edited_entity != nullptr) return edited_entity->get_tweak_parameters();
    return {};
}

// Looks for the last chosen row by name, because pages order their rows differently: a name at row
// 4 of one page and row 2 of the next moves the index to 2. If the page lacks it, the first row is
// shown and parameter_name stays, so a later page can still match it.
void load_parameter_list() {
    parameter_index = 0;
    const std::vector<TweakParameter> rows = get_tweak_parameters();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name == parameter_name) {
            parameter_index = static_cast<int32_t>(i);
            break;
        }
    }
}

void enter_parameter_mode() {
    if (selected_entity == nullptr) {
        edited_entity = nullptr;
        global_parameter_mode = true;
        load_parameter_list();
        return;
    }
    TarnwickEntity* owner = selected_entity->owner();
    // A selected part opens the page of its owner, and the callers compare against the owner for
    // the same reason.
    TarnwickEntity* e = owner != nullptr ? owner : selected_entity;
    global_parameter_mode = false;
    edited_entity = e;
    // A comment box goes straight into typing. The undo step is opened and the old text stored
    // before start_text lets any key change it.
    if (auto* comment = dynamic_cast<TarnwickCommentBox*>(e)) {
        begin_pending_undo(PENDING_TEXT, "EDIT " + entity_label(e));
        edit_initial_text = comment->text;
        edit_created = false;
        start_text(comment);
        ostrel::console("EDIT COMMENT started");
    }
    load_parameter_list();
}

void leave_parameter_mode() {
    // The open text is finished while its page is still current; clearing edited_entity comes
    // after.
    if (TarnwickTextEditable* text = current_text_target()) finish_text(text);
    edited_entity = nullptr;
    global_parameter_mode = false;
}

void toggle_parameter_mode() {
    const bool on = edited_entity != nullptr || global_parameter_mode;
    if (!on) {
        enter_parameter_mode();
        return;
    }
    if (selected_entity != nullptr) {
        TarnwickEntity* owner = selected_entity->owner();
        // With another entity selected, the key switches pages instead of closing the mode. On the
        // global page edited_entity is null, so any selected entity counts as another one.
        if ((owner != nullptr ? owner : selected_entity) != edited_entity) {
            enter_parameter_mode();
            return;
        }
    }
    leave_parameter_mode();
}

void toggle_global_parameter_mode() {
    if (global_parameter_mode) {
        leave_parameter_mode();
        return;
    }
    edited_entity = nullptr;
    global_parameter_mode = true;
    load_parameter_list();
}

void handle_parameter_keys() {
    const std::vector<TweakParameter> rows = get_tweak_parameters();
    if (rows.empty()) return;
    const auto n = static_cast<int32_t>(rows.size());
    // The index may stem from a longer page or from a time when this one had more rows; without
    // the clamp it could point past the end.
    parameter_index = std::clamp(parameter_index, 0, n - 1);

    const bool previous = key_binding_pressed(ACTION_PARAM_PREVIOUS);
    if (previous || key_binding_pressed(ACTION_PARAM_NEXT)) {
        const int32_t step = previous ? -1 : +1;
        // Adding n keeps the remainder from going negative, so the list wraps both ways: with 5
        // rows, stepping back from 0 gives 4, and stepping on from 4 gives 0.
        parameter_index = (parameter_index + n + step) % n;
        parameter_name = rows[static_cast<size_t>(parameter_index)].name;
    }

    const bool coarse_down = key_binding_pressed(ACTION_PARAM_DECREASE_COARSE);
    const bool coarse_up = key_binding_pressed(ACTION_PARAM_INCREASE_COARSE);
    const bool coarse = coarse_down || coarse_up;
    int32_t direction = 0;
    // Decrease wins if keys for both directions match, and the coarse flag applies whichever
    // coarse key is down.
    if (coarse_down || key_binding_pressed(ACTION_PARAM_DECREASE))
        direction = -1;
    else if (coarse_up || key_binding_pressed(ACTION_PARAM_INCREASE))
        direction = +1;

    const TweakParameter& row = rows[static_cast<size_t>(parameter_index)];
    if (direction != 0) {
        // MUTE on an entity's page is stepped directly; all other rows go through apply_tweak,
        // which receives the step as a callback.
        if (!global_parameter_mode && row.name == "MUTE")
            step_tweak_parameter(row, direction, coarse);
        else
            apply_tweak(row, [&row, direction, coarse] { step_tweak_parameter(row, direction, coarse); });
    }

    if (row.accepts_text_entry() && finish_key_pressed()) {
        // The entry notes its row, entity and page, so it can be matched to the page it was opened
        // on. initial lets apply_tweak_entry tell whether anything was typed.
        tweak_entry.parameter = row.name;
        tweak_entry.text = tweak_entry_text(row);
        tweak_entry.initial = tweak_entry.text;
        tweak_entry.entity = edited_entity;
        tweak_entry.global = global_parameter_mode;
        start_text(&tweak_entry);
    }

    if (row.kind == TweakParameter::TEXT && finish_key_pressed()) {
        TarnwickTextEditable* text = nullptr;
        if (global_parameter_mode) {
            text = &project_name_edit;
        } else {
            // An entity that is not a text gives null here and the key does nothing. Only entity
            // texts open an undo step in this branch; the project name does not.
            text = dynamic_cast<TarnwickTextEditable*>(edited_entity);
            if (text == nullptr) return;
            begin_pending_undo(PENDING_TEXT, "EDIT " + entity_label(edited_entity));
            edit_initial_text = text->text;
            edit_created = false;
        }
        start_text(text);
        ostrel::console("EDIT ", row.name, " started");
    }
}

void apply_tweak_entry() {
    // The typed text is copied before the entry stops, and unchanged text returns without setting
    // a value.
    const std::string typed = tweak_entry.text;
    tweak_entry.stop_editing();
    if (typed == tweak_entry.initial) return;
    const std::vector<TweakParameter> rows = get_tweak_parameters();
    for (const TweakParameter& row : rows) {
        if (row.name != tweak_entry.parameter || !row.accepts_text_entry()) continue;
        int32_t result = 0;
        // The callback passes its outcome back through result: 2 means the text was rejected,
        // which the performer is shown as INVALID.
        apply_tweak(row, [&] { result = apply_float_entry(row, typed); });
        if (result == 2) show_status("INVALID: " + typed);
        return;
    }
}
