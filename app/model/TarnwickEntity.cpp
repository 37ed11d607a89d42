/*
 * Gives entities their ids and the default behaviour for drawing, picking and storing them. The
 * constructor takes an id from a process-wide counter, and loading may replace it. update copies
 * the live position into the drawn and icon positions, and the default ring and hit test use that
 * copy, so they follow a move only after the next update. The place is written and read through
 * virtual methods, so a derived class can store it differently while the rest stays shared.
 */
#include "app/model/TarnwickEntity.h"

#include <algorithm>
#include <limits>

#include "app/model/TarnwickCanvas.h"
#include "app/model/scene_drawing.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"
#include "util/formatting.h"

uint32_t next_entity_id = 1;

uint32_t take_entity_id() {
    uint32_t id = next_entity_id;
    uint64_t next = static_cast<uint64_t>(id) + 1;
    // The sum is made in 64 bits because 4294967295 + 1 would be 0 in 32. Once the counter stands
    // at that top value, every further call returns it again.
    if (next <= std::numeric_limits<uint32_t>::max()) next_entity_id = static_cast<uint32_t>(next);
    return id;
}

void raise_entity_id_above(uint32_t id) {
    uint64_t next = static_cast<uint64_t>(id) + 1;
    if (next > std::numeric_limits<uint32_t>::max()) next = std::numeric_limits<uint32_t>::max();
    // Only ever raises: after id 7 the next one is at least 8, and a lower id changes nothing.
    if (next > next_entity_id) next_entity_id = static_cast<uint32_t>(next);
}

TarnwickEntity::TarnwickEntity() : id(take_entity_id()) {}

void TarnwickEntity::draw_ring(TarnwickCanvas* g, float margin) {
    if (g == nullptr) return;
    // circle takes a diameter, so the margin counts twice.
    g->circle(icon_position[0], icon_position[1], 2.0f * margin + clamped_icon_size(48.0f));
}

void TarnwickEntity::update() {
    const float* p = get_position();
    copy_point(drawn_position, p);
    copy_point(icon_position, p);
}

void TarnwickEntity::to_json(ostrel::JSONObject& json) {
    json.setString("type", std::string(type_name()));
    id_to_json(json, "id", id);
    json.setBoolean("pickable", pickable);
    position_to_json(json);
}

void TarnwickEntity::from_json(const ostrel::JSONObject& json) {
    // This replaces the id taken by the constructor but leaves the counter alone;
    // raise_entity_id_above has to follow, or a later entity could get the same id.
    id_from_json(json, "id", id);
    if (json.hasKey("pickable")) pickable = json.getBoolean("pickable");
    position_from_json(json);
}

void id_to_json(ostrel::JSONObject& json, const std::string& key, uint32_t value) {
    json.set_value(key, ostrel::JSONValue::make_int(static_cast<int64_t>(value)));
}

uint32_t id_from_value(const ostrel::JSONValue* value) {
    if (value == nullptr) return 0;
    if (value->type == ostrel::JSON_INT) {
        int64_t v = value->int_value;
        // An integer outside the 32-bit range reads as 0 instead of wrapping onto another entity's
        // id.
        return v < 0 || v > std::numeric_limits<uint32_t>::max() ? 0u : static_cast<uint32_t>(v);
    }
    // A float converts as for any number key, so 1.0 names the entity 1 wherever an id stands.
    if (value->type == ostrel::JSON_FLOAT) return static_cast<uint32_t>(std::max(value->to_int(), 0));
    return 0;
}

bool id_from_json(const ostrel::JSONObject& json, const std::string& key, uint32_t& id) {
    if (!json.hasKey(key)) return false;
    const ostrel::JSONValue* value = json.find(key);
    if (value != nullptr && value->is_numeric()) {
        id = id_from_value(value);
    } else {
        // Not a number: the getter warns as for any number key.
        id = static_cast<uint32_t>(std::max(json.getInt(key), 0));
    }
    return true;
}

TarnwickEntity* TarnwickEntity::hit_test(const float* point, float& best_distance) {
    if (!pickable) return nullptr;
    const float d = distance3(icon_position, point);
    // best_distance is lowered only on a hit, so passing it from entity to entity leaves the
    // nearest one. Both tests are negated so that a NaN distance is a miss.
    if (!(best_distance > d) || !(d < clamped_icon_size(48.0f))) return nullptr;
    best_distance = d;
    return this;
}

void TarnwickEntity::position_to_json(ostrel::JSONObject& json) {
    vec2_to_json(json, "position", get_position());
    json.setFloat("radius", get_radius());
}

void TarnwickEntity::position_from_json(const ostrel::JSONObject& json) {
    float p[3];
    // p is filled only when the call gives true; otherwise the entity keeps its place.
    if (point_from_json(json, "position", p)) set_position(p);
    if (json.hasKey("radius")) set_radius(json.getFloat("radius"));
}

TweakParameter TarnwickEntity::radius_tweak_parameter() {
    // The callbacks hold this, so the parameter must not be used after the entity is gone.
    return TweakParameter(
        "RADIUS", [this] { return get_radius(); }, [this](float r) { set_radius(r); }, 1.0f, 10.0f, 1.0f,
        std::numeric_limits<float>::infinity(), [this] { return ostrel::formatNumber(get_radius(), 0); });
}

void vec2_to_json(ostrel::JSONObject& json, const std::string& key, const float* xy) {
    ostrel::JSONObject position;
    position.setFloat("x", xy[0]);
    position.setFloat("y", xy[1]);
    json.setJSONObject(key, position);
}

bool point_from_json(const ostrel::JSONObject& json, const std::string& key, float* point) {
    ostrel::JSONObject* position = json.hasKey(key) ? json.getJSONObject(key) : nullptr;
    if (position == nullptr) return false;
    point[0] = position->getFloat("x");
    point[1] = position->getFloat("y");
    point[2] = 0.0f;
    return true;
}
