/*
 * Changes the selection and the shown room for the one-key commands, working on globals such as
 * current_room, room_stack and selected_entity. Edits that can be undone share one order: commit
 * the pending edit, take a snapshot, change the room, then push the snapshot with a label.
 * Entering or leaving a room first ends the transient modes, then stores the view in the old room,
 * switches, and loads the view of the new one. Pointers to entities are held in several globals,
 * so code that removes entities also has to drop those.
 */
#include "app/editor/scene_commands.h"

#include <algorithm>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/editor/entity_removal.h"
#include "app/editor/group_moves.h"
#include "app/editor/parameter_mode.h"
#include "app/editor/text_editing.h"
#include "app/editor/undo.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/model/entity_muting.h"
#include "app/shell/TransportState.h"
#include "app/shell/audio_engine.h"
#include "runtime/hid_events.h"
#include "runtime/logging.h"

namespace {

// Goes up one level only: an owned part, such as a handle, stands for its owner. entity must not
// be null.
TarnwickEntity* owner_or_self(TarnwickEntity* entity) {
    TarnwickEntity* owner = entity->owner();
    return owner != nullptr ? owner : entity;
}

// Compares addresses without reading through generator, so the pointer may be one whose generator
// has left the room.
bool in_current_room(TarnwickGenerator* generator) {
    return std::find(current_room->generators.begin(), current_room->generators.end(), generator) !=
           current_room->generators.end();
}

// The rooms are tried in the order generators, listeners, transporters, manipulators, comments.
bool remove_from_current_room(TarnwickEntity* entity) {
    // A deleted generator must not be released later through a stale pointer.
    if (auditioned_generator != nullptr && static_cast<TarnwickEntity*>(auditioned_generator) == owner_or_self(entity))
        auditioned_generator = nullptr;
    // The chain stops at the first list that reports a removal; the result is false when none of
    // them held the entity.
    return remove_entity_from_list(current_room->generators, entity) ||
           remove_entity_from_list(current_room->listeners, entity) ||
           remove_entity_from_list(current_room->transporters, entity) ||
           remove_entity_from_list(current_room->manipulators, entity) ||
           remove_entity_from_list(current_room->comments, entity);
}

// The view globals belong to whichever room is shown, so this must run while room is still the
// shown one.
void store_view(TarnwickRoom& room) {
    std::copy(view_pan, view_pan + 3, room.view.pan);
    room.view.scale = view_zoom;
}

void load_view(const TarnwickRoom& room) {
    std::copy(room.view.pan, room.view.pan + 3, view_pan);
    view_zoom = room.view.scale;
}

}  // namespace

// An existing selection is kept when the mode goes on; only without one is the first candidate
// picked. Switching off records where the mouse is at that moment as the frozen hover position.
void toggle_keyboard_select() {
    keyboard_select = !keyboard_select;
    leave_parameter_mode();
    if (keyboard_select) {
        hover_frozen = false;
        if (selected_entity == nullptr) keyboard_select_step(+1);
        ostrel::console("KEYBOARD SELECT on ( UP/DOWN to cycle )");
    } else {
        hover_frozen = true;
        hover_frozen_at[0] = ostrel::mouseX;
        hover_frozen_at[1] = ostrel::mouseY;
        ostrel::console("KEYBOARD SELECT off");
    }
}

// The candidates are gathered anew on each step, so entities added or removed in between need no
// bookkeeping. An entity with children is represented by its pickable children and is not a
// candidate itself.
void keyboard_select_step(int32_t step) {
    std::vector<TarnwickEntity*> entities;
    current_room->collect_entities(entities);
    std::vector<TarnwickEntity*> candidates;
    for (TarnwickEntity* entity : entities) {
        std::vector<TarnwickEntity*> children;
        entity->collect_children(children);
        if (children.empty()) {
            if (entity->pickable) candidates.push_back(entity);
        } else {
            for (TarnwickEntity* child : children)
                if (child != nullptr && child->pickable) candidates.push_back(child);
        }
    }
    if (candidates.empty()) {
        selected_entity = nullptr;
        return;
    }
    const auto n = static_cast<int64_t>(candidates.size());
    const auto found = std::find(candidates.begin(), candidates.end(), selected_entity);
    if (found == candidates.end()) {
        // With no selection, or one that is not a candidate, a forward step starts at the first
        // candidate and any other step at the last.
        selected_entity = step <= 0 ? candidates.back() : candidates.front();
        return;
    }
    const int64_t i = found - candidates.begin();
    // The remainder of a negative number is negative in C++, hence the added n: with 5 candidates,
    // i = 0 and step = -1 give (-1 + 5) % 5 = 4, the last one. The signed 64-bit type keeps i +
    // step from wrapping.
    selected_entity = candidates[static_cast<size_t>(((i + step) % n + n) % n)];
}

