/*
 * Copies, groups and ungroups entities of the current room. A copy goes through JSON: duplicate
 * tries each kind in turn, and rebuild makes the new entity and gives it fresh ids. Group and
 * ungroup instead move the same entities between rooms, shifting their positions between the
 * current room's coordinates and those around the room generator. Both take a snapshot before they
 * move anything and push it as the undo step at the end. After its changes, each command calls
 * top_room.prepare and sets the selection anew.
 */
#include "app/editor/group_commands.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "app/editor/editor_state.h"
#include "app/editor/entity_creation.h"
#include "app/editor/entity_removal.h"
#include "app/editor/group_moves.h"
#include "app/editor/parameter_mode.h"
#include "app/editor/scene_commands.h"
#include "app/editor/text_editing.h"
#include "app/editor/tweak_entry.h"
#include "app/editor/undo.h"
#include "app/model/EntityLoadContext.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/entity_factories.h"
#include "app/shell/TarnwickGlobalSettings.h"
#include "app/shell/audio_engine.h"
#include "app/shell/sample_library.h"
#include "documents/JSONObject.h"
#include "runtime/logging.h"
#include "util/audio_settings.h"

namespace {

float device_rate() { return static_cast<float>(ostrel::get_audio_sample_rate()); }

bool contains(const std::vector<TarnwickEntity*>& list, TarnwickEntity* entity) {
    return std::find(list.begin(), list.end(), entity) != list.end();
}

std::vector<TarnwickEntity*> children_of(TarnwickEntity* entity) {
    std::vector<TarnwickEntity*> children;
    entity->collect_children(children);
    return children;
}

// Builds the copy of one kind from the JSON form; the ids it gets are fresh ones drawn later.
template <typename T, typename Factory>
T* rebuild(TarnwickEntity* original, std::vector<T*>& list, Factory factory) {
    // Null means the entity is of another kind, so duplicate can try the next list; it is also the
    // result when the factory fails.
    if (dynamic_cast<T*>(original) == nullptr) return nullptr;
    ostrel::JSONObject json;
    original->to_json(json);
    const uint32_t saved = next_entity_id;
    T* copy = factory(json);
    if (copy != nullptr) copy->from_json(json);
    // Puts the counter back to where it stood before the factory and from_json ran, so that
    // building the copy uses up no ids of its own.
    next_entity_id = saved;
    if (copy == nullptr) return nullptr;
    // Children and nested entities came from the same JSON, so they are renumbered with the copy;
    // an id shared with the original would make a lookup by id ambiguous.
    std::vector<TarnwickEntity*> renumbered{copy};
    copy->collect_children(renumbered);
    copy->collect_nested(renumbered);
    for (TarnwickEntity* entity : renumbered)
        if (entity != nullptr) entity->id = take_entity_id();
    list.push_back(copy);
    return copy;
}

TarnwickEntity* duplicate(TarnwickEntity* e) {
    EntityLoadContext context;
    context.sample_rate = device_rate();
    context.find_sample = [](const std::string& name) { return make_sampler_for_sample(name); };
    if (auto* copy = rebuild(e, current_room->generators,
                             [&](const ostrel::JSONObject& json) { return create_generator_from_json(json, context); }))
        return copy;
    if (auto* copy = rebuild(e, current_room->listeners,
                             [](const ostrel::JSONObject& json) { return create_listener_from_json(json); }))
        return copy;
    if (auto* copy = rebuild(e, current_room->transporters, [&](const ostrel::JSONObject& json) {
            return create_transporter_from_json(json, context);
        }))
        return copy;
    if (auto* copy = rebuild(e, current_room->manipulators,
                             [](const ostrel::JSONObject& json) { return create_manipulator_from_json(json); }))
        return copy;
    return rebuild(e, current_room->comments, [](const ostrel::JSONObject&) { return new TarnwickCommentBox(); });
}

// Averages per entity, so one with many children weighs no more than a single one: an entity at x
// 0 and one with children at 10 and 20 (mean 15) give 7.5, and a grid of 10 snaps that to 10. The
// selection must not be empty, because its size is the divisor.
void centre_of(const std::vector<TarnwickEntity*>& selection, float* centre) {
    double sum[3] = {0.0, 0.0, 0.0};
    for (TarnwickEntity* entity : selection) {
        std::vector<TarnwickEntity*> points = children_of(entity);
        if (points.empty()) points.push_back(entity);
        double mean[3] = {0.0, 0.0, 0.0};
        for (TarnwickEntity* point : points)
            for (int i = 0; i < 3; ++i) mean[i] += point->get_position()[i];
        for (int i = 0; i < 3; ++i) sum[i] += mean[i] / static_cast<double>(points.size());
    }
    for (int i = 0; i < 3; ++i) centre[i] = static_cast<float>(sum[i] / static_cast<double>(selection.size()));
    const TarnwickGlobalSettings& settings = global_settings();
    if (settings.snap && settings.grid > 0.0f) {
        centre[0] = std::round(centre[0] / settings.grid) * settings.grid;
        centre[1] = std::round(centre[1] / settings.grid) * settings.grid;
        centre[2] = 0.0f;
    }
}

}  // namespace

