/*
 * Keeps string keys and tagged values in a map behind a unique pointer, which is null only after a
 * move. Reads go through find or values, which treat that null as an empty map, and the typed
 * getters check the value's tag before they use it. The setters wrap their argument in a JSONValue
 * and end in set_value, which makes the map again if it is gone. Nested containers are copied on
 * the way in, while the container getters hand out pointers into this object's own storage.
 */
#include "documents/JSONObject.h"

#include <utility>

#include "documents/JSONArray.h"
#include "documents/JSONValue.h"
#include "documents/json_format.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {
// Stands in for the entries of a moved-from object, so that values() has something to refer to.
const JSONObject::Map empty_map;
}

JSONObject::JSONObject() : map_(std::make_unique<Map>()) {}
// Going through values() lets a moved-from source be copied too: the copy gets a fresh empty map.
JSONObject::JSONObject(const JSONObject& other) : map_(std::make_unique<Map>(other.values())) {}
JSONObject::JSONObject(JSONObject&& other) noexcept : map_(std::move(other.map_)) {}

JSONObject& JSONObject::operator=(const JSONObject& other) {
    // The new map is complete before the old one is released, so the source may be an object
    // nested inside this one.
    if (this != &other) map_ = std::make_unique<Map>(other.values());
    return *this;
}

JSONObject& JSONObject::operator=(JSONObject&& other) noexcept {
    if (this != &other) map_ = std::move(other.map_);
    return *this;
}

JSONObject::~JSONObject() = default;

// The pointer leads into the map. Adding other keys leaves it valid, since map nodes do not move;
// assigning to the whole object does not.
const JSONValue* JSONObject::find(const std::string& key) const {
    if (!map_) return nullptr;
    const auto it = map_->find(key);
    return it == map_->end() ? nullptr : &it->second;
}

const JSONObject::Map& JSONObject::values() const { return map_ ? *map_ : empty_map; }

std::size_t JSONObject::size() const { return map_ ? map_->size() : 0; }

std::vector<std::string> JSONObject::keys() const {
    std::vector<std::string> result;
    for (const auto& entry : values()) result.push_back(entry.first);
    return result;
}

std::string JSONObject::getString(const std::string& key) const {
    const JSONValue* v = find(key);
    if (!v || v->type != JSON_STRING) {
        warning("JSONObject::getString: '", key, "' not a string");
        return "";
    }
    return v->string_value;
}

int JSONObject::getInt(const std::string& key) const {
    const JSONValue* v = find(key);
    if (!v) {
        warning("JSONObject::getInt: '", key, "' not found");
        return 0;
    }
    if (!v->is_numeric()) {
        warning("JSONObject::getInt: '", key, "' is not numeric");
        return 0;
    }
    // A float is cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
    return v->to_int();
}

float JSONObject::getFloat(const std::string& key) const {
    const JSONValue* v = find(key);
    if (!v) {
        warning("JSONObject::getFloat: '", key, "' not found");
        return 0.0f;
    }
    if (!v->is_numeric()) {
        warning("JSONObject::getFloat: '", key, "' is not numeric");
        return 0.0f;
    }
    return v->to_float();
}

bool JSONObject::getBoolean(const std::string& key) const {
    const JSONValue* v = find(key);
    if (!v || v->type != JSON_BOOL) {
        warning("JSONObject::getBoolean: '", key, "' not a bool");
        return false;
    }
    return v->bool_value;
}

JSONArray* JSONObject::getJSONArray(const std::string& key) const {
    const JSONValue* v = find(key);
    if (!v || !v->is_array()) {
        warning("JSONObject::getJSONArray: '", key, "' not an array");
        return nullptr;
    }
    // The value keeps ownership: the caller must not delete the pointer, and edits through it
    // change this object even though the getter is const.
    return v->array.get();
}

JSONObject* JSONObject::getJSONObject(const std::string& key) const {
    const JSONValue* v = find(key);
    if (!v || !v->is_object()) {
        warning("JSONObject::getJSONObject: '", key, "' not an object");
        return nullptr;
    }
    return v->object.get();
}

bool JSONObject::hasKey(const std::string& key) const { return find(key) != nullptr; }

// A missing key counts as null as well; hasKey tells the two cases apart.
bool JSONObject::isNull(const std::string& key) const {
    const JSONValue* v = find(key);
    return !v || v->is_null();
}

void JSONObject::set_value(const std::string& key, JSONValue value) {
    if (!map_) map_ = std::make_unique<Map>();
    (*map_)[key] = std::move(value);
}

void JSONObject::setString(const std::string& key, const std::string& value) {
    set_value(key, JSONValue::make_string(value));
}
void JSONObject::setInt(const std::string& key, int value) { set_value(key, JSONValue::make_int(value)); }
void JSONObject::setFloat(const std::string& key, float value) { set_value(key, JSONValue::make_float(value)); }
void JSONObject::setBoolean(const std::string& key, bool value) { set_value(key, JSONValue::make_bool(value)); }
void JSONObject::setJSONObject(const std::string& key, const JSONObject& value) {
    // The copy is made before the map is touched, so an object stored into itself holds its
    // earlier state.
    set_value(key, JSONValue::make_object(value));
}
void JSONObject::setJSONArray(const std::string& key, const JSONArray& value) {
    set_value(key, JSONValue::make_array(value));
}

std::string JSONObject::format(int indent) const { return format_json_object(*this, indent, 0); }

}  // namespace ostrel