void toggle_mute() {
    if (selected_entity == nullptr) return;
    TarnwickEntity* e = owner_or_self(selected_entity);
    const bool mutable_kind =
        dynamic_cast<TarnwickGenerator*>(e) != nullptr || dynamic_cast<TarnwickManipulator*>(e) != nullptr ||
        dynamic_cast<TarnwickListener*>(e) != nullptr || dynamic_cast<TarnwickTransporter*>(e) != nullptr;
    if (!mutable_kind) return;
    // Read before the change, because both the new state and the message depend on the old one.
    const bool was_muted = entity_muted(e);
    set_entity_muted(e, !was_muted);
    ostrel::console(was_muted ? "UNMUTE " : "MUTE ", entity_label(e));
}

void toggle_solo() {
    if (current_room == &top_room) return;
    solo = !solo;
    ostrel::console(solo ? "SOLO on" : "SOLO off");
}

void enter_room() {
    // The room is taken from the selection first, since reset_editor_state sets selected_entity to
    // null.
    auto* room = dynamic_cast<TarnwickGeneratorRoom*>(selected_entity);
    if (room == nullptr) return;
    reset_editor_state();
    store_view(*current_room);
    room_stack.push_back(room);
    current_room = room->nested_room();
    solo = false;
    load_view(*current_room);
    ostrel::console("ENTER ROOM ", room->label());
}

void leave_room() {
    if (room_stack.empty()) return;
    reset_editor_state();
    store_view(*current_room);
    TarnwickGenerator* left = room_stack.back();
    room_stack.pop_back();
    // With rooms A and B on the stack, popping B shows A's nested room; popping A as well shows
    // top_room.
    current_room = room_stack.empty() ? &top_room : room_stack.back()->nested_room();
    solo = false;
    load_view(*current_room);
    auto* room = dynamic_cast<TarnwickGeneratorRoom*>(left);
    ostrel::console("LEAVE ROOM ", room != nullptr ? room->label() : entity_label(left));
}

void delete_selected() {
    if (selected_entity == nullptr) return;
    TarnwickEntity* target = owner_or_self(selected_entity);
    // The label is built while the target still exists, as it is needed after the removal.
    const std::string label = "DELETE " + entity_label(target);
    // Committing comes before the snapshot, so that the snapshot holds the state with the pending
    // edit settled.
    commit_pending_edit();
    Snapshot before;
    take_snapshot(before);
    selected_entity = nullptr;
    remove_from_current_room(target);
    // It is the top room that is prepared, even when the removal took place in a nested one.
    top_room.prepare();
    push_undo(std::move(before), label);
}

void delete_multi_selection() {
    // A copy, so that the loop and the count below do not depend on changes to multi_selection.
    const std::vector<TarnwickEntity*> doomed = multi_selection;
    commit_pending_edit();
    Snapshot before;
    take_snapshot(before);
    // An entry may already be gone with an earlier one (a handle with its transporter).
    std::vector<TarnwickEntity*> live;
    for (TarnwickEntity* entity : doomed) {
        // Collected again for each entry, because the removal before it may have taken other
        // entries along.
        live.clear();
        current_room->collect_entities(live);
        // The children go into a second vector: appending to live while looping over it would
        // invalidate the loop's iterators.
        std::vector<TarnwickEntity*> with_children = live;
        for (TarnwickEntity* e : live) e->collect_children(with_children);
        if (std::find(with_children.begin(), with_children.end(), entity) == with_children.end()) continue;
        remove_from_current_room(entity);
    }
    // Counts the selected entries, including those skipped above: a transporter selected with its
    // handle makes 2.
    const size_t n = doomed.size();
    multi_selection.clear();
    top_room.prepare();
    ostrel::console("DELETE ", n, " entities");
    push_undo(std::move(before), "DELETE " + std::to_string(n) + (n == 1 ? " ENTITY" : " ENTITIES"));
}

