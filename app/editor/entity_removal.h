#pragma once
// The one way an entity leaves the scene. The editor holds plain pointers to entities, so the
// removal first clears every one of them that points at the entity or at one of its children,
// and takes them off every transporter of the current room, before the entity is deleted.

#include <vector>

#include "app/model/TarnwickEntity.h"

// Clears the editor's references to the entity and its children and takes them off the
// passengers of the current room's transporters: everything but the deletion itself.
void release_entity(TarnwickEntity* entity);

// Removes the entity (a handle: its owner, with all its handles) from one of the current
// room's lists and deletes it. False, with nothing changed, for null or when the list does not
// hold it; other entries keep their order.
template <typename T>
bool remove_entity_from_list(std::vector<T*>& list, TarnwickEntity* entity) {
    if (entity == nullptr) return false;
    if (TarnwickEntity* owner = entity->owner(); owner != nullptr) entity = owner;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (static_cast<TarnwickEntity*>(*it) != entity) continue;
        release_entity(entity);
        delete *it;
        list.erase(it);
        return true;
    }
    return false;
}
