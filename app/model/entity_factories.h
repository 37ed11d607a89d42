#pragma once
// The factories that turn an entity object's "type" into a new entity of the matching class,
// and the id map through which a loaded room resolves its passenger links. The factories only
// construct: the entity reads its own keys afterwards.

#include <cstdint>
#include <map>
#include <vector>

#include "app/model/EntityLoadContext.h"

namespace ostrel {
class JSONObject;
}

class TarnwickEntity;
class TarnwickGenerator;
class TarnwickListener;
class TarnwickTransporter;
class TarnwickManipulator;

// Not owning; lives for one load of one room.
using EntityIdMap = std::map<uint32_t, TarnwickEntity*>;

// The generator of the form's type, for the caller's from_json to fill.
TarnwickGenerator* create_generator_from_json(const ostrel::JSONObject& json, const EntityLoadContext& context);
TarnwickListener* create_listener_from_json(const ostrel::JSONObject& json);
TarnwickTransporter* create_transporter_from_json(const ostrel::JSONObject& json, const EntityLoadContext& context);
TarnwickManipulator* create_manipulator_from_json(const ostrel::JSONObject& json);

// Enters the entity and its children (handles). An id already in the map is left to the entity
// that had it first; the later one is appended to `duplicates` instead.
void register_entity_id(TarnwickEntity* entity, EntityIdMap& map, std::vector<TarnwickEntity*>& duplicates);
