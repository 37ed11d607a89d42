// The room's JSON form: five arrays of entity objects. Loading builds the entities through the
// factories, lets each read its own keys, and then resolves the transporters' passenger ids
// through a map of this room's entities only, so a link never crosses a room boundary.

#include <string>

#include "app/model/EntityLoadContext.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickGeneratorRoom.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/entity_factories.h"
#include "documents/JSONArray.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"
#include "documents/json_parser.h"
#include "runtime/logging.h"

static_assert(3 * TarnwickRoom::max_depth + 5 <= ostrel::json_parser::max_depth,
              "the deepest room must save as JSON that the reader takes back");

namespace {

template <typename T>
void list_to_json(ostrel::JSONObject& json, const char* key, const std::vector<T*>& list) {
    ostrel::JSONArray array;
    for (T* e : list) {
        if (e == nullptr) continue;
        ostrel::JSONObject o;
        e->to_json(o);
        array.append(o);
    }
    json.setJSONArray(key, array);
}

// The array under `key`, or null when it is missing (silently) or not an array (the getter warns).
ostrel::JSONArray* array_of(const ostrel::JSONObject& json, const char* key) {
    return json.hasKey(key) ? json.getJSONArray(key) : nullptr;
}

// Builds each entry with `create`; false as soon as it gives null, leaving the rest unread.
template <typename T, typename Create>
bool list_from_json(const ostrel::JSONObject& json, const char* key, std::vector<T*>& list, EntityIdMap& map,
                    std::vector<TarnwickEntity*>& duplicates, Create create) {
    ostrel::JSONArray* array = array_of(json, key);
    if (array == nullptr) return true;
    const int count = static_cast<int>(array->size());
    for (int i = 0; i < count; ++i) {
        ostrel::JSONObject* o = array->getJSONObject(i);
        if (o == nullptr) continue;
        T* e = create(*o);
        if (e == nullptr) return false;
        e->from_json(*o);
        list.push_back(e);
        register_entity_id(e, map, duplicates);
    }
    return true;
}

void resolve_passengers(const ostrel::JSONObject& json, std::vector<TarnwickTransporter*>& transporters,
                        const EntityIdMap& map) {
    ostrel::JSONArray* array = array_of(json, "transporters");
    if (array == nullptr || transporters.empty()) return;
    // The entries that were not objects built no transporter, so the n-th object is the n-th
    // transporter, not the n-th entry.
    size_t next = 0;
    for (const ostrel::JSONValue& entry : array->values()) {
        if (!entry.is_object()) continue;
        if (next == transporters.size()) break;
        TarnwickTransporter* t = transporters[next++];
        const ostrel::JSONObject* o = entry.object.get();
        ostrel::JSONArray* passengers = array_of(*o, "passengers");
        if (passengers == nullptr) continue;
        for (const ostrel::JSONValue& value : passengers->values()) {
            const uint32_t id = id_from_value(&value);
            auto found = map.find(id);
            if (found == map.end()) {
                ostrel::warning("passenger with id ", id, " not found. connection is dropped.");
            } else if (t == nullptr || !t->add_passenger(found->second)) {
                ostrel::warning("passenger with id ", id, " cannot ride transporter ", t != nullptr ? t->id : 0,
                                " ( itself or a loop ). connection is dropped.");
            }
        }
    }
}

// An id the room does not hold: the counter's next one, or once the counter has reached the top
// of the range, the lowest one free.
uint32_t unused_id(const EntityIdMap& map) {
    const uint32_t id = take_entity_id();
    if (id != 0 && map.count(id) == 0) return id;
    uint32_t free = 1;
    for (const auto& entry : map) {
        if (entry.first > free) break;
        if (entry.first == free) ++free;
    }
    return free;
}

// Two entities of one room with one id would make passenger links and id commands ambiguous:
// the first keeps the id, each later one gets a fresh id above every id the room holds.
void renumber_duplicates(const std::vector<TarnwickEntity*>& duplicates, EntityIdMap& map) {
    if (duplicates.empty()) return;
    raise_entity_id_above(map.rbegin()->first);
    for (TarnwickEntity* e : duplicates) {
        const uint32_t old_id = e->id;
        e->id = unused_id(map);
        map.emplace(e->id, e);
        ostrel::warning("entity id ", old_id, " is used twice. the later ", e->type_name(), " gets id ", e->id, ".");
    }
}

}  // namespace

void TarnwickRoom::to_json(ostrel::JSONObject& json) {
    list_to_json(json, "generators", generators);
    list_to_json(json, "listeners", listeners);
    list_to_json(json, "transporters", transporters);
    list_to_json(json, "comments", comments);
    list_to_json(json, "manipulators", manipulators);
}

bool TarnwickRoom::from_json(const ostrel::JSONObject& json, const EntityLoadContext& context) {
    EntityIdMap map;
    std::vector<TarnwickEntity*> duplicates;
    bool ok = list_from_json(json, "generators", generators, map, duplicates, [&](const ostrel::JSONObject& o) {
        TarnwickGenerator* g = create_generator_from_json(o, context);
        // Placed before it reads its keys, so that its nested room knows how deep it lies.
        if (g != nullptr)
            if (TarnwickRoom* nested = g->nested_room()) nested->depth = depth + 1;
        return g;
    });
    ok = ok && list_from_json(json, "listeners", listeners, map, duplicates, create_listener_from_json);
    ok = ok && list_from_json(json, "transporters", transporters, map, duplicates,
                              [&](const ostrel::JSONObject& o) { return create_transporter_from_json(o, context); });
    if (ok)
        list_from_json(json, "comments", comments, map, duplicates,
                       [](const ostrel::JSONObject&) { return new TarnwickCommentBox; });
    ok = ok && list_from_json(json, "manipulators", manipulators, map, duplicates, create_manipulator_from_json);
    for (TarnwickGenerator* g : generators)
        if (auto* room_generator = dynamic_cast<TarnwickGeneratorRoom*>(g))
            ok = ok && room_generator->nested_room_loaded;
    if (ok) renumber_duplicates(duplicates, map);
    if (ok) resolve_passengers(json, transporters, map);
    if (!ok) clear();
    return ok;
}