void delete_all_entities() {
    std::vector<TarnwickEntity*> entities;
    current_room->collect_entities(entities);
    commit_pending_edit();
    Snapshot before;
    take_snapshot(before);
    // These globals may point at entities of this room, so they are dropped before clear() empties
    // it.
    selected_entity = nullptr;
    edited_entity = nullptr;
    path_in_creation = nullptr;
    placing_copy = nullptr;
    auditioned_generator = nullptr;
    multi_selection.clear();
    current_room->clear();
    top_room.prepare();
    ostrel::console("deleted all entities of the current room");
    // entities was collected before the clearing, so a room that was already empty leaves no undo
    // step.
    if (!entities.empty()) push_undo(std::move(before), "DELETE ALL");
}

void detach_selected() {
    if (selected_entity == nullptr) return;
    for (TarnwickTransporter* transporter : current_room->transporters) {
        if (transporter == nullptr || !transporter->has_passenger(selected_entity)) continue;
        // Reached only once a carrying transporter is found, so a selection that rides on none
        // changes nothing and leaves no undo step. The return below ends the search at the first
        // match.
        commit_pending_edit();
        Snapshot before;
        take_snapshot(before);
        transporter->remove_passenger(selected_entity);
        push_undo(std::move(before), "DETACH " + entity_label(selected_entity));
        ostrel::console("DETACH entity from transporter");
        return;
    }
}

void audition_selected() {
    // One generator is auditioned at a time; a further call does nothing until
    // release_auditioned_generator has cleared the pointer.
    if (auditioned_generator != nullptr || selected_entity == nullptr) return;
    TarnwickEntity* e = owner_or_self(selected_entity);
    if (auto* transporter = dynamic_cast<TarnwickTransporter*>(e)) {
        if (transporter->loop) return;
        transporter->restart(transport_state().beat);
        ostrel::console("restart transporter");
        return;
    }
    auto* generator = dynamic_cast<TarnwickGenerator*>(e);
    if (generator == nullptr || generator->playback != TarnwickGenerator::TRIGGERED) return;
    // Remembered so that release_auditioned_generator can send the matching note_off.
    auditioned_generator = generator;
    generator->note_on();
    held_action_label = "AUDITION";
}

void align_transporters() {
    if (current_room == &top_room)
        align_transporters_pending = true;
    else
        current_room->align_transporters(transport_state().beat);
}

void reset_view() {
    view_pan[0] = view_pan[1] = view_pan[2] = 0.0f;
    view_zoom = 1.0f;
}

void unstack() { explode_suppressed = false; }

void start_rect_select(bool subtract, bool add) {
    rect_select_active = true;
    rect_select_subtract = subtract;
    rect_select_add = add;
    // The fixed corner is kept in world coordinates; draw_scene_entities spans the rectangle from
    // it to the current mouse_world.
    std::copy(mouse_world, mouse_world + 3, rect_select_start);
}

void release_auditioned_generator() {
    if (auditioned_generator == nullptr) return;
    // Membership is tested first, so playback is read only from a generator still in the room. The
    // pointer is cleared below either way.
    if (in_current_room(auditioned_generator) && auditioned_generator->playback == TarnwickGenerator::TRIGGERED)
        auditioned_generator->note_off();
    auditioned_generator = nullptr;
}

void end_path_in_creation() {
    if (path_in_creation == nullptr) return;
    const size_t n = path_in_creation->points.size();
    if (n >= 2) {
        ostrel::console("CREATE PATH finished with ", n, " points");
    } else {
        ostrel::console("CREATE PATH aborted: a path needs at least 2 points");
        // The unfinished path is already in the room's list while it is being drawn, so aborting
        // has to take it out again.
        remove_entity_from_list(current_room->transporters, path_in_creation);
        pending_kind = PENDING_NONE;
    }
    path_in_creation = nullptr;
}

// Must run before current_room is switched: releasing the generator and ending the path both look
// in the room that is still shown.
void reset_editor_state() {
    release_auditioned_generator();
    end_path_in_creation();
    leave_parameter_mode();
    pending_create = nullptr;
    selected_entity = nullptr;
    placing_copy = nullptr;
    hover_frozen = false;
    multi_selection.clear();
    rect_select_active = false;
}

namespace {

// Opening a project and restoring an undo step end the editing modes first.
[[maybe_unused]] const bool reset_hooked = [] {
    // The constant exists for its initialiser alone, which installs the hook during static
    // initialisation without any call from elsewhere.
    editor_hooks.end_modes = reset_editor_state;
    return true;
}();

}  // namespace
