/*
 * Sends each key press to the first layer that claims it: Ctrl commands, abort, the typed
 * parameter value, text being edited, an open create menu, the keys that open a menu, and last the
 * scene commands. Text comes before the commands, so letters bound to a command can be typed. The
 * layers meet in shared editor state such as edited_entity and pending_create, which one press
 * changes and the next reads. Plain keys are handled with the scene mutex held throughout, Ctrl
 * commands without it. A release ends the Ctrl state and an audition.
 */
#include "app/editor/key_dispatch.h"

#include <mutex>

#include "app/editor/editor_state.h"
#include "app/editor/entity_creation.h"
#include "app/editor/group_commands.h"
#include "app/editor/parameter_mode.h"
#include "app/editor/project_commands.h"
#include "app/editor/scene_commands.h"
#include "app/editor/text_editing.h"
#include "app/editor/tweak_entry.h"
#include "app/editor/undo.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/shell/audio_engine.h"
#include "app/shell/key_bindings.h"
#include "app/shell/project.h"
#include "runtime/callbacks.h"
#include "runtime/hid_events.h"
#include "runtime/logging.h"
#include "util/formatting.h"

namespace {

constexpr int32_t SCANCODE_LCTRL = 224;
constexpr int32_t SCANCODE_RCTRL = 228;
// HID codes 224 to 231 are the modifier keys; a press of one alone never reaches the create menus
// or the plain commands.
constexpr int32_t SCANCODE_FIRST_MODIFIER = 224;
constexpr int32_t SCANCODE_LAST_MODIFIER = 231;

bool is_ctrl_scancode(int32_t scancode) { return scancode == SCANCODE_LCTRL || scancode == SCANCODE_RCTRL; }

bool finish_key_pressed() {
    return key_binding_pressed(ACTION_COMMENT_FINISH) || key_binding_pressed(ACTION_COMMENT_FINISH_KEYPAD);
}

// keyPressed has not locked scene_mutex here, so moving a command between this list and
// plain_commands changes whether it runs under the lock.
void run_ctrl_commands() {
    if (key_binding_pressed(ACTION_OSD_INFO)) toggle_osd_info();
    if (key_binding_pressed(ACTION_OSD_OPS)) toggle_osd_ops();
    if (key_binding_pressed(ACTION_FULLSCREEN)) toggle_fullscreen();
    if (key_binding_pressed(ACTION_NEW_PROJECT)) new_project();
    if (key_binding_pressed(ACTION_SAVE_PROJECT)) save_project_command();
    if (key_binding_pressed(ACTION_SAVE_AS_NEW_PROJECT)) save_project_as_new();
    if (key_binding_pressed(ACTION_OPEN_PROJECT)) open_project_command();
    if (key_binding_pressed(ACTION_RELOAD_SAMPLES)) reload_samples();
    if (key_binding_pressed(ACTION_RECORD)) toggle_recording();
    if (key_binding_pressed(ACTION_GROUP)) group_selection();
    if (key_binding_pressed(ACTION_UNGROUP)) ungroup_selection();
    if (key_binding_pressed(ACTION_UNDO)) undo_last_edit();
    if (key_binding_pressed(ACTION_QUIT)) quit_command();
}

// RETURN on a text other than the typed entry ends it; the other keys edit it.
void text_keys(TarnwickTextEditable* text) {
    // The typed entry is left out because RETURN applies it, which plain_dispatch does before
    // coming here.
    if (text != &tweak_entry && finish_key_pressed()) {
        finish_text(text);
        // Ending a comment's text also ends the editing of its box; any other edited entity stays
        // edited.
        if (dynamic_cast<TarnwickCommentBox*>(edited_entity) != nullptr) edited_entity = nullptr;
    } else if (key_binding_pressed(ACTION_COMMENT_DELETE_CHARACTER)) {
        text->delete_before_cursor();
    } else if (key_binding_pressed(ACTION_COMMENT_CURSOR_LEFT)) {
        text->cursor_left();
    } else if (key_binding_pressed(ACTION_COMMENT_CURSOR_RIGHT)) {
        text->cursor_right();
    } else {
        text->insert_char(static_cast<uint32_t>(ostrel::key));
    }
}

void finish_with_message(TarnwickTextEditable* text) {
    finish_text(text);
    if (text == &tweak_entry) ostrel::console("TWEAK discarded: '", ostrel::escape_control_bytes(text->text), "'");
}

// Works in two stages. Text outside a comment box takes the press for itself and nothing else is
// undone; otherwise the menu, comment text, parameter page, keyboard selection and multi-selection
// all go at once.
void abort_pending() {
    TarnwickTextEditable* text = current_text_target();
    const bool editing_comment = dynamic_cast<TarnwickCommentBox*>(edited_entity) != nullptr;
    if (text != nullptr && !editing_comment) {
        finish_with_message(text);
        return;
    }
    if (pending_create != nullptr) {
        ostrel::console("CREATE ", pending_create->name, " cancelled");
        pending_create = nullptr;
    }
    if (text != nullptr) finish_with_message(text);
    leave_parameter_mode();
    if (keyboard_select) {
        keyboard_select = false;
        leave_parameter_mode();
        hover_frozen = true;
        hover_frozen_at[0] = ostrel::mouseX;
        hover_frozen_at[1] = ostrel::mouseY;
        ostrel::console("KEYBOARD SELECT off");
    }
    multi_selection.clear();
    exploded_stack.clear();
    explode_suppressed = true;
}

// Returns true when the key was taken by the open create menu.
bool create_menu_keys() {
    if (pending_create == nullptr) return false;
    CreateMenu* menu = pending_create;
    // A digit is claimed even when no option has it: with three options, 5 does nothing and the
    // menu stays open. 1 gives index 0.
    if (ostrel::key >= '1' && ostrel::key <= '9') {
        const auto index = static_cast<size_t>(ostrel::key - '1');
        if (index < menu->options.size()) create_from_menu(*menu, static_cast<int32_t>(index));
        return true;
    }
    if (key_binding_pressed(menu->binding)) {
        ostrel::console("CREATE ", menu->name, " cancelled");
        pending_create = nullptr;
        return true;
    }
    // Another key closes the menu and is then handled as if none had been open, so it may open a
    // different menu at once.
    pending_create = nullptr;
    return false;
}

void plain_commands() {
    if (key_binding_pressed(ACTION_CREATE_COMMENT)) {
        create_comment();
        return;
    }
    if (key_binding_pressed(ACTION_CREATE_PATH)) extend_path();
    if (keyboard_select && edited_entity == nullptr && !global_parameter_mode) {
        if (key_binding_pressed(ACTION_SELECT_PREVIOUS)) keyboard_select_step(-1);
        if (key_binding_pressed(ACTION_SELECT_NEXT)) keyboard_select_step(+1);
    }
    // Comes before the toggles, so the press that opens the parameter page is not also read by it.
    if (edited_entity != nullptr || global_parameter_mode) handle_parameter_keys();
    if (key_binding_pressed(ACTION_PARAM)) toggle_parameter_mode();
    if (key_binding_pressed(ACTION_PARAM_GLOBAL)) toggle_global_parameter_mode();
    if (key_binding_pressed(ACTION_COPY)) duplicate_selected();
    if (key_binding_pressed(ACTION_DETACH)) detach_selected();
    if (key_binding_pressed(ACTION_MUTE)) toggle_mute();
    if (key_binding_pressed(ACTION_AUDITION)) audition_selected();
    if (key_binding_pressed(ACTION_ALIGN)) align_transporters();
    // Where both bindings match one press, play wins.
    if (key_binding_pressed(ACTION_PLAY))
        toggle_play();
    else if (key_binding_pressed(ACTION_SELECT))
        toggle_keyboard_select();
    if (key_binding_pressed(ACTION_VIEW_RESET)) reset_view();
    if (key_binding_pressed(ACTION_UNSTACK)) unstack();
    if (key_binding_pressed(ACTION_ENTER_ROOM)) enter_room();
    if (key_binding_pressed(ACTION_LEAVE_ROOM)) leave_room();
    if (key_binding_pressed(ACTION_SOLO)) toggle_solo();
    const bool subtract = key_binding_pressed(ACTION_SELECT_RECT_SUBTRACT);
    const bool add = key_binding_pressed(ACTION_SELECT_RECT_ADD);
    // Subtract wins over add, so the two flags are never both true; both false starts a plain
    // rectangle.
    if (subtract || add || key_binding_pressed(ACTION_SELECT_RECT)) start_rect_select(subtract, !subtract && add);
    if (key_binding_pressed(ACTION_DELETE)) {
        if (multi_selection.empty())
            delete_selected();
        else
            delete_multi_selection();
    }
    if (key_binding_pressed(ACTION_DELETE_ALL)) delete_all_entities();
}

void plain_dispatch() {
    if (key_binding_pressed(ACTION_ABORT)) {
        abort_pending();
        return;
    }
    if (tweak_entry.editing) {
        // The entry may be open while another text is the target; that text then gets the key
        // below.
        if (current_text_target() == &tweak_entry) {
            if (finish_key_pressed())
                apply_tweak_entry();
            else
                text_keys(&tweak_entry);
            return;
        }
    }
    if (TarnwickTextEditable* text = current_text_target()) {
        text_keys(text);
        return;
    }
    // Without this, pressing Shift on the way to a shifted key would reach create_menu_keys and
    // close the menu.
    if (ostrel::keyCode >= SCANCODE_FIRST_MODIFIER && ostrel::keyCode <= SCANCODE_LAST_MODIFIER) return;
    if (create_menu_keys()) return;
    for (CreateMenu& menu : create_menus) {
        if (key_binding_pressed(menu.binding)) {
            pending_create = &menu;
            return;
        }
    }
    plain_commands();
}

}  // namespace

void keyPressed() {
    if (key_bindings.empty()) return;
    if (is_ctrl_scancode(ostrel::keyCode)) ctrl_held = true;
    if (ctrl_held) {
        run_ctrl_commands();
        return;
    }
    // Held for the whole dispatch. std::mutex is not recursive, so nothing called from
    // plain_dispatch may lock it again.
    std::lock_guard<std::mutex> lock(scene_mutex);
    plain_dispatch();
}

void keyReleased() {
    if (is_ctrl_scancode(ostrel::keyCode)) ctrl_held = false;
    // Releasing any key ends the audition, not just the one that began it.
    if (auditioned_generator != nullptr) {
        std::lock_guard<std::mutex> lock(scene_mutex);
        release_auditioned_generator();
    }
    held_action_label = "-";
}