void duplicate_selected() {
    if (selected_entity == nullptr || path_in_creation != nullptr) return;
    TarnwickEntity* owner = selected_entity->owner();
    TarnwickEntity* e = owner != nullptr ? owner : selected_entity;
    begin_pending_undo(PENDING_MOVE, "COPY " + entity_label(e));
    TarnwickEntity* copy = duplicate(e);
    if (copy == nullptr) {
        ostrel::warning("could not duplicate entity ", e->id);
        // The undo step was opened before the copying, so a failure has to drop it again.
        pending_kind = PENDING_NONE;
        return;
    }
    top_room.prepare();
    const std::vector<TarnwickEntity*> original_children = children_of(e);
    const std::vector<TarnwickEntity*> copy_children = children_of(copy);
    TarnwickEntity* follow = copy;
    const auto found = std::find(original_children.begin(), original_children.end(), selected_entity);
    // When a handle was selected, the copy's handle at the same index follows the mouse; this
    // relies on both entities listing their children in the same order. Otherwise the whole copy
    // follows.
    if (found != original_children.end()) {
        const auto i = static_cast<size_t>(found - original_children.begin());
        if (i < copy_children.size()) follow = copy_children[i];
    }
    selected_entity = follow;
    placing_copy = follow;
    ostrel::console("DUPLICATE ", e->display_name(), " ( ", e->id, " -> ", copy->id, " )");
}

void group_selection() {
    std::lock_guard<std::mutex> lock(scene_mutex);
    if (multi_selection.empty() || !current_room_takes_a_room()) return;
    // The pending edit is closed before the snapshot, which keeps it out of this command's undo
    // step.
    commit_pending_edit();
    Snapshot before;
    take_snapshot(before);
    std::vector<TarnwickEntity*> all;
    current_room->collect_entities(all);

    // The selection grows while it is walked, so carried entities of carried transporters join too.
    const std::vector<TarnwickEntity*> chosen = multi_selection;
    // Walked by index, because push_back inside the loop can move the vector's storage and make
    // iterators invalid.
    for (size_t i = 0; i < multi_selection.size(); ++i) {
        auto* transporter = dynamic_cast<TarnwickTransporter*>(multi_selection[i]);
        if (transporter == nullptr) continue;
        for (TarnwickEntity* q : all) {
            if (contains(multi_selection, q)) continue;
            bool carried = transporter->has_passenger(q);
            for (TarnwickEntity* child : children_of(q)) carried = carried || transporter->has_passenger(child);
            if (carried) multi_selection.push_back(q);
        }
    }
    // All of them go into the new room or none does: one left behind would stay carried by a
    // transporter of another room.
    TarnwickRoom below;
    // A throwaway room that has just the depth of the new one, so can_take can be asked before
    // anything is moved.
    below.depth = current_room->depth + 1;
    for (TarnwickEntity* entity : multi_selection) {
        if (below.can_take(entity)) continue;
        ostrel::warning("rooms nest at most ", TarnwickRoom::max_depth, " deep: ", entity_label(entity),
                        " cannot go into a new room");
        // Takes out the carried entities added above; the snapshot is dropped, so no undo step is
        // recorded.
        multi_selection = chosen;
        return;
    }
    for (TarnwickTransporter* transporter : current_room->transporters) {
        // A transporter that moves along keeps its passengers, since they were added to the
        // selection above; one that stays has to give up those that leave.
        if (contains(multi_selection, transporter)) continue;
        for (TarnwickEntity* entity : multi_selection) {
            transporter->remove_passenger(entity);
            for (TarnwickEntity* child : children_of(entity)) transporter->remove_passenger(child);
        }
    }

    float centre[3];
    centre_of(multi_selection, centre);
    release_auditioned_generator();
    if (edited_entity != nullptr && contains(multi_selection, edited_entity)) leave_parameter_mode();

    auto* room = new TarnwickGeneratorRoom(device_rate());
    room->text.clear();
    room->room.view = TarnwickRoomView();
    room->set_position(centre);
    room->set_radius(100.0f);
    current_room->generators.push_back(room);

    // Makes positions relative to the room: with the centre at 300, 200 an entity at 350, 180 ends
    // at 50, -20 inside. ungroup_selection adds the room's position back.
    const float offset[3] = {-centre[0], -centre[1], 0.0f};
    for (TarnwickEntity* entity : multi_selection) {
        if (current_room->move_entity_to(entity, room->room)) move_entity_group(entity, offset, true);
    }
    top_room.prepare();
    const size_t n = multi_selection.size();
    ostrel::console("GROUP ", n, " entities into ", room->label());
    push_undo(std::move(before), "GROUP " + std::to_string(n) + (n == 1 ? " ENTITY" : " ENTITIES"));
    multi_selection.clear();
    selected_entity = room;
}

void ungroup_selection() {
    std::lock_guard<std::mutex> lock(scene_mutex);
    auto* room = dynamic_cast<TarnwickGeneratorRoom*>(selected_entity);
    if (room == nullptr) return;
    commit_pending_edit();
    Snapshot before;
    take_snapshot(before);
    // Made now, because the room is deleted before the undo step is pushed.
    const std::string label = "UNGROUP " + entity_label(room);
    std::vector<TarnwickEntity*> inner;
    // A separate list is walked, since move_entity_to changes the room's own ones.
    room->room.collect_entities(inner);
    const float* at = room->get_position();
    const float offset[3] = {at[0], at[1], at[2]};
    multi_selection.clear();
    for (TarnwickEntity* entity : inner) {
        if (entity == nullptr || !room->room.move_entity_to(entity, *current_room)) continue;
        move_entity_group(entity, offset, true);
        multi_selection.push_back(entity);
    }
    ostrel::console("UNGROUP ", room->label(), " ( ", multi_selection.size(), " entities )");
    // Comes after the moves and the log line, which still read the room. The removal also clears
    // selected_entity, which points at this room until here.
    remove_entity_from_list(current_room->generators, room);
    top_room.prepare();
    push_undo(std::move(before), label);
}
