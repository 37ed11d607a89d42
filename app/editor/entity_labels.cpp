/*
 * Joins an entity's display name and padded id; the entity must not be null.
 */
#include "app/editor/entity_labels.h"

#include "app/model/TarnwickEntity.h"
#include "util/formatting.h"

std::string entity_label(TarnwickEntity* entity) {
    return entity->display_name() + "[" + ostrel::formatNumber(static_cast<int>(entity->id), 3) + "]";
}
