/*
 * Clears what would dangle once an entity is deleted. release_entity collects the children first,
 * then checks the editor's single pointers, its two lists and the current room's transporters
 * against the entity and those children. It deletes nothing itself; remove_entity_from_list calls
 * it just before the delete.
 */
#include "app/editor/entity_removal.h"

#include <algorithm>

#include "app/editor/editor_state.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/TarnwickTransporterPath.h"
#include "app/shell/audio_engine.h"

void release_entity(TarnwickEntity* entity) {
    if (entity == nullptr) return;
    if (path_in_creation != nullptr && static_cast<TarnwickEntity*>(path_in_creation) == entity)
        path_in_creation = nullptr;
    std::vector<TarnwickEntity*> children;
    entity->collect_children(children);
    const auto gone = [&](const TarnwickEntity* e) {
        return e == entity || std::find(children.begin(), children.end(), e) != children.end();
    };
    // The addresses of the globals are listed so that the loop can null them in place.
    for (TarnwickEntity** reference : {&selected_entity, &edited_entity, &placing_copy})
        if (*reference != nullptr && gone(*reference)) *reference = nullptr;
    multi_selection.erase(std::remove_if(multi_selection.begin(), multi_selection.end(), gone), multi_selection.end());
    // The frame reads the exploded stack's members, so a deleted one must not stay in it.
    exploded_stack.erase(std::remove_if(exploded_stack.begin(), exploded_stack.end(), gone), exploded_stack.end());
    if (current_room == nullptr) return;
    for (TarnwickTransporter* transporter : current_room->transporters) {
        if (transporter == nullptr) continue;
        transporter->remove_passenger(entity);
        // A transporter can carry a child by itself, so taking off the parent is not enough.
        for (TarnwickEntity* child : children) transporter->remove_passenger(child);
    }
}
