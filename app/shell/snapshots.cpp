/*
 * Captures the scene as a serialized document plus the entered rooms and the selection, and puts
 * such a capture back. A restore first loads the document into a separate state. Once that
 * succeeds it takes scene_mutex, carries live values over by entity id, swaps the rooms, and finds
 * the room path and the selection again from their ids.
 */
#include "app/shell/snapshots.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/entity_muting.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/audio_engine.h"
#include "app/shell/project_document.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/sample_library.h"
#include "runtime/logging.h"
#include "util/audio_settings.h"

Snapshot undo_snapshot;
Snapshot pending_snapshot;

namespace {

// The pan and zoom on screen live in globals, so they have to be copied into the shown room before
// its view is serialized or carried over.
void store_editor_view(TarnwickRoom& room) {
    std::copy(view_pan, view_pan + 3, room.view.pan);
    room.view.scale = view_zoom;
}

// Ids are positive 32-bit numbers in the snapshot's lists.
int32_t list_id(const TarnwickEntity* entity) { return static_cast<int32_t>(entity->id); }

// Each part depends on the type of both entities: if an id now belongs to another kind, only the
// mute state is carried over. A nested room keeps the view the performer left it with.
void carry_live_state(TarnwickEntity* restored, TarnwickEntity* present) {
    auto* from = dynamic_cast<TarnwickTransporter*>(present);
    auto* to = dynamic_cast<TarnwickTransporter*>(restored);
    if (from != nullptr && to != nullptr) {
        to->phase = from->phase;
        to->travelled = from->travelled;
        to->sync_origin = from->sync_origin;
        to->last_wrap = from->last_wrap;
        to->moved = true;
    }
    auto* from_generator = dynamic_cast<TarnwickGenerator*>(present);
    auto* to_generator = dynamic_cast<TarnwickGenerator*>(restored);
    if (from_generator != nullptr && to_generator != nullptr && from_generator->nested_room() != nullptr &&
        to_generator->nested_room() != nullptr)
        to_generator->nested_room()->view = from_generator->nested_room()->view;
    set_entity_muted(restored, entity_muted(present));
}

}  // namespace

void take_snapshot(Snapshot& out) {
    out = Snapshot();
    store_editor_view(*current_room);
    // The play flag goes into a copy, so top_room's own view is not changed by taking a snapshot.
    TarnwickRoomView view = top_room.view;
    view.play = play_transport;
    serialize_state(out.state, global_settings(), view, top_room);
    for (TarnwickGenerator* room : room_stack) out.room_path.push_back(list_id(room));
    for (TarnwickEntity* entity : multi_selection) out.selection_ids.push_back(list_id(entity));
    // 0 can stand for no selection because ids are positive.
    out.selected_id = selected_entity != nullptr ? list_id(selected_entity) : 0;
}

bool restore_snapshot(const Snapshot& snapshot) {
    EntityLoadContext context;
    const uint32_t rate = ostrel::get_audio_sample_rate();
    context.sample_rate = rate > 0 ? static_cast<float>(rate) : 48000.0f;
    context.find_sample = [](const std::string& name) { return make_sampler_for_sample(name); };
    // A failed load puts this value back, and a successful restore never lets the counter fall
    // below it.
    const uint32_t counter_before = next_entity_id;

    auto state = std::make_unique<ProjectState>();
    // Loading happens before scene_mutex is taken, so a failure returns with the scene untouched
    // and a long load does not hold up whoever waits for the lock.
    if (!load_state(snapshot.state, context, *state)) {
        next_entity_id = counter_before;
        ostrel::warning("could not restore '", snapshot.label, "'. nothing changes.");
        return false;
    }

    std::lock_guard<std::mutex> lock(scene_mutex);
    reset_editor_modes();
    mouse_press_pending = false;
    mouse_drag_pending = false;
    // This must come before the views are carried over below, or the room on screen would return
    // with an outdated pan and zoom.
    store_editor_view(*current_room);

    std::unordered_map<uint32_t, TarnwickEntity*> present;
    std::vector<TarnwickEntity*> entities;
    top_room.collect_entities_recursive(entities);
    for (TarnwickEntity* entity : entities) present.emplace(entity->id, entity);
    entities.clear();
    state->room.collect_entities_recursive(entities);
    for (TarnwickEntity* entity : entities) {
        const auto found = present.find(entity->id);
        if (found != present.end()) carry_live_state(entity, found->second);
    }
    // The top room is not an entity, so the loop above does not carry its view.
    state->room.view = top_room.view;

    // The ids are read now because room_stack points into the scene that is swapped out and
    // cleared below.
    std::vector<int32_t> path_before;
    for (TarnwickGenerator* room : room_stack) path_before.push_back(list_id(room));
    global_settings() = state->settings;
    top_room.swap(state->room);
    state->room.clear();

    room_stack.clear();
    current_room = &top_room;
    // Follows the saved path one level at a time and stops at the first room it cannot find. With
    // path 4, 9 and no room 9 inside room 4, the performer ends up in room 4.
    for (int32_t id : snapshot.room_path) {
        TarnwickGenerator* entered = nullptr;
        for (TarnwickGenerator* generator : current_room->generators) {
            if (generator->nested_room() != nullptr && list_id(generator) == id) {
                entered = generator;
                break;
            }
        }
        if (entered == nullptr) break;
        room_stack.push_back(entered);
        current_room = entered->nested_room();
    }
    std::vector<int32_t> path_after;
    for (TarnwickGenerator* room : room_stack) path_after.push_back(list_id(room));
    // Solo stays on only if the performer stands in the same rooms as before the restore.
    solo = solo && path_after == path_before;

    view_pan[0] = current_room->view.pan[0];
    view_pan[1] = current_room->view.pan[1];
    view_pan[2] = current_room->view.pan[2];
    view_zoom = current_room->view.scale;

    std::vector<TarnwickEntity*> shown;
    current_room->collect_entities(shown);
    multi_selection.clear();
    // Only entities in the current room can be selected again, and they follow the room's order,
    // not the order of the saved ids.
    for (TarnwickEntity* entity : shown) {
        if (std::find(snapshot.selection_ids.begin(), snapshot.selection_ids.end(), list_id(entity)) !=
            snapshot.selection_ids.end())
            multi_selection.push_back(entity);
    }
    // The single selection may be a child of a shown entity, so children are searched as well.
    if (snapshot.selected_id != 0) {
        std::vector<TarnwickEntity*> candidates;
        for (TarnwickEntity* entity : shown) {
            candidates.push_back(entity);
            entity->collect_children(candidates);
        }
        for (TarnwickEntity* entity : candidates) {
            if (list_id(entity) == snapshot.selected_id) {
                selected_entity = entity;
                break;
            }
        }
    }
    // Ids given out since the snapshot are not used again: with 50 before the restore and 42 in
    // the document, the counter stays at 50.
    next_entity_id = std::max(counter_before, static_cast<uint32_t>(state->id_counter));
    top_room.prepare();
    last_tweak_key.clear();
    return true;
}

void reset_session_history() {
    undo_snapshot = Snapshot();
    undo_available = false;
    undo_is_redo = false;
    pending_kind = PENDING_NONE;
    last_tweak_key.clear();
    status_history.clear();
}
